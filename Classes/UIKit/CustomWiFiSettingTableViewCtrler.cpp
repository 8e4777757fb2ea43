#include "CustomWiFiSettingTableViewCtrler.h"

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {
constexpr int64_t kTagNotice = 2305;
}

const std::vector<CustomWiFiSettingTableViewCtrler::Security>& CustomWiFiSettingTableViewCtrler::securities() {
  // The survey's codes: security 0 open, 1 shared (WEP), 2 WPA-PSK, 5 WPA2-PSK; encryption 0 none,
  // 1 WEP, 2 AES, 3 TKIP.
  // The WPA modes' encryption is the chosen cipher's.
  static const std::vector<Security> kList = {{"CUSTOM_WIFI_SECURITY_NONE", 0, 0},
                                              {"CUSTOM_WIFI_SECURITY_WEP", 1, 1},
                                              {"CUSTOM_WIFI_SECURITY_WPA", 2, 2},
                                              {"CUSTOM_WIFI_SECURITY_WPA2", 5, 2}};
  return kList;
}

const std::vector<CustomWiFiSettingTableViewCtrler::Cipher>& CustomWiFiSettingTableViewCtrler::ciphers() {
  static const std::vector<Cipher> kList = {{"CUSTOM_WIFI_CIPHER_AES", 2}, {"CUSTOM_WIFI_CIPHER_TKIP", 3}};
  return kList;
}

CustomWiFiSettingTableViewCtrler::CustomWiFiSettingTableViewCtrler(DoneHandler handler)
    : TableViewController(TableViewStyle::Grouped, "CustomWiFiSettingTableViewCtrler"), handler_(std::move(handler)) {
  auto field = [](int64_t tag) {
    auto f = std::make_shared<TextField>(Rect{110, 12, isPad() ? 400.0 : 190.0, 20});
    f->setTag(tag);
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    f->setAutoresizingMask(FlexibleWidth);
    return f;
  };
  ssidField_ = field(1);
  ssidField_->setPlaceholder(platform::localizedString("EMAIL_PLACEHOLDER_REQUIRED"));
  ssidField_->setTestId("custom-wifi-ssid");
  passwordField_ = field(2);
  passwordField_->setSecureTextEntry(true);
  passwordField_->setPlaceholder(platform::localizedString("EMAIL_PLACEHOLDER_REQUIRED"));
  passwordField_->setTestId("custom-wifi-password");
}

void CustomWiFiSettingTableViewCtrler::viewDidLoad() {
  setTitle(platform::localizedString("CUSTOM_WIFI_TITLE"));
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(weak.lock()); };
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      this, [weak](Control&) {
        if (auto s = weak.lock())
          if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
      }));
  navigationItem().setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("CUSTOM_WIFI_NEXT"), this, [self](Control&) {
        if (auto s = self()) s->onNext();
      }));
  auto me = std::dynamic_pointer_cast<TextFieldDelegate>(shared_from_this());
  ssidField_->setDelegate(me);
  passwordField_->setDelegate(me);
  tableView()->setRowHeight(isPad() ? 66 : 44);
}

void CustomWiFiSettingTableViewCtrler::chooseSecurity(size_t index) {
  if (index >= securities().size()) return;
  security_ = index;
  if (!hasCipherChoice())
    cipher_.reset();
  else if (!cipher_)
    cipher_ = 0;
  if (isViewLoaded()) tableView()->reloadData();
}

void CustomWiFiSettingTableViewCtrler::chooseCipher(size_t index) {
  if (!hasCipherChoice() || index >= ciphers().size()) return;
  cipher_ = index;
  if (isViewLoaded()) tableView()->reloadData();
}

bool CustomWiFiSettingTableViewCtrler::hasCipherChoice() const {
  const uint64_t secu = securities()[security_].secuType;
  return secu == 2 || secu == 5;
}

