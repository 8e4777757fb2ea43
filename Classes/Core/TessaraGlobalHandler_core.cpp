// Hub core: creation in its fixed order and release, the mode switch, the current devices, the
// name synchronisation between the lists, web links, the tablet's page push and pop, and the
// hub-side sign-out the core relies on.
#include <algorithm>
#include <cctype>

#include "AppGlobals.h"
#include "HubIntegratorSeam.h"
#include "HubPages.h"
#include "NSStringCategories.h"
#include "NotificationCenterHandler.h"
#include "SetupCameraSeam.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraPadRootViewController.h"
#include "tessaraliteMainTabBarController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// A function-local static is built on its first use, so the mutex is ready even if another static
// object's constructor asks for the hub before main() starts.
std::mutex& sharedMutex() {
  static std::mutex mu;
  return mu;
}
std::shared_ptr<TessaraGlobalHandler>& sharedHub() {
  static std::shared_ptr<TessaraGlobalHandler> hub;
  return hub;
}

// std::tolower takes an int and is undefined for negative values other than EOF. A plain char may
// be signed, so each byte goes through unsigned char first.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Holds an empty function until setIntegratorMaker() fills it; init() tests for that and falls
// back to TessaraServiceIntegrator::initService().
std::function<std::shared_ptr<TessaraServiceIntegrator>()>& integratorMaker() {
  static std::function<std::shared_ptr<TessaraServiceIntegrator>()> make;
  return make;
}

}  // namespace

// The lock is held while init() runs, so a second thread waits for a finished hub instead of
// getting a half-built one. std::mutex is not recursive: nothing that init() runs on this thread
// may call sharedInstance().
std::shared_ptr<TessaraGlobalHandler> TessaraGlobalHandler::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  auto& hub = sharedHub();
  if (!hub) {
    hub = std::make_shared<TessaraGlobalHandler>();
    // Several steps hand the hub out as a delegate: it must be owned first.
    hub->init();
  }
  return hub;
}

// The slot is emptied under the lock, but unInit() runs after the lock is released, so code it
// reaches can take the mutex again. A sharedInstance() call from that moment on builds a new hub
// rather than returning the one being torn down.
void TessaraGlobalHandler::resetSharedInstance() {
  std::shared_ptr<TessaraGlobalHandler> old;
  {
    std::lock_guard lock(sharedMutex());
    old = std::move(sharedHub());
  }
  if (old) old->unInit();
}

TessaraGlobalHandler::TessaraGlobalHandler() = default;

TessaraGlobalHandler::~TessaraGlobalHandler() {
  platform::cancelPreviousPerformRequests(this);
  // The run loop keeps a scheduled timer alive: none of the hub's may outlive it.
  for (auto* t : {&timerProgressHUDTimout_, &countdownTimer_, &countdownEndTimer_, &deviceProgressStatusCheckTimer_,
                  &deviceNameWriteTimer_, &passwordChangeTimer_, &scanStartTimer_, &bindingRefreshTimer_})
    if (*t) (*t)->invalidate();
  // True only when init() ran and unInit() did not, since unInit() removes the observer itself and
  // clears the flag.
  if (observing_) NotificationCenterHandler::sharedInstance().removeObserver(this);
}

