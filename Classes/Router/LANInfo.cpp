/*
 * Shows a router's LAN address and Wi-Fi bands in a table and edits the band dictionaries
 * directly, so the security and key pages pushed from here work on the same data. viewDidLoad
 * builds the controls and records the starting values of the shown bands; the switch and the name
 * field then write to the dictionary and set its changeflag. When the page is left for good,
 * fileChangedBand compares a band with those starting values and files the form from postEntry if
 * something differs. Arrays indexed by a bool hold the 2.4 GHz band at 0 and the 5 GHz band at 1.
 */
#include "LANInfo.h"

#include "LAN_SecurityMode.h"
#include "RouterBand.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

// The longest network name the field takes; the Wi-Fi standard limits an SSID to 32 bytes.
constexpr size_t kMaxSSID = 32;
const Color kSSIDColor = Color::rgba(56 / 255.0, 84 / 255.0, 135 / 255.0, 1);
const Color kLanSwitchTint = Color::rgba(0, 0.69, 0.816, 1);

std::string bandHeader(bool fiveGHz) {
  return std::string(fiveGHz ? "5GHz " : "2.4GHz ") + platform::localizedString("ROUTERNEWSETTINGVC_CELL_WIFI_SETTING");
}

// A mode the pages do not know shows no text.
std::string securityText(int64_t type) {
  if (!routerband::isKnownSecurityType(type)) return {};
  return RouterWifiPage::securityModeLabel(RouterWifiPage::securityModeRow(static_cast<uint64_t>(type)));
}

}  // namespace

bool LANInfo::canEditBand(bool fiveGHz) const {
  // A mode the pages cannot write back would drop every edit of the band when it is filed, so
  // such a band is shown as it is and left alone.
  return hasBand(fiveGHz) && editable_[fiveGHz] &&
         routerband::isKnownSecurityType(routerband::securityType(band(fiveGHz)));
}

// Records the values that fileChangedBand compares with later, so it has to run before any edit.
// The key is read for the current type and also written to auth_key, the entry the key page
// updates; the key comparison therefore starts out equal, whatever auth_key held before.
void LANInfo::capture(bool fiveGHz) {
  Value& b = band(fiveGHz);
  Captured& c = captured_[fiveGHz];
  c.enable = routerband::text(b, "f_enable");
  c.ssid = routerband::text(b, "f_ssid");
  c.type = routerband::securityType(b);
  c.key = routerband::storedKey(b, c.type);
  b["auth_key"] = c.key;
}

void LANInfo::makeControls(bool fiveGHz) {
  // The page owns the switch, so the handler holds the page weakly; a shared pointer there would
  // let the page keep itself alive through its own control.
  std::weak_ptr<LANInfo> weak = std::static_pointer_cast<LANInfo>(shared_from_this());
  auto sw = std::make_shared<Switch>();
  sw->setOnTintColor(kLanSwitchTint);
  sw->setTestId(fiveGHz ? "wifi-5g-switch" : "wifi-2g-switch");
  sw->addTarget(this, [weak, fiveGHz](Control&) {
    if (auto s = weak.lock()) s->onSwitch(fiveGHz);
  }, ValueChanged, "switchAction:");
  switches_[fiveGHz] = sw;
  auto field = std::make_shared<TextField>(Rect{155, 0, 137, 43});
  field->setTextAlignment(TextAlignment::Right);
  field->setBorderStyle(BorderStyle::None);
  field->setBackgroundColor(Color::clear());
  field->setFont(Font::systemFont(15));
  field->setPlaceholder(platform::localizedString("ROUTERNEWSETTINGVC_CELL_PLACEHOLDER_WIFI_KEY"));
  field->setReturnKeyType(ReturnKeyType::Done);
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field->setAutocorrection(false);
  field->setTestId(fiveGHz ? "wifi-5g-ssid" : "wifi-2g-ssid");
  field->setDelegate(std::static_pointer_cast<LANInfo>(shared_from_this()));
  fields_[fiveGHz] = field;
}

