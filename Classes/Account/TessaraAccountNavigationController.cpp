/*
 * Chooses the first page of the flow and turns the various endings into one number for handler_.
 * Sign-in pages report through the delegate methods, the sign-up page through a closure, and both
 * ways meet in report.
 */
#include "TessaraAccountNavigationController.h"

#include "SignInVC.h"
#include "newEnableTessaraViewController.h"
#include "platform/ui/Application.h"
#include "tessaraSignInViewController.h"

using namespace platform::ui;

std::shared_ptr<TessaraAccountNavigationController> TessaraAccountNavigationController::initWithOnlySignIn(
    bool onlySignIn, bool skip, HubPages::AccountFinish handler) {
  // The object is completed here and not in its constructor, because the pages need a weak pointer
  // to it, which exists only once a shared_ptr owns it.
  auto flow = std::make_shared<TessaraAccountNavigationController>(onlySignIn, skip, std::move(handler));
  flow->initLayout();
  std::weak_ptr<TessaraAccountNavigationController> weak = flow;
  if (onlySignIn && isPad()) {
    auto page = SignInVC::initWithNibName();
    page->setDelegate(std::weak_ptr<tessaraSignInDelegate>(flow));
    flow->pushViewController(page, false);
  } else if (onlySignIn) {
    auto page = tessaraSignInViewController::initWithNibName();
    page->setSignInDelegate(std::weak_ptr<tessaraSignInDelegate>(flow));
    page->setIsShowInNavigationController(true);
    flow->pushViewController(page, false);
  } else {
    // The flow holds the page and the page holds this closure, so the capture is weak to avoid a
    // cycle. Results 0 to 3 pass unchanged; a 4 becomes 5, so it cannot be mistaken for the
    // add-camera ending.
    auto page = newEnableTessaraViewController::initWithOnEnableTessaraServiceFinishHandler([weak](uint64_t result) {
      if (auto f = weak.lock()) f->report(flowResultOfSignUp(result));
    });
    page->setCanSkipEnableTessaraService(skip);
    flow->pushViewController(page, false);
  }
  return flow;
}

TessaraAccountNavigationController::TessaraAccountNavigationController(bool onlySignIn, bool skip,
                                                                       HubPages::AccountFinish handler)
    : isOnlySignIn_(onlySignIn), canSkip_(skip), handler_(std::move(handler)) {}

void TessaraAccountNavigationController::report(uint64_t result) {
  // The creator's handler usually dismisses the flow: keep it alive for the call.
  auto keep = shared_from_this();
  if (handler_) handler_(result);
}

void TessaraAccountNavigationController::didTessaraSignInFinished(bool verified) {
  report(verified ? 1 : 2);
}

void TessaraAccountNavigationController::onAddCameraClick(uint64_t) {
  report(4);
}
