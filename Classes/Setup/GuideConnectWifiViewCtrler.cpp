/*
 * Runs the wizard pages that search for a camera on the local network and carry the user on to its
 * password page or out of the setup. The two searching pages start a scan through the hub and
 * return at once; the outcome comes later to onWCPDidReceiveData. Event 256 ends a scan with or
 * without a camera, and 267 opens the password page for the camera stored on an earlier 256, so
 * the record must be saved before the information request is sent. Repeated misses move the user
 * from the close-access-point page to the guide page, and from there to the error page.
 */
#include "GuideConnectWifiViewCtrler.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

constexpr int64_t kScanVerify = 3;

// The 200 by 44 frame is only a start: sizeToFit shrinks it to the text, so it has to come after
// the text and font are set.
std::shared_ptr<Label> titleLabel(const std::string& text) {
  auto label = std::make_shared<Label>(Rect{0, 0, 200, 44});
  label->setText(text);
  label->setTextColor(Color::white());
  label->setFont(Font::boldSystemFont(isPad() ? 20 : 14.5));
  label->setBackgroundColor(Color::clear());
  label->sizeToFit();
  return label;
}

}  // namespace

// ---- guide page ----

GuideConnectWifiViewCtrler::GuideConnectWifiViewCtrler(std::string model, std::string hwVer,
                                                       std::optional<std::vector<std::string>> titles)
    : SetupViewController(std::move(model), std::move(hwVer), std::move(titles)) {
  imageName = "mobile_wifi_img";
  arDescription = {localizedString("back_to_router_subtitle"), localizedString("back_to_router_content_1"),
                   localizedString("back_to_router_content_2")};
  arStyle = std::vector<uint64_t>{1, 0, 0};
}

std::shared_ptr<GuideConnectWifiViewCtrler> GuideConnectWifiViewCtrler::initWithModel(
    const std::string& model, const std::string& hwVer, std::optional<std::vector<std::string>> titles) {
  return std::make_shared<GuideConnectWifiViewCtrler>(model, hwVer, std::move(titles));
}

// Works only on a page already owned by a shared_ptr, as initWithModel makes it; calling it from
// the constructor would throw.
std::shared_ptr<GuideConnectWifiViewCtrler> GuideConnectWifiViewCtrler::self() {
  return std::static_pointer_cast<GuideConnectWifiViewCtrler>(shared_from_this());
}

void GuideConnectWifiViewCtrler::viewDidLoad() {
  SetupViewController::viewDidLoad();
  setTitle(localizedString("ROUTERNEWSETTINGVC_CELL_WIFI_SETTING"));
  auto& item = navigationItem();
  item.setHidesBackButton(true);
  item.setLeftBarButtonItem(nullptr);
  // The button belongs to this page's own navigation item, so a strong capture in its handler
  // could keep the page alive for good.
  std::weak_ptr<GuideConnectWifiViewCtrler> weak = self();
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("next"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->nextBarbuttonClick();
      }));
  isIPCamAndMobileConnTheSameAp_ = false;
  isCamNeedCloseApMode_ = false;
  currentReScanCount_ = 0;
}

void GuideConnectWifiViewCtrler::viewWillAppear(bool animated) {
  SetupViewController::viewWillAppear(animated);
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && h->isInSetupFlow())
    myDebug::logMessage("15", myDebug::kLogTypePage);
}

// Leaves the miss count alone, so misses add up over separate taps on Next as well as over rescans
// from the alert.
void GuideConnectWifiViewCtrler::nextBarbuttonClick() {
  TessaraGlobalHandler::sharedInstance()->scanWCPDeviceByTimeInterval(kScanSeconds, true, kScanVerify,
                                                                      std::weak_ptr<WCPDelegate>(self()));
}

