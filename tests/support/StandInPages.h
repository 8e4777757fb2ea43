#pragma once
// Stand-ins for the pages of the screen folders a test program does not link (or does not
// register): each shows its name (or the layout of that name) and records every call the core
// makes on it, so a test sees what the hub and the lists asked of a page they only know by name.
// The product registers every folder's real pages; a test program registers these first, and the
// real pages it registers take their place.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace standin_pages {

// The class names the product asks the hub for.
const std::vector<std::string>& pageNames();
// Registers a stand-in under every one of those names, and the stand-in service controller and
// sign-in flow.
void registerAll();
// Registers a stand-in page under one more name (a test's own).
void registerPage(const std::string& name);
// A stand-in page of that name, made without the hub (a test's page to push or present).
std::shared_ptr<platform::ui::ViewController> page(const std::string& name);
// Forgets every registration, real pages too, and registers the stand-ins again.
void reset();

// Registers the stand-ins once, before the first test of the program: a test program whose tests
// open pages it does not register names this in one of its sources.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override;
};

}  // namespace standin_pages

// In one source of a test program: the stand-ins answer for every page the program does not register.
#define STAND_IN_PAGES_FOR_THIS_PROGRAM()                                          \
  [[maybe_unused]] static ::testing::Environment* const kStandInPagesEnvironment = \
      ::testing::AddGlobalTestEnvironment(new standin_pages::Environment)

// What every stand-in shares: its class name (also its layout name) and the calls it received.
class StandIn {
 public:
  explicit StandIn(std::string name) : name_(std::move(name)) {}
  virtual ~StandIn() = default;
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  const std::string& standInName() const { return name_; }

 protected:
  void record(std::string call) { calls_.push_back(std::move(call)); }
  // A plain page showing its name, unless a layout of that name is registered.
  static std::shared_ptr<platform::ui::View> placeholderView(const std::string& name);

 private:
  std::string name_;
  std::vector<std::string> calls_;
};

class StandInPage : public platform::ui::ViewController, public StandIn, public ArgumentsPage {
 public:
  explicit StandInPage(const std::string& name) : ViewController(name), StandIn(name) {}
  std::string className() const override { return standInName(); }
  void loadView() override;
  void setPageArguments(const platform::Value& arguments) override {
    arguments_ = arguments;
    record("setPageArguments");
  }
  const platform::Value& pageArguments() const override { return arguments_; }

 private:
  platform::Value arguments_;
};

class StandInDeviceList : public StandInPage, public DeviceListPage {
 public:
  StandInDeviceList(const std::string& name, bool local) : StandInPage(name), local_(local) {}
  bool isLocalList() const override { return local_; }
  void reloadData(const std::shared_ptr<tessaraDevices>& devices) override;
  void clearDeviceArray() override;
  void clearSelection() override { record("clearSelection"); }
  bool hasTableHeaderView() const override { return headerView_; }
  void setHasTableHeaderView(bool h) { headerView_ = h; }
  const std::shared_ptr<tessaraDevices>& devices() const { return devices_; }

 private:
  bool local_;
  bool headerView_ = false;
  std::shared_ptr<tessaraDevices> devices_;
};

class StandInSignIn : public StandInPage, public SignInPage {
 public:
  StandInSignIn() : StandInPage("tessaraSignInViewController") {}
  void setIsSiteInMaintenceMode(bool on) override {
    record(std::string("setIsSiteInMaintenceMode:") + (on ? "1" : "0"));
  }
  void setIsShowInNavigationController(bool on) override {
    record(std::string("setIsShowInNavigationController:") + (on ? "1" : "0"));
  }
};

class StandInMenu : public StandInPage, public SettingMenuPage {
 public:
  StandInMenu() : StandInPage("SettingTableViewController") {}
  void setIsLocalDevice(bool local) override { record(std::string("setIsLocalDevice:") + (local ? "1" : "0")); }
};

