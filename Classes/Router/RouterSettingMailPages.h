#pragma once
// The tablet router's event notification page, its mail account page and the mail vendor list.
// They edit, in place, the settings page's edited notification and e-mail groups; the mail page
// works on a copy of the e-mail group and writes it back on Done or after Remove. The receiver of
// the router's mails is the signed-in account's name.
#include <memory>
#include <string>

#include <map>

#include "RouterSettingDetailPages.h"
#include "platform/ui/AlertView.h"

class RouterSettingMailVC;

class RouterSettingMailVCDelegate {
 public:
  virtual ~RouterSettingMailVCDelegate() = default;
  virtual void MailVCRemoveEmail(RouterSettingMailVC& page) = 0;
  virtual void MailVCCancel(RouterSettingMailVC& page) = 0;
};

class RouterSettingEventVC : public RouterTablePage, public RouterSettingMailVCDelegate {
 public:
  RouterSettingEventVC(RouterGroup logOpt, RouterGroup email);
  std::string className() const override { return "RouterSettingEventVC"; }
  void viewWillAppear(bool animated) override;
  // Row 0 "log_userloginfo", 1 "log_wirelesswarn", 2 "log_fwupgrade".
  void flipSwitch(int64_t row);
  void openMailPage();
  void MailVCRemoveEmail(RouterSettingMailVC& page) override;
  void MailVCCancel(RouterSettingMailVC& page) override;
  std::string mailRowText() const;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override { return section == 0 ? 3 : 1; }
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  bool hasSender() const;
  RouterGroup logOpt_, email_;
  bool removeEmailFlag_ = false;
};

class RouterSettingMailVC : public RouterTablePage,
                            public platform::ui::TextFieldDelegate,
                            public platform::ui::AlertViewDelegate {
 public:
  static constexpr int64_t kTagNotice = 2305;
  static constexpr int64_t kTagRemove = 2307;
  explicit RouterSettingMailVC(RouterGroup email);
  std::string className() const override { return "RouterSettingMailVC"; }
  void set_delgate(std::weak_ptr<RouterSettingMailVCDelegate> d) { delegate_ = std::move(d); }
  void viewDidLoad() override;

  int64_t serviceType() const { return *serviceType_; }
  const platform::Value& runtime() const { return runtime_; }
  bool isPreset() const { return *serviceType_ != 99; }
  // The field of a row of section 1 (as the page shows it for the current vendor).
  std::shared_ptr<platform::ui::TextField> fieldAt(int64_t row);
  const std::shared_ptr<platform::ui::Switch>& secureSwitch() const { return secure_; }
  void openVendorList();
  void doneButtonClick();
  void cancelButtonClick();
  void removeButtonClick();
  void sslTlsSwitchClick();

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  void saveFields();
  bool checkAllField();
  void setRuntimeToReal();
  void showNotice(const std::string& message);
  RouterGroup email_;
  platform::Value runtime_ = platform::Value::object();
  std::shared_ptr<int64_t> serviceType_ = std::make_shared<int64_t>(99);
  std::weak_ptr<RouterSettingMailVCDelegate> delegate_;
  // One field per content key, kept across reloads so typed text survives a vendor change.
  std::map<std::string, std::shared_ptr<platform::ui::TextField>> fields_;
  std::shared_ptr<platform::ui::Switch> secure_;
};

class RouterSettingMailListVC : public RouterTablePage {
 public:
  RouterSettingMailListVC(platform::Value vendors, std::shared_ptr<int64_t> type);
  std::string className() const override { return "RouterSettingMailListVC"; }
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return static_cast<int64_t>(vendors_.size());
  }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  platform::Value vendors_;
  std::shared_ptr<int64_t> type_;
};
