/*
 * Runs the phone's two tabs, with the local list at index 0 and either the sign-in page or the
 * remote list at index 1. Two custom items cover the platform's tab buttons; a tap on one leads
 * through onTabBarItemClick to setSelectedIndex, which redraws both items, adjusts the navigation
 * bar and then lets the platform select. switchViewControllerWithNewData exchanges the page at
 * index 1 when the sign-in state changes and ends in the same selection path.
 */
#include "tessaraliteMainTabBarController.h"

#include "HubPages.h"
#include "TessaraGlobalHandler.h"
#include "tessaraBaseNavigationController.h"

using namespace platform::ui;

std::shared_ptr<tessaraliteMainTabBarController> tessaraliteMainTabBarController::loadFromLayout() {
  auto tabs = std::make_shared<tessaraliteMainTabBarController>();
  tabs->localDeviceListVC_ = HubPages::make("LocalDeviceListViewController");
  tabs->signInVC_ = HubPages::make("tessaraSignInViewController");
  // Index 1 starts with the sign-in page; switchViewControllerWithNewData puts the remote list
  // there after sign-in.
  tabs->setViewControllers({tabs->localDeviceListVC_, tabs->signInVC_});
  if (auto page = std::dynamic_pointer_cast<SignInPage>(tabs->signInVC_))
    page->setSignInDelegate(std::weak_ptr<tessaraSignInDelegate>(tabs));
  return tabs;
}

void tessaraliteMainTabBarController::viewDidLoad() {
  TabBarController::viewDidLoad();
  auto self = std::static_pointer_cast<tessaraliteMainTabBarController>(shared_from_this());
  setDelegate(std::weak_ptr<TabBarControllerDelegate>(self));
  if (!remoteDeviceListVC_) remoteDeviceListVC_ = HubPages::make("RemoteDeviceListViewController");
  auto bar = tabBar();
  Rect f = bar->frame();
  double half = f.width() / 2;
  // Each item covers half of the bar: with a bar 320 wide at x 0, they start at 0 and 160. Their y
  // is 0 because they become subviews of the bar.
  tabBarItemLocal_ = tessaraTabBarItem::initWithFrame({f.x(), 0, half, f.height()});
  tabBarItemRemote_ = tessaraTabBarItem::initWithFrame({f.x() + half, 0, half, f.height()});
  // The tags double as tab indexes: onTabBarItemClick passes them to setSelectedIndex unchanged.
  tabBarItemLocal_->setTag(0);
  tabBarItemRemote_->setTag(1);
  tabBarItemLocal_->setTestId("tab-local");
  tabBarItemRemote_->setTestId("tab-remote");
  tabBarItemLocal_->setDelegate(std::weak_ptr<tessaraTabBarItemDelegate>(self));
  tabBarItemRemote_->setDelegate(std::weak_ptr<tessaraTabBarItemDelegate>(self));
  // The tables must be filled before the selection on the next line, which draws the items from
  // them.
  setTabBarItemAppearence();
  setDefaultTabByNetworkStatus();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // A launch by another application is not interrupted by the new-feature page.
  if (hub && hub->isNewVersion() && !hub->isLaunched()) presentViewController(HubPages::make("NewFeatureVC"), false);
}

// Title, title colour and picture are the same in both states, so the background colour alone
// marks the selected tab.
void tessaraliteMainTabBarController::setTabBarItemAppearence() {
  struct Row {
    tessaraTabBarItem* item;
    const char* title;
    const char* image;
  };
  for (auto row : {Row{tabBarItemLocal_.get(), "MODE_LOCAL", "local_icon"},
                   Row{tabBarItemRemote_.get(), "MODE_REMOTE", "remote_icon"}}) {
    if (!row.item) continue;
    for (int32_t state : {0, 1}) {
      row.item->setTitleForState(row.title, state);
      row.item->setTitleColorForState(Color::white(), state);
      row.item->setImageForState(Image::named(row.image), state);
    }
    row.item->setBackgroundColorForState(itemGrey(), 0);
    row.item->setBackgroundColorForState(tessaraBaseNavigationController::barBlue(), 1);
  }
}

// Reads no network status: it selects index 0 and then index 1, so the second tab is the one left
// showing.
void tessaraliteMainTabBarController::setDefaultTabByNetworkStatus() {
  setSelectedIndex(0);
  setSelectedIndex(1);
}