class StandInNoDeviceHint : public StandInPage, public NoDeviceHintPage {
 public:
  StandInNoDeviceHint() : StandInPage("WithoutDeviceHintViewController") {}
  void setIsLocal(bool local) override {
    local_ = local;
    record(std::string("setIsLocal:") + (local ? "1" : "0"));
  }
  bool isLocal() const override { return local_; }

 private:
  bool local_ = false;
};

class StandInServiceController : public platform::ui::NavigationController,
                                 public ServiceControllerPage,
                                 public StandIn {
 public:
  explicit StandInServiceController(std::shared_ptr<platform::ui::NavigationController> content);
  std::string className() const override { return "ServiceController"; }
  void switchViewControllerWithServiceMode(uint64_t mode, bool isNewData) override;
  void switchToAddNewCameraFlow(uint64_t source) override {
    record("switchToAddNewCameraFlow:" + std::to_string(source));
  }
  // The two lists it shows on top, made on first use.
  std::shared_ptr<platform::ui::ViewController> localList();
  std::shared_ptr<platform::ui::ViewController> remoteList();
  const std::weak_ptr<platform::ui::NavigationController>& contentNavigation() const { return content_; }

 private:
  std::weak_ptr<platform::ui::NavigationController> content_;
  std::shared_ptr<platform::ui::ViewController> local_, remote_, menu_;
};

class StandInAccountFlow : public platform::ui::NavigationController, public AccountFlowPage, public StandIn {
 public:
  StandInAccountFlow(bool onlySignIn, bool skip, HubPages::AccountFinish finish);
  std::string className() const override { return "TessaraAccountNavigationController"; }
  bool onlySignIn() const { return onlySignIn_; }
  bool skip() const { return skip_; }
  // What the flow's pages do when they end: hand the result to the opener.
  void finish(uint64_t result);

 private:
  bool onlySignIn_, skip_;
  HubPages::AccountFinish finish_;
};

// A camera settings group page until its folder registers it: keeps what the opener handed over.
class StandInCameraSettingGroup : public StandInPage, public CameraSettingGroupPage {
 public:
  explicit StandInCameraSettingGroup(const std::string& name) : StandInPage(name) {}
  // The class names made as this stand-in.
  static bool isGroupPageName(const std::string& name);
  void setSettingData(const std::shared_ptr<const IPCamSettingData>& data) override {
    settingData_ = data;
    record("setSettingData");
  }
  void setSettingDelegate(std::weak_ptr<IPCamSettingDelegate> delegate) override {
    settingDelegate_ = std::move(delegate);
    record(settingDelegate_.expired() ? "setSettingDelegate:none" : "setSettingDelegate");
  }
  void setSnapshotImage(std::shared_ptr<platform::ui::Image> image) override {
    snapshot_ = std::move(image);
    record(snapshot_ ? "setSnapshotImage" : "setSnapshotImage:none");
  }
  const std::shared_ptr<const IPCamSettingData>& settingData() const { return settingData_; }
  const std::weak_ptr<IPCamSettingDelegate>& settingDelegate() const { return settingDelegate_; }

 private:
  std::shared_ptr<const IPCamSettingData> settingData_;
  std::weak_ptr<IPCamSettingDelegate> settingDelegate_;
  std::shared_ptr<platform::ui::Image> snapshot_;
};

// A router page of the phone's main page until its folder registers it: keeps the pool it got.
class StandInRouterPage : public StandInPage, public RouterPoolPage {
 public:
  explicit StandInRouterPage(const std::string& name) : StandInPage(name) {}
  static bool isRouterPageName(const std::string& name);
  void setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) override {
    pool_ = std::move(pool);
    record("setRouterPool:" + tessaraNo);
  }
  const std::shared_ptr<routerDataPool>& routerPool() const { return pool_; }

 private:
  std::shared_ptr<routerDataPool> pool_;
};
