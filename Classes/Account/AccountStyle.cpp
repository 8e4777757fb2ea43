/*
 * Helpers that several account pages build on: field and text styling, alerts, page views, and
 * access to settings and the stored account. Wherever phone and tablet differ, the choice goes
 * through isPad(), asked anew at each call. Callbacks handed in end up stored in buttons, gestures
 * or alert actions, so a page should be captured weakly in them. The only state kept here is the
 * terms host override, which takes precedence over the setting for the whole process.
 */
#include "AccountStyle.h"

#include "SignInVC.h"
#include "tessaraSignInViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/TransparentUIToolBar.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

using namespace platform::ui;

namespace account {

namespace {

// A static inside a function is created on first use, so it does not depend on the initialisation
// order of other files.
std::optional<std::string>& termsHostOverride() {
  static std::optional<std::string> host;
  return host;
}

}  // namespace

// On a scale of 0 to 255 this is about (0, 176, 208).
Color accent() {
  return Color::rgba(0, 0.69, 0.816, 1);
}

void styleField(TextField& field, double cornerRadius) {
  field.setCornerRadius(cornerRadius);
  // Without clipping, the content could paint over the rounded corners.
  field.setClipsToBounds(true);
  field.layer().borderColor = Color::lightGray();
  field.layer().borderWidth = 1;
  field.setTextColor(Color::black());
  field.setFont(Font::systemFont(13));
  field.setBackgroundColor(Color::white());
  auto margin = std::make_shared<View>(Rect{0, 0, 10, 40});
  margin->setBackgroundColor(Color::clear());
  field.setLeftView(margin);
  field.setAutocorrection(false);
}

// The field must already be owned by a shared_ptr, because shared_from_this() throws otherwise.
std::shared_ptr<Button> addEyeButton(TextField& field, const void* owner) {
  auto eye = std::make_shared<Button>(Rect{0, 0, 44, 44});
  eye->setImage(Image::named("btn_ios_signup_invisible"));
  // Tag 0 stands for a hidden password. Secure entry is not set here, so the caller has to turn it
  // on for field and picture to agree at the start.
  eye->setTag(0);
  eye->setTestId("password-eye");
  // The field owns the button through its right view and the button owns this action; a strong
  // pointer back to the field would close a cycle and neither would be freed.
  std::weak_ptr<TextField> weak = std::static_pointer_cast<TextField>(field.shared_from_this());
  eye->addTarget(
      owner,
      [weak](Control& sender) {
        if (auto f = weak.lock()) togglePassword(*f, static_cast<Button&>(sender));
      },
      TouchUpInside);
  field.setRightView(eye);
  field.setRightViewMode(TextFieldViewMode::Always);
  return eye;
}

void togglePassword(TextField& field, Button& eye) {
  // Reads the tag before it flips, so the order of these lines matters. From tag 0, a tap gives
  // secure entry off, tag 1 and the visible picture; the next tap gives secure entry on, tag 0 and
  // the invisible picture.
  field.setSecureTextEntry(eye.tag() != 0);
  eye.setTag(eye.tag() != 0 ? 0 : 1);
  eye.setImage(Image::named(eye.tag() == 1 ? "btn_ios_signup_visible" : "btn_ios_signup_invisible"));
}

// The gesture keeps the action for as long as the view keeps the gesture. An action that holds the
// page strongly would therefore keep alive a page that owns the view.
void onTap(View& view, const void* owner, std::function<void()> action) {
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget(owner, [action = std::move(action)](GestureRecognizer&) { action(); });
  view.addGestureRecognizer(tap);
}

std::shared_ptr<View> webPageView(const char* webTestId) {
  const Rect b = Application::shared().screenBounds();
  // Only the size of the screen bounds is used; both views start at the origin, and their flexible
  // masks let them follow a rotation.
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto web = std::make_shared<WebView>(Rect{0, 0, b.width(), b.height()});
  web->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  web->setTestId(webTestId);
  v->addSubview(web);
  return v;
}

std::shared_ptr<BarButtonItem> webHistoryBar(const void* owner, const char* backId, const char* forwardId,
                                             std::function<void()> back, std::function<void()> forward) {
  // The space of 88 and two buttons of 44 take 176 of the bar's 200 points.
  auto bar = std::make_shared<TransparentUIToolBar>(Rect{0, 0, 200, 44});
  auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace, nullptr);
  // The 18 by 30 pictures sit centred in 44 by 44 touch targets; the space gives up what they take
  // more.
  space->setWidth(88);
  // Each call moves its callback into the button, so a callback serves one button only.
  auto historyButton = [&](const char* image, const char* testId, std::function<void()> move) {
    auto b = std::make_shared<Button>(Rect{0, 0, 44, 44});
    b->setImage(Image::named(image), StateNormal);
    b->setTestId(testId);
    b->addTarget(owner, [move = std::move(move)](Control&) { move(); }, TouchUpInside, testId);
    return std::make_shared<BarButtonItem>(b);
  };
  bar->setItems({space, historyButton("online_setup_prev_button", backId, std::move(back)),
                 historyButton("online_setup_next_button", forwardId, std::move(forward))});
  // The whole bar is wrapped as a single item, so the navigation bar places space and buttons as
  // one unit.
  return std::make_shared<BarButtonItem>(bar);
}

