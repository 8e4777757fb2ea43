/*
 * Takes a new network key for one band and writes it to the band dictionary shared with the pages
 * below. The mode page stores the new security type and the old one before it pushes this page;
 * viewDidLoad reads both to choose the length limit and the key to start with. Each edit updates
 * the Done button. Done writes the key and sets changeflag, while Cancel restores the old type;
 * both then pop the page.
 */
#include "LAN_NetworkKey.h"

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "RouterBand.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

// The field is made here because viewDidLoad and the cell both use it; the cell only places it.
void LAN_NetworkKey::loadView() {
  RouterWifiPage::loadView();
  keyField_ = std::make_shared<TextField>(Rect{140, 0, 155, 44});
  keyField_->setTextAlignment(TextAlignment::Right);
  keyField_->setBorderStyle(BorderStyle::None);
  keyField_->setBackgroundColor(Color::clear());
  keyField_->setKeyboardType(KeyboardType::ASCIICapable);
  keyField_->setAutocorrection(false);
  keyField_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  keyField_->setReturnKeyType(ReturnKeyType::Done);
  keyField_->setSecureTextEntry(true);
  keyField_->setFont(Font::systemFont(15));
  keyField_->setPlaceholder(platform::localizedString("ROUTERNEWSETTINGVC_CELL_PLACEHOLDER_WIFI_KEY"));
  keyField_->setTestId("wifi-key");
}

void LAN_NetworkKey::viewDidLoad() {
  auto self = std::static_pointer_cast<LAN_NetworkKey>(shared_from_this());
  std::weak_ptr<LAN_NetworkKey> weak = self;
  setTitle(platform::localizedString("ROUTERNEWSETTINGVC_TITLE_WIFI_KEY"));
  Value& b = band();
  const int64_t type = routerband::securityType(b);
  // A negative type is treated as 0, since type_ is unsigned.
  type_ = static_cast<uint64_t>(std::max<int64_t>(type, 0));
  // This is only the upper limit while typing: 13 for WEP, 63 otherwise. Whether a shorter key is
  // complete is decided by isValidAuthKey through the Done button.
  maxLength_ = type_ == 1 ? 13 : 63;
  cancel_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("UI_BTN_CANCEL"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->cancelClicked();
      });
  done_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(platform::localizedString("UI_BTN_DONE"),
                                                                           this, [weak](Control&) {
                                                                             if (auto s = weak.lock()) s->doneClicked();
                                                                           });
  // The bar is light here: the buttons take the page's dark text colour.
  for (const auto& item : {cancel_, done_})
    if (auto b = std::dynamic_pointer_cast<Button>(item->customView()))
      b->setTitleColor(Color::rgba(0.21, 0.30, 0.39, 1), StateNormal);
  // With the back button hidden, the bar offers Cancel, which restores the type, and Done, which
  // stores a key. A plain way back would leave a newly chosen type in the band without its key.
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(cancel_);
  navigationItem().setRightBarButtonItem(done_);
  // Only a key of the type the band already had is offered again; a changed type starts empty.
  const std::string old = routerband::text(b, oldTypeKey(b5gmode_));
  const int64_t oldType = platform::intValueOf(old);
  // WEP matches only an old type of 1, while any WPA type matches any other WPA type. Going from
  // WEP to WPA thus starts with an empty field, and moving between two WPA types keeps the key.
  const bool sameType = !old.empty() && (type_ == 1 ? oldType == 1
                                                     : routerband::isWPAType(static_cast<int64_t>(type_)) &&
                                                           routerband::isWPAType(oldType));
  const std::string stored = routerband::storedKey(b, static_cast<int64_t>(type_));
  // Even for the same type, the stored key is offered only if it passes the check that Done uses.
  keyField_->setText(sameType && routerband::isValidAuthKey(static_cast<int64_t>(type_), stored) ? stored : "");
  keyField_->setDelegate(self);
  keyField_->addTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->textFieldDidChange();
  }, EditingChanged, "textFieldDidChange:");
  // Called directly so that Done fits the starting text before the user types anything.
  textFieldDidChange();
  serveTable();
  table_->reloadData();
}

std::shared_ptr<TableViewCell> LAN_NetworkKey::cellForRowAtIndexPath(TableView&, const IndexPath&) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(platform::localizedString("ROUTERNEWSETTINGVC_TITLE_WIFI_KEY"));
  // In a cell 320 wide the field starts at 140 and ends at 295, leaving 25 on the right.
  keyField_->setFrame({cell->bounds().width() - 180, 0, 155, 44});
  keyField_->setAutoresizingMask(FlexibleLeftMargin);
  cell->contentView()->addSubview(keyField_);
  return cell;
}

std::shared_ptr<View> LAN_NetworkKey::viewForFooterInSection(TableView& tv, int64_t) {
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 44});
  auto label = std::make_shared<Label>(Rect{10, 0, tv.bounds().width() - 20, 44});
  label->setText(platform::localizedString(type_ == 1 ? "ROUTERSETTINGSECURITYVC_DISCRIPTION_WEP"
                                                      : "ROUTERSETTINGSECURITYVC_DISCRIPTION_WPA"));
  label->setFont(Font::fontWithName("Arial", 16));
  label->setTextColor(Color::darkGray());
  label->setTextAlignment(TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setBackgroundColor(Color::clear());
  footer->addSubview(label);
  return footer;
}

void LAN_NetworkKey::textFieldDidChange() {
  if (done_) done_->setEnabled(routerband::isValidAuthKey(static_cast<int64_t>(type_), keyField_->text()));
}

bool LAN_NetworkKey::textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                                     const std::string& replacement) {
  routerband::showModifyPromptOnce();
  // The prompt comes before the check, so an edit that is then refused can show it too.
  return routerband::acceptsChange(field.text(), range.location, range.length, replacement, maxLength_, false);
}

bool LAN_NetworkKey::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

void LAN_NetworkKey::doneClicked() {
  const std::string key = keyField_->text();
  // The key is checked again before the dictionary is touched, so an invalid key changes nothing
  // and leaves the page open.
  if (!routerband::isValidAuthKey(static_cast<int64_t>(type_), key)) return;
  Value& b = band();
  if (type_ == 1) {
    b["f_wep"] = key;
    // A WEP key of 5 characters sends "0", the other valid length, 13, sends "1".
    b["f_wep_len"] = key.size() == 5 ? "0" : "1";
    // Typed here, so ASCII: the key page takes no hexadecimal keys.
    b["f_wep_format"] = "1";
  } else {
    b["f_wpa_psk"] = key;
  }
  // LANInfo compares auth_key with its captured key and looks at changeflag first, so both are
  // needed for the new key to be filed.
  b["auth_key"] = key;
  b["changeflag"] = "YES";
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void LAN_NetworkKey::cancelClicked() {
  Value& b = band();
  const std::string old = routerband::text(b, oldTypeKey(b5gmode_));
  // The old type was saved when the mode page appeared. changeflag is not set here, so cancelling
  // does not mark the band as changed.
  if (!old.empty()) b["f_authentication"] = old;
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
