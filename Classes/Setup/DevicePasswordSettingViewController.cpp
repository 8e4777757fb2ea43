/*
 * This wizard page asks for a camera password, sends the time zone and then the password, and
 * afterwards leads on to binding the camera to an account. Next starts a timer and the time zone
 * request; whichever of the timer and the camera's confirmation comes first sends the password,
 * and a flag stops the second. Answers arrive through three delegate methods that pick the next
 * step by event number, while alerts come back by tag in pageAlertAnswered. Devices with the "Z17"
 * feature skip the time zone and the success alert. Timers and callbacks hold the page weakly, so
 * they do nothing once it is gone.
 */
#include "DevicePasswordSettingViewController.h"

#include <algorithm>
#include <cctype>

#include "Classes/CameraSettings/TimeZoneViewController.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/InternetTypeViewController.h"
#include "Classes/Setup/SetupFinishViewController.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// Compared with the "TSI Event" number in a camera answer, or with the answer's own event field
// when that number is absent.
constexpr uint64_t kEventDateTime = 0x511;
constexpr uint64_t kEventTimeout = 0x50E;
constexpr uint64_t kEventError = 0x50F;

// Counts bytes, so a pasted run of characters is refused, and so is a single non-ASCII character,
// which takes several bytes in UTF-8.
bool isPrintableNonSpace(const std::string& s) {
  return s.size() == 1 && s[0] >= '!' && s[0] <= '~';
}

// "^[!-~]{6,30}$".
bool isValidPassword(const std::string& s) {
  // Length and characters are both checked: "abc12" fails with 5 characters, "abc 123" fails on
  // its space, and "abc123" passes.
  return s.size() >= 6 && s.size() <= 30 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '!' && c <= '~'; });
}

constexpr const char* kTableTestId = "device-password-table";

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

DevicePasswordSettingViewController::DevicePasswordSettingViewController(std::string nibName, const DeviceWCPInfo& info)
    : DeviceSettingTablePage(nibName.empty() ? Layouts::nameForIdiom(kLayoutName) : std::move(nibName), info,
                             kTableTestId) {
  // Registers the phone and the pad name together, so whichever one nameForIdiom picked for an
  // empty nibName is known before viewDidLoad shows the table.
  registerLayouts();
}

std::shared_ptr<DevicePasswordSettingViewController> DevicePasswordSettingViewController::initWithNibName(
    const std::string& nibName, const DeviceWCPInfo& info) {
  return std::make_shared<DevicePasswordSettingViewController>(nibName, info);
}

void DevicePasswordSettingViewController::registerLayouts() {
  registerTableLayout({kLayoutName, std::string(kLayoutName) + "_iPad"}, kTableTestId);
}

std::shared_ptr<DevicePasswordSettingViewController> DevicePasswordSettingViewController::self() {
  return std::static_pointer_cast<DevicePasswordSettingViewController>(shared_from_this());
}

bool DevicePasswordSettingViewController::isZ17() const {
  const auto& f = deviceWCPInfo().feature();
  return f && std::find(f->begin(), f->end(), "Z17") != f->end();
}

// The password is the last row: on a pad it follows name and number, on a phone the single
// description row. It must agree with numberOfRowsInSection and cellForRowAtIndexPath, since
// textFieldDidChange compares a field's tag with it.
int64_t DevicePasswordSettingViewController::passwordRow() const {
  return isPad() ? 2 : 1;
}

void DevicePasswordSettingViewController::viewDidLoad() {
  std::weak_ptr<DevicePasswordSettingViewController> weak = self();
  setUpNavigationBar(localizedString("camera_setup"), 200, 16.5, [weak] {
    if (auto s = weak.lock()) s->onClickBackButton();
  });
  auto next = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(localizedString("next"), this,
                                                                               [weak](Control&) {
                                                                                 if (auto s = weak.lock())
                                                                                   s->onClickNextButton();
                                                                               });
  // Stays off until textFieldDidChange sees a password that isn't empty.
  next->setEnabled(false);
  navigationItem().setRightBarButtonItem(next);

  auto hub = TessaraGlobalHandler::sharedInstance();
  // The camera joins the integrator's local cameras, so requests by MAC address reach it.
  hub->camAddLiveViewInfo(deviceWCPInfo());
  // The page listens under the same address that setTimeZone sends to: the hub's current local
  // device first, then the address in the device info, then an empty string.
  hub->camSetDelegate(1, hub->getCurrLocalDeviceMac().value_or(deviceWCPInfo().mac().value_or("")),
                      std::weak_ptr<CameraDelegate>(self()));
  showTable();
  if (!tableView_) return;
  tableView_->setRowHeight(isPad() ? 66 : 44);
  tableView_->reloadData();
}

