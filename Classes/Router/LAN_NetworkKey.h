#pragma once
// The phone page that takes the network key of one Wi-Fi band: printable ASCII without spaces,
// 5 or 13 characters for WEP, 8 to 63 for WPA. Done stores the key in the band dictionary of the
// router's pool; Cancel puts back the security type the band had when the mode page showed.
#include <memory>
#include <string>

#include "RouterWifiPage.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class LAN_NetworkKey : public RouterWifiPage, public platform::ui::TextFieldDelegate {
 public:
  LAN_NetworkKey() : RouterWifiPage("LAN_NetworkKey", "key-table") {}
  std::string className() const override { return "LAN_NetworkKey"; }

  void setB5gmode(bool on) { b5gmode_ = on; }
  // The band's previous-type key: "old_auth_type" (2.4 GHz) or "old_5gauth_type" (5 GHz).
  static const char* oldTypeKey(bool fiveGHz) { return fiveGHz ? "old_5gauth_type" : "old_auth_type"; }

  const std::shared_ptr<platform::ui::TextField>& keyField() const { return keyField_; }
  const platform::ui::BarButtonItemPtr& doneButton() const { return done_; }
  const platform::ui::BarButtonItemPtr& cancelButton() const { return cancel_; }
  size_t maxLength() const { return maxLength_; }
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }

  void doneClicked();
  void cancelClicked();

  void loadView() override;
  void viewDidLoad() override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 44; }

  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

 private:
  platform::Value& band() const { return RouterWifiPage::band(b5gmode_); }
  void textFieldDidChange();

  bool b5gmode_ = false;
  uint64_t type_ = 0;
  size_t maxLength_ = 63;
  std::shared_ptr<platform::ui::TextField> keyField_;
  platform::ui::BarButtonItemPtr done_, cancel_;
};
