#pragma once
// What the firmware and the removal page share: one row of label/value pieces, a header and a
// footer text, one bottom panel with one button, the tablet title and page bar, and the way back to
// the device list.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "Classes/UIKit/BaseTableViewController.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"

class DeviceDetailPage : public BaseTableViewController,
                         public ArgumentsPage,
                         public PageBarClient,
                         public platform::ui::AlertViewDelegate {
 public:
  DeviceDetailPage();

  const platform::Value& device() const { return device_; }
  void setDevice(const platform::Value& device);
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> d) override { pageCTLDelegate_ = std::move(d); }
  // {"tessaraDevice": dictionary, ...}.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }

  // Back to the device list: the tablet's content side to its root (and the list's selection
  // cleared), the phone's stack to its second page.
  void popToDeviceListView();
  // The one panel of the page (none until the first layout pass that wants it).
  const std::shared_ptr<ControlPanel>& panel() const { return panel_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return m_title_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t section) override;

 protected:
  // Texts of the page.
  virtual std::string headerKey() const = 0;
  virtual std::string footerKey() const = 0;
  // Alternating (black, grey) pieces of the row, already localised.
  virtual std::vector<std::string> rowPieces() const = 0;
  // The panel's button title key, or empty for no panel.
  virtual std::string panelKey() const = 0;
  virtual void panelClicked() = 0;
  virtual uint64_t pageCode() const = 0;
  virtual void deviceDidChange() {}

  platform::Value device_ = platform::Value::object();
  std::weak_ptr<PageCTLDelegate> pageCTLDelegate_;

 private:
  std::shared_ptr<platform::ui::Label> footerLabel(double width) const;
  platform::Value arguments_;
  std::shared_ptr<platform::ui::Label> m_title_;
  std::shared_ptr<ControlPanel> panel_;
  double laidOutWidth_ = -1;
};