// Needs a hub already owned by a shared_ptr, because shared_from_this() throws otherwise. The
// order matters: the integrator comes before the handlers built on it, and the handlers come
// before anything that asks them for data.
void TessaraGlobalHandler::init() {
  NotificationCenterHandler::sharedInstance().addObserver(
      shared_from_this(), &TessaraGlobalHandler::onReceiveNotification, kModeSwitchNotification);
  observing_ = true;
  // The presenter closes every progress display when its own alert is answered.
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  // The handler is stored outside the hub, so it captures a weak pointer. A strong one would keep
  // the hub alive after resetSharedInstance().
  myUIString::setForceCloseProgressHUDHandler([weak] {
    if (auto self = weak.lock()) self->forceCloseProgressHUD();
  });
  // The integrator and the handlers do not exist yet: only the hub's own part of the sign-out acts.
  signOutWithClearAccount(false);
  initNetworkInterfaceInfo();
  // A tablet gets only the root controller and a phone only the tab bar and navigation
  // controllers. Later code tells the two apart by which pointer is set. They are created after
  // the sign-out above, so on a fresh hub its call to switchListsAfterAccountChange() finds no
  // lists to switch.
  if (isPad()) {
    mainRootController_ = std::make_shared<tessaraPadRootViewController>();
  } else {
    mainTabBarController_ = tessaraliteMainTabBarController::loadFromLayout();
    mainNavigationController_ = tessaraBaseNavigationController::create();
  }
  settingTableViewController_ = HubPages::make("SettingTableViewController");
  newsViewController_ = HubPages::make("SettingNewsController");
  currLocalDeviceIndex_ = kNoDeviceIndex;
  currRemoteDeviceIndex_ = kNoDeviceIndex;
  currLocalDeviceMac_.reset();
  currRemoteDeviceMac_.reset();
  // A maker set through setIntegratorMaker() takes precedence over the default service. Each
  // handler below is given this same integrator, so it must exist first.
  tsi_ = integratorMaker() ? integratorMaker()() : TessaraServiceIntegrator::initService();
  // The hub owns the handlers, and they get it back as a weak delegate. Strong references in both
  // directions would form a cycle, and neither side would ever be destroyed.
  auto self = shared_from_this();
  cameraHandler_ = CameraHandler::initWithTSI(tsi_);
  cameraHandler_->setDelegate(std::weak_ptr<CameraHandlerDelegate>(self));
  wcpHandler_ = WCPHandler::initWithTSI(tsi_);
  wcpHandler_->setDelegate(std::weak_ptr<WCPHandlerDelegate>(self));
  setDiscoveryCommandSeam(setupcamera::makeSeam(self));
  routerHandler_ = RouterHanlder::initWithTSI(tsi_);
  routerHandler_->setDelegate(std::weak_ptr<RouterHanlderDelegate>(self));
  nvrHandler_ = NVRHandler::initWithTSI(tsi_);
  nvrHandler_->setDelegate(std::weak_ptr<NVRHandlerDelegate>(self));
  tessaraAccountHandler_ = TessaraAccountHandler::initWithTSI(tsi_);
  tessaraAccountHandler_->setDelegate(std::weak_ptr<TessaraAccountHandlerDelegate>(self));
  deviceProgressHandler_ = DeviceProgressHandler::initWithTSI(tsi_);
  tsi_->setLRDelegate(std::weak_ptr<TSILRDelegate>(self));
  isNeedRefresh_ = isNeedReSelect_ = isNeedShowModifyPrompt_ = isAuthenticationInvalid_ = false;
  isCountDownProgressHUDShowing_ = isInSetupFlow_ = renewDFP_ = false;
  iProgressHUDStackCount_ = iProgressCountDownCount_ = 0;
  strExecutingTimeoutMessage_.clear();
  currDeviceObject_.reset();
  currLRConnectedKorvoNumber_.reset();
  // These caches, their lock and the status value sit behind pointers that unInit() resets, so
  // they can be used only between init() and unInit().
  dicEventData_ = std::make_unique<std::map<RecordingKey, RecordingCacheEntry>>();
  dicRecordData_ = std::make_unique<std::map<RecordingKey, RecordingCacheEntry>>();
  dicRecordingUpdateStatusLock_ = std::make_unique<std::mutex>();
  dicRecordingUpdateStatus_ = std::make_unique<Value>(Value::object());
  isLRNeedInitial_ = true;
  // Both lists are read through the integrator, which must therefore be set by now; unInit() puts
  // them back to null.
  dicMobilePages_ = HubIntegratorSeam::shared().getConfigMobilePages(*tsi_);
  dicAppList_ = HubIntegratorSeam::shared().getAppList(*tsi_);
  dictCamerDelegate_ = std::make_unique<std::map<std::string, std::weak_ptr<CameraDelegate>>>();
  currExecuteCommand_ = kCommandNone;
}

// Takes effect at the next init(), so it has to be called before the first sharedInstance(), or
// before the one that follows resetSharedInstance(). A hub already running keeps its integrator.
void TessaraGlobalHandler::setIntegratorMaker(std::function<std::shared_ptr<TessaraServiceIntegrator>()> make) {
  integratorMaker() = std::move(make);
}

// Separate from init(): it creates nothing, and only clears the local devices and stores the
// "signin" setting as false.
void TessaraGlobalHandler::Init() {
  clearLocalDevice();
  platform::UserDefaults::standard().setObject("signin", false);
}

