#pragma once
// The phone's sign-in page: e-mail address and password, shown either as the cloud tab of the main
// tab bar page (tab mode; it then signs in by itself once per launch with the stored account and
// offers the add-a-camera link) or pushed in a navigation controller (navigation mode: the sign-in
// flow, the sign-up page). It also opens the forgot-password page, asks for the re-consent to
// changed terms right after a sign-in, and shows the notice of an unverified e-mail address.
//
// The connection check runs on a worker and posts its result to the main loop; a failure answer
// that arrives while it runs waits for that result (the main loop keeps running) and then shows the
// service's message or the network-not-ready alert.
#include "Classes/Account/AccountStyle.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Account/SignInForm.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class ConsentsViewController;

class tessaraSignInViewController : public platform::ui::ViewController,
                                    public SignInPage,
                                    public platform::ui::TextFieldDelegate,
                                    public TessaraAccountDelegate,
                                    public TessaraAccountEndDelegate {
 public:
  static constexpr const char* kLayoutName = "tessaraSignInViewController";
  static constexpr size_t kMaxFieldLength = 255;
  static constexpr int64_t kTagPlain = account::kAlertTagPlain;

  static std::shared_ptr<tessaraSignInViewController> initWithNibName();
  tessaraSignInViewController();
  ~tessaraSignInViewController() override;
  std::string className() const override { return "tessaraSignInViewController"; }
  static void registerLayouts();

  // SignInPage.
  void setIsSiteInMaintenceMode(bool on) override { isSiteInMaintenceMode_ = on; }
  void setIsShowInNavigationController(bool on) override { isShowInNavigationController_ = on; }
  void setSignInDelegate(std::weak_ptr<tessaraSignInDelegate> d) override { delegate_ = std::move(d); }
  bool isSiteInMaintenceMode() const { return isSiteInMaintenceMode_; }
  bool isShowInNavigationController() const { return isShowInNavigationController_; }

  // Waits until no connection check is running on the worker (tests, shutdown).
  static void drainConnectionChecks();
  // The first-launch flag on again (control came back from another application).
  static void resetFirstLaunchState();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  // Actions.
  void willLoginWithClick(bool bySender);
  void checkInternet();
  void onClickLeftBarButtonItem();
  void onAddCameraClick();
  void clickForgetPW();
  void showPassword();
  void keyboardWillShow();
  void keyboardWillHide();

  // Text fields.
  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;

  // The hub's answers.
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void accountRequestEndedWithoutAnswer() override;

  // Views.
  std::shared_ptr<platform::ui::ImageView> ivBg, ivLogo;
  std::shared_ptr<platform::ui::Button> btLogin, btForgetPW, btEye;
  std::shared_ptr<platform::ui::Label> lbAlreadySignInPrompt, lbAddCamera;
  std::shared_ptr<platform::ui::TextField> tfUsername, tfPassword;

  bool isConnectInternet() const { return isConnectInternet_; }
  bool isCheckInternet() const { return isCheckInternet_; }
  bool keyboardShown() const { return bKeyboardShow_; }
  float keyboardOffset() const { return fKeyboardOffset_; }
  // The re-consent page on screen, if any.
  std::shared_ptr<ConsentsViewController> consentsPage() const { return consents_.lock(); }

 private:
  std::shared_ptr<tessaraSignInViewController> self();
  // The form's controls are this page's own members.
  account::SignInForm form();
  void showControls(bool shown);
  void startConnectionCheck();
  void connectionCheckEnded(uint64_t generation, bool reachable);
  void showFailure(const std::string& message);
  void signedIn();
  void termsReConsent(const std::any& profile);
  void refreshRoots();

  bool bKeyboardShow_ = false;
  float fKeyboardOffset_ = 0;
  bool isConnectInternet_ = true;
  bool isCheckInternet_ = false;
  uint64_t checkGeneration_ = 0;
  std::optional<std::string> pendingFailure_;  // a failure answer waiting for the running check
  bool awaitingConsentUpdate_ = false;         // the agreed consents are on their way to the cloud
  bool isSiteInMaintenceMode_ = false;
  bool isShowInNavigationController_ = false;
  std::weak_ptr<tessaraSignInDelegate> delegate_;
  std::weak_ptr<ConsentsViewController> consents_;
};