void GuideConnectWifiViewCtrler::onWCPDidReceiveData(const WCPResponseData& data) {
  // Holds the page for the whole call, since pushing or leaving below may drop the navigation
  // stack's reference to it.
  auto keep = self();
  // Both flags describe this event only. The camera record survives from earlier scans, so without
  // the reset a later miss would pass for a hit on the old camera.
  isIPCamAndMobileConnTheSameAp_ = false;
  isCamNeedCloseApMode_ = false;
  switch (data.event) {
    case 257:
    case 258:
    case 264:
    case 268:
    case 269:
      // The alert gets no delegate, so closing it runs no code here; the user stays on the page
      // and can tap Next again.
      myUIString::sharedInstance()->errorAlert("", data.strMessage, {}, kTagError);
      return;
    case 256:
      // The pointer form of any_cast gives null instead of throwing when the payload is not a
      // camera record, which makes an empty scan result an ordinary miss.
      if (const auto* found = std::any_cast<DeviceWCPInfo>(&data.data)) {
        isIPCamAndMobileConnTheSameAp_ = true;
        isCamNeedCloseApMode_ = true;
        currentDeviceWCPInfo_ = *found;
      }
      checkIPCamAndMobileConnAppResult();
      return;
    case 267:
      if (currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*this, *currentDeviceWCPInfo_);
      return;
    default:
      return;
  }
}

// Decides what follows a finished scan. A hit sends the two device requests and leaves the rest to
// event 267; a miss either asks the user or gives up.
void GuideConnectWifiViewCtrler::checkIPCamAndMobileConnAppResult() {
  auto h = TessaraGlobalHandler::sharedInstance();
  if (isIPCamAndMobileConnTheSameAp_ && currentDeviceWCPInfo_) {
    if (isCamNeedCloseApMode_) {
      // Stored before it is read back, so the address comes from the hub's setup record first,
      // then from the scan result, and is an empty string if neither has one.
      h->setSetupDeviceInfo(*currentDeviceWCPInfo_);
      const auto setup = h->getSetupDeviceInfo();
      const std::string mac = setup && setup->mac() ? *setup->mac() : currentDeviceWCPInfo_->mac().value_or("");
      h->camCloseAPMode(mac, std::weak_ptr<WCPDelegate>(self()));
    }
    // Sent right after the close request, with no event awaited in between.
    h->getDeviceTessaraInfo(*currentDeviceWCPInfo_, std::weak_ptr<WCPDelegate>(self()));
    return;
  }
  h->forceCloseProgressHUD();
  // Tested before the increment: misses at counts 0, 1 and 2 show the alert, and the one at 3
  // resets the count and opens the error page. Coming back from there thus gives a full set of
  // tries again.
  if (currentReScanCount_ < kMaxMisses) {
    myUIString::sharedInstance()->errorAlert(localizedString("ALERT_IPCAM_SETUP_CONNECT_FAILED"),
                                             localizedString("ALERT_IPCAM_SETUP_CONNECT_FAILED_DEC"),
                                             std::weak_ptr<AlertViewDelegate>(self()), kTagNotFound);
    ++currentReScanCount_;
    return;
  }
  currentReScanCount_ = 0;
  if (auto nav = navigationController())
    nav->pushViewController(std::make_shared<OnlineSetupDuveRureraMobileErrorToWiFiViewController>(), false);
}

void GuideConnectWifiViewCtrler::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = self();
  myUIString::sharedInstance()->reSetAlert();
  // The shared alert is reset whatever its tag, but only the not-found alert leads to a rescan or
  // to leaving.
  if (alert.tag() != kTagNotFound) return;
  if (index == 1) {
    nextBarbuttonClick();
    return;
  }
  // Close: the user gives up on this camera; the wizard ends and the hub answers local scans again.
  setupwizard::leaveSetup(*this);
}

// ---- close-access-point page ----

OnlineSetupCloseApModeViewController::OnlineSetupCloseApModeViewController()
    : ViewController(Layouts::nameForIdiom(kLayoutName)) {
  registerLayouts();
}

// May be called any number of times: a name already registered keeps its layout. The screen size
// is read when the layout is built, not when it is registered.
void OnlineSetupCloseApModeViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name))
      Layouts::registerLayout(name, [](ViewController*) {
        const Rect b = Application::shared().screenBounds();
        auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
        v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96));
        v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        return v;
      });
}

