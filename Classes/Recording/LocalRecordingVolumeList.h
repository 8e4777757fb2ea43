#pragma once
// What the two storage volume pages share: the recorders of the answer 262 as table sections (a
// recorder header over its volume rows, or one "no_lr_storage" row), the volume cells, and the
// request for the volumes. A page says how many rows a volume takes and fills the rows past its
// volume cell.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class LocalRecordingVolumeList : public platform::ui::ViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public RecordingDelegate {
 public:
  explicit LocalRecordingVolumeList(std::string nibName) : ViewController(std::move(nibName)) {}

  void setDevObj(std::shared_ptr<DeviceObject> cam) { devObj_ = std::move(cam); }
  const std::shared_ptr<DeviceObject>& devObj() const { return devObj_; }
  // None until the first answer.
  const std::optional<std::vector<std::shared_ptr<Recorder>>>& arRecorders() const { return arRecorders_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

  void loadView() override;
  void viewDidLoad() override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t section) override;

 protected:
  // Rows per volume: 1 on the pairing page, 2 on the settings page.
  virtual int64_t rowsPerVolume() const = 0;
  // Volume cell style: 1 left check mark (pairing), 2 none (settings).
  virtual int volumeCellStyle() const = 0;
  // A row after a volume's cell (settings page).
  virtual std::shared_ptr<platform::ui::TableViewCell> extraCell(platform::ui::TableView&, const Volume&) {
    return nullptr;
  }
  void requestVolumes(bool isPairing);
  void setRecorders(std::vector<std::shared_ptr<Recorder>> recorders) { arRecorders_ = std::move(recorders); }
  // The recorder of a section that has volumes; none for a "no_lr_storage" section.
  std::shared_ptr<Recorder> recorderWithVolumes(int64_t section) const;
  std::shared_ptr<Volume> volumeAt(const platform::ui::IndexPath& ip) const;
  bool isVolumeRow(const platform::ui::IndexPath& ip) const;
  // Tablet: an underlined header with the text, the view and the table white.
  void setPadHeader(const std::string& text);
  static double sideInset();

  std::shared_ptr<DeviceObject> devObj_;
  std::optional<std::vector<std::shared_ptr<Recorder>>> arRecorders_;
  std::shared_ptr<platform::ui::TableView> tableView_;
};
