/*
 * Shows a one-section form for typing in a Wi-Fi network, whose rows depend on the security mode
 * chosen. Typed text goes from the two page-owned fields through textFieldDidChange into ssid_ and
 * apPassword_, while the mode and cipher come back from a pushed choice page through
 * chooseSecurity and chooseCipher. Both kinds of input meet in onClickNextButton, which builds one
 * record and gives it with the password either to the done handler or to the road. The mode and
 * cipher are stored as localized texts, so every test on them compares against the localized form
 * of a key.
 */
#include "CustomWiFiSettingTableViewCtrler.h"

#include <algorithm>

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/SingleSelectionTableViewController.h"
#include "Classes/UIKit/TitleandTextFieldCell.h"
#include "Classes/UIKit/TitlewithDetailLabelCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {
// Row numbers are fixed positions in the section. The cipher and password rows come last, so an
// open network can drop both without renumbering the others.
enum ManualEntryRow : int64_t { kRowPrompt = 0, kRowSSID = 1, kRowSecurity = 2, kRowCipher = 3, kRowPassword = 4 };
}  // namespace

// The order matters: the choice page lists these keys in sequence and chooseSecurity takes an
// index into the same list.
const std::vector<std::string>& CustomWiFiSettingTableViewCtrler::securityKeys() {
  static const std::vector<std::string> kKeys = {"none", "wep", "wpa_psk", "wpa2_psk"};
  return kKeys;
}

// Only the ciphers a user can pick for WPA. The texts for "none" and "wep" are also stored as
// cipher types, but chooseSecurity sets those itself.
const std::vector<std::string>& CustomWiFiSettingTableViewCtrler::cipherKeys() {
  static const std::vector<std::string> kKeys = {"aes", "tkip"};
  return kKeys;
}

// The page starts as an open network, with both security and cipher at the text for "none". The
// two fields are made once here and live as long as the page, because rows are rebuilt on each
// reload and only borrow them. Their frame is provisional: the cell's own field supplies the final
// one when the row is built.
CustomWiFiSettingTableViewCtrler::CustomWiFiSettingTableViewCtrler(int64_t viewMode, DoneHandler handler,
                                                                   std::shared_ptr<CustomWiFiSettingDeviceRoad> road)
    : TableViewController(TableViewStyle::Grouped, "CustomWiFiSettingTableViewCtrler"),
      viewMode_(viewMode),
      settingDoneHandler_(std::move(handler)),
      road_(std::move(road)),
      wifiSecuritySetting_(localizedString("none")),
      wifiCipherType_(localizedString("none")) {
  auto field = [](int64_t tag, const char* testId) {
    auto f = std::make_shared<TextField>(Rect{130, 7, isPad() ? 400.0 : 175.0, 30});
    f->setTag(tag);
    f->setFont(Font::systemFont(15));
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    f->setAutoresizingMask(FlexibleWidth);
    f->setTestId(testId);
    return f;
  };
  ssidField_ = field(kTagSSID, "custom-wifi-ssid");
  passwordField_ = field(kTagPassword, "custom-wifi-password");
  passwordField_->setSecureTextEntry(true);
}

// Works only while wifiSecuritySetting_ holds a text made by localizedString from one of the
// security keys; storing a raw key there would break each rule that depends on the mode.
bool CustomWiFiSettingTableViewCtrler::securityIs(const char* key) const {
  return wifiSecuritySetting_ == localizedString(key);
}

// The number is a code and not the index in securityKeys(): "wpa2_psk" is at index 3 but gives 5,
// through the final return.
uint64_t CustomWiFiSettingTableViewCtrler::getSecurityType() const {
  if (securityIs("none")) return 0;
  if (securityIs("wep")) return 1;
  if (securityIs("wpa_psk")) return 2;
  return 5;
}

// TKIP has no test of its own and is what remains after the other three, so a new cipher needs its
// own line before the last return.
uint64_t CustomWiFiSettingTableViewCtrler::getEncrtyptType() const {
  if (wifiCipherType_ == localizedString("none")) return 0;
  if (wifiCipherType_ == localizedString("wep")) return 1;
  if (wifiCipherType_ == localizedString("aes")) return 2;
  return 3;
}

// Side inset of the rows, on tablets only: 192 in view mode 0, 50 in the others.
double CustomWiFiSettingTableViewCtrler::padding() const {
  if (!isPad()) return 0;
  return viewMode_ == 0 ? 192 : 50;
}