std::shared_ptr<OnlineSetupCloseApModeViewController> OnlineSetupCloseApModeViewController::self() {
  return std::static_pointer_cast<OnlineSetupCloseApModeViewController>(shared_from_this());
}

void OnlineSetupCloseApModeViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  // A missing layout is registered and loaded once more, so the page still gets its view if the
  // first load finds nothing.
  if (!v) {
    registerLayouts();
    v = Layouts::load(nibName(), this);
  }
  setView(v);
}

void OnlineSetupCloseApModeViewController::viewDidLoad() {
  auto& item = navigationItem();
  item.setHidesBackButton(true);
  item.setTitleView(titleLabel(localizedString("wifi_setting")));
  setTitle(localizedString("wifi_setting"));
  const double margin = isPad() ? 192 : 0;
  // Leaves 20 points on each side inside the margin: a 768 point wide pad view gives 768 - 384 -
  // 40 = 344, a 320 point phone view 280.
  const double width = view()->bounds().width() - 2 * margin - 40;
  const std::string text = localizedString("close_ap");
  const double height =
      UILabel_AutoHeight::heightForFont(Font::systemFont(14), static_cast<float>(width), text) + 10;
  // On a pad the label is centred in the top quarter of the view: with a height of 1024 and a 56
  // point label, (256 - 56) * 0.5 = 100. A label too tall for that would get a small or negative
  // top, so the next line holds it at 10 or more.
  const double top = isPad() ? (view()->bounds().height() * 0.25 - height) * 0.5 : 10;
  decLabel_ = std::make_shared<Label>(Rect{margin + 20, std::max(top, 10.0), width, height});
  decLabel_->setText(text);
  decLabel_->setFont(Font::systemFont(14));
  decLabel_->setNumberOfLines(0);
  decLabel_->setBackgroundColor(Color::clear());
  decLabel_->setAutoresizingMask(FlexibleWidth);
  view()->addSubview(decLabel_);
  std::weak_ptr<OnlineSetupCloseApModeViewController> weak = self();
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("next"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickReadyButton();
      }));
}

// Clears both counters, so each tap on Next starts with the full number of waiting periods and
// rescans.
void OnlineSetupCloseApModeViewController::onClickReadyButton() {
  checkSSIDCount_ = 0;
  waitPeriods_ = 0;
  startPeriod();
}

// The progress display is the period's clock: waitTimeOut keeps polling while it shows. It must go
// up before the first check, or that check would take the period as already over.
void OnlineSetupCloseApModeViewController::startPeriod() {
  ++waitPeriods_;
  TessaraGlobalHandler::sharedInstance()->showProgressHUDbyDelaySec(kPeriodSeconds);
  scheduleCheck();
}

void OnlineSetupCloseApModeViewController::scheduleCheck() {
  // Cancels a check still pending, so a second tap on Next does not leave two polling chains
  // running side by side.
  if (timer_) timer_->invalidate();
  std::weak_ptr<OnlineSetupCloseApModeViewController> weak = self();
  timer_ = platform::Timer::scheduled(
      kPollSeconds, false,
      [weak](platform::Timer&) {
        if (auto s = weak.lock()) s->waitTimeOut();
      },
      self());
}

// Runs on every poll, but looks at the network only once the progress display is gone. Then it
// scans if the phone has left the camera's network, asks the user if the periods are used up, or
// starts another period.
void OnlineSetupCloseApModeViewController::waitTimeOut() {
  timer_.reset();
  auto h = TessaraGlobalHandler::sharedInstance();
  if (h->isShowProgressHUD()) {
    scheduleCheck();
    return;
  }
  if (setupwizard::phoneLeftCameraNetwork()) {
    scan();
    return;
  }
  // The count goes up as a period starts, so it reads 1 at the end of the first and 18 at the end
  // of the eighteenth, when the question appears.
  if (waitPeriods_ >= kMaxWaitPeriods) {
    // The phone never left: ask instead of waiting without end behind a hidden back button.
    myUIString::sharedInstance()->errorAlert("", localizedString("CLOSE_AP_STILL_JOINED"),
                                             std::weak_ptr<AlertViewDelegate>(self()), kTagStillJoined);
    return;
  }
  startPeriod();
}

