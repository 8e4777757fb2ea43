#pragma once
// The tablet's master navigation (left side of the split view). It owns the local and the cloud
// device list pages for the whole run and shows one page at a time: the local list (mode 1), the
// cloud list (mode 2) or the hub's application menu (mode 3); mode 0 only reloads both lists. Each
// switch ends the current device, brings the content side back to its logo page and reloads the
// lists. It also hands the add-camera request to the local list, the one entry to the setup wizard.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "Classes/Core/ContentController.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/tessaraBaseNavigationController.h"

// What the master needs of a list page beyond DeviceListPage: the slide of the list-switch bar and
// table, and the content navigation its device pages go to. A page without it switches at once.
class MasterListPage {
 public:
  virtual ~MasterListPage() = default;
  // appeared NO: the page slides away and the completion runs (with the finished flag) at the end.
  virtual void refreshViewWithAnimatedAndIsAppeared(bool appeared, std::function<void(bool finished)> completion) = 0;
  virtual void setContentController(const std::shared_ptr<ContentController>& content) = 0;
};

// The local list's entry to the setup wizard.
class AddCameraFlowPage {
 public:
  virtual ~AddCameraFlowPage() = default;
  // source: 0 the sign-in flow, 1 the local list, 2 the cloud list.
  virtual void onAddCameraClick(uint64_t source) = 0;
};

class ServiceController : public tessaraBaseNavigationController, public ServiceControllerPage {
 public:
  // The split view passes no root page and its content navigation.
  static std::shared_ptr<ServiceController> initWithRootViewController(
      std::shared_ptr<platform::ui::ViewController> root, std::shared_ptr<ContentController> content);
  // Through HubPages::makeServiceController (the split view's maker).
  static void registerWithHub();

  ServiceController(std::shared_ptr<platform::ui::ViewController> root, std::shared_ptr<ContentController> content,
                    std::shared_ptr<platform::ui::ViewController> localList,
                    std::shared_ptr<platform::ui::ViewController> remoteList);
  std::string className() const override { return "ServiceController"; }

  void viewDidLoad() override;
  void switchViewControllerWithServiceMode(uint64_t mode, bool isNewData) override;
  void switchToAddNewCameraFlow(uint64_t source) override;
  // The cloud list's request to add a camera: the same as above.
  void onAddCameraClick(uint64_t source);

  const std::shared_ptr<platform::ui::ViewController>& rootVC() const { return rootVC_; }
  const std::shared_ptr<ContentController>& contentNaviController() const { return contentNaviController_; }
  const std::shared_ptr<platform::ui::ViewController>& localDeviceListVC() const { return localDeviceListVC_; }
  const std::shared_ptr<platform::ui::ViewController>& remoteDeviceListVC() const { return remoteDeviceListVC_; }

 private:
  // Ends the current device on the page shown; answers whether the switch may slide.
  bool clearCurrentState();
  void showList(uint64_t mode, bool animated, bool isNewData);
  void reloadLists(bool isNewData);

  std::shared_ptr<platform::ui::ViewController> rootVC_;
  std::shared_ptr<ContentController> contentNaviController_;
  std::shared_ptr<platform::ui::ViewController> localDeviceListVC_;
  std::shared_ptr<platform::ui::ViewController> remoteDeviceListVC_;
  // Counts the switches to a page: a slide that ends after a later switch leaves that one's page.
  uint64_t switches_ = 0;
};
