#pragma once
// The deactivate list: data source and delegate of the camera table of the camera selection in
// list mode 1. It lists the cameras subscribed to cloud recording, keeps the ticks and shows the
// owner's button panel while any camera is ticked; the owner performs the deactivation.
#include <memory>
#include <vector>

#include "Classes/Core/RecordingRecords.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

class DuduvEDISelectCam;

class DuduvEDIDeactivateData : public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::AlertViewDelegate,
                               public std::enable_shared_from_this<DuduvEDIDeactivateData> {
 public:
  static std::shared_ptr<DuduvEDIDeactivateData> init();
  // The owner's header label then shows the list's title.
  void setCamListDelegate(const std::shared_ptr<DuduvEDISelectCam>& owner);
  // The subscribed cameras (service type 1), read again.
  std::vector<std::shared_ptr<DuduvEDICam>> getDevData();
  bool hadSelectedDevice() const;
  void clickButton(platform::ui::Control& sender);

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t) override;

  std::weak_ptr<DuduvEDISelectCam> camListDelegate;
  std::vector<std::shared_ptr<DuduvEDICam>> deviceList;
  std::shared_ptr<DuduvEDICam> didSelectedCam;
};