void DevicePasswordSettingViewController::viewWillAppear(bool) {
  if (TessaraGlobalHandler::sharedInstance()->isInSetupFlow()) myDebug::logMessage("16", myDebug::kLogTypePage);
}

bool DevicePasswordSettingViewController::shouldAutorotate() const {
  return isPad();
}

// ---- table ----

int64_t DevicePasswordSettingViewController::numberOfRowsInSection(TableView&, int64_t) {
  return isPad() ? 3 : 2;
}

double DevicePasswordSettingViewController::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (isPad()) return 66;
  return ip.row == 0 ? 132 : 44;
}

// Builds one of three kinds of row: the phone's description block, the pad's read-only name and
// number, or the password field. The kinds are tested in that order, so whatever reaches the end
// is the password row.
std::shared_ptr<TableViewCell> DevicePasswordSettingViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                         const IndexPath& ip) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const std::string number = hub->getCurrLocalDeviceTessaraNo().value_or("");
  const std::string name = deviceWCPInfo().name().value_or("");
  auto cell = rowCell();
  const Font bold = Font::boldSystemFont(15);
  const double rowHeight = heightForRowAtIndexPath(tv, ip);
  const double labelWidth = TessaraGlobalHandler::getMaxWidthOfString(
      {localizedString("password"), localizedString("LABEL_RETYPE_PASSWORD")}, bold);
  // On a pad, 384 is the 192-point inset on both sides. With a label 80 wide, a pad table of 768
  // gives x = 180 and a width of 768 - 384 - 180 - 20 = 184; a phone table of 320 gives x = 100
  // and a width of 200. The field never gets narrower than 60.
  const double fieldX = labelWidth + (isPad() ? 100 : 20);
  const double fieldWidth = std::max(60.0, tv.bounds().width() - (isPad() ? 384 : 0) - fieldX - 20);
  if (!isPad() && ip.row == 0) {
    std::string text = "\n" + localizedString("ROUTERDEVICEVC_DEVICE_NAME") + " " + name + "\n" +
                       (number.empty() ? std::string() : localizedString("IPCAMLIVEVC_INFO_LABEL_TESSARANO")) + " " +
                       number + "\n\n\n" + localizedString("set_password_description");
    auto label = std::make_shared<Label>(Rect{15, 0, tv.bounds().width() - 30, rowHeight});
    label->setNumberOfLines(0);
    label->setTextColor(Color::rgba(0.4, 0.4, 0.4));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFont(14));
    label->setText(text);
    label->setTestId("device-description");
    cell->contentView()->addSubview(label);
    cell->setBackgroundColor(Color::clear());
    cell->setShowsSeparator(false);
    return cell;
  }
  cell->textLabel()->setFont(bold);
  cell->textLabel()->setBackgroundColor(Color::clear());
  if (isPad() && ip.row < 2) {
    // A missing number leaves a blank row instead of removing it, so the password stays at row 2.
    if (ip.row == 1 && number.empty()) return cell;
    cell->textLabel()->setText(localizedString(ip.row == 0 ? "ROUTERDEVICEVC_DEVICE_NAME" : "IPCAMLIVEVC_INFO_LABEL_TESSARANO"));
    cell->textLabel()->setTextColor(Color::darkGray());
    // A disabled text field rather than a label puts the value in the same frame as the password
    // field below it, but without letting the user edit it.
    auto value = std::make_shared<TextField>(Rect{fieldX, 0, fieldWidth, rowHeight});
    value->setEnabled(false);
    value->setText(ip.row == 0 ? name : number);
    value->setTextColor(Color::darkGray());
    value->setFont(Font::systemFont(20));
    value->setBorderStyle(BorderStyle::None);
    value->setBackgroundColor(Color::clear());
    value->setTestId(ip.row == 0 ? "device-name" : "device-number");
    cell->contentView()->addSubview(value);
    return cell;
  }
  cell->textLabel()->setText(localizedString("password"));
  // A table reload builds this row anew, so the former field is taken out first. The new one is
  // handed strPassword_, which carries the typed text over.
  if (field_) field_->removeFromSuperview();
  auto field = addRowField(*cell, Rect{fieldX, 0, fieldWidth, rowHeight}, ip.row, strPassword_, false);
  field->setFont(Font::systemFont(isPad() ? 20 : 15));
  field->setBackgroundColor(Color::clear());
  field->setPlaceholder(localizedString("ERR_MSG_DEVICE_NAME_REQUIRED"));
  field->setTestId("setup-device-password");
  field_ = field;
  return cell;
}

