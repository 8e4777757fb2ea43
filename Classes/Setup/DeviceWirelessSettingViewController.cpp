/*
 * Collects Wi-Fi settings for the device, applies them and carries the setup through to the
 * account binding. The typed values live in the page rather than in the fields, because each table
 * reload builds new cells from them. Next first asks for the device's network information; the
 * answer either starts the connection check directly or is copied, changed and sent back. After a
 * wireless change the user is asked to unplug the cable, a countdown runs, and only then is the
 * connection checked. A good check leads to the cloud information and then to the binding, each
 * step started by the event code of the one before.
 */
#include "DeviceWirelessSettingViewController.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UITableView_Extend.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

Color labelBlue() {
  return Color::rgba(56 / 255.0, 84 / 255.0, 135 / 255.0);
}

// An empty string passes, so callers check the length themselves. Bytes outside ASCII fail whether
// char is signed or not, since they fall either below or above the range.
bool allIn(const std::string& s, char lo, char hi) {
  return std::all_of(s.begin(), s.end(), [lo, hi](char c) { return c >= lo && c <= hi; });
}

constexpr const char* kTableTestId = "wireless-table";

// Null stands for type 0 and for any type without a fixed name; callers then show the localized
// text for no encryption.
const char* securityName(int32_t type) {
  return type == 1 ? "WEP" : type == 5 ? "WPA" : nullptr;
}

}  // namespace

// The layout is registered here so that it exists by the time loadView asks for it by name.
DeviceWirelessSettingViewController::DeviceWirelessSettingViewController(std::string nibName, const DeviceWCPInfo& info)
    : DeviceSettingTablePage(nibName.empty() ? std::string(kLayoutName) : std::move(nibName), info, kTableTestId) {
  registerLayouts();
}

std::shared_ptr<DeviceWirelessSettingViewController> DeviceWirelessSettingViewController::initWithNibName(
    const std::string& nibName, const DeviceWCPInfo& info) {
  return std::make_shared<DeviceWirelessSettingViewController>(nibName, info);
}

void DeviceWirelessSettingViewController::registerLayouts() {
  registerTableLayout({kLayoutName}, kTableTestId);
}

std::shared_ptr<DeviceWirelessSettingViewController> DeviceWirelessSettingViewController::self() {
  return std::static_pointer_cast<DeviceWirelessSettingViewController>(shared_from_this());
}

// The length is counted in bytes, from 1 to 32 of printable ASCII, spaces included: "Home 2"
// passes, a name with an accented letter does not and keeps Next disabled.
bool DeviceWirelessSettingViewController::isSSIDValid() const {
  return !strSSID_.empty() && strSSID_.size() <= 32 && allIn(strSSID_, ' ', '~');
}

// The accepted length depends on the mode: WPA takes 8 to 63 characters, WEP exactly 5 or 13, both
// without spaces. "abcde" is thus valid for WEP but too short for WPA, so changing the mode can
// make a typed key invalid. Without encryption the key is not checked.
bool DeviceWirelessSettingViewController::isPasswordValid() const {
  const auto& k = strWirelessPassword_;
  if (iSecurityType_ == 5) return k.size() >= 8 && k.size() <= 63 && allIn(k, '!', '~');
  if (iSecurityType_ == 1) return (k.size() == 5 || k.size() == 13) && allIn(k, '!', '~');
  return true;
}

void DeviceWirelessSettingViewController::viewDidLoad() {
  // The name starts as the network the phone is on; when that cannot be read it is empty, and Next
  // stays disabled until one is typed.
  strSSID_ = NetworkUtility::getConnectedSSID().value_or("");
  std::weak_ptr<DeviceWirelessSettingViewController> weak = self();
  setUpNavigationBar(localizedString("SET_DEVICE_WIRELESSLY_TITLE_ROW"), 220, 15.5, [weak] {
    if (auto s = weak.lock()) s->onClickBackButton();
  });
  setRightButton();
  showTable();
  if (tableView_) tableView_->reloadData();
}

