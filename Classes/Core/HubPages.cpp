#include "HubPages.h"

#include <map>
#include <mutex>

#include "TessaraAccountProfileData.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "tessaraDevices.h"

using namespace platform::ui;

namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, HubPages::Maker> pages;
  HubPages::ServiceMaker service;
  HubPages::AccountFlowMaker account;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::shared_ptr<ViewController> makeStandIn(const std::string& name) {
  if (name == "LocalDeviceListViewController") return std::make_shared<StandInDeviceList>(name, true);
  if (name == "RemoteDeviceListViewController" || name == "DeviceListViewController")
    return std::make_shared<StandInDeviceList>(name, false);
  if (name == "tessaraSignInViewController") return std::make_shared<StandInSignIn>();
  if (name == "SettingTableViewController") return std::make_shared<StandInMenu>();
  if (name == "WithoutDeviceHintViewController") return std::make_shared<StandInNoDeviceHint>();
  if (StandInCameraSettingGroup::isGroupPageName(name)) return std::make_shared<StandInCameraSettingGroup>(name);
  if (StandInRouterPage::isRouterPageName(name)) return std::make_shared<StandInRouterPage>(name);
  return std::make_shared<StandInPage>(name);
}

}  // namespace

void HubPages::registerPage(const std::string& className, Maker maker) {
  std::lock_guard lock(registry().mu);
  registry().pages[className] = std::move(maker);
}

void HubPages::registerServiceController(ServiceMaker maker) {
  std::lock_guard lock(registry().mu);
  registry().service = std::move(maker);
}

void HubPages::registerAccountFlow(AccountFlowMaker maker) {
  std::lock_guard lock(registry().mu);
  registry().account = std::move(maker);
}

void HubPages::resetRegistrations() {
  std::lock_guard lock(registry().mu);
  registry().pages.clear();
  registry().service = nullptr;
  registry().account = nullptr;
}

std::shared_ptr<ViewController> HubPages::make(const std::string& className) {
  Maker maker;
  {
    std::lock_guard lock(registry().mu);
    auto it = registry().pages.find(className);
    if (it != registry().pages.end()) maker = it->second;
  }
  if (maker) {
    if (auto page = maker()) return page;
  }
  return makeStandIn(className);
}

std::shared_ptr<NavigationController> HubPages::makeServiceController(
    const std::shared_ptr<NavigationController>& contentNavigation) {
  ServiceMaker maker;
  {
    std::lock_guard lock(registry().mu);
    maker = registry().service;
  }
  if (maker) {
    if (auto nav = maker(contentNavigation)) return nav;
  }
  return std::make_shared<StandInServiceController>(contentNavigation);
}

std::shared_ptr<ViewController> HubPages::makeAccountFlow(bool onlySignIn, bool skip, AccountFinish finish) {
  AccountFlowMaker maker;
  {
    std::lock_guard lock(registry().mu);
    maker = registry().account;
  }
  if (maker) {
    if (auto flow = maker(onlySignIn, skip, finish)) return flow;
  }
  return std::make_shared<StandInAccountFlow>(onlySignIn, skip, std::move(finish));
}

// Stand-ins --------------------------------------------------------------------------------------

std::shared_ptr<View> StandIn::placeholderView(const std::string& name) {
  if (auto v = Layouts::load(Layouts::nameForIdiom(name))) return v;
  if (auto v = Layouts::load(name)) return v;
  Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto label = std::make_shared<Label>(Rect{0, 20, b.width(), 30});
  label->setText(name);
  label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(Color::darkGray());
  label->setAutoresizingMask(FlexibleWidth);
  label->setTestId("standin-name");
  v->addSubview(label);
  return v;
}

void StandInPage::loadView() {
  setView(placeholderView(standInName()));
}

bool StandInCameraSettingGroup::isGroupPageName(const std::string& name) {
  static const char* const kNames[] = {
      "IPCamSetting_MDRootVC", "IPCamSetting_SDRootVC",       "IPCamSetting_TDRootVC", "IPCamSetting_RepeaterVC",
      "IPCamSetting_EmailVC",  "IPCamSetting_ScheduleRecord", "TimeZoneViewController"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

void StandInDeviceList::reloadData(const std::shared_ptr<tessaraDevices>& devices) {
  record(devices ? "reloadData:container" : "reloadData:none");
  if (devices) devices_ = devices;
}

void StandInDeviceList::clearDeviceArray() {
  record("clearDeviceArray");
  devices_.reset();
}

StandInServiceController::StandInServiceController(std::shared_ptr<NavigationController> content)
    : NavigationController(nullptr), StandIn("ServiceController"), content_(content) {}

std::shared_ptr<ViewController> StandInServiceController::localList() {
  if (!local_) local_ = HubPages::make("LocalDeviceListViewController");
  return local_;
}

std::shared_ptr<ViewController> StandInServiceController::remoteList() {
  if (!remote_) remote_ = HubPages::make("RemoteDeviceListViewController");
  return remote_;
}

void StandInServiceController::switchViewControllerWithServiceMode(uint64_t mode, bool isNewData) {
  record("switchViewControllerWithServiceMode:" + std::to_string(mode) + "," + (isNewData ? "1" : "0"));
  std::shared_ptr<ViewController> top;
  if (mode == 1) {
    top = localList();
  } else if (mode == 3) {
    if (!menu_) menu_ = HubPages::make("SettingTableViewController");
    top = menu_;
  } else {
    top = remoteList();
  }
  if (topViewController() != top) setViewControllers({top}, false);
}

StandInAccountFlow::StandInAccountFlow(bool onlySignIn, bool skip, HubPages::AccountFinish finish)
    : NavigationController(HubPages::make("tessaraSignInViewController")),
      StandIn("TessaraAccountNavigationController"),
      onlySignIn_(onlySignIn),
      skip_(skip),
      finish_(std::move(finish)) {}

void StandInAccountFlow::finish(uint64_t result) {
  record("finish:" + std::to_string(result));
  // The handler may dismiss this flow; keep it alive for the whole call.
  auto keep = shared_from_this();
  if (finish_) finish_(result);
}

bool StandInRouterPage::isRouterPageName(const std::string& name) {
  return name == "EventNotificationView" || name == "InternetView";
}