double DevicePasswordSettingViewController::heightForHeaderInSection(TableView&, int64_t) {
  // A phone needs no header text, because its first row already contains the same sentence.
  return isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : 0.01;
}

std::shared_ptr<View> DevicePasswordSettingViewController::viewForHeaderInSection(TableView& tv, int64_t s) {
  if (!isPad()) return std::make_shared<View>(Rect{0, 0, tv.bounds().width(), heightForHeaderInSection(tv, s)});
  // The header's title starts two insets in: at 96 it spans the cells' width (192 points in from
  // each side), where the sentence fits on one line.
  auto header = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 96, 5);
  header->setText(localizedString("set_password_description"));
  return header;
}

// The label starts 10 points down, so the extra 20 leaves 10 under it, besides the key picture's
// height, which counts as 0 if the picture isn't found. A text 40 high and a picture 30 high give
// 90.
double DevicePasswordSettingViewController::heightForFooterInSection(TableView& tv, int64_t) {
  const double side = isPad() ? 192 : 10;
  const double width = tv.bounds().width() - 2 * side;
  auto key = Image::named("liveview_local_join_pwd");
  return UILabel_AutoHeight::heightForFont(Font::systemFont(isPad() ? 20 : 13), static_cast<float>(width),
                                           localizedString("password_rule")) +
         (key ? key->size().height : 0) + 20;
}

std::shared_ptr<View> DevicePasswordSettingViewController::viewForFooterInSection(TableView& tv, int64_t s) {
  // Side inset and font must stay the same as in heightForFooterInSection, or the rule text would
  // wrap to a height the footer wasn't measured for.
  const double side = isPad() ? 192 : 10;
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), heightForFooterInSection(tv, s)});
  const double width = tv.bounds().width() - 2 * side;
  const Font font = Font::systemFont(isPad() ? 20 : 13);
  const std::string text = localizedString("password_rule");
  auto label = std::make_shared<Label>(
      Rect{side, 10, width, UILabel_AutoHeight::heightForFont(font, static_cast<float>(width), text)});
  label->setNumberOfLines(0);
  label->setFont(font);
  label->setTextColor(Color::rgba(0.4, 0.4, 0.4));
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(isPad() ? TextAlignment::Left : TextAlignment::Center);
  label->setText(text);
  label->setTestId("password-rule");
  footer->addSubview(label);
  return footer;
}

// ---- typing ----

void DevicePasswordSettingViewController::textFieldDidBeginEditing(TextField& field) {
  // Remembered weakly so that onClickNextButton can close the keyboard. Each edit starts from an
  // empty field with Next turned off.
  tfCurrEditing_ = std::static_pointer_cast<TextField>(field.shared_from_this());
  if (auto next = navigationItem().rightBarButtonItem()) next->setEnabled(false);
  field.setText("");
}

bool DevicePasswordSettingViewController::textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                                                          const std::string& replacement) {
  // An empty replacement is a deletion, and that must pass even when the field is full.
  if (replacement.empty()) return true;
  if (range.location >= kMaxPasswordLength) return false;
  if (!isPrintableNonSpace(replacement)) return false;
  // The new length is the old one without the replaced range plus one typed character: replacing 2
  // of 6 characters gives 6 - 2 + 1 = 5. Exactly kMaxPasswordLength is still allowed.
  return field.text().size() - range.length + 1 <= kMaxPasswordLength;
}

void DevicePasswordSettingViewController::textFieldDidChange(TextField& field) {
  if (field.tag() == passwordRow()) strPassword_ = field.text();
  // One character is enough to enable Next; the rule of 6 to 30 characters is applied later, in
  // setPassword.
  if (auto next = navigationItem().rightBarButtonItem()) next->setEnabled(!strPassword_.empty());
}

// ---- steps ----