void LANInfo::viewDidLoad() {
  showBackButton();
  // The controls must exist before the table is served, because the cells use the band's switch
  // and field directly.
  if (hasBand(true)) makeControls(true);
  if (hasBand(false)) makeControls(false);
  for (bool five : {false, true})
    if (hasBand(five)) capture(five);
  serveTable();
}

void LANInfo::viewWillAppear(bool) {
  setTitle(platform::localizedString("ROUTERDEVICEVC_LAN"));
  keyboardShown_ = false;
  liftCount_ = 0;
  table_->reloadData();
}

void LANInfo::viewWillDisappear(bool) {
  auto nav = navigationController();
  bool onStack = false;
  if (nav)
    for (const auto& vc : nav->viewControllers()) onStack = onStack || vc.get() == this;
  // Still on the stack and not moving out means that another page covers this one. Nothing is
  // filed then, since the pages above go on editing the same band.
  if (onStack && !isMovingFromParentViewController()) {
    // A page pushed over this one: the back button there names the way back.
    setTitle(platform::localizedString("UI_BTN_NAVIBACK"));
    return;
  }
  // Ending the editing stores a name typed without Return (and lowers the page).
  for (const auto& f : fields_)
    if (f && f->isFirstResponder()) f->resignFirstResponder();
  // Filing follows the end of the editing, so that a name stored just now takes part in the
  // comparison and in the form.
  fileChangedBand(false);
  if (hasBand(true)) fileChangedBand(true);
}

// Builds the form from the band's current values. An unknown mode gives an empty object, which
// fileChangedBand does not file. Type 0 sends just the common fields; type 1 adds the WEP entries
// and the other known types the WPA ones, so a key left over from another mode is not sent along.
Value LANInfo::postEntry(bool fiveGHz) const {
  const Value& b = band(fiveGHz);
  const int64_t type = routerband::securityType(b);
  if (!routerband::isKnownSecurityType(type)) return Value::object();
  auto get = [&](const char* key) { return routerband::text(b, key); };
  // The band's own channel choice goes back as read: a rename must not move a fixed channel.
  const std::string autoChannel = b.contains("f_auto_channel") ? get("f_auto_channel") : "1";
  Value e{{"settingsChanged", "1"},
          {"f_enable", get("f_enable")},
          {"f_auto_channel", autoChannel},
          {"f_ssid", get("f_ssid")},
          {"f_authentication", get("f_authentication")}};
  if (type == 1) {
    // The key page marks a key typed there as ASCII; a key kept from the router keeps its format.
    const std::string format = get("f_wep_format").empty() ? "1" : get("f_wep_format");
    e["f_wep_auth_type"] = "1";
    e["f_cipher"] = "3";
    e["f_wep_len"] = get("f_wep_len");
    e["f_wep_format"] = format;
    e["f_wep_def_key"] = "1";
    e["f_wep"] = get("f_wep");
  } else if (type != 0) {
    e["f_cipher"] = "3";
    e["f_wpa_psk"] = get("f_wpa_psk");
    e["f_wpa_psk_type"] = "2";
  }
  return e;
}

// Files a form only when changeflag is "YES" and a value really differs. Turning a radio from "1"
// to "0" and back sets the flag, but f_enable then equals the captured value and nothing is filed.
void LANInfo::fileChangedBand(bool fiveGHz) {
  if (!pool_) return;
  Value& b = band(fiveGHz);
  if (routerband::text(b, "changeflag") != "YES") return;
  const Captured& c = captured_[fiveGHz];
  const bool changed = routerband::text(b, "f_enable") != c.enable || routerband::text(b, "f_ssid") != c.ssid ||
                       routerband::securityType(b) != c.type || routerband::text(b, "auth_key") != c.key;
  if (!changed) return;
  const Value entry = postEntry(fiveGHz);
  if (!entry.empty()) {
    // An existing dictionary is kept, because the other band's form may already wait in it under
    // its own key.
    if (!pool_->postCGIDictionary.is_object()) pool_->postCGIDictionary = Value::object();
    pool_->postCGIDictionary[routerband::postKey(fiveGHz)] = entry;
  }
  b["changeflag"] = "NO";
}