// Compares addresses, not contents. With the stack A, B the answer is true for A and false for B;
// an empty stack also counts as first.
bool isFirstInStack(const ViewController& page) {
  auto nav = page.navigationController();
  if (!nav) return true;
  auto vcs = nav->viewControllers();
  return vcs.empty() || vcs.front().get() == &page;
}

// Only Wi-Fi passes: a mobile connection gets the alert just as no connection does. The alert has
// no delegate, so the caller learns the outcome from the result alone and must stop on false.
bool wifiForSetupOrAlert() {
  if (NetworkUtility::getCurrentNetworkStatus() == ReachableViaWiFi) return true;
  myUIString::sharedInstance()->errorAlert(platform::localizedString("ALERT_TITLE_WIFI_REQUIRED"),
                                           platform::localizedString("ALERT_MSG_WIFI_REQUIRED"), {}, kAlertTagPlain);
  return false;
}

// The hub is the one who answers this alert, so without a hub none is shown. It is passed weakly,
// and the tag tells it which alert was answered.
void alertAccountNotVerified() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  myUIString::sharedInstance()->errorAlert(platform::localizedString("ALERT_TITLE_ACCOUNT_NOT_VERIFIED"),
                                           platform::localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"),
                                           std::weak_ptr<AlertViewDelegate>(hub),
                                           TessaraGlobalHandler::kTagAccountNotVerified);
}

void setAccentText(Label& label, const std::string& text, bool underline) {
  TextRun run;
  run.text = text;
  run.color = accent();
  run.underline = underline;
  label.setAttributedText({run});
}