// Builds a new button because the title changes with the switch: Skip when wireless is off, always
// enabled, and Next when it is on, enabled only for valid data. While typing, updateNextEnabled
// adjusts the existing button instead.
void DeviceWirelessSettingViewController::setRightButton() {
  std::weak_ptr<DeviceWirelessSettingViewController> weak = self();
  auto next = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString(isConnectWirelessly_ ? "UI_BTN_NEXT" : "UI_BTN_SKIP"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickNextButton();
      });
  next->setEnabled(!isConnectWirelessly_ || isDataValid());
  navigationItem().setRightBarButtonItem(next);
}

void DeviceWirelessSettingViewController::updateNextEnabled() {
  if (auto next = navigationItem().rightBarButtonItem()) next->setEnabled(!isConnectWirelessly_ || isDataValid());
}

// ---- table ----

int64_t DeviceWirelessSettingViewController::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 0) return 2;
  // Expanded, the section holds the network, the mode and three choices in rows 2 to 4, with the
  // password row hidden. Collapsed, the password row appears as row 2 only when a security type is
  // chosen.
  if (isWirelessSecurityExpanded_) return 5;
  return iSecurityType_ == 0 ? 2 : 3;
}

double DeviceWirelessSettingViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 66 : 44;
}

std::optional<std::string> DeviceWirelessSettingViewController::titleForHeaderInSection(TableView&, int64_t section) {
  return localizedString(section == 0 ? "LABEL_INTERNET_CONNECTION" : "LABEL_ENTER_CONNECTED_WIFI_PASSWORD");
}

std::optional<std::string> DeviceWirelessSettingViewController::titleForFooterInSection(TableView&, int64_t section) {
  if (section != 0) return std::nullopt;
  return localizedString("PROMPT_DEVICE_WIRELESS_SETTING");
}

// Rows are built anew on each call, so ssidField_ and keyField_ refer to the fields of the latest
// build. Layout and row meaning must agree with numberOfRowsInSection and didSelectRowAtIndexPath.
std::shared_ptr<TableViewCell> DeviceWirelessSettingViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                         const IndexPath& ip) {
  auto cell = rowCell();
  cell->textLabel()->setTextColor(labelBlue());
  // 384 is twice the padding that rowCell sets on tablets. A table 1024 wide leaves 640, so a
  // field starts at 320 and is 305 wide, ending 15 short of the edge.
  const double width = tv.bounds().width() - (isPad() ? 384 : 0);
  const double height = heightForRowAtIndexPath(tv, ip);
  std::weak_ptr<DeviceWirelessSettingViewController> weak = self();
  auto makeField = [&](int64_t tag, const std::string& text, bool secure) {
    auto field = addRowField(*cell, Rect{width / 2, 0, width / 2 - 15, height}, tag, text, secure);
    field->setTextAlignment(TextAlignment::Right);
    return field;
  };
  if (ip.section == 0) {
    if (ip.row == 0) {
      cell->textLabel()->setText(localizedString("LABEL_INTERNET_CONNECTION"));
      cell->detailTextLabel()->setText(localizedString("LABEL_SUCCESSFUL"));
      cell->detailTextLabel()->setTag(256);
    } else {
      cell->textLabel()->setText(localizedString("SET_DEVICE_WIRELESSLY_TITLE_ROW"));
      auto sw = std::make_shared<Switch>();
      sw->setTag(258);
      sw->setOnTintColor(Color::rgba(0, 0.69, 0.816, 1));
      sw->setOn(isConnectWirelessly_);
      sw->setTestId("wireless-switch");
      sw->addTarget(
          this,
          [weak](Control& c) {
            if (auto s = weak.lock()) s->onSwitchToggled(static_cast<Switch&>(c).isOn());
          },
          ValueChanged);
      cell->setAccessoryView(sw);
    }
    return cell;
  }
  if (ip.row == 0) {
    cell->textLabel()->setText(localizedString("LABEL_WIRELESS_NETWORK"));
    ssidField_ = makeField(kSSIDFieldTag, strSSID_, false);
    ssidField_->setTestId("wireless-ssid");
    return cell;
  }
  if (ip.row == 1) {
    cell->textLabel()->setText(localizedString("LABEL_WIRELESS_SECURITY_MODE"));
    const char* name = securityName(iSecurityType_);
    cell->detailTextLabel()->setText(name ? name : localizedString("ROUTERSETTINGMAILENCRYPTVC_ENCRYPT_NONE"));
    auto arrow = std::make_shared<Label>(Rect{0, 0, 20, 20});
    arrow->setTag(999);
    arrow->setText(isWirelessSecurityExpanded_ ? "\u25B4" : "\u25BE");
    cell->setAccessoryView(arrow);
    cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
    cell->setTestId("wireless-security");
    return cell;
  }
  if (isWirelessSecurityExpanded_) {
    // Rows 2, 3 and 4 stand for types 0, 1 and 5; didSelectRowAtIndexPath repeats this mapping, so
    // change both together.
    const int32_t type = ip.row == 2 ? 0 : ip.row == 3 ? 1 : 5;
    const char* name = securityName(type);
    cell->textLabel()->setText(name ? name : localizedString("ROUTERSETTINGMAILENCRYPTVC_ENCRYPT_NONE"));
    cell->textLabel()->setTextColor(type == iSecurityType_ ? labelBlue() : Color::black());
    if (type == iSecurityType_) cell->setAccessoryType(TableViewCellAccessory::Checkmark);
    cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
    cell->setTestId("wireless-security-" + std::to_string(type));
    return cell;
  }
  // Reached only for row 2 of the collapsed list, which exists when the security type is not 0.
  cell->textLabel()->setText(localizedString("LABEL_WIRELESS_PASSWORD"));
  keyField_ = makeField(kKeyFieldTag, strWirelessPassword_, true);
  keyField_->setPlaceholder(localizedString("LABEL_OPTIONAL"));
  keyField_->setTestId("wireless-key");
  return cell;
}

void DeviceWirelessSettingViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section != 1) return;
  // While the list is closed only the mode row reacts, and it opens the list.
  if (!isWirelessSecurityExpanded_) {
    if (ip.row != 1) return;
    isWirelessSecurityExpanded_ = true;
    UITableView_Extend::reloadData(tv, true);
    updateNextEnabled();
    return;
  }
  // With the list open, a tap on the network row is ignored. Row 1 closes the list and leaves the
  // type as it was; rows 2 to 4 close it with a new choice.
  if (ip.row < 1 || ip.row > 4) return;
  isWirelessSecurityExpanded_ = false;
  if (ip.row == 2) {
    iSecurityType_ = 0;
    // The password row disappears with this choice, so the key is dropped too; otherwise
    // setDeviceInternetInfo would send a key the user can no longer see. Switching between WEP and
    // WPA keeps the key, and updateNextEnabled judges it by the new mode.
    strWirelessPassword_.clear();
  } else if (ip.row == 3) {
    iSecurityType_ = 1;
  } else if (ip.row == 4) {
    iSecurityType_ = 5;
  }
  UITableView_Extend::reloadData(tv, true);
  updateNextEnabled();
}

// ---- typing ----

int64_t DeviceWirelessSettingViewController::fieldKind(const TextField& field) const {
  return field.tag();
}

void DeviceWirelessSettingViewController::textFieldDidBeginEditing(TextField& field) {
  tfCurrEditing_ = std::static_pointer_cast<TextField>(field.shared_from_this());
  // The key is typed afresh each time its field is entered. Next goes off with it and is judged
  // again when the text changes.
  if (fieldKind(field) == kKeyFieldTag) {
    field.setText("");
    if (auto next = navigationItem().rightBarButtonItem()) next->setEnabled(false);
  }
}

bool DeviceWirelessSettingViewController::textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                                                          const std::string& replacement) {
  // Deletions are always let through, so a text can be shortened whatever it holds.
  if (replacement.empty()) return true;
  const bool key = fieldKind(field) == kKeyFieldTag;
  const size_t limit = key ? (iSecurityType_ == 1 ? 13 : 63) : 32;
  // Only one byte is accepted at a time, which refuses pasted text of several characters and any
  // character that takes more than one byte in UTF-8.
  if (range.location >= limit || replacement.size() != 1) return false;
  const char c = replacement[0];
  if (key ? (c < '!' || c > '~') : (c < ' ' || c > '~')) return false;
  // The length after the edit counts, not the one before: with a 13-character WEP key, replacing
  // one character gives 13 - 1 + 1 = 13 and is allowed, while inserting one gives 14 and is
  // refused.
  return field.text().size() - range.length + 1 <= limit;
}

void DeviceWirelessSettingViewController::textFieldDidChange(TextField& field) {
  if (fieldKind(field) == kSSIDFieldTag)
    strSSID_ = field.text();
  else
    strWirelessPassword_ = field.text();
  updateNextEnabled();
}