// Takes down what init() built and what later calls added. The notification goes first, so no mode
// switch can arrive while the members below are being dropped.
void TessaraGlobalHandler::unInit() {
  if (observing_) NotificationCenterHandler::sharedInstance().removeObserver(this, kModeSwitchNotification);
  observing_ = false;
  // The service is released while the handlers still exist. Once the pointer is reset, getters
  // such as getTessaraConfig() and getURLByWebPageTag() return their empty answer instead of
  // reaching the integrator.
  if (tsi_) tsi_->releaseService();
  tsi_.reset();
  mainTabBarController_.reset();
  mainNavigationController_.reset();
  settingTableViewController_.reset();
  newsViewController_.reset();
  if (localDevice_) localDevice_->removeObjects();
  localDevice_.reset();
  if (remoteDevice_) remoteDevice_->removeObjects();
  remoteDevice_.reset();
  cameraHandler_.reset();
  wcpHandler_.reset();
  routerHandler_.reset();
  nvrHandler_.reset();
  tessaraAccountHandler_.reset();
  deviceProgressHandler_.reset();
  stopCheckingDeviceProgressStatus();
  dicMobilePages_ = nullptr;
  dicAppList_ = nullptr;
  currDeviceWCPInfo_.reset();
  currLocalDeviceMac_.reset();
  currRemoteDeviceMac_.reset();
  strExecutingTimeoutMessage_.clear();
  showProgressHUD(false, 1, std::nullopt, nullptr);
  removeHubBackground();
  currDeviceObject_.reset();
  currLRConnectedKorvoNumber_.reset();
  stopProgressTimeout();
  // A count-down or a success display still up would call back into a released hub.
  stopCountdownTimers();
  // Placed after the progress and timer steps, so a delayed call that one of them queued on this
  // hub is cancelled as well.
  platform::cancelPreviousPerformRequests(this);
  dictCamerDelegate_.reset();
  dicEventData_.reset();
  dicRecordData_.reset();
  dicRecordingUpdateStatusLock_.reset();
  dicRecordingUpdateStatus_.reset();
  if (arUnbindedCameras_) arUnbindedCameras_->clear();
  arUnbindedCameras_.reset();
  // Waiting completion blocks are dropped without being called, so whoever queued a query gets no
  // answer after this point.
  onLocalRecordingDeviceInitCompletionBlock_.clear();
  onRecordingTimelineQueryCompletionBlock_.clear();
  onRecordingEventQueryCompletionBlock_.clear();
  rangeQueries_.clear();
  playlistQueries_.clear();
  previewQueries_.clear();
  cloudFetches_.clear();
  timelineRanges_.clear();
  recorders_.clear();
  lrLoggingIn_ = false;
  if (recordingUpdateTimer_) recordingUpdateTimer_->invalidate();
  recordingUpdateTimer_.reset();
}

void TessaraGlobalHandler::cleanDelegate() {
  cameraDelegate_.reset();
  routerDelegate_.reset();
  tessaraAccountDelegate_.reset();
  recordingDelegate_.reset();
}

// Clears the delegate only for the owner that set it, or when it has already expired. If page A
// registers, page B then replaces it and A closes late, A's call finds B held and leaves it in
// place.
void TessaraGlobalHandler::releaseAccountDelegate(const TessaraAccountDelegate* owner) {
  auto held = tessaraAccountDelegate_.lock();
  if (!held || held.get() == owner) tessaraAccountDelegate_.reset();
}

bool TessaraGlobalHandler::isPlusEdition() {
  return platform::app::infoString("RunExe") == "plus";
}

// A first run has no stored version and counts as new. The test is for a difference, not for a
// higher number: with 2.1 stored and 2.0 running the answer is also true. The stored value is not
// updated here.
bool TessaraGlobalHandler::isNewVersion() {
  auto& d = platform::UserDefaults::standard();
  if (!d.hasKey("Settings.LastVersionRun")) return true;
  return d.stringForKey("Settings.LastVersionRun") != platform::app::version();
}

// ---- mode switch ----

