/*
 * Shows a web page and turns the outcome of its loading into a question for the creator. The
 * address and the flags must be set before viewDidLoad, which escapes the address, builds the
 * choice panel and starts the load. A finished load fades that panel in, and a failed one may
 * bring a second panel instead. Both panels, and the back button of a page alone in its
 * navigation, report through handler_, which is read at that moment and so may be replaced after
 * loading.
 */
#include "ConsentsViewController.h"

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

const char* const kLayoutName = "ConsentsViewController";

// The web view and the indicator must stay direct children of the root view, because loadView
// searches only one level deep for them.
std::shared_ptr<View> pageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto web = std::make_shared<WebView>(Rect{0, 0, b.width(), b.height()});
  web->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  web->setTestId("consents-web");
  v->addSubview(web);
  auto indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  indicator->setCenter({b.width() / 2, b.height() / 2});
  indicator->setHidesWhenStopped(true);
  v->addSubview(indicator);
  return v;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::shared_ptr<ConsentsViewController> ConsentsViewController::initWithCompletionHandler(CompletionHandler handler) {
  registerLayouts();
  return std::make_shared<ConsentsViewController>(std::move(handler));
}

ConsentsViewController::ConsentsViewController(CompletionHandler handler)
    : ViewController(Layouts::nameForIdiom(kLayoutName)), handler_(std::move(handler)) {}

// Both names share one builder. Names already present are skipped, so repeated calls from
// initWithCompletionHandler change nothing.
void ConsentsViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return pageView(); });
}

// Works byte by byte: "a b%20%zz" becomes "a%20b%20%25zz". The space is escaped, "%20" is kept,
// and the "%" before "zz" becomes "%25" because no two hex digits follow it.
std::string ConsentsViewController::escapedAddress(const std::string& url) {
  static const std::string unsafe = " \"<>\\^`{|}";
  std::string out;
  for (size_t i = 0; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2])) {
      // Only the "%" is copied here; the two hex digits pass through the next two rounds as
      // ordinary characters.
      out.push_back('%');
      continue;
    }
    if (c < 0x21 || c >= 0x7F || c == '%' || unsafe.find(static_cast<char>(c)) != std::string::npos) {
      static const char* digits = "0123456789ABCDEF";
      out.push_back('%');
      // The high half of the byte comes first: 0xC3 gives 12 and 3, so "%C3". This relies on c
      // being unsigned, as a negative value would index outside the digits.
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// A page constructed without registered layouts still gets its view, from pageView directly.
void ConsentsViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = pageView();
  setView(v);
  for (const auto& sub : v->subviews()) {
    if (auto w = std::dynamic_pointer_cast<WebView>(sub)) wvContent_ = w;
    if (auto i = std::dynamic_pointer_cast<ActivityIndicatorView>(sub)) indicator_ = i;
  }
}

void ConsentsViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<ConsentsViewController>(shared_from_this());
  // The escaped address replaces the given one, so strUrl() returns the escaped form from here on.
  if (!strUrl_.empty() && isUrlNeedEnCode_) strUrl_ = escapedAddress(strUrl_);
  std::weak_ptr<ConsentsViewController> weak = self;
  controlPanel_ = ControlPanel::initWithButtonTitle(
      {platform::localizedString("UI_BTN_DECLINE"), platform::localizedString("UI_BTN_AGREE")},
      [weak](const std::string& title) {
        // The strong pointer keeps the page alive while the handler runs, since the creator may
        // close the page from inside it. The capture itself is weak because the page owns the
        // panel.
        auto s = weak.lock();
        if (!s) return;
        s->controlPanel_->fadeOut();
        if (s->handler_) s->handler_(title == platform::localizedString("UI_BTN_AGREE"));
      });
  controlPanel_->setTestId("consents-panel");
  // The flag is on by default, so on a pad the back button appears only if the creator cleared it;
  // a phone shows it regardless.
  if (isPad() && hiddenBackOnPad_) {
    navigationItem().setHidesBackButton(true);
  } else {
    navigationItem().setLeftBarButtonItem(
        UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
          if (auto s = weak.lock()) s->onClickBackButton();
        }));
  }
  if (wvContent_) {
    wvContent_->setDelegate(std::weak_ptr<WebViewDelegate>(self));
    if (!strUrl_.empty()) wvContent_->loadRequest(strUrl_);
  }
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

unsigned ConsentsViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool ConsentsViewController::shouldAutorotate() const {
  return isPad();
}

// Pops only when another page lies below this one in the navigation.
void ConsentsViewController::onClickBackButton() {
  auto nav = navigationController();
  if (nav && nav->viewControllers().size() > 1) {
    nav->popViewControllerAnimated(true);
    return;
  }
  // Alone in a navigation of its own (presented, as the changed terms after a sign-in are): there is
  // nothing to go back to inside it. A creator waiting for a choice takes leaving as declining;
  // otherwise the presented page goes.
  if (showPanel_ && handler_) {
    if (controlPanel_) controlPanel_->fadeOut();
    if (failurePanel_) failurePanel_->fadeOut();
    handler_(false);
    return;
  }
  // When the page sits in a navigation, it is the navigation that was presented, so the presenter
  // is asked of that and not of the page.
  auto shown = nav ? std::static_pointer_cast<ViewController>(nav) : shared_from_this();
  if (auto presenter = shown->presentingViewController()) presenter->dismissViewControllerAnimated(true);
}

bool ConsentsViewController::webViewShouldStartLoad(WebView&, const std::string& url, WebNavigationType type) {
  // The forgot-password page ends by sending the browser to the loopback host: that is our way back.
  if (strUrl_.find("forgot_pwd") != std::string::npos && url == "http://localhost/" &&
      type == WebNavigationType::Other) {
    onClickBackButton();
    // Returning false stops the load, so nothing is requested from the loopback host.
    return false;
  }
  return true;
}

void ConsentsViewController::webViewDidStartLoad(WebView&) {
  if (!indicator_) return;
  indicator_->setHidden(false);
  indicator_->startAnimating();
}

void ConsentsViewController::webViewDidFinishLoad(WebView&) {
  if (indicator_) indicator_->stopAnimating();
  // showPanel_ starts out true, so a page meant only for reading must have it cleared before the
  // load finishes.
  if (showPanel_ && controlPanel_ && isViewLoaded()) controlPanel_->fadeIn(view());
}

// If the choice panel is already up from an earlier load, a later failure only records its code
// and stops the indicator, and the choice stays open.
void ConsentsViewController::webViewDidFailLoad(WebView&, int64_t errorCode) {
  lastError_ = errorCode;
  if (indicator_) indicator_->stopAnimating();
  // A creator waiting for a choice must get one even without the page: offer a panel with decline
  // only (nothing was shown that could be agreed to).
  if (!showPanel_ || !handler_ || !isViewLoaded() || (controlPanel_ && controlPanel_->isShow())) return;
  std::weak_ptr<ConsentsViewController> weak = std::static_pointer_cast<ConsentsViewController>(shared_from_this());
  failurePanel_ =
      ControlPanel::initWithButtonTitle({platform::localizedString("UI_BTN_DECLINE")}, [weak](const std::string&) {
        auto s = weak.lock();
        if (!s) return;
        s->failurePanel_->fadeOut();
        if (s->handler_) s->handler_(false);
      });
  failurePanel_->setTestId("consents-failure-panel");
  failurePanel_->fadeIn(view());
}