void DevicePasswordSettingViewController::onClickNextButton() {
  if (auto editing = tfCurrEditing_.lock()) editing->resignFirstResponder();
  // These devices get no time zone request, so there is no confirmation to wait for and the
  // password goes out directly.
  if (isZ17()) {
    setPassword();
    return;
  }
  // Cleared before the time zone is sent, because the camera's confirmation ends in
  // sendPasswordOnce, which would do nothing if the flag were still set from an earlier press.
  alreadySendSetPassword_ = false;
  setTimeZone();
  std::weak_ptr<DevicePasswordSettingViewController> weak = self();
  // An earlier press may have left a timer running; it is stopped so that it can't send the
  // password ahead of the new delay.
  if (passwordTimer_) passwordTimer_->invalidate();
  // The fallback for a camera that doesn't confirm the time zone: the password is sent after this
  // delay anyway.
  passwordTimer_ = platform::Timer::scheduled(
      kPasswordDelaySeconds, false,
      [weak](platform::Timer&) {
        if (auto s = weak.lock()) s->delaySetPassword();
      },
      weak);
}

void DevicePasswordSettingViewController::setTimeZone() {
  // Forgets an earlier confirmation, so the success text speaks of the time zone only if this
  // request is confirmed.
  timeZoneConfirmed_ = false;
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto sender = std::make_shared<TimeZoneViewController>();
  // The local pointer ends with this method, while the answer comes back to this page as camera
  // delegate. A device without a feature list sends an empty array.
  timeZoneSender_ = sender;
  sender->setSysTimeZonetoDev(hub->getCurrLocalDeviceMac().value_or(deviceWCPInfo().mac().value_or("")),
                              deviceWCPInfo().feature() ? platform::Value(*deviceWCPInfo().feature())
                                                        : platform::Value::array(),
                              std::weak_ptr<CameraDelegate>(self()));
}

void DevicePasswordSettingViewController::delaySetPassword() {
  sendPasswordOnce();
}

// Runs after the pause that event 259 starts. It takes the progress display down before the alert,
// and the answer to the alert leads to bindStep.
void DevicePasswordSettingViewController::delayShowTimezoneOK() {
  TessaraGlobalHandler::sharedInstance()->showProgressHUD(false, 5, std::string("1.0"), nullptr);
  // Only a zone the camera confirmed is told as taken.
  alert(localizedString("successful_title"),
        localizedString(timeZoneConfirmed_ ? "timezone_succeed" : "password_succeed"), kTagSetupDone, true);
}

// Reached from both the delay timer and the camera's confirmation. The first caller sets the flag
// and stops the timer, so the other finds nothing left to do.
void DevicePasswordSettingViewController::sendPasswordOnce() {
  if (alreadySendSetPassword_) return;
  alreadySendSetPassword_ = true;
  if (passwordTimer_) passwordTimer_->invalidate();
  setPassword();
}

// Sends without looking at the once-only flag, because the retry after event 260 and the "Z17"
// devices call it directly. An invalid password ends in an alert before retryCount_ is raised, so
// only real sends are counted.
void DevicePasswordSettingViewController::setPassword() {
  if (!isValidPassword(strPassword_)) {
    alert(localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"), localizedString("ERR_MSG_DEVICE_PASSWORD_INVALID"),
          kTagError, false);
    return;
  }
  ++retryCount_;
  TessaraGlobalHandler::sharedInstance()->setDevice(deviceWCPInfo(), strPassword_, "",
                                                    std::weak_ptr<WCPDelegate>(self()));
}

// A signed-in user is asked to confirm the binding; otherwise the account flow comes first and
// returns through accountFlowEnded.
void DevicePasswordSettingViewController::bindStep() {
  if (TessaraGlobalHandler::sharedInstance()->isSignIn())
    showBindingAlertMsg();
  else
    showEnableTessara();
}

void DevicePasswordSettingViewController::showBindingAlertMsg() {
  const auto stored = TessaraGlobalHandler::sharedInstance()->getStoredAccount();
  const std::string message = localizedString("tessara_account") + ":" + (stored ? stored->account : std::string()) +
                              "\n\n" + localizedString("autobinding_request_description");
  alert(localizedString("account_binding_title"), message, kTagBinding, true);
}

void DevicePasswordSettingViewController::showEnableTessara() {
  presentAccountFlow();
}

