#pragma once
// What the account pages share: the accent colour, the look of their text fields, the eye button
// that shows a typed password, the settings they read and the stored account as the sign-in pages
// fill their fields with it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class tessaraSignInDelegate;

namespace account {

// The tag of the account pages' plain alerts (their answers need no handling).
inline constexpr int64_t kAlertTagPlain = 2305;

platform::ui::Color accent();

// Corner radius, light grey border, inner margin; no autocorrection.
void styleField(platform::ui::TextField& field, double cornerRadius);

// The 44 by 44 eye button of a password field (image "btn_ios_signup_invisible", tag 0) put in as
// its right view, always shown; a tap on it shows or hides the password (togglePassword). `owner`
// is the page, the target the button's action is registered under.
std::shared_ptr<platform::ui::Button> addEyeButton(platform::ui::TextField& field, const void* owner);
// Secure entry becomes (tag non-zero), the tag flips and the picture follows it.
void togglePassword(platform::ui::TextField& field, platform::ui::Button& eye);

// A tap on the view runs the action (registered under `owner`, the page).
void onTap(platform::ui::View& view, const void* owner, std::function<void()> action);

// The web pages' view: white, filling the screen, holding one web view of that test id.
std::shared_ptr<platform::ui::View> webPageView(const char* webTestId);

// The web pages' back and forward buttons in a transparent bar for the navigation bar's right side
// (their pictures carry the maker's teal); a tap runs `back` or `forward`, registered under `owner`.
std::shared_ptr<platform::ui::BarButtonItem> webHistoryBar(const void* owner, const char* backId,
                                                           const char* forwardId, std::function<void()> back,
                                                           std::function<void()> forward);

// Whether the page is the first of its navigation controller's pages, or in none.
bool isFirstInStack(const platform::ui::ViewController& page);

// Setting up a camera from a sign-in page needs Wi-Fi: without it the user is told so, and false
// comes back.
bool wifiForSetupOrAlert();

// The cloud's answer that the account is not verified yet, as an alert the hub answers.
void alertAccountNotVerified();

// Attributed text in the accent colour.
void setAccentText(platform::ui::Label& label, const std::string& text, bool underline = false);

// The text without leading and trailing spaces and tabs (the platform's whitespace set: line
// breaks stay).
std::string trimmedOfBlanks(const std::string& text);

// Whether a new account or device password keeps the devices' rule (6 to 30 printable ASCII
// characters, no blank); when not, the invalid-password alert (tag kAlertTagPlain) is shown.
bool passwordKeepsRuleOrAlert(const std::string& password, std::weak_ptr<platform::ui::AlertViewDelegate> delegate);

// The text as one attributed run: black for type 0 (and any unknown type), grey (142, 142, 147)
// for type 1.
std::vector<platform::ui::TextRun> makeAlertAttributeString(const std::string& text, uint64_t type);

// Asks whether the e-mail address a new account is made for is right: from system 8 on an alert
// presented by `page`, the address in black over the hint in grey, whose actions are
// "RETYPE-EMAIL" (retype) and "UI_BTN_OK" (create); older
// systems get the shared presenter's alert of that tag, reset first so it shows, whose button 0
// ("UI_BTN_OK") and 1 ("RETYPE-EMAIL") the delegate answers.
void confirmNewAccountEmail(platform::ui::ViewController& page, const std::string& email,
                            std::weak_ptr<platform::ui::AlertViewDelegate> olderSystems, int64_t tag,
                            std::function<void()> retype, std::function<void()> create);

// Settings of resources/settings/account.json.
std::string setting(const std::string& key);
// Whether this application is the baby-camera edition (its display name), and then its logo.
bool isBabyEdition();
std::string logoImageName();

// The stored account's name and password for the sign-in fields (either may be empty).
struct StoredFields {
  std::string name, password;
  bool complete() const { return !name.empty() && !password.empty(); }
};
StoredFields storedFields();

// The address of the terms-of-use page for a language ("" when no terms host is known).
std::string termsOfUseAddress(const std::string& language);
// Where the terms host points (tests and the run set the simulated content server); none goes
// back to the setting.
void setTermsHost(std::optional<std::string> host);

// The settings pages (menu, push switches, about, settings list) are shown in the tablet's detail
// pane, turned only in landscape, and full screen on phones, upright only.
bool isPad();
unsigned settingsOrientations();
// A settings page's back: none on tablets (the pane's pages replace one another), on phones the
// styled back button, which runs `back`.
void setSettingsBack(platform::ui::ViewController& page, std::function<void()> back);
template <class Page>
void setSettingsBack(const std::shared_ptr<Page>& page) {
  std::weak_ptr<Page> weak = page;
  setSettingsBack(*page, [weak] {
    if (auto s = weak.lock()) s->onClickBackButton();
  });
}
// A settings page's view: a white root as large as the page's place (the tablet's detail pane is
// `padWidth` wide, the phone's screen whole) holding one table that fills it; the table comes back.
std::shared_ptr<platform::ui::TableView> setTablePageView(platform::ui::ViewController& page,
                                                          platform::ui::TableViewStyle style, const std::string& testId,
                                                          double padWidth = 704);

// The sign-in page of the idiom (the tablet's or the phone's, in a navigation controller) answering
// the delegate: the enable-service and sign-up pages both push it.
std::shared_ptr<platform::ui::ViewController> signInPage(std::weak_ptr<tessaraSignInDelegate> delegate);

}  // namespace account
