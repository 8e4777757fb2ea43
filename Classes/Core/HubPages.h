#pragma once
// Pages of the screen folders that the core makes or drives. The core sits below those folders, so
// it knows them only by class name and by the few operations it calls on them (the interfaces
// below). Each screen folder registers how its pages are made, and the program registers every
// folder before the hub is made: asking for a page that no folder registered is a programming
// error, which the hub writes to the log and which stops a checking build on an assertion. (The
// tests register stand-ins for the folders they do not link: tests/support/StandInPages.h.)
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

class tessaraDevices;

// The tablet's master navigation ("ServiceController").
class ServiceControllerPage {
 public:
  virtual ~ServiceControllerPage() = default;
  // mode 0/2 the cloud list, 1 the local list, 3 the application menu.
  virtual void switchViewControllerWithServiceMode(uint64_t mode, bool isNewData) = 0;
  // Starts the setup wizard from the local list; the code says where the request came from (0 the
  // sign-in flow, 1 the local list, 2 the cloud list).
  virtual void switchToAddNewCameraFlow(uint64_t source) = 0;
};

// "LocalDeviceListViewController", "RemoteDeviceListViewController" (and their base page).
class DeviceListPage {
 public:
  virtual ~DeviceListPage() = default;
  virtual bool isLocalList() const = 0;
  // A container replaces the shown one; none only reloads what is shown.
  virtual void reloadData(const std::shared_ptr<tessaraDevices>& devices) = 0;
  virtual void clearDeviceArray() = 0;
  virtual void clearSelection() = 0;
  virtual bool hasTableHeaderView() const = 0;
};

// Pages and controllers that open a sign-in page. A sign-in page calls an operation only when its
// delegate answers it, so each operation is its own small interface (tested with dynamic_cast).
class tessaraSignInDelegate {
 public:
  virtual ~tessaraSignInDelegate() = default;
};
// Told once a sign-in ended with the account signed in; verified: its e-mail address is confirmed.
class tessaraSignInFinishedDelegate : public virtual tessaraSignInDelegate {
 public:
  virtual void didTessaraSignInFinished(bool verified) = 0;
};
// The user wants to add a camera without an account (the sign-in pages pass 0).
class tessaraAddCameraDelegate : public virtual tessaraSignInDelegate {
 public:
  virtual void onAddCameraClick(uint64_t number) = 0;
};

// "tessaraSignInViewController".
class SignInPage {
 public:
  virtual ~SignInPage() = default;
  virtual void setIsSiteInMaintenceMode(bool on) = 0;
  virtual void setIsShowInNavigationController(bool on) = 0;
  // Not owned. By default the page tells nobody.
  virtual void setSignInDelegate(std::weak_ptr<tessaraSignInDelegate>) {}
};

// A list that starts adding a camera (the local device list): the sign-in pages hand their
// add-a-camera link to it. source: 0 the sign-in flow, 1 the local list, 2 the cloud list.
class AddCameraPage {
 public:
  virtual ~AddCameraPage() = default;
  virtual void startAddingCamera(uint64_t source) = 0;
};

// "SettingTableViewController".
class SettingMenuPage {
 public:
  virtual ~SettingMenuPage() = default;
  virtual void setIsLocalDevice(bool local) = 0;
};

// "MyProfileViewController": opened with the account's profile as the cloud answered it.
class TessaraAccountProfileData;
class ProfilePage {
 public:
  virtual ~ProfilePage() = default;
  virtual void setProfileData(const TessaraAccountProfileData& profile) = 0;
};

// "NewFeatureVC".
class NewFeaturePage {
 public:
  virtual ~NewFeaturePage() = default;
  virtual void finishWithConfirm(bool confirm) = 0;
};

// "WithoutDeviceHintViewController".
class NoDeviceHintPage {
 public:
  virtual ~NoDeviceHintPage() = default;
  virtual void setIsLocal(bool local) = 0;
  virtual bool isLocal() const = 0;
};

// "TessaraAccountNavigationController": the sign-in flow.
class AccountFlowPage {
 public:
  virtual ~AccountFlowPage() = default;
};

// Any page opened with a dictionary of arguments (a device's live page, its settings, playback,
// the recorder's pages...). The opener makes the page by class name and hands the dictionary over
// before pushing it, so lists, menus and tests reach pages built in other folders the same way.
class ArgumentsPage {
 public:
  virtual ~ArgumentsPage() = default;
  virtual void setPageArguments(const platform::Value& arguments) = 0;
  virtual const platform::Value& pageArguments() const = 0;
};

// A camera settings group page ("IPCamSetting_MDRootVC", "IPCamSetting_SDRootVC",
// "IPCamSetting_TDRootVC", "IPCamSetting_RepeaterVC", "IPCamSetting_EmailVC",
// "IPCamSetting_ScheduleRecord", "TimeZoneViewController"), opened with the device dictionary as
// its arguments. The opener then hands it the settings record it edits, of which the page takes
// its own copies (the opener's is never changed), and the settings root also itself as the page's
// delegate for the confirmed configuration. The core only passes these along: it knows the record
// and the delegate by name.
class IPCamSettingData;
class IPCamSettingDelegate;
namespace platform::ui {
class Image;
}
class CameraSettingGroupPage {
 public:
  virtual ~CameraSettingGroupPage() = default;
  virtual void setSettingData(const std::shared_ptr<const IPCamSettingData>& data) = 0;
  virtual void setSettingDelegate(std::weak_ptr<IPCamSettingDelegate> delegate) = 0;
  // The camera's picture behind the motion page's grid; other pages ignore it by default.
  virtual void setSnapshotImage(std::shared_ptr<platform::ui::Image> /*image*/) {}
};

// A page of the phone's router main page ("ClientTableViewController", "EventNotificationView",
// "InternetView", "LANInfo"): it edits the groups of the router's pool in place, so its changes are
// at once the main page's and the router handler's. The pool is the hub's own object.
class routerDataPool;
class RouterPoolPage {
 public:
  virtual ~RouterPoolPage() = default;
  virtual void setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) = 0;
};

class HubPages {
 public:
  using Maker = std::function<std::shared_ptr<platform::ui::ViewController>()>;
  using ServiceMaker = std::function<std::shared_ptr<platform::ui::NavigationController>(
      const std::shared_ptr<platform::ui::NavigationController>& contentNavigation)>;
  // Result numbers of the flow: 0 account created, 1 signed in with a verified e-mail address, 2
  // signed in with the address not yet verified, 3 enabling skipped or account creation failed, 4
  // add a camera without an account, 5 any other end the sign-up page reported.
  using AccountFinish = std::function<void(uint64_t result)>;
  using AccountFlowMaker = std::function<std::shared_ptr<platform::ui::ViewController>(
      bool onlySignIn, bool skipEnableTessaraService, AccountFinish finish)>;

  static void registerPage(const std::string& className, Maker maker);
  static void registerServiceController(ServiceMaker maker);
  static void registerAccountFlow(AccountFlowMaker maker);
  // Forgets every registration (tests: tests/support/StandInPages.h registers the stand-ins again).
  static void resetRegistrations();

  // The registered page. A name no folder registered (or a maker that made nothing) is logged and
  // stops a checking build; a release build gets none.
  static std::shared_ptr<platform::ui::ViewController> make(const std::string& className);
  static std::shared_ptr<platform::ui::NavigationController> makeServiceController(
      const std::shared_ptr<platform::ui::NavigationController>& contentNavigation);
  static std::shared_ptr<platform::ui::ViewController> makeAccountFlow(bool onlySignIn, bool skip,
                                                                       AccountFinish finish);
};