void DevicePasswordSettingViewController::accountFlowEnded(bool withoutAccount) {
  // Dismisses the presented page only if it is the account flow, so another page shown at that
  // moment is left alone.
  if (auto n = navigationController())
    if (std::dynamic_pointer_cast<AccountFlowPage>(n->presentedViewController()))
      n->dismissViewControllerAnimated(true);
  // Going on without an account (4) binds nothing either: the stored account may not be the
  // user's choice.
  if (withoutAccount)
    alert(localizedString("account_binding_title"), localizedString("SKIP_REGISTRATION"), kTagSkip, true);
  else
    bindToAccount();
}

void DevicePasswordSettingViewController::goBackToDeviceList() {
  // leaveSetup may remove the page from navigation; this reference keeps it valid until the method
  // ends.
  auto keep = self();
  setupwizard::leaveSetup(*this);
  TessaraGlobalHandler::sharedInstance()->forceCloseProgressHUD();
}

void DevicePasswordSettingViewController::onClickBackButton() {
  // Both timers are stopped first, so that leaving the page neither sends the password nor brings
  // up the success alert later.
  if (passwordTimer_) passwordTimer_->invalidate();
  if (timezoneOKTimer_) timezoneOKTimer_->invalidate();
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->setReSelectDone();
  if (isPad()) NotificationCenterHandler::sharedInstance().postNotificationName("R_NeedShowEmptyContent", int64_t{1});
  auto keep = self();
  setupwizard::leaveSetup(*this);
}

void DevicePasswordSettingViewController::openInternetType(const std::shared_ptr<const tsiDeviceNetInfo>& info) {
  auto nav = navigationController();
  if (!nav || !info) return;
  // The next page gets its own modifiable copy, as the answer's data is shared and const.
  auto page = InternetTypeViewController::initWithNibName("", deviceWCPInfo(), std::make_shared<tsiDeviceNetInfo>(*info));
  nav->pushViewController(page, true);
}

// ---- answers ----

void DevicePasswordSettingViewController::bindingDeclined() {
  // Ends in the same alert as going on without an account, so its answer is handled under kTagSkip
  // as well.
  alert(localizedString("account_binding_title"), localizedString("SKIP_REGISTRATION"), kTagSkip, true);
}

// Alerts with kTagError have no case here, so closing one starts no further step and the user can
// try again on this page.
void DevicePasswordSettingViewController::pageAlertAnswered(int64_t tag, int64_t index) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  switch (tag) {
    case kTagSetupDone:
      bindStep();
      return;
    case kTagSkip:
      // The first button leaves the wizard. Any other goes back to binding, but only while the
      // user is signed in.
      if (index == 0) {
        setupwizard::leaveSetup(*this);
      } else if (hub->isSignIn()) {
        bindWhenVerified();
      }
      return;
    case kTagInternetFailed:
      // Either button returns to the previous page; only the first also tells the hub that
      // reselecting is done.
      if (index == 0) hub->setReSelectDone();
      if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
      return;
    default:
      return;
  }
}

void DevicePasswordSettingViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  // any_cast on a pointer gives null for another content type, so an answer without JSON falls
  // back to its own event field.
  const platform::Value* d = std::any_cast<platform::Value>(&data.data);
  const int64_t event = d && d->is_object() && d->contains("TSI Event") ? platform::intValue(d->at("TSI Event"))
                                                                         : static_cast<int64_t>(data.event);
  if (event == static_cast<int64_t>(kEventDateTime)) {
    const platform::Value* others = d && d->contains("Others") ? &d->at("Others") : nullptr;
    // Date and time events of another type are ignored; letter case doesn't matter, so "DateTime"
    // is accepted.
    if (!others || upper(platform::stringValue(*others, "TYPE")) != "DATETIME") return;
    // Set before the password is sent, and also when the delay timer has already sent it. A late
    // confirmation can therefore still change the success text.
    timeZoneConfirmed_ = true;
    myGoogleAnalyticsWrapper::sendEvent("Timezone_Pending", "Setup_Connection_Type",
                                        std::to_string(TessaraGlobalHandler::sharedInstance()->currentSetupQIGType()),
                                        1);
    sendPasswordOnce();
  } else if (event == static_cast<int64_t>(kEventTimeout) || event == static_cast<int64_t>(kEventError)) {
    // The alert doesn't stop the delay timer, so a failed time zone request doesn't keep the
    // password from being sent.
    alert("", data.strMessage, kTagError, false);
  }
}

void DevicePasswordSettingViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  std::weak_ptr<WCPDelegate> me = self();
  switch (data.event) {
    case 259: {
      if (isZ17()) {
        bindStep();
        return;
      }
      hub->showProgressHUD(true, 5, std::string("0.9"), nullptr);
      std::weak_ptr<DevicePasswordSettingViewController> weak = self();
      // A repeated 259 restarts the pause, so only one success alert is scheduled.
      if (timezoneOKTimer_) timezoneOKTimer_->invalidate();
      timezoneOKTimer_ = platform::Timer::scheduled(
          kTimezoneOKDelaySeconds, false,
          [weak](platform::Timer&) {
            if (auto s = weak.lock()) s->delayShowTimezoneOK();
          },
          weak);
      return;
    }
    case 260:
      // Counting from zero, the first send makes the count 1, and failures at 1 and 2 each send
      // again. The failure at 3 shows the alert, so the password is tried three times.
      if (retryCount_ <= 2)
        setPassword();
      else
        alert(localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"), data.strMessage, kTagError, false);
      return;
    case 261:
      hub->getDeviceTessaraInfo(deviceWCPInfo(), me);
      return;
    case 262:
      // The first failure fetches the network settings to try a renewal. Once isRetry_ is set, a
      // further one ends in the alert that returns to the previous page.
      if (!isRetry_)
        hub->getDeviceNetworkInfo(deviceWCPInfo(), me);
      else
        alert(localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"), data.strMessage,
              kTagInternetFailed, true);
      return;
    case 263: {
      const auto* info = std::any_cast<std::shared_ptr<const tsiDeviceNetInfo>>(&data.data);
      if (!info || !*info) {
        alert("", data.strMessage, kTagError, false);
        return;
      }
      if (!(*info)->dhcp()) {
        // A static device keeps its addresses: the user chooses what to change.
        openInternetType(*info);
        return;
      }
      // Set before the request goes out, so that a second 262 can't start the renewal again and
      // loop.
      isRetry_ = true;
      // The answer is shared and const, so the changed settings are sent as a copy.
      auto renewed = std::make_shared<tsiDeviceNetInfo>(**info);
      renewed->setDhcp(true);
      hub->setDevice(deviceWCPInfo(), std::shared_ptr<const tsiDeviceNetInfo>(renewed), me);
      return;
    }
    case 264:
    case 266:
    case 268:
      alert("", data.strMessage, kTagError, false);
      return;
    case 265:
      hub->checkDeviceInternetConnectivity(deviceWCPInfo(), 10, me);
      return;
    case 267:
      if (isZ17()) {
        bindStep();
        return;
      }
      alert(localizedString("successful_title"),
            localizedString(timeZoneConfirmed_ ? "timezone_succeed" : "password_succeed"), kTagSetupDone, true);
      return;
    default:
      return;
  }
}

// Event numbers here are separate from those in onWCPDidReceiveData: 262 there is a connectivity
// failure, while here it ends the setup flow and opens the finish page.
void DevicePasswordSettingViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (data.event == 262) {
    hub->setIsInSetupFlow(false);
    hub->showProgressHUD(false, 5, std::string("0.7"), nullptr);
    platform::Value list = platform::Value::array();
    // Any other content type leaves the empty array, so the finish page still gets a list.
    if (const auto* l = std::any_cast<platform::Value>(&data.data)) list = *l;
    std::string number;
    // Without a handler or registration info the number stays empty.
    if (auto wcp = hub->wcpHandler())
      if (const auto& reg = wcp->currWCPDeviceRegistrationInfo()) number = reg->tessaraID();
    auto finish = SetupFinishViewController::initWithWCPInfo(deviceWCPInfo(), list);
    finish->setBoundTessaraNo(number);
    std::weak_ptr<DevicePasswordSettingViewController> weak = self();
    // The finish page keeps this block, so it holds the password page weakly and does nothing if
    // that page no longer exists.
    finish->setCompletionBlock([weak](bool) {
      if (auto s = weak.lock()) s->goBackToDeviceList();
    });
    if (auto nav = navigationController()) nav->pushViewController(finish, true);
    return;
  }
  if (data.event == 257 || data.event == 263 || data.event == 270) alert("", data.strMessage, kTagError, false);
}