void TessaraGlobalHandler::onReceiveNotification(const platform::Notification& n) {
  if (n.name != kModeSwitchNotification) return;
  // Closing displays and pages below may release other references to the hub; this one keeps it
  // alive until the handler returns.
  auto keep = shared_from_this();
  if (isCountDownProgressHUDShowing_) showProgressHUD(false, 1, 0, 0, std::nullopt, nullptr, {});
  // Only a tablet has the root controller, so on a phone the notification does no more than close
  // a count-down display.
  if (!mainRootController_) return;
  // The list to show travels as a number object (posted as a plain integer or a number value).
  int64_t object = 0;
  // any_cast matches the exact type, so a literal 2 posted as int is not found as int64_t and each
  // form needs its own test. The pointer form returns null on a mismatch, where the value form
  // would throw.
  if (auto v = std::any_cast<int64_t>(&n.object)) {
    object = *v;
  } else if (auto i = std::any_cast<int>(&n.object)) {
    object = *i;
  } else if (auto val = std::any_cast<Value>(&n.object); val && val->is_number()) {
    object = platform::intValue(*val);
  } else {
    // A payload of another type leaves the current list as it is.
    return;
  }
  auto split = mainRootController_->splitViewController();
  // The cast gives null when the navigation controller is not a ServiceControllerPage, which is
  // why master is tested before each use.
  auto master = std::dynamic_pointer_cast<ServiceControllerPage>(split->serviceNavController());
  auto detail = split->contentNavController();
  if (object == 2) {
    // List 2 needs an account. When signed in it is shown at once; otherwise the account flow is
    // presented and the switch waits for its result.
    if (isSignIn()) {
      if (isLaunched() && std::dynamic_pointer_cast<AccountFlowPage>(split->presentedViewController()))
        split->dismissViewControllerAnimated(true);
      if (master) master->switchViewControllerWithServiceMode(2, false);
      // The empty delegate means no page is told of the answer, and it replaces a delegate set
      // earlier.
      if (isNeedCheckAccountInfo_ && isSignIn()) getUserAccountInfo({});
      return;
    }
    std::weak_ptr<TessaraGlobalHandler> weakSelf = weak_from_this();
    std::weak_ptr<tessaraSplitViewController> weakSplit = split;
    // The flow keeps this callback while the split controller presents it. Weak captures avoid a
    // cycle through the split controller, and the callback does nothing if either object has gone.
    auto flow = HubPages::makeAccountFlow(true, false, [weakSelf, weakSplit](uint64_t result) {
      auto self = weakSelf.lock();
      auto sp = weakSplit.lock();
      if (!self || !sp) return;
      auto m = std::dynamic_pointer_cast<ServiceControllerPage>(sp->serviceNavController());
      auto content = sp->contentNavController();
      if (result == 1 || result == 2) {
        // With only the root page in the content area the list can switch at once. With two or
        // more pages, the content first returns to its root and the switch waits for that to
        // finish, so the two changes do not overlap.
        if (content->viewControllers().size() < 2) {
          if (m) m->switchViewControllerWithServiceMode(2, false);
        } else {
          std::weak_ptr<tessaraSplitViewController> ws = sp;
          content->popToRootVCWithCompletionBlock([ws] {
            auto s = ws.lock();
            if (!s) return;
            auto mm = std::dynamic_pointer_cast<ServiceControllerPage>(s->serviceNavController());
            if (mm) mm->switchViewControllerWithServiceMode(2, true);
            auto nav = s->serviceNavController();
            if (auto list = std::dynamic_pointer_cast<DeviceListPage>(nav ? nav->topViewController() : nullptr))
              list->clearSelection();
          });
        }
        sp->dismissViewControllerAnimated(true);
      } else if (result == 4) {
        // The add-camera flow starts in the completion, once the account flow has left the screen,
        // so the two are not shown over each other.
        sp->dismissViewControllerAnimated(true, [weakSplit] {
          auto s = weakSplit.lock();
          if (!s) return;
          if (auto mm = std::dynamic_pointer_cast<ServiceControllerPage>(s->serviceNavController()))
            mm->switchToAddNewCameraFlow(0);
        });
      } else {
        // Other results just close the flow: the user stays on the list shown before.
        sp->dismissViewControllerAnimated(true);
      }
    });
    split->presentViewController(flow, !isFirstLaunch);
  } else if (object == 1) {
    if (master) master->switchViewControllerWithServiceMode(1, false);
  } else if (object == 3) {
    if (master) master->switchViewControllerWithServiceMode(3, false);
    detail->pushViewController(HubPages::make("SettingHintVC"), false);
  }
}

// ---- current device ----

void TessaraGlobalHandler::setCurrLocalDeviceMac(const std::optional<std::string>& mac) {
  // The MAC is kept and looked up exactly as given, unlike the remote setter, which filters it
  // first. The index is a snapshot of the list, so the setter must be called again after the list
  // changes order or content.
  currLocalDeviceMac_ = mac;
  currLocalDeviceIndex_ = findLocalDeviceIndex(mac);
}

