#pragma once
// The phone's main tabs: the local device list at index 0 and, at index 1, the sign-in page while
// no account is signed in or the cloud device list once one is. Two custom items over the tab bar.
#include <memory>

#include "HubPages.h"
#include "platform/ui/TabBarController.h"
#include "tessaraTabBarItem.h"

class tessaraliteMainTabBarController : public platform::ui::TabBarController,
                                        public platform::ui::TabBarControllerDelegate,
                                        public tessaraTabBarItemDelegate,
                                        public tessaraSignInFinishedDelegate,
                                        public tessaraAddCameraDelegate {
 public:
  // The layout "tessaraliteMainTabBarController": the tab bar with the local list at index 0 and the
  // sign-in page at index 1, their outlets connected.
  static std::shared_ptr<tessaraliteMainTabBarController> loadFromLayout();
  tessaraliteMainTabBarController() : TabBarController("tessaraliteMainTabBarController") {}
  std::string className() const override { return "tessaraliteMainTabBarController"; }

  void viewDidLoad() override;
  // Item states and navigation bar for the tab, then the selection.
  void setSelectedIndex(int64_t index);
  void setTabBarItemAppearence();
  void setDefaultTabByNetworkStatus();
  void redrawCustomTabBar();
  // After sign-in or sign-out: the page at index 1, then the lists' data, then the selection again.
  void switchViewControllerWithNewData(bool newData, bool isSignIn);
  // As the sign-in page's delegate: a finished sign-in needs nothing more here (the page refreshes
  // the tabs itself); adding a camera shows the bar again and goes to the local list.
  void didTessaraSignInFinished(bool) override {}
  void onAddCameraClick(uint64_t number) override;

  void onTabBarItemClick(tessaraTabBarItem& item) override;
  bool tabBarControllerShouldSelectViewController(platform::ui::TabBarController&,
                                                  platform::ui::ViewController&) override {
    return true;
  }

  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }
  bool shouldAutorotate() const override { return false; }

  const std::shared_ptr<tessaraTabBarItem>& tabBarItemLocal() const { return tabBarItemLocal_; }
  const std::shared_ptr<tessaraTabBarItem>& tabBarItemRemote() const { return tabBarItemRemote_; }
  const std::shared_ptr<platform::ui::ViewController>& localDeviceListVC() const { return localDeviceListVC_; }
  const std::shared_ptr<platform::ui::ViewController>& signInVC() const { return signInVC_; }
  const std::shared_ptr<platform::ui::ViewController>& remoteDeviceListVC() const { return remoteDeviceListVC_; }

  static platform::ui::Color itemGrey() {
    return platform::ui::Color::rgba(0.6, 0.6392156862745098, 0.6549019607843137, 1);
  }

 private:
  // The tab bar is the top page of its navigation controller (it has one).
  bool isTopOfNavigation() const;

  std::shared_ptr<tessaraTabBarItem> tabBarItemLocal_, tabBarItemRemote_;
  std::shared_ptr<platform::ui::ViewController> localDeviceListVC_, signInVC_, remoteDeviceListVC_;
};
