#pragma once
// The sign-in flow: a navigation controller presented by whichever page needs a cloud account. It
// starts with a sign-in page (sign-in-only mode: SignInVC on tablets, tessaraSignInViewController
// on phones) or with the sign-up page, and reports the outcome once per ending through its finish
// handler: 0 created, 1 signed in and verified, 2 signed in and not verified, 3 skipped or creation
// failed, 4 add a camera without an account, 5 anything else the sign-up page reported. The creator
// decides what follows and dismisses the flow.
#include <cstdint>
#include <memory>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/tessaraBaseNavigationController.h"

class TessaraAccountNavigationController : public tessaraBaseNavigationController,
                                           public AccountFlowPage,
                                           public tessaraSignInFinishedDelegate,
                                           public tessaraAddCameraDelegate {
 public:
  // Made with its first page in place.
  static std::shared_ptr<TessaraAccountNavigationController> initWithOnlySignIn(bool onlySignIn,
                                                                                bool skipEnableTessaraService,
                                                                                HubPages::AccountFinish handler);
  TessaraAccountNavigationController(bool onlySignIn, bool skip, HubPages::AccountFinish handler);
  std::string className() const override { return "TessaraAccountNavigationController"; }

  bool isOnlySignIn() const { return isOnlySignIn_; }
  bool canSkipEnableTessaraService() const { return canSkip_; }

  void didTessaraSignInFinished(bool verified) override;
  void onAddCameraClick(uint64_t number) override;

  // What the sign-up page's result becomes for the creator.
  static uint64_t flowResultOfSignUp(uint64_t result) { return result <= 3 ? result : 5; }

 private:
  void report(uint64_t result);

  bool isOnlySignIn_;
  bool canSkip_;
  HubPages::AccountFinish handler_;
};
