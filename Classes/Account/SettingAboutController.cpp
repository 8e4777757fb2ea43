/*
 * Builds the about page in two steps and answers its taps. viewDidLoad lays out the texts and
 * settles whether the account belongs to the China site, from the stored host or by asking the
 * hub, whose answer comes in through onTessaraAccountDidReceiveData; viewDidAppear then adds the
 * logo, the links and their tap recognizers. The site flag is read only when a link is tapped, so
 * a late answer still counts for later taps. The two logo handlers share clickCount_ and write to
 * the debug label made in viewDidLoad.
 */
#include "SettingAboutController.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "ConsentsViewController.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The notice line of the current year.
std::string noticeLine() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // The year is that of the device's time zone, and tm_year counts from 1900, so 126 becomes
  // "2026".
  localtime_r(&now, &tm);
  std::string text = platform::localizedString("SETTING_NOTICE");
  // Only the first "%@" is replaced; a translation without one is returned as it stands.
  if (const size_t at = text.find("%@"); at != std::string::npos)
    text.replace(at, 2, std::to_string(tm.tm_year + 1900));
  return text;
}

}  // namespace

std::shared_ptr<SettingAboutController> SettingAboutController::init() {
  return std::make_shared<SettingAboutController>();
}

std::shared_ptr<Label> SettingAboutController::makeLabel(Rect frame, bool shadow) const {
  auto l = std::make_shared<Label>(frame);
  l->setBackgroundColor(Color::clear());
  if (shadow) {
    l->setShadowColor(Color::white());
    l->setShadowOffset({1, 1});
  }
  l->setTextColor(Color::rgba(76 / 255.0, 89 / 255.0, 110 / 255.0, 1));
  l->setFont(Font::systemFont(13));
  l->setTextAlignment(TextAlignment::Center);
  l->setAutoresizingMask(FlexibleWidth);
  return l;
}

// Font and text must be set before the call, as both are measured here. A width of exactly 320
// still counts as one line, and the result never exceeds one extra line of 16 points.
int64_t SettingAboutController::labelWrap(const Label& label) {
  return label.font().widthOfText(label.text()) > 320 ? 16 : 0;
}

void SettingAboutController::loadView() {
  const Rect b = Application::shared().screenBounds();
  // Tablets get a fixed width and the shorter screen side as height, whichever way round the
  // bounds are reported: 1024 by 768 and 768 by 1024 both give 704 by 768.
  const double w = account::isPad() ? 704 : b.width();
  const double h = account::isPad() ? std::min(b.width(), b.height()) : b.height();
  auto root = std::make_shared<View>(Rect{0, 0, w, h});
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(root);
}

