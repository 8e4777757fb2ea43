/*
 * Swaps the page on the master side of the split view and keeps the content side in step. A switch
 * first ends what the current page shows, then either replaces the page at once or lets the
 * outgoing list slide away and finishes in the completion. Both ways set the new page, pop the
 * content to its root and then reload the lists. Because a slide ends later, a switch counter
 * shared by all switches tells its completion whether it still applies.
 */
#include "ServiceController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "DeviceListViewController.h"

using namespace platform::ui;

namespace {

// The slide of a list page: the list base's own, or the interface's; false when the page has none.
bool slide(const std::shared_ptr<ViewController>& page, bool appeared, std::function<void(bool)> completion) {
  // The completion is moved into the one branch that matches; when neither does, it is dropped
  // without being run, which is why callers that depend on it ask canSlide first.
  if (auto list = std::dynamic_pointer_cast<DeviceListViewController>(page)) {
    list->refreshViewWithAnimatedAndIsAppeared(appeared, std::move(completion));
    return true;
  }
  if (auto other = std::dynamic_pointer_cast<MasterListPage>(page)) {
    other->refreshViewWithAnimatedAndIsAppeared(appeared, std::move(completion));
    return true;
  }
  return false;
}

// Must accept the same types as slide(): if it said yes to a page that slide() refuses, the
// completion would not run and the new list would not be shown.
bool canSlide(const std::shared_ptr<ViewController>& page) {
  return std::dynamic_pointer_cast<DeviceListViewController>(page) || std::dynamic_pointer_cast<MasterListPage>(page);
}

}  // namespace

std::shared_ptr<ServiceController> ServiceController::initWithRootViewController(
    std::shared_ptr<ViewController> root, std::shared_ptr<ContentController> content) {
  auto local = HubPages::make("LocalDeviceListViewController");
  auto remote = HubPages::make("RemoteDeviceListViewController");
  // The bar is styled when the view loads: loading it now would load the lists' pages while the
  // hub that makes this controller is still being made.
  return std::make_shared<ServiceController>(std::move(root), std::move(content), local, remote);
}

void ServiceController::registerWithHub() {
  HubPages::registerServiceController([](const std::shared_ptr<NavigationController>& content) {
    // A content navigation of another type becomes null here; the pops further down check for
    // that.
    return std::static_pointer_cast<NavigationController>(
        initWithRootViewController(nullptr, std::dynamic_pointer_cast<ContentController>(content)));
  });
}

// The base is initialised before the members, so it copies localList while the parameter is still
// filled; the moves come after it.
ServiceController::ServiceController(std::shared_ptr<ViewController> root, std::shared_ptr<ContentController> content,
                                     std::shared_ptr<ViewController> localList,
                                     std::shared_ptr<ViewController> remoteList)
    : tessaraBaseNavigationController(localList),
      rootVC_(std::move(root)),
      contentNaviController_(std::move(content)),
      localDeviceListVC_(std::move(localList)),
      remoteDeviceListVC_(std::move(remoteList)) {
  // Reads the members, since the parameters of the same lists are empty after the moves above.
  for (const auto& list : {localDeviceListVC_, remoteDeviceListVC_}) {
    if (auto base = std::dynamic_pointer_cast<DeviceListViewController>(list)) {
      base->setContentController(contentNaviController_);
    } else if (auto page = std::dynamic_pointer_cast<MasterListPage>(list)) {
      page->setContentController(contentNaviController_);
    }
  }
}

// Without new data each list is handed null instead of the hub's devices. A page that is no
// DeviceListPage is passed over.
void ServiceController::reloadLists(bool isNewData) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (auto local = std::dynamic_pointer_cast<DeviceListPage>(localDeviceListVC_))
    local->reloadData(isNewData ? hub->localDevice() : nullptr);
  if (auto remote = std::dynamic_pointer_cast<DeviceListPage>(remoteDeviceListVC_))
    remote->reloadData(isNewData ? hub->remoteDevice() : nullptr);
}

void ServiceController::viewDidLoad() {
  tessaraBaseNavigationController::viewDidLoad();
  initLayout();
}

bool ServiceController::clearCurrentState() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto top = topViewController();
  auto list = std::dynamic_pointer_cast<DeviceListPage>(top);
  // A page that is no list, such as the menu, has no selection to clear; only the content goes
  // back, and false makes the next list appear without a slide.
  if (!list) {
    if (contentNaviController_) contentNaviController_->popToRootVC();
    return false;
  }
  if (hub->isSignIn() || list->isLocalList()) {
    list->clearSelection();
  } else {
    // Signed out, the cloud list has nothing left to show.
    hub->setCurrRemoteDeviceMac(std::nullopt);
    list->clearDeviceArray();
  }
  return true;
}

void ServiceController::switchViewControllerWithServiceMode(uint64_t mode, bool isNewData) {
  // Mode 0 returns before the clearing and the counting, so the selection stays and a running
  // slide still completes.
  if (mode == 0) {
    reloadLists(isNewData);
    return;
  }
  const bool animated = clearCurrentState();
  // Modes 1 to 3 count, as they put up a page. For example, a slide to the cloud list starts at 5
  // and the menu is chosen meanwhile, making it 6: the completion compares 5 with 6 and leaves the
  // menu in place.
  if (mode <= 3) ++switches_;
  if (mode == 3) {
    auto menu = TessaraGlobalHandler::sharedInstance()->settingTableViewController();
    if (menu) setViewControllers({menu}, false);
    return;
  }
  if (mode == 1 || mode == 2) showList(mode, animated, isNewData);
}

void ServiceController::showList(uint64_t mode, bool animated, bool isNewData) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool cloud = mode == 2;
  // A setup still recorded in the hub is dropped on the way to a list, together with the current
  // device of the list about to be shown; the other list's current device is left alone.
  if (hub->getSetupDeviceInfo()) {
    hub->clearCurrentSetupDev();
    if (cloud) {
      hub->setCurrRemoteDeviceMac(std::nullopt);
    } else {
      hub->setCurrLocalDeviceMac(std::nullopt);
    }
  }
  auto shown = cloud ? remoteDeviceListVC_ : localDeviceListVC_;
  auto hidden = cloud ? localDeviceListVC_ : remoteDeviceListVC_;
  // The test is on the outgoing list, because its completion carries the rest of the switch.
  if (!animated || !canSlide(hidden)) {
    setViewControllers({shown}, false);
    if (contentNaviController_) contentNaviController_->popToRootVC();
    reloadLists(isNewData);
    return;
  }
  // The block keeps this controller and the hub until it has run.
  auto self = std::static_pointer_cast<ServiceController>(shared_from_this());
  slide(hidden, false, [self, hub, shown, isNewData, switchNumber = switches_](bool) {
    // Another switch came while this list slid away (the menu, or the list again): what it showed
    // or will show stays.
    if (self->switches_ != switchNumber) return;
    self->setViewControllers({shown}, false);
    // Runs after the page is set, so the list that slides in is already on the stack. A page that
    // cannot slide simply stands there, as the result is not used.
    slide(shown, true, {});
    if (self->contentNaviController_) self->contentNaviController_->popToRootVC();
    self->reloadLists(isNewData);
  });
}

void ServiceController::switchToAddNewCameraFlow(uint64_t source) {
  onAddCameraClick(source);
}

void ServiceController::onAddCameraClick(uint64_t source) {
  // A local list without this interface ignores the request; the source is passed on unchanged.
  if (auto local = std::dynamic_pointer_cast<AddCameraFlowPage>(localDeviceListVC_)) local->onAddCameraClick(source);
}
