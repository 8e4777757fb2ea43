/*
 * Supplies simple pages for the app's page names, so that a test can move through navigation and
 * look at which calls arrived. registerAll hands HubPages a factory for each name in pageNames,
 * and makeStandIn picks the class when a factory runs; a page then gets its view from
 * placeholderView. The service controller and the account flow fetch their own pages through
 * HubPages::make, so the names must be registered before either one needs a page. Calls that a
 * test may want to check are noted as short strings through record.
 */
#include "support/StandInPages.h"

#include "Classes/Core/tessaraDevices.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

// Exact names are tried first, then the two name sets, and whatever is left becomes a plain
// StandInPage. So "IPCamSetting_EmailVC" falls through to the group check and gets the group
// class, while "IPCamSetting" matches nothing and ends at the last line. Every call makes a new
// page.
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

// Takes the first of three sources that yields a view: the layout named for the current idiom, the
// layout under the plain name, or a view built here. The idiom's layout has to be asked for first,
// or a plain one of the same name would hide it.
std::shared_ptr<View> StandIn::placeholderView(const std::string& name) {
  if (auto v = Layouts::load(Layouts::nameForIdiom(name))) return v;
  if (auto v = Layouts::load(name)) return v;
  Rect b = Application::shared().screenBounds();
  // Only the size of the screen bounds is used; the view itself starts at 0,0.
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto label = std::make_shared<Label>(Rect{0, 20, b.width(), 30});
  label->setText(name);
  label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(Color::darkGray());
  label->setAutoresizingMask(FlexibleWidth);
  // Set only on the view built here, so finding this id on a page points to neither layout having
  // loaded.
  label->setTestId("standin-name");
  v->addSubview(label);
  return v;
}

void StandInPage::loadView() {
  setView(placeholderView(standInName()));
}