void TessaraGlobalHandler::setCurrRemoteDeviceMac(const std::optional<std::string>& mac) {
  if (mac) {
    currRemoteDeviceMac_ = nsstring::filteredMAC(*mac);
  } else {
    currRemoteDeviceMac_.reset();
  }
  currRemoteDeviceIndex_ = findRemoteDeviceIndex(currRemoteDeviceMac_);
}

// The index counts all entries, including those that hold no DeviceWCPInfo: in a list of one
// dictionary followed by records A and B, B is found at 2. The MAC text must match exactly.
int32_t TessaraGlobalHandler::findLocalDeviceIndex(const std::optional<std::string>& mac) const {
  if (!mac || !localDevice_ || !localDevice_->allDevicesArray()) return kNoDeviceIndex;
  const auto& entries = *localDevice_->allDevicesArray();
  for (size_t i = 0; i < entries.size(); ++i) {
    auto rec = std::get_if<DeviceWCPInfo>(&entries[i]);
    if (rec && rec->mac() && *rec->mac() == *mac) return static_cast<int32_t>(i);
  }
  return kNoDeviceIndex;
}

// The argument must already be filtered, because only the entry's side is filtered here. Passing a
// raw MAC with colons could miss its own entry.
int32_t TessaraGlobalHandler::findRemoteDeviceIndex(const std::optional<std::string>& filteredMac) const {
  if (!filteredMac || !remoteDevice_ || !remoteDevice_->allDevicesArray()) return kNoDeviceIndex;
  const auto& entries = *remoteDevice_->allDevicesArray();
  for (size_t i = 0; i < entries.size(); ++i) {
    auto dict = std::get_if<Value>(&entries[i]);
    if (dict && nsstring::filteredMAC(platform::stringValue(*dict, "mac")) == *filteredMac)
      return static_cast<int32_t>(i);
  }
  return kNoDeviceIndex;
}

std::optional<std::string> TessaraGlobalHandler::getCurrLocalDeviceTessaraNo() const {
  if (!wcpHandler_ || !wcpHandler_->currWCPDeviceTessaraInfo()) return std::nullopt;
  return wcpHandler_->currWCPDeviceTessaraInfo()->tessaraID;
}

// The answer comes from the WCP handler's current device, not from currLocalDeviceMac_, so
// setCurrLocalDeviceMac() alone does not change it. An empty MAC is reported as no value.
std::optional<std::string> TessaraGlobalHandler::getCurrLocalDeviceMac() const {
  if (!wcpHandler_ || wcpHandler_->currWCPDeviceMac().empty()) return std::nullopt;
  return wcpHandler_->currWCPDeviceMac();
}

// Uses the index found by the last setCurrRemoteDeviceMac(). A missing entry or key gives no
// value, so callers can tell it from an empty number.
std::optional<std::string> TessaraGlobalHandler::getCurrRemoteDeviceTessaraNo() const {
  const Value* e = remoteDevice_ ? remoteDevice_->dictionaryAt(currRemoteDeviceIndex_) : nullptr;
  if (!e || !e->contains("korvono")) return std::nullopt;
  return platform::stringValue(*e, "korvono");
}

std::optional<std::string> TessaraGlobalHandler::getCurrRemoteDeviceMac() const {
  const Value* e = remoteDevice_ ? remoteDevice_->dictionaryAt(currRemoteDeviceIndex_) : nullptr;
  if (!e || !e->contains("mac")) return std::nullopt;
  return platform::stringValue(*e, "mac");
}

bool TessaraGlobalHandler::isDeviceBindedToCurrentSignInAccount(const DeviceWCPInfo& info) const {
  if (!isSignIn() || !info.mac() || !remoteDevice_ || !remoteDevice_->allDevicesArray()) return false;
  std::string key = nsstring::filteredMAC(*info.mac());
  // The cloud's list may give the MAC with separators or without: both sides are compared filtered.
  for (const auto& e : *remoteDevice_->allDevicesArray()) {
    auto dict = std::get_if<Value>(&e);
    if (dict && nsstring::filteredMAC(platform::stringValue(*dict, "mac")) == key) return true;
  }
  return false;
}

