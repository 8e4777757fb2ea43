#pragma once
// The phone's e-mail account page of a router's notifications and its two pickers. The page works
// on an EmailSetting record copied from the notification page's working dictionary; Done writes
// the record back and tells the delegate whether the account changed, Cancel writes nothing,
// Remove empties the account and turns the notifications off. EmailService picks the provider
// (writing its server, port and flags into the record), EmailSecret the SSL/TLS use.
#include <memory>
#include <optional>
#include <string>

#include "Classes/UIKit/PzAutocompleteTextField.h"
#include "InternetView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

// The sending account as the page edits it; a property without a value mirrors a key the router's
// e-mail group does not hold.
struct EmailSetting {
  using Text = std::optional<std::string>;
  Text emailService, emailAddress, emailFromEmailAddress, emailServerAddress, emailAccountName, emailPassword,
      emailPort, emailSmtpAuthentication, emailSecret;
  // Every property an empty text, as a new record.
  static EmailSetting empty();
  // Property and key of each of the nine.
  template <typename F>
  void forEach(F f) {
    f(emailService, "email_service");
    f(emailAddress, "email_to_addr");
    f(emailFromEmailAddress, "email_from_email_addr");
    f(emailServerAddress, "email_server_addr");
    f(emailAccountName, "email_acc_name");
    f(emailPassword, "email_pass");
    f(emailPort, "email_port");
    f(emailSmtpAuthentication, "email_smtp_auth");
    f(emailSecret, "email_secret");
  }
};

class EmailSettingViewDelegate {
 public:
  virtual ~EmailSettingViewDelegate() = default;
  // modified: whether the e-mail keys of the working dictionary changed.
  virtual void onEmailSettingWillFinish(bool modified) = 0;
};

class EmailSettingView : public RouterPhoneTablePage,
                         public platform::ui::TextFieldDelegate,
                         public platform::ui::AlertViewDelegate {
 public:
  static constexpr int64_t kTagRemove = 2307;
  EmailSettingView() : RouterPhoneTablePage("EmailSettingView") {}
  std::string className() const override { return "EmailSettingView"; }
  void setDelegate(std::weak_ptr<EmailSettingViewDelegate> d) { delegate_ = std::move(d); }
  void setRouterDataDictionary(std::shared_ptr<platform::Value> dict) { dict_ = std::move(dict); }
  void set_korvono(std::string no) { korvono_ = std::move(no); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The record while the page works on it (null after Done, Cancel or Remove).
  const std::shared_ptr<EmailSetting>& record() const { return record_; }
  bool defaultSettingMode() const { return defaultSettingMode_; }
  const std::shared_ptr<PzAutocompleteTextField>& addressField() const { return address_; }
  const std::shared_ptr<platform::ui::TextField>& passwordField() const { return password_; }
  const std::shared_ptr<platform::ui::TextField>& serverField() const { return server_; }
  const std::shared_ptr<platform::ui::TextField>& portField() const { return port_; }
  const std::shared_ptr<platform::ui::TextField>& accountField() const { return account_; }
  const platform::ui::BarButtonItemPtr& doneButton() const { return done_; }
  const platform::ui::BarButtonItemPtr& cancelButton() const { return cancel_; }
  const std::shared_ptr<platform::ui::Button>& removeButton() const { return remove_; }
  // Why Done stays off (empty when the rules hold or say nothing).
  std::string reasonText() const;
  double lift() const { return lift_; }

  void doneClicked();
  void cancelClicked();
  void removeClicked();
  void openProviderPicker();
  void openSecretPicker();
  // The rules for Done; sets the button and answers it.
  bool checkEnableDoneButton();
  bool isSettingModified() const;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  std::shared_ptr<platform::ui::TextField> makeField(int64_t tag, platform::ui::KeyboardType keyboard, bool secure,
                                                     const std::string& testId);
  void duplicateRouterDataToEmailSetting();
  void checkEmailSettingIsLegal();
  void applyModificationToRouterData();
  void finish(bool modified);
  void endEditing();
  void removeAccount();
  void layoutFooter();
  void storeField(platform::ui::TextField& field);
  std::shared_ptr<platform::ui::TextField> rowField(int64_t row) const;

  std::shared_ptr<platform::Value> dict_ = std::make_shared<platform::Value>(platform::Value::object());
  std::string korvono_;
  std::weak_ptr<EmailSettingViewDelegate> delegate_;
  std::shared_ptr<EmailSetting> record_;
  bool defaultSettingMode_ = true;
  bool keyboardReturn_ = true;
  std::shared_ptr<PzAutocompleteTextField> address_;
  std::shared_ptr<platform::ui::TextField> password_, server_, port_, account_;
  std::weak_ptr<platform::ui::TextField> editing_;
  double lift_ = 0;
  double labelWidth_ = 0;
  std::string reason_;
  platform::ui::BarButtonItemPtr cancel_, done_;
  std::shared_ptr<platform::ui::View> footer_;
  std::shared_ptr<platform::ui::Label> note_, reasonLabel_;
  std::shared_ptr<platform::ui::Button> remove_;
};

class EmailService : public RouterPhoneTablePage {
 public:
  explicit EmailService(std::shared_ptr<EmailSetting> record)
      : RouterPhoneTablePage("EmailService"), record_(std::move(record)) {}
  std::string className() const override { return "EmailService"; }
  void viewDidLoad() override;
  // Whether the row carries the checkmark.
  bool isMarked(int64_t row) const;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  std::shared_ptr<EmailSetting> record_;
};

class EmailSecret : public RouterPhoneTablePage {
 public:
  explicit EmailSecret(std::shared_ptr<EmailSetting> record)
      : RouterPhoneTablePage("EmailSecret"), record_(std::move(record)) {}
  std::string className() const override { return "EmailSecret"; }
  void viewDidLoad() override;
  const platform::ui::BarButtonItemPtr& doneButton() const { return done_; }
  const std::string& chosen() const { return copy_; }
  void doneClicked();

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 2; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  std::shared_ptr<EmailSetting> record_;
  std::string copy_, atLoad_;
  platform::ui::BarButtonItemPtr done_;
};
