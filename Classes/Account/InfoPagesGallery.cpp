/*
 * Puts the information pages on screen with fixed contents, so that each can be looked at without
 * a real account or server answer. infoScreen() resets the shared state, builds a window and opens
 * the page that the screen name selects, then feeds it prepared HTML or news. clearInfoScreen()
 * takes it down again. The hub is a shared instance, so it is reset on the way in and on the way
 * out, and no screen inherits the application list of the one before.
 */
#include "InfoPagesGallery.h"

#include "AccountPages.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "MyAppsVC.h"
#include "MyAppsWebVC.h"
#include "NewFeatureVC.h"
#include "SettingAppController.h"
#include "SettingHelpController.h"
#include "SettingNewsController.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// The title is used twice, in the head and as the heading, and both arguments go in unchanged, so
// callers pass text that is already valid HTML.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + body +
         "</body></html>";
}

// The entries differ on purpose of coverage: the first link contains a blank, the second title an
// escaped ampersand, and the third entry has popup set to 1 where the others have 0.
const char* const kNewsFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<news_list>\n"
    "<news><date>2026/12/01 09:30</date><title>Night view gets sharper</title>"
    "<news_link>2026/night view.html</news_link><popup>0</popup></news>\n"
    "<news><date>2026/11/20 14:00</date><title>Q&amp;A: sharing a camera</title>"
    "<news_link>sharing.html</news_link><popup>0</popup></news>\n"
    "<news><date>2026/10/02 08:15</date><title>Routers learn guest Wi-Fi</title>"
    "<news_link>guest.html</news_link><popup>1</popup></news>\n"
    "</news_list>\n";

// The maker's applications as the feature file lists them; the gallery fetches no icon, so each
// face shows the picture of an application without one.
Value appTable(size_t n) {
  static const char* const names[] = {"Tessara Cam",   "Tessara Router",   "Tessara Storage", "Tessara Baby",
                                      "Tessara Wi-Fi", "Tessara Recorder", "Tessara Home"};
  // The count is capped by the names: 5 gives entries gallery0 to gallery4, and 9 would give just
  // the seven there are.
  Value table = Value::object();
  for (size_t i = 0; i < n && i < std::size(names); ++i)
    table[names[i]] = Value{{"URL_scheme", "gallery" + std::to_string(i)},
                            {"IntroPage", Value::array({"https://content.example", "/apps/index.html", ""})},
                            {"image", ""}};
  return table;
}

bool isPadScreen(const std::string& screen) {
  // rfind() with position 0 is a prefix test, so apps-grid-1 and apps-grid-5 both match. These
  // screens use the tablet idiom even when a phone is asked for.
  return screen.rfind("apps-grid", 0) == 0 || screen == "apps-hint" || screen == "apps-intro";
}