// ---- apply ----

void DeviceWirelessSettingViewController::onSwitchToggled(bool on) {
  // The flag has to change first, since both the new button and the rebuilt rows read it.
  isConnectWirelessly_ = on;
  setRightButton();
  if (tableView_) tableView_->reloadData();
}

// Runs for Skip as well as Next; which of the two was meant is decided by isConnectWirelessly_
// when the network information arrives as event 263. Ending the edit first closes the keyboard.
void DeviceWirelessSettingViewController::onClickNextButton() {
  if (auto f = tfCurrEditing_.lock()) f->resignFirstResponder();
  TessaraGlobalHandler::sharedInstance()->getDeviceNetworkInfo(deviceWCPInfo(), std::weak_ptr<WCPDelegate>(self()));
}

void DeviceWirelessSettingViewController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// The received record is const and shared, so a copy is changed. Settings not touched here go back
// to the device as they were read.
void DeviceWirelessSettingViewController::setDeviceInternetInfo(const std::shared_ptr<const tsiDeviceNetInfo>& info) {
  if (!info) return;
  auto settings = std::make_shared<tsiDeviceNetInfo>(*info);
  settings->setWireless(true);
  settings->setSsid(strSSID_);
  settings->setWirelessSecuType(static_cast<uint64_t>(iSecurityType_));
  uint64_t enc = 0;
  if (iSecurityType_ == 5) enc = 5;
  // The encryption value follows from the mode and, for WEP, from the key length: a 5-character
  // key gives 1, a 13-character one gives 2. WPA gives 5 and no encryption leaves 0. This relies
  // on isPasswordValid having admitted only those two WEP lengths.
  if (iSecurityType_ == 1) enc = strWirelessPassword_.size() == 5 ? 1 : 2;
  settings->setWirelessEncType(enc);
  settings->setWirelessEncKey(strWirelessPassword_);
  TessaraGlobalHandler::sharedInstance()->setDevice(deviceWCPInfo(), std::shared_ptr<const tsiDeviceNetInfo>(settings),
                                                    std::weak_ptr<WCPDelegate>(self()));
}

// Leaving may remove the page from navigation and release it, so it is kept alive until the call
// returns.
void DeviceWirelessSettingViewController::leave() {
  auto keep = self();
  setupwizard::leaveSetup(*this);
}

// Drives the steps after Next, each answer starting the next request or raising an alert. With
// wireless off the order is 263, 261, 267; with it on, 265 and the countdown come between 263 and
// 261. Events not listed are ignored.
void DeviceWirelessSettingViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  std::weak_ptr<WCPDelegate> me = self();
  switch (data.event) {
    case 264:
      alert("", data.strMessage, kTagError, false);
      return;
    case 263: {
      const auto* info = std::any_cast<std::shared_ptr<const tsiDeviceNetInfo>>(&data.data);
      // With wireless off nothing is written to the device, so the missing information does not
      // matter and the check starts at once. With it on, the settings can only be built from a
      // received record.
      if (!isConnectWirelessly_) {
        hub->checkDeviceInternetConnectivity(deviceWCPInfo(), 10, me);
      } else if (info && *info) {
        setDeviceInternetInfo(*info);
      } else {
        alert("", data.strMessage, kTagError, false);
      }
      return;
    }
    case 266:
      // Clearing the flag keeps a countdown that ends later from starting a connection check.
      isWirelessSettingDone_ = false;
      alert(localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_WIRELESS_CONNECTIVITY_FAILED"),
            localizedString("ERR_MSG_DEVICE_SETTING_CHECK_WIRELESS_CONNECTIVITY_FAILED"), kTagError, true);
      return;
    case 265:
      alert(localizedString("ALERT_TITLE_UNPLUG_ETHERNET_CABLE"), localizedString("ALERT_MSG_UNPLUG_ETHERNET_CABLE"),
            kTagUnplug, true);
      return;
    case 262:
      isWirelessSettingDone_ = false;
      // The same failure answers both paths, so the switch decides whether the text speaks of the
      // wireless or the general connection.
      if (isConnectWirelessly_)
        alert(localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_WIRELESS_CONNECTIVITY_FAILED"),
              localizedString("ERR_MSG_DEVICE_SETTING_CHECK_WIRELESS_CONNECTIVITY_FAILED"), kTagError, false);
      else
        alert(localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"),
              localizedString("ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"), kTagError, false);
      return;
    case 261:
      // Removes the wireless timeout text set after the countdown, so that it is not left in place
      // for the requests that follow.
      hub->setExecutingTimeoutMessage("");
      hub->getDeviceTessaraInfo(deviceWCPInfo(), me);
      return;
    case 268:
      alert(localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_TESSARA_NO_FAILED"),
            localizedString("ERR_MSG_DEVICE_SETTING_CHECK_TESSARA_NO_FAILED"), kTagNoCloudInfo, true);
      return;
    case 267:
      bindDevice();
      return;
    default:
      return;
  }
}