void OnlineSetupCloseApModeViewController::scan() {
  TessaraGlobalHandler::sharedInstance()->scanWCPDeviceByTimeInterval(20, true, kScanVerify,
                                                                      std::weak_ptr<WCPDelegate>(self()));
}

void OnlineSetupCloseApModeViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = self();
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() != kTagStillJoined) return;
  if (index == 1) {
    // Waiting on grants a fresh set of periods; the rescan count stays as it was.
    waitPeriods_ = 0;
    startPeriod();
    return;
  }
  setupwizard::leaveSetup(*this);
}

void OnlineSetupCloseApModeViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto keep = self();
  auto h = TessaraGlobalHandler::sharedInstance();
  switch (data.event) {
    case 256: {
      const auto* found = std::any_cast<DeviceWCPInfo>(&data.data);
      // A camera counts only if it has an address and the phone is off the camera's network at
      // this moment, since the phone may have rejoined it during the scan. Anything else is
      // handled as a miss.
      if (found && found->mac() && !found->mac()->empty() && setupwizard::phoneLeftCameraNetwork()) {
        currentDeviceWCPInfo_ = *found;
        h->getDeviceTessaraInfo(*currentDeviceWCPInfo_, std::weak_ptr<WCPDelegate>(self()));
        return;
      }
      // Tested before the increment: misses at counts 0 to 4 scan again, and the sixth, at 5,
      // moves on to the guide page.
      if (checkSSIDCount_ > kMaxRescans) {
        h->forceCloseProgressHUD();
        if (auto nav = navigationController()) {
          // The record is set only by an accepted hit, so without an earlier one the guide page
          // gets an empty model and hardware version.
          const std::string model = currentDeviceWCPInfo_ ? currentDeviceWCPInfo_->model().value_or("") : "";
          const std::string hw = currentDeviceWCPInfo_ ? currentDeviceWCPInfo_->hwVer().value_or("") : "";
          nav->pushViewController(GuideConnectWifiViewCtrler::initWithModel(model, hw, std::nullopt), true);
        }
        return;
      }
      ++checkSSIDCount_;
      scan();
      return;
    }
    // These codes differ from the guide page's: 266 raises an alert here, while 257, 258 and 269
    // fall through to the default and do nothing.
    case 264:
    case 266:
    case 268:
      myUIString::sharedInstance()->errorAlert("", data.strMessage, {}, GuideConnectWifiViewCtrler::kTagError);
      return;
    case 267:
      if (currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*this, *currentDeviceWCPInfo_);
      return;
    default:
      return;
  }
}

// ---- error page ----

OnlineSetupDuveRureraMobileErrorToWiFiViewController::OnlineSetupDuveRureraMobileErrorToWiFiViewController()
    : SetupViewController("", "", std::vector<std::string>{localizedString("ok")}) {}

void OnlineSetupDuveRureraMobileErrorToWiFiViewController::viewDidLoad() {
  // Filled in before the base viewDidLoad runs, so the base class finds the picture and text in
  // place.
  imageName = "w_setup_reset";
  arDescription = {localizedString("reset_camera_description")};
  SetupViewController::viewDidLoad();
  auto& item = navigationItem();
  item.setHidesBackButton(true);
  item.setLeftBarButtonItem(nullptr);
  item.setTitleView(titleLabel(localizedString("failed_title")));
  setTitle(localizedString("failed_title"));
}

void OnlineSetupDuveRureraMobileErrorToWiFiViewController::clickPanelButton(int64_t index) {
  if (index != 1) return;
  // Leaving the wizard may release the last other reference to this page, so it is held until the
  // function ends.
  auto keep = shared_from_this();
  auto h = TessaraGlobalHandler::sharedInstance();
  const bool pad = isPad();
  // The wizard is left first and the main screen switched after it: a pad gets a mode notification
  // with the value 1, a phone has its first tab selected if the hub and tab bar exist.
  setupwizard::leaveSetup(*this);
  if (pad) {
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{1});
  } else if (auto tabs = h ? h->mainTabBarController() : nullptr) {
    tabs->setSelectedIndex(0);
  }
}