std::shared_ptr<Window> infoScreen(const std::string& screen, bool tablet) {
  auto& app = Application::shared();
  const bool pad = tablet || isPadScreen(screen);
  // Idiom, stored settings and hub are all prepared before the first page is made, so that pages
  // find them in place when they are built.
  Gallery::useIdiom(pad);
  Gallery::clearAlerts();
  registerAccountPages();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject("Settings.LastVersionRun", platform::app::version());
  // No site stored: the news page asks nothing of the network.
  defaults.removeObjectForKey("oa_usersite");
  // Dropping the old instance first makes the next call return a fresh hub, which is then given
  // this screen's list only.
  TessaraGlobalHandler::resetSharedInstance();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // apps-grid-1 gets one application and apps-rows all seven; every other screen, apps-grid-5
  // included, gets five.
  hub->setDicAppList(appTable(screen == "apps-grid-1" ? 1 : screen == "apps-rows" ? 7 : 5));
  // The tablet shows the pages in its detail pane.
  const Size size = pad ? Size{704, 768} : Size{320, 568};
  auto window = Gallery::whiteWindow(size);
  // An empty root lies underneath, so a pushed page is the second on the stack, as if opened from
  // another page.
  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  // Pushes without animation and settles the window before returning; the branches below reach for
  // a page's web view only after this.
  auto push = [&](const std::shared_ptr<ViewController>& p) {
    nav->pushViewController(p, false);
    Gallery::settle(*window);
  };
  if (screen.rfind("apps-grid", 0) == 0 || screen == "apps-hint") {
    Value keys = Value::array();
    // The keys come from the hub's own list, so the grid names exactly the applications that were
    // stored above.
    for (const auto& [name, entry] : hub->dicAppList().items()) keys.push_back(name);
    auto grid = std::make_shared<MyAppsVC>();
    grid->setPageArguments(Value{{"useDefaltTitle", true}, {"titleAlignment", 1}, {"myAppsKeys", keys}});
    push(grid);
    if (screen == "apps-hint") {
      // As a device page shows it: in a popover under its page bar's button.
      auto hint = std::dynamic_pointer_cast<MyAppsHintVC>(HubPages::make("MyAppsHintVC"));
      auto popover = std::make_shared<PopoverController>(hint);
      // Asking for the view here loads it, which is what gives the popover its size before it is
      // presented.
      popover->setPopoverContentSize(hint->view()->frame().size);
      popover->presentPopoverFromRect({330, 560, 44, 44}, window.get(), 1, false);
      Gallery::settle(*window);
    }
  } else if (screen == "apps-intro") {
    auto web = MyAppsWebVC::initWithNibName();
    web->setAppName("Tessara Router");
    push(web);
    // The second argument is the base for relative links: "more.html" resolves to a page in the
    // same folder as the index.html given there.
    web->webView()->loadHTMLString(
        page("Tessara Router", "<p>Watch and set up your router from anywhere.</p><a href=\"more.html\">More</a>"),
        "https://content.example/apps/tessararouter/index.html");
  } else if (screen == "apps-rows") {
    push(SettingAppController::initWithNibName());
  } else if (screen == "help") {
    auto help = std::dynamic_pointer_cast<SettingHelpController>(HubPages::make("SettingHelpController"));
    push(help);
    help->helpView()->loadHTMLString(page("Help",
                                          "<p>How to add a camera, watch it and share it.</p>"
                                          "<a href=\"faq.html\">Questions</a>"),
                                     "https://content.example/help/index.html");
  } else if (screen.rfind("help-builtin-", 0) == 0) {
    // The last character is turned into the number: "help-builtin-2" gives 2. This works for one
    // digit only; a name ending in 10 would give 0.
    push(SettingHelpDetailController::initWithFrame(nav->view()->bounds(), screen.back() - '0'));
  } else if (screen == "news" || screen == "news-item") {
    auto news = SettingNewsController::initWithNibName();
    push(news);
    // Without a site the page says the news could not be read: the gallery shows them as read.
    app.dismissAllAlerts();
    Gallery::clearAlerts();
    // The string owns the bytes that the span below merely points to, so it has to outlive the
    // call. Its size leaves out the closing zero byte.
    const std::string file = kNewsFile;
    news->showNewsFile(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    // The detail page goes on top of the list, which stays beneath it. The blank in the first
    // entry's link appears as %20 in this address.
    if (screen == "news-item") {
      auto item = std::make_shared<SettingNewsDetailController>();
      push(item);
      item->webView()->loadHTMLString(
          page("Night view gets sharper", "<p>The cameras' night view shows more detail in the dark.</p>"),
          "https://us.example/_news/2026/night%20view.html");
    }
  } else {
    // Reached by "whatsnew" and also by any name without a branch above. This page is presented,
    // not pushed, which is why clearInfoScreen() has something to dismiss.
    auto whatsNew = std::dynamic_pointer_cast<NewFeatureVC>(HubPages::make("NewFeatureVC"));
    nav->presentViewController(whatsNew, false);
    Gallery::settle(*window);
    whatsNew->webView()->loadHTMLString(
        page("What is new", "<p>Cameras now show who is at the door.</p><a href=\"page2.html\">Next</a>"),
        "https://content.example/whatsnew/index.html");
  }
  // Settles once more, because several branches load their contents after push() has already
  // settled.
  Gallery::settle(*window);
  return window;
}

void clearInfoScreen(const std::string&, Window& window) {
  window.rootViewController()->dismissViewControllerAnimated(false);
  // Work still queued runs while the hub it may use exists; resetting the hub first would let that
  // work meet a new instance.
  platform::RunLoop::main().runUntilIdle();
  TessaraGlobalHandler::resetSharedInstance();
}

}  // namespace

// The gallery is built on the first call and the same object is returned afterwards. A name added
// to the list needs a branch in infoScreen(), and one in isPadScreen() if it is for tablets only.
const Gallery& InfoPagesGallery::gallery() {
  static const Gallery g({{{"apps-grid-1", "apps-grid-5", "apps-hint", "apps-intro", "apps-rows", "help",
                            "help-builtin-1", "help-builtin-2", "news", "news-item", "whatsnew"},
                           infoScreen,
                           clearInfoScreen}});
  return g;
}