void SettingAboutController::viewDidLoad() {
  // upDateisCNSiteWithHost leaves a set flag alone when it meets another host, so the flag has to
  // start out false here.
  isCNSite_ = false;
  setTitle(platform::localizedString("SETTING_ABOUT"));
  auto& v = *view();
  v.setBackgroundColor(Color::white());
  account::setSettingsBack(std::static_pointer_cast<SettingAboutController>(shared_from_this()));
  const double w = v.bounds().width();
  version_ = makeLabel({0, 160, w, 20}, true);
  version_->setText(platform::app::infoString("CFBundleDisplayName") + " v" +
                    platform::app::infoString("CFBundleVersion") + " build " +
                    platform::app::infoString("CFBundleShortVersionString"));
  version_->setTestId("about-version");
  v.addSubview(version_);

  // Made with height 0 because the height depends on the text, which labelWrap can measure only
  // once it is set. With wrap 16 the text spans 180 to 216, the web line starts at 216 and the
  // notice ends at 256, still above the debug line at 260.
  auto text = makeLabel({10, 180, w - 20, 0}, true);
  text->setText(platform::localizedString("SETTING_APP"));
  text->setNumberOfLines(0);
  text->setLineBreakMode(LineBreakMode::WordWrap);
  const double wrap = static_cast<double>(labelWrap(*text));
  text->setFrame({10, 180, w - 20, wrap + 20});
  text->setTestId("about-text");
  v.addSubview(text);

  auto web = makeLabel({10, wrap + 200, w - 20, 20}, true);
  web->setText(account::setting("maker_web_address"));
  web->setTestId("about-web");
  v.addSubview(web);

  auto notice = makeLabel({10, wrap + 220, w - 20, 20}, true);
  notice->setText(noticeLine());
  notice->setTestId("about-notice");
  v.addSubview(notice);

  // Stays empty until handleTapLogoImageTwo fills it.
  debugLable_ = makeLabel({0, 260, w, 20}, true);
  debugLable_->setTestId("about-debug");
  v.addSubview(debugLable_);

  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  auto& d = platform::UserDefaults::standard();
  // The stored host counts only while signed in and when it is a non-empty string; otherwise the
  // hub is asked for the site.
  if (hub->isSignIn() && d.objectForKey("oa_host").is_string() && !d.stringForKey("oa_host").empty()) {
    upDateisCNSiteWithHost(d.stringForKey("oa_host"));
  } else {
    // A dynamic cast is needed because shared_from_this yields the view controller side, and the
    // delegate is a separate base class.
    hub->getCurrentTessaraSiteWithDelegate(std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
  }
}

void SettingAboutController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Added once: a page shown again (back from a link) keeps what it has.
  if (decorated_) return;
  // Without this flag each return to the page would stack another logo, two more links and their
  // recognizers on the view.
  decorated_ = true;
  auto& v = *view();
  const double w = v.bounds().width(), h = v.bounds().height();
  // The page owns its view, the view its recognizers and these their callbacks; a strong pointer
  // in a callback would close that ring and keep the page alive.
  std::weak_ptr<SettingAboutController> weak = std::static_pointer_cast<SettingAboutController>(shared_from_this());

  logo_ = std::make_shared<ImageView>(Rect{0, 25, w, 105});
  logo_->setContentMode(ContentMode::ScaleAspectFit);
  logo_->setImage(Image::named(account::isBabyEdition() ? account::setting("baby_logo") : std::string("a_s_logo")));
  logo_->setUserInteractionEnabled(true);
  logo_->setAutoresizingMask(FlexibleWidth);
  logo_->setTestId("about-logo");
  v.addSubview(logo_);

  // Each link takes half the width and is placed from the bottom: with a height of 568 it runs
  // from 416 to 460. The underlined run repeats the plain text, which must stay the localized
  // string because labelTap tells the links apart by it.
  auto link = [&](const char* key, double x, const char* id) {
    auto l = makeLabel({x, h - 88 - 64, w / 2, 44}, false);
    l->setNumberOfLines(0);
    l->setLineBreakMode(LineBreakMode::WordWrap);
    const std::string text = platform::localizedString(key);
    l->setText(text);
    TextRun run;
    run.text = text;
    run.underline = true;
    l->setAttributedText({run});
    l->setUserInteractionEnabled(true);
    l->setTestId(id);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(this, [weak](GestureRecognizer& g) {
      if (auto s = weak.lock()) s->labelTap(g);
    });
    l->addGestureRecognizer(tap);
    v.addSubview(l);
    return l;
  };
  terms_ = link("checkbox_mainview_privacynterms_2", 0, "about-terms");
  privacy_ = link("checkbox_mainview_privacynterms_4", w / 2, "about-privacy");

  auto one = std::make_shared<TapGestureRecognizer>();
  one->setNumberOfTapsRequired(1);
  one->setNumberOfTouchesRequired(1);
  one->addTarget(this, [weak](GestureRecognizer&) {
    if (auto s = weak.lock()) s->handleTapLogoImageOne();
  });
  auto two = std::make_shared<TapGestureRecognizer>();
  two->setNumberOfTapsRequired(2);
  two->setNumberOfTouchesRequired(1);
  two->addTarget(this, [weak](GestureRecognizer&) {
    if (auto s = weak.lock()) s->handleTapLogoImageTwo();
  });
  // Without this the single tap would also fire during a double tap and push clickCount_ past 3
  // before handleTapLogoImageTwo compares it.
  one->requireGestureRecognizerToFail(two);
  logo_->addGestureRecognizer(one);
  logo_->addGestureRecognizer(two);
}

