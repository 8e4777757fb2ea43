/*
 * Shows a web document with a spinner over it while it loads. The address is the configured
 * content server joined with a path, and the load starts from the layout callback once the web
 * view has its real size. loadPending_ ties the steps together: each appearance sets it, and the
 * first layout pass after that clears it and loads. The web view's callbacks then drive the
 * spinner.
 */
#include "DuduvEDILearnMoreViewController.h"

#include <mutex>

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

void DuduvEDILearnMoreViewController::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("DuduvEDILearnMoreViewController", [](ViewController* owner) -> std::shared_ptr<View> {
      const Rect b = Application::shared().screenBounds();
      auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
      v->setBackgroundColor(Color::white());
      auto web = std::make_shared<WebView>(v->bounds());
      v->addSubview(web);
      auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
      spinner->setCenter({b.width() / 2, b.height() / 2});
      spinner->setHidden(true);
      v->addSubview(spinner);
      // Only an owner of this class gets its members filled; for any other the view is built
      // alone, so later code tests both members for null.
      if (auto* page = dynamic_cast<DuduvEDILearnMoreViewController*>(owner)) {
        page->webView = web;
        page->activityIndicator = spinner;
      }
      return v;
    });
  });
}

std::string DuduvEDILearnMoreViewController::documentURL() { return contentURL(kDocumentPath); }

// Trailing slashes are cut from the server setting, however many there are, and the path is added
// as it stands, so it has to bring its own leading slash. The empty test keeps back() from being
// called on an empty string.
std::string DuduvEDILearnMoreViewController::contentURL(const std::string& path) {
  std::string server = platform::settingString("featurefile", "content_server", "https://content.tessaracloud.com");
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server + path;
}

void DuduvEDILearnMoreViewController::loadView() {
  registerLayouts();
  setView(Layouts::load("DuduvEDILearnMoreViewController", this));
}

void DuduvEDILearnMoreViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto self = std::static_pointer_cast<DuduvEDILearnMoreViewController>(shared_from_this());
  if (webView) webView->setDelegate(std::weak_ptr<WebViewDelegate>(self));
  std::weak_ptr<DuduvEDILearnMoreViewController> weak = self;
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      this, [weak](Control&) {
        auto s = weak.lock();
        if (!s) return;
        if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
      }));
}

// Marks the document as due and asks for a layout pass, so coming back to the page loads it again.
void DuduvEDILearnMoreViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  loadPending_ = true;
  view()->setNeedsLayout();
}

void DuduvEDILearnMoreViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Shown without a layout pass of its own: the document still loads.
  if (loadPending_) viewDidLayoutSubviews();
}

void DuduvEDILearnMoreViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  if (!webView) return;
  // Sizes are set before the flag is tested, so a rotation still refits the web view and spinner
  // without a new load.
  webView->setFrame(view()->bounds());
  if (activityIndicator) activityIndicator->setCenter({view()->bounds().width() / 2, view()->bounds().height() / 2});
  // A layout pass happens at every rotation and bar change: the document loads once per appearance.
  if (!loadPending_) return;
  // Cleared before the request, so a layout pass set off by the load finds nothing pending.
  loadPending_ = false;
  // The platform's web view always scales the page to its width.
  webView->loadRequest(documentURL());
}

void DuduvEDILearnMoreViewController::webViewDidStartLoad(WebView&) {
  if (!activityIndicator) return;
  activityIndicator->setHidden(false);
  activityIndicator->startAnimating();
}

void DuduvEDILearnMoreViewController::webViewDidFinishLoad(WebView&) {
  if (!activityIndicator) return;
  activityIndicator->stopAnimating();
  activityIndicator->setHidden(true);
}

// A failed load ends like a finished one; otherwise the spinner would keep turning.
void DuduvEDILearnMoreViewController::webViewDidFailLoad(WebView& w, int64_t) { webViewDidFinishLoad(w); }
