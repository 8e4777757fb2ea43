#pragma once
// The phone's notification page of a router: three switches choose which router events are mailed
// (a new device, a failed connection, new firmware), one row opens the e-mail account page. The
// page works on its own dictionary made of the pool's notification and e-mail groups plus the
// changes still waiting; it files "logopt" when the switches differ from the router's and "email"
// when the account differs from the router's e-mail group, and takes a waiting entry off only when
// the router's values are back.
#include <array>
#include <memory>
#include <string>

#include "EmailSettingView.h"
#include "InternetView.h"

class EventNotificationView : public RouterPhoneTablePage,
                              public RouterPoolPage,
                              public ArgumentsPage,
                              public EmailSettingViewDelegate {
 public:
  static constexpr int64_t kTagNotice = 2305;
  EventNotificationView() : RouterPhoneTablePage("EventNotificationView") {}
  std::string className() const override { return "EventNotificationView"; }

  void setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) override;
  // "korvono": the router's device number.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void set_korvono(std::string no) { korvono_ = std::move(no); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  const std::shared_ptr<platform::Value>& routerDataDictionary() const { return dict_; }
  std::shared_ptr<platform::ui::Switch> switchAt(int64_t row) const {
    return row >= 0 && row < 3 ? switches_[static_cast<size_t>(row)] : nullptr;
  }
  std::string emailRowDetail() const;
  void switchAction(int64_t row);
  void openEmailSetting();
  void onEmailSettingWillFinish(bool modified) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override { return section == 0 ? 3 : 1; }
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t section) override { return section ? 44 : 1; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  bool hasSender() const;
  void addSwitchModifiedSettings();
  void addEmailModifiedSettings();

  std::shared_ptr<routerDataPool> pool_;
  platform::Value arguments_ = platform::Value::object();
  std::string korvono_;
  std::shared_ptr<platform::Value> dict_ = std::make_shared<platform::Value>(platform::Value::object());
  std::array<bool, 3> ori_{};
  std::array<std::shared_ptr<platform::ui::Switch>, 3> switches_;
};
