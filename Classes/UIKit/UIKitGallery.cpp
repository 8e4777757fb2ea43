/*
 * Puts the kit's screens into a fixed state so that they can be drawn one at a time. Each screen
 * function first sets the idiom, then builds a page inside a navigation controller, shows it in a
 * new window and adds its own overlay or page on top. The returned window is then ready to draw,
 * and clearAlert runs as the cleanup step. The idiom, the alerts and the alert presenter are
 * shared by the whole application, which is why one screen must not leave them dirty for the next.
 */
#include "UIKitGallery.h"

#include "SingleSelectionTableViewController.h"
#include "ViewsGallery.h"
#include "myActivityIndicatorView.h"
#include "myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

// A plain page with a few lines of text, as the background of the overlays.
std::shared_ptr<ViewController> backgroundPage() {
  auto page = std::make_shared<ViewController>();
  page->setTitle(std::string("Devices"));
  auto v = page->view();
  v->setBackgroundColor(Color::rgba(0.93, 0.94, 0.96, 1));
  double w = Application::shared().screenBounds().width();
  // Rows are 60 high at steps of 61, so one point of the page colour separates them: the first
  // starts at 10, the second at 71, and the sixth at 315 ends at 375.
  for (int i = 0; i < 6; ++i) {
    auto row = std::make_shared<View>(Rect{0, 10.0 + 61 * i, w, 60});
    row->setBackgroundColor(Color::white());
    row->setAutoresizingMask(FlexibleWidth);
    auto l = std::make_shared<Label>(Rect{15, 0, w - 30, 60});
    l->setText("Camera " + std::to_string(i + 1));
    l->setAutoresizingMask(FlexibleWidth);
    row->addSubview(l);
    v->addSubview(row);
  }
  return page;
}

std::shared_ptr<Window> windowWith(const std::shared_ptr<ViewController>& root) {
  auto& app = Application::shared();
  auto window = std::make_shared<Window>(app.screenBounds());
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // Lays the window out at once, so callers can read final bounds without waiting for a run loop
  // pass.
  window->layoutIfNeeded();
  return window;
}

// The kit's screens lie on the idiom's own screen, with no alert left by a screen drawn before.
void useIdiom(bool tablet) {
  Application::shared().setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  Gallery::clearAlerts();
}

std::shared_ptr<Window> alertScreen(const std::string&, bool tablet) {
  // The idiom must be set before any view is built, since the page and the window take their size
  // from the screen bounds.
  useIdiom(tablet);
  auto nav = std::make_shared<NavigationController>(backgroundPage());
  auto window = windowWith(nav);
  // The window is already key and visible at this point, so the alert appears over a finished
  // page.
  myUIString::sharedInstance()->tsiErrorAlert(0x106, platform::Value("12"), {}, true, 2306);
  return window;
}

std::shared_ptr<Window> hudScreen(const std::string&, bool tablet) {
  useIdiom(tablet);
  auto page = backgroundPage();
  auto nav = std::make_shared<NavigationController>(page);
  auto window = windowWith(nav);
  // Read after windowWith has laid the page out, so the overlay covers the page at its final size.
  Rect b = page->view()->bounds();
  auto overlay = myActivityIndicatorView::create({0, 0, b.width(), b.height()}, 0.8, Color::black());
  page->view()->addSubview(overlay);
  overlay->startAnimatingWithString(std::string("Loading..."));
  return window;
}

std::shared_ptr<Window> tableScreen(const std::string&, bool tablet) {
  useIdiom(tablet);
  // The callback is empty, so a choice made on this page is reported to nobody.
  auto page = std::make_shared<SingleSelectionTableViewController>(
      std::vector<std::string>{"320x240", "640x480", "1280x720", "1920x1080"}, "1280x720", [](const std::string&) {});
  page->setTitle(std::string("Resolution"));
  auto nav = std::make_shared<NavigationController>(backgroundPage());
  auto window = windowWith(nav);
  // Pushed without animation, so the layout pass that follows finds the page in its final place.
  nav->pushViewController(page, false);
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Window> viewScreen(const std::string& screen, bool tablet) {
  useIdiom(tablet);
  auto page = backgroundPage();
  auto nav = std::make_shared<NavigationController>(page);
  auto window = windowWith(nav);
  // The result is dropped: a name that show does not know leaves the plain background page.
  ViewsGallery::show(screen, page);
  window->layoutIfNeeded();
  return window;
}

// Leaves no alert on screen for whoever renders next.
void clearAlert(const std::string&, Window&) {
  myUIString::sharedInstance()->reSetAlert();
}

}  // namespace

const Gallery& UIKitGallery::gallery() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Each entry joins screen names with the function that draws them and the cleanup; the
  // last one serves several names through viewScreen, which receives the name.
  static const Gallery g({{{"alert"}, alertScreen, clearAlert},
                          {{"hud"}, hudScreen, clearAlert},
                          {{"table"}, tableScreen, clearAlert},
                          {ViewsGallery::screens(), viewScreen, clearAlert}});
  return g;
}