// Compares whole names, case included. Other names with the same prefix, such as
// "IPCamSetting_WirelessTVC", are not in the table and so become plain pages in makeStandIn.
bool StandInCameraSettingGroup::isGroupPageName(const std::string& name) {
  static const char* const kNames[] = {
      "IPCamSetting_MDRootVC", "IPCamSetting_SDRootVC",       "IPCamSetting_TDRootVC", "IPCamSetting_RepeaterVC",
      "IPCamSetting_EmailVC",  "IPCamSetting_ScheduleRecord", "TimeZoneViewController"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// A null container is recorded as "reloadData:none" but leaves the devices from an earlier call in
// place; clearDeviceArray is what drops them.
void StandInDeviceList::reloadData(const std::shared_ptr<tessaraDevices>& devices) {
  record(devices ? "reloadData:container" : "reloadData:none");
  if (devices) devices_ = devices;
}

void StandInDeviceList::clearDeviceArray() {
  record("clearDeviceArray");
  // Gives up only this page's share of the container, which lives on while anyone else holds it.
  devices_.reset();
}

// The navigation starts without a root page; the first switchViewControllerWithServiceMode puts
// one in.
StandInServiceController::StandInServiceController(std::shared_ptr<NavigationController> content)
    : NavigationController(nullptr), StandIn("ServiceController"), content_(content) {}

// Made on the first request and then kept, so switching away and back shows the same page with its
// state. A page registered under this name after that first request has no effect on this
// controller.
std::shared_ptr<ViewController> StandInServiceController::localList() {
  if (!local_) local_ = HubPages::make("LocalDeviceListViewController");
  return local_;
}

std::shared_ptr<ViewController> StandInServiceController::remoteList() {
  if (!remote_) remote_ = HubPages::make("RemoteDeviceListViewController");
  return remote_;
}

// Mode 1 shows the local list and 3 the menu; any other value, 0 and 2 included, shows the remote
// list. isNewData changes nothing but the record: mode 3 with true is noted as
// "switchViewControllerWithServiceMode:3,1".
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
  // Asking again for the page already on top leaves the stack alone. If another page was pushed
  // over the list, the top differs, and the stack is replaced by the list alone, without
  // animation.
  if (topViewController() != top) setViewControllers({top}, false);
}

// The sign-in page is made while the base class is being constructed, so its name must be
// registered before a flow is created.
StandInAccountFlow::StandInAccountFlow(bool onlySignIn, bool skip, HubPages::AccountFinish finish)
    : NavigationController(HubPages::make("tessaraSignInViewController")),
      StandIn("TessaraAccountNavigationController"),
      onlySignIn_(onlySignIn),
      skip_(skip),
      finish_(std::move(finish)) {}

// Records the result before calling the handler, so the record is there even when the handler
// looks at it or dismisses the flow. With an empty handler only the record is left. The flow must
// be owned by a shared_ptr, as the registered factory makes it, or shared_from_this fails. The
// handler is kept afterwards, so a second call reaches it again.
void StandInAccountFlow::finish(uint64_t result) {
  record("finish:" + std::to_string(result));
  // The handler may dismiss this flow; keep it alive for the whole call.
  auto keep = shared_from_this();
  if (finish_) finish_(result);
}

bool StandInRouterPage::isRouterPageName(const std::string& name) {
  return name == "EventNotificationView" || name == "InternetView";
}

namespace standin_pages {

// The names that registerAll registers. A name given its own class in makeStandIn must also stand
// here, or be passed to registerPage, for HubPages to get that class. The list is built once, on
// the first call, and the reference stays valid afterwards.
const std::vector<std::string>& pageNames() {
  static const std::vector<std::string> names = {"ChangeCountryViewController",
                                                 "ChangeEmailAndPWViewController",
                                                 "ClientTableViewController",
                                                 "CloudGateViewController",
                                                 "ConsentsViewController",
                                                 "CreateTessaraAccountViewController",
                                                 "DeviceListSortingHintViewController",
                                                 "DeviceListViewController",
                                                 "DeviceMenuViewController",
                                                 "DuduvEDILearnMoreViewController",
                                                 "DuduvEDISelectCam",
                                                 "DuduvEDITabBarController",
                                                 "EnableTessaraViewController",
                                                 "EventListViewController",
                                                 "EventLogViewController",
                                                 "EventNotificationView",
                                                 "FirmwareInfoViewController",
                                                 "IPCamLiveVC",
                                                 "IPCamMultiViewVC",
                                                 "IPCamSetting",
                                                 "IPCamSetting_EmailVC",
                                                 "IPCamSetting_MDRootVC",
                                                 "IPCamSetting_RepeaterVC",
                                                 "IPCamSetting_SDRootVC",
                                                 "IPCamSetting_ScheduleRecord",
                                                 "IPCamSetting_TDRootVC",
                                                 "IPCamSetting_WirelessRemind",
                                                 "IPCamSetting_WirelessTVC",
                                                 "InternetView",
                                                 "LANInfo",
                                                 "LAN_NetworkKey",
                                                 "LAN_SecurityMode",
                                                 "LRIntroViewController",
                                                 "LocalDeviceListViewController",
                                                 "LocalRecordingSelectDevice",
                                                 "MyAppsHintVC",
                                                 "MyAppsVC",
                                                 "MyProfileViewController",
                                                 "NVRLoginViewController",
                                                 "NVRRootVC",
                                                 "NewFeatureVC",
                                                 "NoSupportDeviceViewController",
                                                 "PlayBackSettingViewController",
                                                 "PlayBackTableViewController",
                                                 "QRCodeViewController",
                                                 "RecordingAvailableViewer",
                                                 "RecordingIntroductionViewer",
                                                 "RecordingSettingTableViewController",
                                                 "RemoteDeviceListViewController",
                                                 "RemoveDeviceViewController",
                                                 "RouterNewSettingVC",
                                                 "RouterStatusVC",
                                                 "SDFormatSettingViewController",
                                                 "SDPlayback_FirstLevelVC",
                                                 "SDPlayback_PlaybackVC",
                                                 "SDPlayback_ThirdLevelVC",
                                                 "SettingAboutController",
                                                 "SettingAppController",
                                                 "SettingHelpController",
                                                 "SettingHelpDetailController",
                                                 "SettingHintVC",
                                                 "SettingNewsController",
                                                 "SettingPushNotificationViewController",
                                                 "SettingRootController",
                                                 "SettingTableViewController",
                                                 "SignInVC",
                                                 "StandardLiveViewController",
                                                 "TimeLineViewController",
                                                 "TimeZoneViewController",
                                                 "WithoutDeviceHintViewController",
                                                 "deleteAccountInfoViewController",
                                                 "tessaraAVPlayerViewController",
                                                 "tessaraSignInViewController"};
  return names;
}

// Always the plain class and not registered anywhere: page("InternetView") is a StandInPage,
// whereas the registered factory for that name makes a StandInRouterPage.
std::shared_ptr<ViewController> page(const std::string& name) {
  return std::make_shared<StandInPage>(name);
}

void registerPage(const std::string& name) {
  // The name is captured by copy because the factory is run later, when the caller's string may be
  // gone.
  HubPages::registerPage(name, [name] { return makeStandIn(name); });
}

// Covers all three kinds of registration: the named pages, the service controller and the account
// flow. The last two have registrations of their own and do not appear in pageNames.
void registerAll() {
  for (const auto& name : pageNames()) registerPage(name);
  HubPages::registerServiceController(
      [](const std::shared_ptr<NavigationController>& content) -> std::shared_ptr<NavigationController> {
        return std::make_shared<StandInServiceController>(content);
      });
  HubPages::registerAccountFlow(
      [](bool onlySignIn, bool skip, HubPages::AccountFinish finish) -> std::shared_ptr<ViewController> {
        // The handler arrives by value and is moved on into the flow, which owns it from then on.
        return std::make_shared<StandInAccountFlow>(onlySignIn, skip, std::move(finish));
      });
}

void reset() {
  HubPages::resetRegistrations();
  registerAll();
}

void Environment::SetUp() {
  // Once: a repeated run keeps what the tests registered, as one run does.
  static bool registered = false;
  if (!registered) registerAll();
  registered = true;
}

}  // namespace standin_pages