// The button actions hold the page weakly, since the page owns its navigation item and a strong
// capture would keep it alive for good. The weak pointer comes from weak_from_this, so this must
// run once a shared_ptr owns the page, which is why viewDidLoad calls it and the constructor does
// not.
void CustomWiFiSettingTableViewCtrler::setNAVButton() {
  setTitle(localizedString("wifi_setting"));
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(weak.lock()); };
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [self](Control&) {
        if (auto s = self()) s->onClickBackButton();
      }));
  auto next = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString(viewMode_ == 1 ? "UI_BTN_DONE" : "next"), this, [self](Control&) {
        if (auto s = self()) s->onClickNextButton();
      });
  // Nothing has been typed yet; updateNextBtnStatus enables the button later.
  next->setEnabled(false);
  navigationItem().setRightBarButtonItem(next);
}

void CustomWiFiSettingTableViewCtrler::viewDidLoad() {
  setNAVButton();
  auto me = std::dynamic_pointer_cast<CustomWiFiSettingTableViewCtrler>(shared_from_this());
  std::weak_ptr<CustomWiFiSettingTableViewCtrler> weak = me;
  // Both fields share one delegate and one change handler; textFieldDidChange tells them apart by
  // tag.
  for (const auto& f : {ssidField_, passwordField_}) {
    f->setDelegate(std::weak_ptr<TextFieldDelegate>(me));
    f->addTarget(
        this,
        [weak](Control& c) {
          if (auto s = weak.lock()) s->textFieldDidChange(static_cast<TextField&>(c));
        },
        EditingChanged);
  }
  tableView()->setRowHeight(isPad() ? 66 : 44);
}

void CustomWiFiSettingTableViewCtrler::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  // Runs at each appearance, so also on return from a choice page, and the road must accept being
  // attached repeatedly.
  if (viewMode_ == 0 && road_) road_->attach(*this);
  // The choose methods change only stored values, so this reload is what shows a new mode or
  // cipher, and adds or removes rows, when the choice page closes.
  tableView()->reloadData();
  tableView()->setTableFooterView(std::make_shared<View>(Rect{0, 0, tableView()->bounds().width(), 0}));
}

// A name is required, and a password too unless the network is open. With name "home" and mode
// "wep" the button stays off until the password has a character; with mode "none" the name is
// enough.
void CustomWiFiSettingTableViewCtrler::updateNextBtnStatus() {
  auto next = navigationItem().rightBarButtonItem();
  if (!next) return;
  next->setEnabled(!ssid_.empty() && (securityIs("none") || !apPassword_.empty()));
}

void CustomWiFiSettingTableViewCtrler::textFieldDidChange(TextField& field) {
  if (field.tag() == kTagSSID) ssid_ = field.text();
  if (field.tag() == kTagPassword) apPassword_ = field.text();
  updateNextBtnStatus();
}

bool CustomWiFiSettingTableViewCtrler::textFieldShouldReturn(TextField& f) {
  f.resignFirstResponder();
  return true;
}

// Keeps cipher and password consistent with the mode. Open networks have neither, WEP has its own
// fixed cipher, and WPA needs AES or TKIP. Going from WEP to WPA2 therefore sets AES, while going
// from WPA with TKIP to WPA2 keeps TKIP. An index out of range changes nothing.
void CustomWiFiSettingTableViewCtrler::chooseSecurity(size_t index) {
  if (index >= securityKeys().size()) return;
  wifiSecuritySetting_ = localizedString(securityKeys()[index]);
  if (securityIs("none")) {
    // The password row disappears in this mode, so the stored key and the field are emptied
    // together; otherwise a key no longer visible would still be sent.
    apPassword_.clear();
    passwordField_->setText("");
    wifiCipherType_ = localizedString("none");
  } else if (securityIs("wep")) {
    wifiCipherType_ = localizedString("wep");
  } else if (wifiCipherType_ != localizedString("aes") && wifiCipherType_ != localizedString("tkip")) {
    wifiCipherType_ = localizedString("aes");
  }
  updateNextBtnStatus();
}

// The button state does not depend on the cipher, so it is not refreshed here.
void CustomWiFiSettingTableViewCtrler::chooseCipher(size_t index) {
  if (index >= cipherKeys().size()) return;
  wifiCipherType_ = localizedString(cipherKeys()[index]);
}

// An open network ends after the security row (rows 0 to 2); the other modes add cipher and
// password.
int64_t CustomWiFiSettingTableViewCtrler::numberOfRowsInSection(TableView&, int64_t) {
  return securityIs("none") ? 3 : 5;
}

double CustomWiFiSettingTableViewCtrler::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // WEP leaves no cipher to choose. The row is collapsed, not removed, so the password stays at
  // row 4 as the enum says.
  if (ip.row == kRowCipher && securityIs("wep")) return 0;
  return isPad() ? 66 : 44;
}

