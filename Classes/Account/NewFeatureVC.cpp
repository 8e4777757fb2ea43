/*
 * Runs a full-screen web page from its first load to a single end. Loading the view starts a
 * feature file reload, whose notification leads to updateFeatureFinished and the first web
 * request. From then on the web view's callbacks restart or stop the timeout and watch for the
 * last page. The last page, a listed failure and the timeout all meet in finishWithConfirm, where
 * finished_ lets the first one win.
 */
#include "NewFeatureVC.h"

#include <array>

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

const char* const kNewFeatureLayoutName = "NewFeatureVC_iPad";

}  // namespace

// The layout is registered before the page exists because loadView later looks it up by the name
// the constructor passes on.
std::shared_ptr<NewFeatureVC> NewFeatureVC::initWithNibName() {
  registerLayouts();
  return std::make_shared<NewFeatureVC>();
}

NewFeatureVC::NewFeatureVC() : ViewController(kNewFeatureLayoutName) {}

// Covers a page destroyed without disappearing first; after viewWillDisappear, observing_ is
// already false and the removal is not repeated.
NewFeatureVC::~NewFeatureVC() {
  if (timer_) timer_->invalidate();
  if (observing_) NotificationCenterHandler::sharedInstance().removeObserver(this);
}

void NewFeatureVC::registerLayouts() {
  if (!Layouts::has(kNewFeatureLayoutName))
    Layouts::registerLayout(kNewFeatureLayoutName,
                            [](ViewController*) { return account::webPageView("newfeature-web"); });
}

// If the layout yields nothing, the same view is built directly. The web view is searched among
// the direct subviews only, and with none found webView_ stays null, which the other methods check
// for.
void NewFeatureVC::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = account::webPageView("newfeature-web");
  setView(v);
  for (const auto& sub : v->subviews())
    if (auto w = std::dynamic_pointer_cast<WebView>(sub)) webView_ = w;
}

void NewFeatureVC::viewDidLoad() {
  auto self = std::static_pointer_cast<NewFeatureVC>(shared_from_this());
  Application::shared().setStatusBarHidden(true);
  if (webView_) {
    webView_->setBackgroundColor(Color::clear());
    webView_->setDelegate(std::weak_ptr<WebViewDelegate>(self));
  }
  // Observe before asking for the reload below, or a notification posted during that call would be
  // missed.
  NotificationCenterHandler::sharedInstance().addObserver(self, &NewFeatureVC::updateFeatureFinished,
                                                          kFeatureFileUpdatedNotification);
  observing_ = true;
  // The reload ends with "featureFileUpdated" whether or not it succeeded.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->updateAndReloadFeatureFile();
}

// The timeout starts here, before there is any address to load, so it also limits the wait for the
// feature file.
void NewFeatureVC::viewWillAppear(bool) {
  initBody();
  startTimer();
}

void NewFeatureVC::viewWillDisappear(bool) {
  stopTimer();
  NotificationCenterHandler::sharedInstance().removeObserver(this);
  observing_ = false;
}

unsigned NewFeatureVC::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool NewFeatureVC::shouldAutorotate() const {
  return isPad();
}

void NewFeatureVC::initBody() {
  if (!webView_) return;
  // This runs at every appearance, so the previous indicator has to go first or they would pile up
  // over the web view.
  if (indicatorView_) indicatorView_->removeFromSuperview();
  indicatorView_ = myActivityIndicatorView::create(webView_->frame(), 1.0, Color::gray());
  indicatorView_->setTestId("newfeature-indicator");
  view()->addSubview(indicatorView_);
  indicatorView_->startAnimating();
}

// Stopping first keeps at most one timer running. The callback holds a weak pointer, so a pending
// timer does not keep a closed page alive.
void NewFeatureVC::startTimer() {
  stopTimer();
  std::weak_ptr<NewFeatureVC> weak = std::static_pointer_cast<NewFeatureVC>(shared_from_this());
  timer_ = platform::Timer::scheduled(
      kLoadTimeoutSeconds, false,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->finishedByTimer();
      },
      weak);
}

void NewFeatureVC::stopTimer() {
  if (timer_ && timer_->isValid()) timer_->invalidate();
  timer_.reset();
}

void NewFeatureVC::updateFeatureFinished(const platform::Notification&) {
  if (finished_ || !webView_) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // A table without the chain gives no address: the timer then ends the page.
  const auto url = hub ? hub->getURLByType(0, std::nullopt) : std::nullopt;
  if (url && !url->empty()) webView_->loadRequest(*url);
}

// Returning false cancels the navigation, so the marked address itself is never shown. An address
// ending in "index_final.html#end" finishes the page as seen, while "index_final.html" without the
// "#" loads like any other.
bool NewFeatureVC::webViewShouldStartLoad(WebView&, const std::string& url, WebNavigationType) {
  if (url.find(kFinalPageMark) != std::string::npos) {
    finishWithConfirm(true);
    return false;
  }
  return true;
}

// Each load gets the full time again: one starting at second 8 may run until second 18. A finished
// load stops the timer, so reading a page has no limit.
void NewFeatureVC::webViewDidStartLoad(WebView&) {
  if (indicatorView_) indicatorView_->startAnimating();
  startTimer();
}

void NewFeatureVC::webViewDidFinishLoad(WebView&) {
  if (indicatorView_) indicatorView_->stopAnimating();
  stopTimer();
}

bool NewFeatureVC::endsPage(int64_t errorCode) {
  static constexpr std::array<int64_t, 7> codes{-1009, -1006, -1005, -1004, -1003, -1001, -1000};
  for (int64_t c : codes)
    if (c == errorCode) return true;
  return false;
}

// Other codes, such as -999 for a cancelled load, leave the page open. The timer is not stopped
// here, so if it is running it still ends the page when nothing else loads.
void NewFeatureVC::webViewDidFailLoad(WebView&, int64_t errorCode) {
  if (endsPage(errorCode)) finishWithConfirm(false);
}

void NewFeatureVC::finishWithConfirm(bool confirm) {
  // A page ends once: a late timer or load answer after the end changes nothing.
  if (finished_) return;
  // Set before the steps below, so that a callback they trigger returns at the check above.
  finished_ = true;
  // Dismissing may drop the last other reference to the page; this one keeps it alive to the end
  // of the method.
  auto self = shared_from_this();
  stopTimer();
  if (webView_) {
    webView_->stopLoading();
    webView_->setDelegate({});
  }
  if (confirm) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject("Settings.LastVersionRun", platform::app::version());
    defaults.synchronize();
  }
  Application::shared().setStatusBarHidden(false);
  dismissViewControllerAnimated(false);
  if (isPad()) NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
}