int64_t LANInfo::numberOfSectionsInTableView(TableView&) {
  return static_cast<int64_t>(lanConnectType_);
}

int64_t LANInfo::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 0) return 1;
  // With the radio off, just the switch row stays. A value other than "0" gives all three rows.
  return routerband::text(band(section == 2), "f_enable") == "0" ? 1 : 3;
}

std::optional<std::string> LANInfo::titleForHeaderInSection(TableView&, int64_t section) {
  if (section == 0) return platform::localizedString("ROUTERSTATUSVC_CELL_LAN_INFO");
  return bandHeader(section == 2);
}

std::shared_ptr<View> LANInfo::viewForHeaderInSection(TableView& tv, int64_t section) {
  auto header = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 36});
  auto label = std::make_shared<Label>(Rect{15, 14, tv.bounds().width() - 30, 18});
  label->setFont(Font::systemFont(13));
  label->setTextColor(Color::darkGray());
  label->setBackgroundColor(Color::clear());
  label->setText(titleForHeaderInSection(tv, section).value_or(""));
  header->addSubview(label);
  return header;
}

std::shared_ptr<TableViewCell> LANInfo::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->detailTextLabel()->setTextColor(Color::darkGray());
  if (ip.section == 0) {
    cell->textLabel()->setText(platform::localizedString("ROUTERSTATUSVC_CELL_LAN_IP"));
    // The address comes from the 2.4 GHz dictionary even when that band has no section of its own,
    // as with a connect type of 1.
    cell->detailTextLabel()->setText(routerband::text(band(false), "router_ip"));
    return cell;
  }
  const bool five = ip.section == 2;
  const Value& b = band(five);
  const bool editable = canEditBand(five);
  const bool known = routerband::isKnownSecurityType(routerband::securityType(b));
  switch (ip.row) {
    case 0: {
      cell->textLabel()->setText(platform::localizedString("ROUTERNEWSETTINGVC_CELL_ENABLE_WIFI"));
      auto& sw = switches_[five];
      sw->setOn(routerband::text(b, "f_enable") == "1");
      // The switch depends on the mode alone and not on editable_, so a radio can still be turned
      // on or off while the band's name and security are locked.
      sw->setEnabled(known);
      cell->setAccessoryView(sw);
      break;
    }
    case 1: {
      cell->textLabel()->setText(platform::localizedString("ROUTERNEWSETTINGVC_CELL_SSID"));
      cell->textLabel()->setFont(Font::boldSystemFont(13));
      auto& field = fields_[five];
      // A reload can come during typing, for example when a switch is flipped; the text of the
      // field being edited must not be overwritten by the stored name.
      if (!field->isFirstResponder()) field->setText(routerband::text(b, "f_ssid"));
      field->setEnabled(editable);
      field->setTextColor(editable ? kSSIDColor : Color::gray());
      // In a cell 320 wide the field runs from 155 to 292. The flexible left margin keeps the gap
      // of 28 on the right when the cell widens.
      field->setFrame({cell->bounds().width() - 165, 0, 137, 43});
      field->setAutoresizingMask(FlexibleLeftMargin);
      cell->contentView()->addSubview(field);
      cell->detailTextLabel()->setText("");
      break;
    }
    default:
      cell->textLabel()->setText(platform::localizedString("ROUTERNEWSETTINGVC_TITLE_WIFI_SECURITY"));
      cell->detailTextLabel()->setText(securityText(routerband::securityType(b)));
      if (editable) {
        cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
      } else {
        cell->detailTextLabel()->setTextColor(Color::gray());
      }
      break;
  }
  return cell;
}

