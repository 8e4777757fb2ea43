#pragma once
// The form on which a user setting up a device creates a cloud account: first and last name,
// e-mail address, password and the newsletter choice. The e-mail address is confirmed before the
// hub is asked; the delegate hears when the account exists and decides where to go.
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// Told once the cloud created the account (always with true: a refusal stays on the form).
class CreateTessaraAccountDelegate {
 public:
  virtual ~CreateTessaraAccountDelegate() = default;
  virtual void didCreateAccountFinished(bool ok) = 0;
};

class CreateTessaraAccountViewController : public platform::ui::ViewController,
                                           public platform::ui::TextFieldDelegate,
                                           public platform::ui::AlertViewDelegate,
                                           public TessaraAccountDelegate {
 public:
  static constexpr const char* kLayoutName = "CreateTessaraAccountViewController";
  static constexpr int64_t kTagConfirmEmail = 2382;

  // The layout's initial page (the form), its layout registered on first use.
  static std::shared_ptr<CreateTessaraAccountViewController> instantiateInitialViewController();
  CreateTessaraAccountViewController() : ViewController(kLayoutName) {}
  std::string className() const override { return "CreateTessaraAccountViewController"; }
  static void registerLayouts();

  void setDelegate(std::weak_ptr<CreateTessaraAccountDelegate> d) { delegate_ = std::move(d); }

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  void onClickSignUpButton();
  void textFieldDidChange(platform::ui::TextField& field);
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // The next button of the navigation bar.
  platform::ui::BarButtonItemPtr nextItem() { return navigationItem().rightBarButtonItem(); }

  std::shared_ptr<platform::ui::Label> firstNameLabel, lastNameLabel, emailLabel, passwordLabel, promotionLabel;
  std::shared_ptr<platform::ui::TextField> firstName, lastName, email, password;
  std::shared_ptr<platform::ui::Switch> promotion;
  std::shared_ptr<platform::ui::Label> emailDescription, passwordDescription, promotionDescription;

 private:
  std::shared_ptr<CreateTessaraAccountViewController> self();
  // Reads the fields afresh (names and e-mail trimmed, password as typed) and asks the hub.
  void createAccount();
  void focusEmail();

  std::weak_ptr<CreateTessaraAccountDelegate> delegate_;
};