// The range from b up to e shrinks from both ends and never crosses. A blank, "a b" and a tab give
// b = 1 and e = 4, hence "a b"; text of blanks alone ends with b equal to e and gives an empty
// string.
std::string trimmedOfBlanks(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

bool passwordKeepsRuleOrAlert(const std::string& password, std::weak_ptr<platform::ui::AlertViewDelegate> delegate) {
  // The range from ! to ~ leaves out the blank, control characters and everything beyond ASCII,
  // and the anchors apply it to the whole text. "abc12" fails with five characters, "abc123"
  // passes with six.
  if (nsstring::matchesPattern(password, "^[!-~]{6,30}$")) return true;
  myUIString::sharedInstance()->errorAlert(platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"),
                                           platform::localizedString("ERR_MSG_DEVICE_PASSWORD_INVALID"),
                                           std::move(delegate), kAlertTagPlain);
  return false;
}

std::vector<platform::ui::TextRun> makeAlertAttributeString(const std::string& text, uint64_t type) {
  platform::ui::TextRun run;
  run.text = text;
  run.color =
      type == 1 ? platform::ui::Color::rgba(142.0 / 255, 142.0 / 255, 147.0 / 255, 1) : platform::ui::Color::black();
  return {run};
}

// The two branches use different arguments: the newer one calls retype or create and ignores
// delegate and tag, the older one does the reverse. A caller has to supply both sets for the
// question to be answered on each system.
void confirmNewAccountEmail(platform::ui::ViewController& page, const std::string& email,
                            std::weak_ptr<platform::ui::AlertViewDelegate> olderSystems, int64_t tag,
                            std::function<void()> retype, std::function<void()> create) {
  using namespace platform::ui;
  const std::string hint = platform::localizedString("CHECK_EMAIL_OR_RETYPE_HINT");
  if (Application::shared().systemVersion() >= 8) {
    auto alert = std::make_shared<AlertController>(email, hint, AlertControllerStyle::Alert);
    alert->setAttributedTitle(makeAlertAttributeString(email, 0));
    alert->setAttributedMessage(makeAlertAttributeString(hint, 1));
    alert->addAction(AlertAction::make(platform::localizedString("RETYPE-EMAIL"), AlertActionStyle::Default,
                                       [retype = std::move(retype)](AlertAction&) { retype(); }));
    alert->addAction(AlertAction::make(platform::localizedString("UI_BTN_OK"), AlertActionStyle::Default,
                                       [create = std::move(create)](AlertAction&) { create(); }));
    page.presentViewController(alert, true);
    return;
  }
  auto presenter = myUIString::sharedInstance();
  presenter->reSetAlert();
  presenter->errorAlert(email, hint, std::move(olderSystems), tag);
}

// Callers here treat an empty result as "not set".
std::string setting(const std::string& key) {
  return platform::settingString("account", key);
}

// The check for an empty name matters: without it, a missing setting would equal a missing display
// name and turn the edition on.
bool isBabyEdition() {
  const std::string name = setting("baby_edition_name");
  return !name.empty() && platform::app::infoString("CFBundleDisplayName") == name;
}

std::string logoImageName() {
  return isBabyEdition() ? setting("baby_logo") : std::string("logo");
}

// Asks the hub first and falls back to the account handler, so the fields can be filled before a
// hub exists. With nothing stored, both stay empty and complete() is false.
StoredFields storedFields() {
  StoredFields out;
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto stored = hub ? hub->getStoredAccount() : TessaraAccountHandler::storedAccount();
  if (stored) {
    out.name = stored->account;
    out.password = stored->password;
  }
  return out;
}

// Only the first "%@" is replaced: a path of "/a/%@/b" with "en" becomes "/a/en/b", and a path
// without the mark is used as it is. Host and path are joined with no slash added.
std::string termsOfUseAddress(const std::string& language) {
  const std::string host = termsHostOverride() ? *termsHostOverride() : setting("terms_host");
  if (host.empty()) return {};
  std::string path = setting("terms_path");
  if (const size_t at = path.find("%@"); at != std::string::npos) path.replace(at, 2, language);
  return host + path;
}

// No value returns to the setting, whereas an empty string is a real override that makes
// termsOfUseAddress() return "". Addresses already handed out do not change.
void setTermsHost(std::optional<std::string> host) {
  termsHostOverride() = std::move(host);
}

// Not cached, since the idiom can change within one process: the gallery switches it between
// screens.
bool isPad() {
  return platform::ui::Application::shared().isPad();
}

unsigned settingsOrientations() {
  using namespace platform::ui;
  return isPad() ? (MaskLandscapeLeft | MaskLandscapeRight) : MaskPortrait;
}

// On tablets `back` is dropped unused. On phones the page's own navigation item holds it, so it
// must not own the page; the template overload in the header captures a weak pointer for this
// reason.
void setSettingsBack(platform::ui::ViewController& page, std::function<void()> back) {
  using namespace platform::ui;
  if (isPad()) {
    page.navigationItem().setHidesBackButton(true);
    return;
  }
  page.navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      &page, [back = std::move(back)](Control&) { back(); }));
}

std::shared_ptr<platform::ui::TableView> setTablePageView(platform::ui::ViewController& page,
                                                          platform::ui::TableViewStyle style, const std::string& testId,
                                                          double padWidth) {
  using namespace platform::ui;
  const Rect b = Application::shared().screenBounds();
  const double w = isPad() ? padWidth : b.width();
  // The tablet's settings pages are landscape only, so the height is the shorter side whichever
  // way the bounds are reported: 768 by 1024 and 1024 by 768 both give 768.
  const double h = isPad() ? std::min(b.width(), b.height()) : b.height();
  auto root = std::make_shared<View>(Rect{0, 0, w, h});
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = std::make_shared<TableView>(Rect{0, 0, w, h}, style);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setTestId(testId);
  root->addSubview(table);
  page.setView(root);
  return table;
}

// The two pages name their delegate setters differently and need different flags, so a change to
// one branch usually has to be weighed for the other. The delegate is moved in just one of them
// per call.
std::shared_ptr<platform::ui::ViewController> signInPage(std::weak_ptr<tessaraSignInDelegate> delegate) {
  if (isPad()) {
    auto signIn = SignInVC::initWithNibName();
    signIn->setIsLoginToAnotherAccount(true);
    signIn->setDelegate(std::move(delegate));
    return signIn;
  }
  auto signIn = tessaraSignInViewController::initWithNibName();
  signIn->setIsShowInNavigationController(true);
  signIn->setSignInDelegate(std::move(delegate));
  return signIn;
}

}  // namespace account