std::shared_ptr<TableViewCell> CustomWiFiSettingTableViewCtrler::cellForRowAtIndexPath(TableView& tv,
                                                                                       const IndexPath& ip) {
  const float pad = static_cast<float>(padding());
  switch (ip.row) {
    case kRowSSID:
    case kRowPassword: {
      auto cell = TitleandTextFieldCell::loadFromLayout("TitleandTextFieldCell");
      cell->setPadding(pad);
      cell->setSelectionStyle(TableViewCellSelectionStyle::None);
      const bool name = ip.row == kRowSSID;
      cell->title()->setText(localizedString(name ? "wifi_network" : "wifi_password"));
      // The row hosts the page's own field, which keeps what was typed across reloads.
      auto& field = name ? ssidField_ : passwordField_;
      // The page's field takes the place and size of the one from the layout, which is then
      // removed so that the two do not overlap.
      if (auto own = cell->textField()) {
        field->setFrame(own->frame());
        own->removeFromSuperview();
      }
      // The field may still sit in the cell of an earlier load, so it is taken out before joining
      // the new one.
      field->removeFromSuperview();
      cell->contentView()->addSubview(field);
      field->setText(name ? ssid_ : apPassword_);
      cell->setTextField(field);
      return cell;
    }
    case kRowSecurity:
    case kRowCipher: {
      auto cell = std::make_shared<TitlewithDetailLabelCell>("TitlewithDetailLabelCell");
      cell->setPadding(pad);
      const bool security = ip.row == kRowSecurity;
      cell->textLabel()->setText(localizedString(security ? "security_mode" : "cipher_type"));
      if (auto detail = cell->detailTextLabel()) detail->setText(security ? wifiSecuritySetting_ : wifiCipherType_);
      cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
      // Goes with the zero height above: the collapsed row must not draw its content over its
      // neighbours.
      cell->setHidden(!security && securityIs("wep"));
      return cell;
    }
    default: {
      auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
      if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
      cell->setPadding(pad);
      cell->setSelectionStyle(TableViewCellSelectionStyle::None);
      cell->setUserInteractionEnabled(false);
      cell->textLabel()->setText(localizedString("enter_network_info"));
      cell->textLabel()->setNumberOfLines(2);
      cell->textLabel()->setFont(Font::systemFont(isPad() ? 17 : 13));
      cell->textLabel()->setTextColor(Color::darkGray());
      return cell;
    }
  }
}

// Text rows pass the tap on to their field; the security and cipher rows push a list of localized
// choices. The list reports a text, which is turned back into its index in the same order as the
// keys: picking the text of "wpa_psk" finds index 2 and calls chooseSecurity(2).
void CustomWiFiSettingTableViewCtrler::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row == kRowSSID) {
    ssidField_->becomeFirstResponder();
    return;
  }
  if (ip.row == kRowPassword) {
    passwordField_->becomeFirstResponder();
    return;
  }
  if (ip.row != kRowSecurity && ip.row != kRowCipher) return;
  auto nav = navigationController();
  if (!nav) return;
  const bool security = ip.row == kRowSecurity;
  const auto& keys = security ? securityKeys() : cipherKeys();
  std::vector<std::string> texts;
  for (const auto& k : keys) texts.push_back(localizedString(k));
  // The choice page can outlive this one, so its callback checks that the page still exists.
  std::weak_ptr<CustomWiFiSettingTableViewCtrler> weak =
      std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(shared_from_this());
  auto choice = std::make_shared<SingleSelectionTableViewController>(
      texts, security ? wifiSecuritySetting_ : wifiCipherType_, [weak, security, texts](const std::string& option) {
        auto s = weak.lock();
        if (!s) return;
        const auto at = std::find(texts.begin(), texts.end(), option);
        if (at == texts.end()) return;
        const auto index = static_cast<size_t>(at - texts.begin());
        if (security)
          s->chooseSecurity(index);
        else
          s->chooseCipher(index);
      });
  choice->setTitle(localizedString(security ? "security_mode" : "cipher_type"));
  nav->pushViewController(choice, true);
}

// Leaves without calling the handler or the road, so the entry is dropped.
void CustomWiFiSettingTableViewCtrler::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void CustomWiFiSettingTableViewCtrler::onClickNextButton() {
  // Holds the page until the method ends, since the handler or the pop may release the last other
  // reference to it.
  auto keep = shared_from_this();
  ssidField_->resignFirstResponder();
  passwordField_->resignFirstResponder();
  apInfo_ = Value{{"ssid", ssid_},
                  {"wirelessMode", 0},
                  {"wirelessSecuType", getSecurityType()},
                  {"wirelessEncType", getEncrtyptType()},
                  {"wirelessSignal", 60}};
  // The handler gets the entry before the page is popped. In the other mode the page stays on
  // screen after sending.
  if (viewMode_ == 1) {
    if (settingDoneHandler_) settingDoneHandler_(apInfo_, apPassword_);
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  if (road_) road_->send(*this, apInfo_, apPassword_);
}
