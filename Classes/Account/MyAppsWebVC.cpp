/*
 * Shows a web page under the application's name, with a busy indicator over it, and contains a
 * small hint page of two labels. The name and address are set first; viewWillAppear then prepares
 * the delegate, the history buttons and the indicator, and viewDidAppear starts the load. From
 * there the web view's callbacks start and stop the indicator.
 */
#include "MyAppsWebVC.h"

#include "AccountStyle.h"
#include "Classes/UIKit/TransparentUIToolBar.h"
#include "ConsentsViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

// The page has to be owned by a shared_ptr, because viewWillAppear calls shared_from_this.
std::shared_ptr<MyAppsWebVC> MyAppsWebVC::initWithNibName() {
  return std::make_shared<MyAppsWebVC>();
}

void MyAppsWebVC::setURLString(const std::string& url) {
  m_urlString = ConsentsViewController::escapedAddress(url);
}

void MyAppsWebVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  m_webView = std::make_shared<WebView>(Rect{0, 0, b.width(), b.height()});
  m_webView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  m_webView->setTestId("myapps-web");
  v->addSubview(m_webView);
  setView(v);
}

// The delegate and both button handlers refer to the page weakly, so neither the web view nor the
// bar keeps it alive.
void MyAppsWebVC::viewWillAppear(bool) {
  auto self = std::static_pointer_cast<MyAppsWebVC>(shared_from_this());
  std::weak_ptr<MyAppsWebVC> weak = self;
  m_webView->setDelegate(std::weak_ptr<WebViewDelegate>(self));
  if (!m_appName.empty()) setTitle(m_appName);
  navigationItem().setRightBarButtonItem(account::webHistoryBar(
      this, "myapps-back", "myapps-forward",
      [weak] {
        if (auto s = weak.lock()) s->GoBack();
      },
      [weak] {
        if (auto s = weak.lock()) s->GoForward();
      }));
  // This runs at each appearance, so the previous indicator is taken away before a new one is laid
  // over the web view's present frame.
  if (m_indicatorView) m_indicatorView->removeFromSuperview();
  m_indicatorView = myActivityIndicatorView::create(m_webView->frame(), 0.5, Color::gray());
  m_indicatorView->setTestId("myapps-indicator");
  view()->addSubview(m_indicatorView);
}

// Each appearance loads the original address again, whatever page was reached through links
// before. An empty address loads nothing.
void MyAppsWebVC::viewDidAppear(bool) {
  if (!m_urlString.empty()) m_webView->loadRequest(m_urlString);
}

unsigned MyAppsWebVC::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

void MyAppsWebVC::GoBack() {
  if (m_webView->canGoBack()) m_webView->goBack();
}

void MyAppsWebVC::GoForward() {
  if (m_webView->canGoForward()) m_webView->goForward();
}

void MyAppsWebVC::webViewDidStartLoad(WebView&) {
  if (m_indicatorView) m_indicatorView->startAnimating();
}

void MyAppsWebVC::webViewDidFinishLoad(WebView&) {
  if (m_indicatorView) m_indicatorView->stopAnimating();
}

// A failed load must stop the indicator too, or it would go on turning over the page.
void MyAppsWebVC::webViewDidFailLoad(WebView&, int64_t) {
  if (m_indicatorView) m_indicatorView->stopAnimating();
}

void MyAppsHintVC::loadView() {
  auto v = std::make_shared<View>(Rect{0, 0, 320, 120});
  v->setBackgroundColor(Color::white());
  title_ = std::make_shared<Label>(Rect{16, 14, 288, 24});
  title_->setFont(Font::boldSystemFont(18));
  title_->setTestId("myapps-hint-title");
  v->addSubview(title_);
  description_ = std::make_shared<Label>(Rect{16, 44, 288, 60});
  description_->setFont(Font::systemFont(15));
  description_->setNumberOfLines(3);
  description_->setTestId("myapps-hint-description");
  v->addSubview(description_);
  setView(v);
}

// The hint asks for its view's own size, 320 by 120.
void MyAppsHintVC::viewDidLoad() {
  setPreferredContentSize(view()->frame().size);
}

// The texts are looked up at each appearance, not once when the view is built.
void MyAppsHintVC::viewWillAppear(bool) {
  title_->setText(platform::localizedString("TABLE_CELL_NAME_MYAPPS"));
  description_->setText(platform::localizedString("MSG_MYAPP_HINT"));
}