void LANInfo::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 0 || ip.row != 2) return;
  const bool five = ip.section == 2;
  // A locked band still shows its security row, so the tap needs the same test that chose the
  // row's look.
  if (!canEditBand(five)) return;
  pushBandPage<LAN_SecurityMode>(five);
}

void LANInfo::onSwitch(bool fiveGHz) {
  routerband::showModifyPromptOnce();
  Value& b = band(fiveGHz);
  b["f_enable"] = switches_[fiveGHz]->isOn() ? "1" : "0";
  b["changeflag"] = "YES";
  // The row count follows f_enable, so the name and security rows appear or vanish with this
  // reload.
  table_->reloadData();
}

bool LANInfo::textFieldShouldChangeCharacters(TextField& field, TextRange range, const std::string& replacement) {
  routerband::showModifyPromptOnce();
  return routerband::acceptsChange(field.text(), range.location, range.length, replacement, kMaxSSID, true);
}

bool LANInfo::textFieldShouldReturn(TextField& field) {
  // An empty name refuses Return and keeps the field in editing. Otherwise the name is stored
  // first, and the end of the editing calls storeName again, which finds the same name and does
  // nothing.
  if (field.text().empty()) return false;
  storeName(isFiveField(field));
  field.resignFirstResponder();
  return true;
}

void LANInfo::textFieldDidBeginEditing(TextField& field) {
  const bool five = isFiveField(field);
  table_->scrollToRowAtIndexPath({five ? 2 : 1, 1}, TableViewScrollPosition::Top, true);
  // The 5 GHz name sits low enough for the keyboard to cover it; the 2.4 GHz one only when it is
  // the last band on a taller screen.
  if (five || (!hasBand(true) && !onShortPhone())) ++liftCount_;
  // liftCount_ has to be raised before this call, which moves the page only when the count is not
  // zero.
  keyboardWillShow();
}

void LANInfo::textFieldDidEndEditing(TextField& field) {
  storeName(isFiveField(field));
  keyboardWillHide();
}

bool LANInfo::onShortPhone() {
  const auto screen = Application::shared().screenBounds();
  return std::max(screen.width(), screen.height()) == 568;
}

double LANInfo::liftDistance() {
  // Gives 156 on a 568-point phone and 160 on other screens.
  return 200 - (onShortPhone() ? 44 : 40);
}

// Lifts the view once per showing: keyboardShown_ stops a second lift if this is called again. The
// distance is kept in lifted_ so that keyboardWillHide lowers the view by the same amount. A name
// that needs no lift still marks the keyboard as shown.
void LANInfo::keyboardWillShow() {
  if (!keyboardShown_ && liftCount_ != 0 && isViewLoaded()) {
    lifted_ = liftDistance();
    auto v = view();
    const double by = lifted_;
    View::animate(0.5, [v, by] {
      Rect f = v->frame();
      f.origin.y -= by;
      v->setFrame(f);
    });
  }
  keyboardShown_ = true;
}

void LANInfo::keyboardWillHide() {
  if (keyboardShown_ && liftCount_ != 0 && isViewLoaded() && lifted_ != 0) {
    auto v = view();
    const double by = lifted_;
    View::animate(0.5, [v, by] {
      Rect f = v->frame();
      f.origin.y += by;
      v->setFrame(f);
    });
  }
  // Cleared even when nothing was lowered, so that the next field decides afresh whether the page
  // is lifted.
  lifted_ = 0;
  keyboardShown_ = false;
  liftCount_ = 0;
}

void LANInfo::storeName(bool fiveGHz) {
  auto& field = fields_[fiveGHz];
  if (!field || !pool_) return;
  Value& b = band(fiveGHz);
  if (field->text().empty()) {
    // A network needs a name: the one it had comes back.
    field->setText(routerband::text(b, "f_ssid"));
    return;
  }
  // An unchanged name leaves changeflag alone, so merely entering and leaving the field does not
  // mark the band.
  if (field->text() == routerband::text(b, "f_ssid")) return;
  b["f_ssid"] = field->text();
  b["changeflag"] = "YES";
}