// Copies the password from the first matching account entry to the WCP handler. The MACs are
// compared filtered, but the password is saved under the MAC as the local record writes it.
void TessaraGlobalHandler::saveRemoteDevicePasswordIntoCache(const DeviceWCPInfo& info) {
  if (!isSignIn() || !info.mac() || !remoteDevice_ || !remoteDevice_->allDevicesArray() || !wcpHandler_) return;
  std::string key = nsstring::filteredMAC(*info.mac());
  for (const auto& e : *remoteDevice_->allDevicesArray()) {
    auto dict = std::get_if<Value>(&e);
    if (dict && nsstring::filteredMAC(platform::stringValue(*dict, "mac")) == key) {
      wcpHandler_->saveDevicePassword(*info.mac(), platform::stringValue(*dict, "password"), 0);
      return;
    }
  }
}

// Both directions compare filtered MACs: the cloud writes "mac" in any case and with or without
// colons, and a rename must reach the other list whatever form it uses.
bool TessaraGlobalHandler::listSyncLocalToRemove(const DeviceWCPInfo& info, int32_t syncInfo) {
  // A nonzero syncInfo turns the sync off. False therefore means either that nothing was attempted
  // or that no entry matched.
  if (syncInfo != 0 || !info.mac() || !remoteDevice_ || !remoteDevice_->allDevicesArray()) return false;
  std::string key = nsstring::filteredMAC(*info.mac());
  auto& entries = *remoteDevice_->allDevicesArray();
  for (auto& e : entries) {
    auto dict = std::get_if<Value>(&e);
    if (!dict || nsstring::filteredMAC(platform::stringValue(*dict, "mac")) != key) continue;
    Value copy = *dict;
    // A record without a name blanks the name in the account list. Only the list in memory
    // changes; no request is sent from here.
    copy["name"] = info.name().value_or("");
    e = std::move(copy);
    return true;
  }
  return false;
}

bool TessaraGlobalHandler::listSyncRemoteToLocal(const Value& entry, int32_t syncInfo) {
  if (syncInfo != 0 || !localDevice_ || !localDevice_->allDevicesArray()) return false;
  std::string key = nsstring::filteredMAC(platform::stringValue(entry, "mac"));
  // An entry without a MAC filters to an empty key, which could otherwise match a local record
  // whose own MAC filters to nothing and rename the wrong device.
  if (key.empty()) return false;
  for (auto& e : *localDevice_->allDevicesArray()) {
    auto rec = std::get_if<DeviceWCPInfo>(&e);
    if (!rec || !rec->mac() || nsstring::filteredMAC(*rec->mac()) != key) continue;
    rec->renameDevice(platform::stringValue(entry, "name"));
    return true;
  }
  return false;
}

void TessaraGlobalHandler::clearLocalDevice() {
  if (wcpHandler_) wcpHandler_->clearLocalDevice();
}

void TessaraGlobalHandler::clearCurrentSetupDev() {
  currDeviceWCPInfo_.reset();
  currentSetupDevMac_.reset();
  currentSetupDevModel_.reset();
  currentSetupDevSSID_.reset();
  currentCameraSSID_.reset();
  currentSetupDevPinCode_.reset();
  currentSetupQIGType_ = 0;
}

// A plain query: unlike getSetupQIGByType(), it leaves currentSetupQIGType_ alone. Without an
// integrator the result is a null value.
Value TessaraGlobalHandler::getSupportedQIGByType(uint64_t type, const std::string& model, const std::string& hwVer) {
  if (!tsi_) return nullptr;
  return HubIntegratorSeam::shared().getModelSupportedQIGTypeBySetupType(*tsi_, type, model, hwVer);
}

Value TessaraGlobalHandler::getSetupQIGByType(uint64_t type, const std::string& model, const std::string& hwVer) {
  // The type is remembered even when there is no integrator to ask; clearCurrentSetupDev() sets it
  // back to 0.
  currentSetupQIGType_ = type;
  if (!tsi_) return nullptr;
  return HubIntegratorSeam::shared().getModelSetupQIGByType(*tsi_, type, model, hwVer);
}

Value TessaraGlobalHandler::getTessaraConfig() {
  if (!tsi_) return nullptr;
  return HubIntegratorSeam::shared().getTessaraConfig(*tsi_);
}

std::optional<std::string> TessaraGlobalHandler::getURLByWebPageTag(const std::string& tag) {
  if (!tsi_) return std::nullopt;
  return HubIntegratorSeam::shared().getWebPagesURLByTag(*tsi_, tag);
}

