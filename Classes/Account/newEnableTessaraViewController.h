#pragma once
// The sign-up page, first page of the sign-in flow when the flow is not sign-in-only: a user
// creates a cloud account (name, e-mail address, password, the terms and privacy consent, the
// newsletter choice), goes on to a sign-in page, or skips enabling the service. The outcome goes
// to the finish handler: 0 account created, 1 signed in (verified), 2 signed in (not verified), 3
// skipped or the creation reported as failed. While shown it asks the cloud for the user's site
// (the China site has its own terms pages) and the device being set up for its cloud information.
#include "Classes/Account/AccountStyle.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class newEnableTessaraViewController : public platform::ui::ViewController,
                                       public WCPDelegate,
                                       public tessaraSignInFinishedDelegate,
                                       public TessaraAccountDelegate,
                                       public platform::ui::TextFieldDelegate,
                                       public platform::ui::AlertViewDelegate {
 public:
  using FinishHandler = std::function<void(uint64_t result)>;
  static constexpr const char* kLayoutName = "newEnableTessaraViewController";
  static constexpr int64_t kTagPlain = account::kAlertTagPlain;
  static constexpr int64_t kTagConfirmEmail = 2382;

  static std::shared_ptr<newEnableTessaraViewController> initWithOnEnableTessaraServiceFinishHandler(
      FinishHandler handler);
  explicit newEnableTessaraViewController(FinishHandler handler);
  std::string className() const override { return "newEnableTessaraViewController"; }
  static void registerLayouts();

  void setCanSkipEnableTessaraService(bool on) { canSkip_ = on; }
  bool canSkipEnableTessaraService() const { return canSkip_; }
  bool isCNSite() const { return isCNSite_; }
  bool isWCPGetInfoFailed() const { return isWCPGetInfoFailed_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  // Actions.
  void doSignUp();
  void doSignIn();
  void checkUncheck(platform::ui::Button& box);
  void skipEnableAccount();
  // A tap on the consent sentence at this byte offset of its text.
  void onTermOfUseTapedAtOffset(size_t offset);
  void showPassword();
  void onClickBackButton();

  // The consent sentence and the byte ranges of its two links.
  static std::string consentSentence();
  struct LinkTarget {
    std::string url, title;
  };
  // What a tap at that byte offset opens (none off the two links).
  std::optional<LinkTarget> linkAtOffset(size_t offset) const;

  // Answers.
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void didTessaraSignInFinished(bool verified) override;
  void didCreateAccountFinished(bool ok);
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;

  std::shared_ptr<platform::ui::ImageView> imgLogo;
  std::shared_ptr<platform::ui::TextField> txtName, txtEmail, txtPassword;
  std::shared_ptr<platform::ui::Button> chkTermOfUse, chkPromotion, btnSignUp, btnSignIn, btEye;
  std::shared_ptr<platform::ui::TextView> txtTermOfUse;
  std::shared_ptr<platform::ui::Label> lblPromotion, lblSkipBind;

 private:
  std::shared_ptr<newEnableTessaraViewController> self();
  void createAccount();
  void finish(uint64_t result);

  FinishHandler handler_;
  bool isCNSite_ = false;
  bool isWCPGetInfoFailed_ = false;
  bool canSkip_ = false;
  std::string pendingName_, pendingEmail_, pendingPassword_;
};