// Does nothing unless the unplug alert was answered and no failure came since. The timeout text is
// set before the check starts, so that it is in place if the check gets no answer.
void DeviceWirelessSettingViewController::didCountdownProgressFinished() {
  if (!isWirelessSettingDone_) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->setExecutingTimeoutMessage(localizedString("ERR_MSG_DEVICE_SETTING_CHECK_WIRELESS_CONNECTIVITY_FAILED"));
  hub->checkDeviceInternetConnectivity(deviceWCPInfo(), 10, std::weak_ptr<WCPDelegate>(self()));
}

// Reached from both the cloud information and a camera answer. Without a signed-in account the
// sign-in flow comes first; otherwise the user is asked, and the base class handles the answer.
void DeviceWirelessSettingViewController::bindDevice() {
  if (!TessaraGlobalHandler::sharedInstance()->isSignIn()) {
    showEnableTessara();
    return;
  }
  alert(localizedString("ALERT_TITLE_ADD_DEVICE_TO_ACCOUNT"), localizedString("ALERT_MSG_ADD_DEVICE_TO_ACCOUNT"),
        kTagBinding, true);
}

void DeviceWirelessSettingViewController::showEnableTessara() {
  presentAccountFlow();
}

void DeviceWirelessSettingViewController::accountFlowEnded(bool withoutAccount) {
  auto n = navigationController();
  // The flow is dismissed before anything else, so that the binding or the way out starts from
  // this page and not from beneath it.
  if (n && n->presentedViewController()) n->dismissViewControllerAnimated(true);
  if (!withoutAccount) {
    bindToAccount();
    return;
  }
  // Going on without an account (4) leaves like a skip: the stored account is not the user's
  // choice to bind with.
  if (isPad() && isFromIPCamSetting_) {
    // On a tablet, when opened from the camera settings, the page goes back just one step and ends
    // the setup flow itself instead of calling leave.
    if (n) n->popViewControllerAnimated(true);
    TessaraGlobalHandler::sharedInstance()->setIsInSetupFlow(false);
    return;
  }
  leave();
}

// Declining does not end the setup: it opens the same flow as when nobody is signed in, and
// accountFlowEnded then decides between binding and leaving.
void DeviceWirelessSettingViewController::bindingDeclined() {
  showEnableTessara();
}

void DeviceWirelessSettingViewController::pageAlertAnswered(int64_t tag, int64_t) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  switch (tag) {
    case kTagUnplug:
      // Set before the countdown starts, because didCountdownProgressFinished only goes on to the
      // check when the flag is on.
      isWirelessSettingDone_ = true;
      hub->showProgressHUD(true, 1, kRestartSeconds, kRestartSeconds, localizedString("LABEL_NETWORK_RESTART"), nullptr,
                           std::weak_ptr<CountdownProgressDelegate>(self()));
      return;
    case kTagNoCloudInfo:
      leave();
      return;
    // Answers to plain error alerts change nothing, so the page stays with its values and the user
    // can tap Next again.
    default:
      return;
  }
}

// Event 262 completes the setup and leaves the wizard. The three failure events only show their
// message and keep the page open; any other event is ignored.
void DeviceWirelessSettingViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  if (data.event == 262) {
    leave();
    return;
  }
  if (data.event == 257 || data.event == 263 || data.event == 270) alert("", data.strMessage, kTagError, true);
}

void DeviceWirelessSettingViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  if (data.event == 257) alert("", data.strMessage, kTagError, false);
  if (data.event == 256) bindDevice();
}
