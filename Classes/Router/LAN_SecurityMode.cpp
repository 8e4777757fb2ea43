/*
 * Lets the user pick a band's security mode and leads on to the key page. On each appearance the
 * type is read again from the band and saved as the old type, which the key page needs for its
 * Cancel. Picking a mode writes it to the band at once; no security ends there, while other modes
 * continue to the key page.
 */
#include "LAN_SecurityMode.h"

#include "LAN_NetworkKey.h"
#include "RouterBand.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

std::string LAN_SecurityMode::getValidAuthKey() const {
  const std::string key = routerband::storedKey(band(), static_cast<int64_t>(type_));
  // A WEP key of 10 characters gives an empty string here, so the key row shows no stars.
  if (type_ == 1) return key.size() == 5 || key.size() == 13 ? key : std::string();
  return key.size() >= 8 && key.size() <= 63 ? key : std::string();
}

void LAN_SecurityMode::viewDidLoad() {
  setTitle(platform::localizedString("ROUTERNEWSETTINGVC_TITLE_WIFI_SECURITY"));
  showBackButton();
  serveTable();
}

void LAN_SecurityMode::viewWillAppear(bool) {
  Value& b = band();
  const int64_t type = routerband::securityType(b);
  type_ = static_cast<uint64_t>(std::max<int64_t>(type, 0));
  // Without security there is no key section. The count must be set before the reload, which asks
  // for it.
  sections_ = type_ == 0 ? 1 : 2;
  // Saved before a row can be tapped, so it holds the type from before the next choice. After
  // Done, the new type becomes the old one.
  b[LAN_NetworkKey::oldTypeKey(b5gmode_)] = std::to_string(type);
  table_->reloadData();
}

std::shared_ptr<TableViewCell> LAN_SecurityMode::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->detailTextLabel()->setTextColor(Color::darkGray());
  if (ip.section == 0) {
    cell->textLabel()->setText(securityModeLabel(ip.row));
    cell->setAccessoryType(ip.row == securityModeRow(type_) ? TableViewCellAccessory::Checkmark
                                                            : TableViewCellAccessory::None);
    return cell;
  }
  cell->textLabel()->setText(platform::localizedString("ROUTERNEWSETTINGVC_TITLE_WIFI_KEY"));
  // The key is shown as dots: the page never puts a stored key on the screen in the clear.
  const std::string key = getValidAuthKey();
  cell->detailTextLabel()->setText(std::string(key.size(), '*'));
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  return cell;
}

void LAN_SecurityMode::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 1) {
    pushToDetailView();
    return;
  }
  routerband::showModifyPromptOnce();
  type_ = securityModeType(ip.row);
  sections_ = type_ == 0 ? 1 : 2;
  table_->reloadData();
  Value& b = band();
  b["f_authentication"] = std::to_string(type_);
  // No key is needed, so the change is complete and flagged here. For other modes the flag waits
  // for Done on the key page.
  if (type_ == 0) {
    b["changeflag"] = "YES";
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  pushToDetailView();
}

void LAN_SecurityMode::pushToDetailView() {
  pushBandPage<LAN_NetworkKey>(b5gmode_);
}