int64_t CustomWiFiSettingTableViewCtrler::passwordSection() const {
  return hasCipherChoice() ? 3 : 2;
}

void CustomWiFiSettingTableViewCtrler::onNext() {
  auto keep = shared_from_this();
  ssidField_->resignFirstResponder();
  passwordField_->resignFirstResponder();
  const std::string ssid = ssidField_->text();
  const Security& s = securities()[security_];
  const std::string password = s.secuType == 0 ? std::string() : passwordField_->text();
  if (ssid.empty()) {
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("CUSTOM_WIFI_SSID_REQUIRED"), {},
                                             kTagNotice);
    return;
  }
  if (s.secuType != 0 && password.empty()) {
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("ERR_MSG_PASSWD_REQUIRED"), {}, kTagNotice);
    return;
  }
  const Value ap{{"ssid", ssid},
                 {"wirelessMode", 0},
                 {"wirelessSecuType", s.secuType},
                 {"wirelessEncType", cipher_ ? ciphers()[*cipher_].encType : s.encType},
                 {"wirelessSignal", 60}};
  if (validator_) {
    if (const auto refusal = validator_(ap, password)) {
      myUIString::sharedInstance()->errorAlert("", platform::localizedString(*refusal), {}, kTagNotice);
      return;
    }
  }
  if (handler_) handler_(ap, password);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Sections: the name, the security, the cipher (WPA modes only), the password (secured only).
int64_t CustomWiFiSettingTableViewCtrler::numberOfSectionsInTableView(TableView&) {
  return securities()[security_].secuType == 0 ? 2 : passwordSection() + 1;
}

int64_t CustomWiFiSettingTableViewCtrler::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 1) return static_cast<int64_t>(securities().size());
  if (section == 2 && hasCipherChoice()) return static_cast<int64_t>(ciphers().size());
  return 1;
}

std::optional<std::string> CustomWiFiSettingTableViewCtrler::titleForHeaderInSection(TableView&, int64_t section) {
  if (section == 1) return platform::localizedString("CUSTOM_WIFI_SECURITY");
  if (section == 2 && hasCipherChoice()) return platform::localizedString("CUSTOM_WIFI_CIPHER");
  return std::string();
}

std::shared_ptr<TableViewCell> CustomWiFiSettingTableViewCtrler::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CustomWiFiCell");
  cell->setPadding(isPad() ? 50 : 0);
  cell->setBackgroundColor(Color::white());
  if (ip.section == 1) {
    cell->textLabel()->setText(platform::localizedString(securities()[static_cast<size_t>(ip.row)].titleKey));
    cell->setAccessoryType(static_cast<size_t>(ip.row) == security_ ? TableViewCellAccessory::Checkmark
                                                                    : TableViewCellAccessory::None);
    return cell;
  }
  if (ip.section == 2 && hasCipherChoice()) {
    cell->textLabel()->setText(platform::localizedString(ciphers()[static_cast<size_t>(ip.row)].titleKey));
    cell->setAccessoryType(cipher_ && static_cast<size_t>(ip.row) == *cipher_ ? TableViewCellAccessory::Checkmark
                                                                              : TableViewCellAccessory::None);
    return cell;
  }
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  const bool name = ip.section == 0;
  cell->textLabel()->setText(platform::localizedString(name ? "CUSTOM_WIFI_SSID" : "CUSTOM_WIFI_PASSWORD"));
  auto& field = name ? ssidField_ : passwordField_;
  field->removeFromSuperview();
  cell->contentView()->addSubview(field);
  return cell;
}

void CustomWiFiSettingTableViewCtrler::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 1) chooseSecurity(static_cast<size_t>(ip.row));
  if (ip.section == 2 && hasCipherChoice()) chooseCipher(static_cast<size_t>(ip.row));
}

bool CustomWiFiSettingTableViewCtrler::textFieldShouldReturn(TextField& f) {
  f.resignFirstResponder();
  return true;
}