unsigned SettingAboutController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

bool SettingAboutController::shouldAutorotate() const {
  return account::isPad();
}

void SettingAboutController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SettingAboutController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  // The pointer form of any_cast gives null for another type instead of throwing; such an answer
  // leaves the flag as it is.
  const Value* answer = std::any_cast<Value>(&data.data);
  if (!answer) return;
  // An answer without a string under "data" passes on no host, which clears the flag.
  std::optional<std::string> host;
  if (answer->is_object() && answer->contains("data") && answer->at("data").is_string())
    host = answer->at("data").get<std::string>();
  upDateisCNSiteWithHost(host);
}

void SettingAboutController::upDateisCNSiteWithHost(const std::optional<std::string>& host) {
  if (!host) {
    isCNSite_ = false;
    return;
  }
  const std::string marker = lower(account::setting("china_host_fragment"));
  // An empty marker must be ruled out, since find would report it at position 0 of every host and
  // turn the flag on for all.
  if (!marker.empty() && lower(*host).find(marker) != std::string::npos) isCNSite_ = true;
}

// For "tos" the China site looks up "tos_cn" and falls back to the plain "tos" address, in both
// cases without a language. Elsewhere "?lang=" and the language are appended, so the hub's address
// must not carry a query of its own.
std::string SettingAboutController::linkAddress(const std::string& tag) const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return {};
  std::string address = hub->getURLByWebPageTag(tag).value_or("");
  if (isCNSite_) {
    // The China site's pages carry no language part.
    if (std::string cn = hub->getURLByWebPageTag(tag + "_cn").value_or(""); !cn.empty()) address = cn;
    return address;
  }
  if (address.empty()) return {};
  return address + "?lang=" + TessaraGlobalHandler::getLanguage();
}

void SettingAboutController::labelTap(GestureRecognizer& recognizer) {
  auto label = std::dynamic_pointer_cast<Label>(recognizer.view());
  if (!label) return;
  std::string address;
  if (label->text() == platform::localizedString("checkbox_mainview_privacynterms_2"))
    address = linkAddress("tos");
  else if (label->text() == platform::localizedString("checkbox_mainview_privacynterms_4"))
    address = linkAddress("privacy");
  if (address.empty()) return;
  // The consents page serves as a plain viewer here: empty completion handler, panel hidden, and
  // the tapped link's text as title.
  auto page = ConsentsViewController::initWithCompletionHandler({});
  page->setShowPanel(false);
  page->setStrUrl(address);
  page->setIsUrlNeedEnCode(false);
  page->setTitle(label->text());
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void SettingAboutController::handleTapLogoImageOne() {
  ++clickCount_;
}

void SettingAboutController::handleTapLogoImageTwo() {
  const std::string mode = platform::app::infoString("RunMode");
  // The count must be exactly 3; after four single taps the double tap shows nothing.
  if (clickCount_ == 3 && (mode == "preview" || mode == "adhoc")) {
    // A missing build date reads as 0 and shows the start of Unix time in the device's time zone.
    const auto seconds =
        static_cast<std::time_t>(platform::intValue(platform::app::info().value("CFBuildDate", Value(0))));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[32] = {};
    // The classic 24-character calendar text ("Wed Jun 30 21:49:08 1993"), then a line end.
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
    debugLable_->setText(std::string("BuildDate : ") + text + "\n");
  }
  // Reset after every double tap, in all builds, so a new attempt starts from zero.
  clickCount_ = 0;
}