// The parts are base, path, parameter name and optional value. {"B", "/p", ""} gives "B/p", {"B",
// "/p", "l", "en"} gives "B/p?l=en", and {"B", "/p", "l"} fills in the device language. Fewer than
// three parts give an empty string.
std::string TessaraGlobalHandler::getWebLink(const std::vector<std::string>& p) {
  if (p.size() < 3) return {};
  if (p.size() == 3 && p[2].empty()) return p[0] + p[1];
  if (p.size() >= 4 && !p[3].empty()) return p[0] + p[1] + "?" + p[2] + "=" + p[3];
  std::string lang;
  Value langs = platform::UserDefaults::standard().objectForKey("AppleLanguages");
  // The list is in order of preference, so its first entry is the user's language. If there is
  // none, the link ends in "=" with an empty value.
  if (langs.is_array() && !langs.empty()) lang = platform::describe(langs[0]);
  return p[0] + p[1] + "?" + p[2] + "=" + lang;
}

// ---- tablet push and pop ----

void TessaraGlobalHandler::pushViewController(const std::shared_ptr<ViewController>& page) {
  if (!mainRootController_ || !page) return;
  // Requests are queued because two slides must not overlap: a push of B made while A is still
  // sliding in waits until rootTransitionDone().
  rootTransitions_.push_back({true, page});
  runNextRootTransition();
}

void TessaraGlobalHandler::popViewController(const std::shared_ptr<ViewController>& page) {
  if (!mainRootController_) return;
  // A null page means whichever page is on top. That is decided when the pop starts, not when it
  // is queued, so pushes waiting ahead of it count.
  rootTransitions_.push_back({false, page});
  runNextRootTransition();
}

void TessaraGlobalHandler::runNextRootTransition() {
  // startPush() and startPop() may return without starting a slide, for example for a page already
  // shown. The flag then stays false and the loop moves on; with a single step, the rest of the
  // queue would wait for the next request.
  while (!rootTransitionRunning_ && !rootTransitions_.empty()) {
    // The entry leaves the queue before it starts, because a transition that finishes at once
    // re-enters this method through rootTransitionDone() and would otherwise run the same entry
    // again.
    RootTransition t = std::move(rootTransitions_.front());
    rootTransitions_.pop_front();
    if (t.push) {
      startPush(t.page);
    } else {
      startPop(t.page);
    }
  }
}

void TessaraGlobalHandler::startPush(const std::shared_ptr<ViewController>& page) {
  auto root = mainRootController_;
  root->view();
  const auto& children = root->childViewControllers();
  if (children.empty() || std::find(children.begin(), children.end(), page) != children.end()) return;
  // Taken before the new page is added: children refers to the live list, whose last entry is the
  // new page after addChildViewController().
  auto out = children.back();
  Rect fOut = out->view()->frame();
  Rect fIn = page->view()->frame();
  // The new page starts just past the right edge. At a width of 1024 it slides from x = 1024 to
  // its own frame while the old page moves to x = -1024.
  page->view()->setFrame({fIn.width(), fIn.y(), fIn.width(), fIn.height()});
  root->addChildViewController(page);
  // Set before the call, since a completion that ran inside it would clear the flag first and
  // leave it stuck at true.
  rootTransitionRunning_ = true;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  auto outView = out->view();
  auto inView = page->view();
  root->transitionFromViewController(
      out, page, kRootTransitionDuration, TransitionNone,
      [inView, outView, fIn, fOut] {
        inView->setFrame(fIn);
        outView->setFrame({-fOut.width(), fOut.y(), fOut.width(), fOut.height()});
      },
      [weak, page, root, outView, fOut](bool) {
        // Completes the move begun by addChildViewController(); the adding side has to report it
        // once the transition is over.
        page->didMoveToParentViewController(root.get());
        // The covered page gets its own frame back once it is out of sight. startPop() reads that
        // frame as the place to return to, so a page left at x = -1024 would never slide back into
        // view.
        outView->setFrame(fOut);
        if (auto self = weak.lock()) self->rootTransitionDone();
      });
}