// Puts both items on top of the bar, adding them the first time. Before the view is loaded there
// is nothing to do, and the early return also avoids touching the bar.
void tessaraliteMainTabBarController::redrawCustomTabBar() {
  if (!isViewLoaded()) return;
  auto bar = tabBar();
  for (auto& item : {tabBarItemLocal_, tabBarItemRemote_}) {
    if (!item) continue;
    if (item->superview().get() == bar.get()) {
      bar->bringSubviewToFront(item);
    } else {
      bar->addSubview(item);
    }
  }
}

// Guards changes to the navigation bar, so that a selection made while another page lies on top
// does not alter that page's bar.
bool tessaraliteMainTabBarController::isTopOfNavigation() const {
  auto nav = navigationController();
  return nav && nav->topViewController().get() == this;
}

void tessaraliteMainTabBarController::setSelectedIndex(int64_t index) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Every index other than 0 is treated as the remote side. The items are null until viewDidLoad
  // has made them, hence the checks.
  if (index != 0) {
    if (tabBarItemLocal_) tabBarItemLocal_->setSelected(false);
    if (tabBarItemRemote_) tabBarItemRemote_->setSelected(true);
    if (hub && hub->isSignIn()) {
      if (isTopOfNavigation()) navigationController()->setNavigationBarHidden(false, false);
      if (hub->isNeedCheckAccountInfo()) hub->getUserAccountInfo({});
    } else if (isTopOfNavigation()) {
      // Signed out, index 1 holds the sign-in page, which is shown without the navigation bar.
      navigationController()->setNavigationBarHidden(true, false);
    }
  } else {
    if (tabBarItemLocal_) tabBarItemLocal_->setSelected(true);
    if (tabBarItemRemote_) tabBarItemRemote_->setSelected(false);
    if (isTopOfNavigation()) navigationController()->setNavigationBarHidden(false, false);
  }
  redrawCustomTabBar();
  TabBarController::setSelectedIndex(index);
  // The platform's selection redraws its own bar buttons; the custom items stay above them.
  redrawCustomTabBar();
}

void tessaraliteMainTabBarController::switchViewControllerWithNewData(bool newData, bool isSignIn) {
  auto vcs = viewControllers();
  // The page at index 1 changes under the selection; the tab chosen stays chosen.
  int64_t index = selectedIndex();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!remoteDeviceListVC_) remoteDeviceListVC_ = HubPages::make("RemoteDeviceListViewController");
  if (isSignIn) {
    if (hub && hub->isLaunched()) {
      // A launch by another application closes the new-feature page without confirming it.
      if (auto nf = std::dynamic_pointer_cast<NewFeaturePage>(presentedViewController())) nf->finishWithConfirm(false);
    }
    auto list = vcs.size() > 1 ? std::dynamic_pointer_cast<DeviceListPage>(vcs[1]) : nullptr;
    // Replaces the page only if index 1 is not already a remote list, so repeated calls after
    // sign-in just refresh the data.
    if (!list || list->isLocalList()) {
      if (vcs.size() < 2) vcs.resize(2);
      vcs[1] = remoteDeviceListVC_;
      setViewControllers(vcs, true);
    }
  } else {
    bool signInShown = vcs.size() > 1 && std::dynamic_pointer_cast<SignInPage>(vcs[1]) != nullptr;
    if (!signInShown) {
      if (vcs.size() < 2) vcs.resize(2);
      vcs[1] = signInVC_;
      // The remote list object is kept for the next sign-in, so its devices are cleared to keep
      // the previous account's from showing again.
      if (auto remote = std::dynamic_pointer_cast<DeviceListPage>(remoteDeviceListVC_)) remote->clearDeviceArray();
      setViewControllers(vcs, true);
    }
  }
  // Fetched anew because the pages may just have been exchanged. Without new data the lists get
  // null; with it, each gets the hub's local or remote devices according to its kind.
  for (auto& vc : viewControllers()) {
    auto list = std::dynamic_pointer_cast<DeviceListPage>(vc);
    if (!list) continue;
    if (!newData) {
      list->reloadData(nullptr);
    } else if (hub) {
      list->reloadData(list->isLocalList() ? hub->localDevice() : hub->remoteDevice());
    }
  }
  // Goes through the override, so the items and the navigation bar are also brought in line with
  // the new sign-in state.
  setSelectedIndex(index);
}

void tessaraliteMainTabBarController::onAddCameraClick(uint64_t) {
  // The sign-in page hides the navigation bar, so it is shown again before the local page starts
  // adding a camera.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
  if (auto local = std::dynamic_pointer_cast<AddCameraPage>(localDeviceListVC_)) local->startAddingCamera(0);
}

void tessaraliteMainTabBarController::onTabBarItemClick(tessaraTabBarItem& item) {
  setSelectedIndex(item.tag());
}
