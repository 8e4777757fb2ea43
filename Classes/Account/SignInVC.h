#pragma once
// The tablet's sign-in page: first page of the sign-in flow in sign-in-only mode, or pushed by the
// sign-up page to sign in to another account. As first page it signs in by itself with the stored
// account on every appearance (not when pushed, nor when another application launched this one)
// and offers a button that leaves the flow for the local cameras.
#include "Classes/Account/AccountStyle.h"
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Account/SignInForm.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class SignInVC : public platform::ui::ViewController,
                 public platform::ui::TextFieldDelegate,
                 public platform::ui::AlertViewDelegate,
                 public TessaraAccountDelegate {
 public:
  static constexpr const char* kLayoutName = "SignIn_iPad";
  static constexpr int64_t kTagPlain = account::kAlertTagPlain;
  // The integrator's codes the presenter shows: empty name or password, network not ready.
  static constexpr int64_t kErrorEmptyInput = 0x101;
  static constexpr int64_t kErrorNoNetwork = 0x102;

  static std::shared_ptr<SignInVC> initWithNibName();
  SignInVC();
  ~SignInVC() override;
  std::string className() const override { return "SignInVC"; }
  static void registerLayouts();

  void setDelegate(std::weak_ptr<tessaraSignInDelegate> d) { delegate_ = std::move(d); }
  void setIsLoginToAnotherAccount(bool on) { isLoginToAnotherAccount_ = on; }
  bool isLoginToAnotherAccount() const { return isLoginToAnotherAccount_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return true; }

  void signInButtonClick();
  void cancelButtonClick();
  void clickForgetPW();
  void showPassword();
  void onAddCameraClick();
  void onClickLeftBarButtonItem();
  // Whether the device has a usable route: reachable without a connection to set up first.
  static bool checkNetworkIsValid();

  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;

  std::shared_ptr<platform::ui::Button> loginButton, cancelButton, helpButton, btForgetPW, btEye;
  std::shared_ptr<platform::ui::Label> lbOr, lbAlreadySignInPrompt;
  std::shared_ptr<platform::ui::TextField> usernameTextField, passwordTextField;
  std::shared_ptr<platform::ui::ImageView> imgLogo;

 private:
  std::shared_ptr<SignInVC> self();
  // The form's controls are this page's own members.
  account::SignInForm form();

  bool isLoginToAnotherAccount_ = false;
  std::weak_ptr<tessaraSignInDelegate> delegate_;
};