void TessaraGlobalHandler::startPop(const std::shared_ptr<ViewController>& page) {
  auto root = mainRootController_;
  const auto& children = root->childViewControllers();
  // A pop needs a page to come back to, and only the top page can leave.
  if (children.size() < 2 || (page && children.back() != page)) return;
  auto leaving = children.back();
  // The size check above guarantees this index: with two children it is 0, the page under the top
  // one.
  auto back = children[children.size() - 2];
  Rect fBack = back->view()->frame();
  Rect fOut = leaving->view()->frame();
  // Announces the removal before the slide; removeFromParentViewController() in the completion
  // carries it out.
  leaving->willMoveToParentViewController(nullptr);
  back->view()->setFrame({-fBack.width(), fBack.y(), fBack.width(), fBack.height()});
  rootTransitionRunning_ = true;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  auto leavingView = leaving->view();
  auto backView = back->view();
  root->transitionFromViewController(
      leaving, back, kRootTransitionDuration, TransitionNone,
      [leavingView, backView, fOut, fBack] {
        leavingView->setFrame({fOut.width(), fOut.y(), fOut.width(), fOut.height()});
        backView->setFrame(fBack);
      },
      [weak, leaving](bool) {
        // The page is removed before rootTransitionDone() starts the next queued step, so that
        // step sees the uncovered page as the top one.
        leaving->removeFromParentViewController();
        if (auto self = weak.lock()) self->rootTransitionDone();
      });
}

void TessaraGlobalHandler::rootTransitionDone() {
  // Must be cleared before the queue is run again, or the loop there would stop at once and leave
  // the waiting steps unstarted.
  rootTransitionRunning_ = false;
  runNextRootTransition();
}

// ---- what the core needs of the account road ----

bool TessaraGlobalHandler::isSignIn() const {
  // False as well while no account handler exists, as during the sign-out that init() makes on a
  // fresh hub.
  return tessaraAccountHandler_ && tessaraAccountHandler_->isSignIn();
}

void TessaraGlobalHandler::signOutWithClearAccount(bool clear) {
  // The MACs are collected first, because the saved passwords are removed by them and the list
  // that holds them is dropped just below. lower() changes only the case and keeps separators.
  std::vector<std::string> macs;
  if (remoteDevice_ && remoteDevice_->allDevicesArray()) {
    for (const auto& e : *remoteDevice_->allDevicesArray())
      if (auto dict = std::get_if<Value>(&e)) macs.push_back(lower(platform::stringValue(*dict, "mac")));
  }
  if (wcpHandler_) wcpHandler_->removePasswordInLocation(0, macs);
  if (remoteDevice_) remoteDevice_->removeObjects();
  remoteDevice_.reset();
  stopCheckingDeviceProgressStatus();
  if (deviceProgressHandler_) deviceProgressHandler_->removeAllDevices();
  if (tessaraAccountHandler_) tessaraAccountHandler_->signOutWithClearAccount(clear);
  currRemoteDeviceMac_.reset();
  // Comes after the account handler's sign-out, because on a phone the switch reads isSignIn() to
  // choose what to show.
  switchListsAfterAccountChange(1, false);
  NotificationCenterHandler::sharedInstance().postNotificationName(kTableViewScrollToTopNotification);
}

void TessaraGlobalHandler::switchListsAfterAccountChange(uint64_t tabletMode, bool newData) {
  if (mainRootController_) {
    auto master = std::dynamic_pointer_cast<ServiceControllerPage>(
        mainRootController_->splitViewController()->serviceNavController());
    if (master) master->switchViewControllerWithServiceMode(tabletMode, newData);
  } else if (mainTabBarController_) {
    // The phone ignores both arguments: it asks for new data each time and passes the current
    // sign-in state instead of a mode.
    mainTabBarController_->switchViewControllerWithNewData(true, isSignIn());
  }
}

void TessaraGlobalHandler::refreshDeviceListWithDelegate(std::weak_ptr<TessaraAccountDelegate> delegate) {
  // There is one account delegate at a time, so this caller replaces the previous one, which will
  // not hear the answer to a request still running.
  tessaraAccountDelegate_ = std::move(delegate);
  showProgressHUD(true, 1, std::nullopt, nullptr);
  stopCheckingDeviceProgressStatus();
  if (tessaraAccountHandler_) tessaraAccountHandler_->refreshDeviceList();
}

void TessaraGlobalHandler::getUserAccountInfo(std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  // One request per return to the foreground: the flag is set again when the application comes back.
  isNeedCheckAccountInfo_ = false;
  if (tessaraAccountHandler_) tessaraAccountHandler_->getAccountInfo();
}

// Does nothing when no timer is set, so the sign-out, the list refresh and unInit() can call it
// without checking first.
void TessaraGlobalHandler::stopCheckingDeviceProgressStatus() {
  if (deviceProgressStatusCheckTimer_) deviceProgressStatusCheckTimer_->invalidate();
  deviceProgressStatusCheckTimer_.reset();
}
