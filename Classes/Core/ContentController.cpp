/*
 * Pops the column back to its root and, when the list on the left has no devices, pushes a hint
 * page above it. The caller's block waits in completionBlock_ for the hint's did-show, or runs
 * from a delayed call when popAndHint returns false. isContentLoaded_ falls at will-show and rises
 * again at did-show or after the delayed block.
 */
#include "ContentController.h"

#include "HubPages.h"
#include "TessaraGlobalHandler.h"
#include "platform/foundation/Timer.h"
#include "tessaraPadRootViewController.h"

using namespace platform::ui;

std::shared_ptr<ContentController> ContentController::create(std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<ContentController>(std::move(root));
  nav->initLayout();
  return nav;
}

bool ContentController::popAndHint(std::function<void()> blockForHint) {
  // Cleared before the pop, so that a did-show from the pop itself finds no block to run.
  completionBlock_ = nullptr;
  popToRootViewControllerAnimated(false);
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto rootVC = hub ? hub->mainRootController() : nullptr;
  if (!rootVC) return false;
  auto master = std::dynamic_pointer_cast<NavigationController>(rootVC->splitViewController()->master());
  auto top = master ? master->topViewController() : nullptr;
  auto list = std::dynamic_pointer_cast<DeviceListPage>(top);
  if (!list) return false;
  bool local = list->isLocalList();
  // For a local list the hint needs both no devices and no header view; for a remote list the
  // count alone decides. A null device holder counts as empty.
  if (local) {
    if ((hub->localDevice() && hub->localDevice()->count() > 0) || list->hasTableHeaderView()) return false;
  } else if (hub->remoteDevice() && hub->remoteDevice()->count() > 0) {
    return false;
  }
  auto hint = HubPages::make("WithoutDeviceHintViewController");
  if (auto h = std::dynamic_pointer_cast<NoDeviceHintPage>(hint)) h->setIsLocal(local);
  hint->navigationItem().setHidesBackButton(true);
  // A page presented over the split view (the sign-in flow) covers this column: the hint is pushed
  // but not shown, and no did-show comes for it, so the block must not wait for one.
  const bool shown = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
  // Kept before the push: a push without animation shows the hint within the call.
  if (shown) completionBlock_ = std::move(blockForHint);
  pushViewController(hint, false);
  return shown;
}

void ContentController::popToRootVC() {
  popAndHint(nullptr);
}

void ContentController::popToRootVCWithCompletionBlock(std::function<void()> block) {
  // The block is passed as a copy, so it is still here for the delayed call when popAndHint
  // returns false.
  if (popAndHint(block)) return;
  if (!block) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::performAfter(std::weak_ptr<const void>(weak_from_this()), kSettleDelay, [weak, block] {
    block();
    if (auto self = std::static_pointer_cast<ContentController>(weak.lock())) self->isContentLoaded_ = true;
  });
}

void ContentController::navigationControllerWillShowViewController(NavigationController& nav, ViewController& vc,
                                                                   bool animated) {
  tessaraBaseNavigationController::navigationControllerWillShowViewController(nav, vc, animated);
  isContentLoaded_ = false;
}

void ContentController::navigationControllerDidShowViewController(NavigationController& nav, ViewController& vc,
                                                                  bool animated) {
  tessaraBaseNavigationController::navigationControllerDidShowViewController(nav, vc, animated);
  // The member is emptied before the call, so the block may start another pop and store a new
  // block, and a later did-show does not run this one again.
  if (auto block = std::move(completionBlock_)) {
    completionBlock_ = nullptr;
    block();
  }
  isContentLoaded_ = true;
}
