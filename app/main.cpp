// tessara: the application, headless. Builds the hub against the servers the home network named
// in <TESSARA_HOME>/home.json, goes through the steps of a run and leaves each screen reached as a
// numbered PNG in TESSARA_HOME, printing one line of what it shows. A step that cannot do its part
// ends the run with one line and status 1, and so does a screen that does not show what its line
// names or that repeats the screen before while its line says it changed. Layout faults found on
// the screens are listed in layout.txt of the run folder.
//   tessara [--tablet] [--open-url <url>] [--push <json payload>]
//   tessara --serve [--port N] [--listen ADDR] [--after STEP] [--describe-views] [--tablet]
// --serve shows the window to a person instead: it prints the address of a page on 127.0.0.1 (or
// ADDR) that shows the window and takes their touches and typing, until SIGINT or SIGTERM. Every web
// page opened there loads from the home network. --describe-views also serves where the named views
// show (/views.json), for tests that drive the page by its coordinates.
// The URL and the push payload go to the application's entry points, as another application or the
// push service would hand them over, once the account's list is on screen.
#include <csignal>
#include <cstdio>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRun.h"
#include "Classes/Account/AccountStyle.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testing/Driver.h"

#include <asio/signal_set.hpp>

namespace {

int fail(const std::string& line) {
  std::printf("tessara: %s\n", line.c_str());
  std::fflush(stdout);
  return 1;
}

// Every web page a person can open in the window (terms, forgot password, news, help, the recording
// service's documents) comes from the home network: its cloud under the account's names, its content
// server under its own and the shipped content server's name. Any other name is sent to the content
// server as well, where its certificate does not fit: such a page fails to load and says so,
// instead of the program asking the internet for it.
void reachWebPagesOnTheHomeNetwork(const tessara::app::AppRun& run) {
  const platform::Value& home = run.home;
  const std::string domain = platform::stringValue(home, "domain"), address = platform::stringValue(home, "address");
  const std::string cloudPort = std::to_string(platform::intValue(home.value("cloud_port", platform::Value(0))));
  const std::string contentPort = std::to_string(platform::intValue(home.value("content_port", platform::Value(0))));
  auto o = platform::ui::WebLoadOptions::fromSettings();
  o.caFile = platform::stringValue(home, "ca_file");
  // Connect-to entries apply in order, the first that fits wins; the last fits every name.
  for (const std::string& name : {"api." + domain, "us." + domain, "www." + domain})
    o.connectTo.push_back(name + ":" + cloudPort + ":" + address + ":" + cloudPort);
  o.connectTo.push_back("content." + domain + ":" + contentPort + ":" + address + ":" + contentPort);
  std::string shipped = platform::settingString("featurefile", "content_server", "");
  if (const size_t at = shipped.find("://"); at != std::string::npos) shipped = shipped.substr(at + 3);
  if (const size_t at = shipped.find_first_of(":/"); at != std::string::npos) shipped.resize(at);
  if (!shipped.empty()) o.connectTo.push_back(shipped + ":443:" + address + ":" + contentPort);
  o.connectTo.push_back("::" + address + ":" + contentPort);
  platform::ui::WebView::setLoadOptions(o);
  account::setTermsHost("https://content." + domain + ":" + contentPort);
}

// Shows the launched application's window in a browser page until a signal ends the program.
// With a step named, the run's steps up to it go first (their lines printed, no PNGs), so the page
// opens where that step left the application (e.g. "list": signed in with the demo account).
int serve(tessara::app::AppRun& run, platform::ui::WindowServer::Options options, const std::string& after) {
  reachWebPagesOnTheHomeNetwork(run);
  if (after.empty()) {
    run.startHub(run.tablet);
  } else {
    bool reached = false;
    for (const auto& step : tessara::app::steps()) {
      if (step.when && !step.when(run)) continue;
      const auto outcome = step.run(run);
      if (!outcome.ok) return fail(outcome.line);
      std::printf("tessara: %s\n", outcome.line.c_str());
      if ((reached = step.name == after)) break;
    }
    if (!reached) return fail("no step " + after + " in this run");
    // Where each listed device shows, so a person (or a test) knows where to touch.
    platform::ui::testing::Driver driver(run.window);
    for (const auto& d : run.devices) {
      const std::string name = platform::stringValue(d, "name");
      auto v = driver.findByText(name);
      if (!v || v->window() != run.window.get()) continue;
      const auto b = v->bounds();
      const auto c = v->toWindow({b.midX() - b.x(), b.midY() - b.y()});
      std::printf("tessara: %s (%s%s) shows at %.0f,%.0f\n", name.c_str(), platform::stringValue(d, "group").c_str(),
                  platform::stringValue(d, "online") == "1" ? ", online" : "", c.x, c.y);
    }
    // And each control a test names, where a touch reaches it.
    for (const auto& v : driver.findAll([](const platform::ui::View& x) { return !x.testId().empty(); })) {
      const auto b = v->bounds();
      const auto c = v->toWindow({b.midX() - b.x(), b.midY() - b.y()});
      auto hit = run.window->hitTest(c);
      if (!hit || !hit->isDescendantOfView(v.get())) continue;
      std::printf("tessara: %s shows at %.0f,%.0f\n", v->testId().c_str(), c.x, c.y);
    }
  }
  // The steps set the loader up for what they opened; a person may open any page.
  reachWebPagesOnTheHomeNetwork(run);
  platform::ui::WindowServer server(std::move(options));
  std::string error;
  if (!server.start(error)) return fail("the window cannot be served: " + error);
  auto& loop = platform::RunLoop::main();
  asio::signal_set signals(loop.context(), SIGINT, SIGTERM);
  signals.async_wait([&loop](const std::error_code& ec, int) {
    if (!ec) loop.stop();
  });
  std::printf("tessara: open %s\n", server.url().c_str());
  std::fflush(stdout);
  loop.run();
  signals.cancel();
  server.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool tablet = false;
  std::string openURL;
  platform::Value push;
  bool serveWindow = false;
  std::string serveAfter;
  auto windowOptions = platform::ui::WindowServer::Options::fromSettings();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tablet") {
      tablet = true;
    } else if (a == "--serve") {
      serveWindow = true;
    } else if (a == "--after" && i + 1 < argc && *argv[i + 1]) {
      serveAfter = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      const std::string v = argv[++i];
      char* end = nullptr;
      const long port = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || port < 0 || port > 65535) {
        std::fprintf(stderr, "tessara: --port needs a number from 0 to 65535\n");
        return 2;
      }
      windowOptions.port = static_cast<uint16_t>(port);
    } else if (a == "--describe-views") {
      // For tests that drive the page: where each named view shows, at /views.json.
      windowOptions.describeViews = true;
    } else if (a == "--listen" && i + 1 < argc && *argv[i + 1]) {
      windowOptions.address = argv[++i];
    } else if (a == "--open-url" && i + 1 < argc && *argv[i + 1]) {
      openURL = argv[++i];
    } else if (a == "--push" && i + 1 < argc) {
      push = platform::Value::parse(argv[++i], nullptr, false);
      if (!push.is_object()) {
        std::fprintf(stderr, "tessara: --push needs a JSON object\n");
        return 2;
      }
    } else {
      std::fprintf(stderr,
                   "usage: tessara [--tablet] [--open-url <url>] [--push <json payload>]\n"
                   "       tessara --serve [--port N] [--listen ADDR] [--after STEP] [--describe-views] [--tablet]\n");
      return 2;
    }
  }
  const char* home = std::getenv("TESSARA_HOME");
  if (!home || !*home) return fail("TESSARA_HOME is not set (scripts/run.sh sets it to the run folder)");
  const std::filesystem::path folder = home;
  std::string text;
  if (!platform::paths::readFile(folder / "home.json", text))
    return fail("the home network has not started (no " + (folder / "home.json").string() + ")");
  const platform::Value description = platform::Value::parse(text, nullptr, false);
  if (!description.is_object()) return fail("the home network's home.json does not parse");

  // Says once, at start, where keychain items are kept (the Secret Service or the file).
  platform::SecretStore::standard();
  // The log keeps the modules' warnings (a request the hub gave up waiting for, an ignored launch):
  // a failed run is read by them.
  mytrace::setMask(mytrace::kWarning);
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  int status = 0;
  {
    tessara::app::AppRun run(folder, description, tablet);
    run.openURL = openURL;
    run.push = push;
    if (serveWindow) return serve(run, windowOptions, serveAfter);
    int n = 0;
    // Each screen is checked for the faults a person sees at once; what is found (save what the
    // allow list holds) goes to layout.txt in the run folder, one line per finding.
    const auto allow = platform::ui::layout::AllowList::standard();
    std::string layoutReport;
    std::vector<uint32_t> previousPixels;
    std::string previousName;
    // A check that wants only the first steps (the entry points after the list) ends the run after
    // the step of this name, as a run that reached its end.
    const char* until = std::getenv("TESSARA_RUN_UNTIL");
    for (const auto& step : tessara::app::steps()) {
      if (step.when && !step.when(run)) continue;
      ++n;
      const auto outcome = step.run(run);
      if (!outcome.ok) {
        status = fail(outcome.line);
        break;
      }
      char name[64];
      std::snprintf(name, sizeof name, "%02d-%s.png", n, step.name.c_str());
      if (!run.screen) {
        status = fail(std::string(name) + " has no screen to draw");
        break;
      }
      if (std::getenv("TESSARA_RUN_SHOWN")) {
        // For whoever writes a step: what the screen shows, as the check below reads it.
        const auto shown = platform::ui::layout::shownOn(*run.screen);
        std::string pages, texts, pictures;
        for (const auto& p : shown.pages) pages += " " + p;
        for (const auto& t : shown.texts) texts += " \"" + t + "\"";
        for (const auto& p : shown.pictures) pictures += " " + p;
        std::fprintf(stderr, "%s shown: pages%s\n  texts%s\n  pictures%s\n", name, pages.c_str(), texts.c_str(),
                     pictures.c_str());
      }
      // The line must be true of the screen: what it names shows.
      if (const std::string missing = tessara::app::missingFromScreen(*run.screen, outcome); !missing.empty()) {
        status = fail(std::string(name) + " does not show " + missing + " (its line: " + outcome.line + ")");
        break;
      }
      std::vector<platform::ui::layout::Finding> findings;
      std::vector<uint32_t> pixels;
      platform::ui::View* screen = run.screen.get();
      platform::ui::layout::setRenderObserver(
          [&](platform::ui::View& v, const platform::ui::Image& drawn, double scale) {
            if (&v != screen) return;
            findings = platform::ui::layout::check(v, &drawn, scale);
            pixels = drawn.pixels();
          });
      std::string size;
      const bool written = tessara::app::writeScreen(*run.screen, folder / name, size);
      platform::ui::layout::setRenderObserver({});
      if (!written) {
        status = fail(std::string(name) + " was not written (or holds nothing)");
        break;
      }
      if (!outcome.unchanged && !previousPixels.empty() && pixels == previousPixels) {
        status = fail(std::string(name) + " is the same picture as " + previousName +
                      " while its line says the screen changed (its line: " + outcome.line + ")");
        break;
      }
      previousPixels = std::move(pixels);
      previousName = name;
      const std::string checked = std::string("run/") + (tablet ? "tablet/" : "phone/") + step.name;
      for (const auto& f : allow.filter(checked, findings)) layoutReport += std::string(name) + ": " + f.line() + "\n";
      std::printf("%s %s: %s\n", name, size.c_str(), outcome.line.c_str());
      std::fflush(stdout);
      if (until && step.name == until) break;
      if (auto undo = std::exchange(run.afterScreen, nullptr)) undo();
    }
    platform::paths::writeFileAtomically(folder / "layout.txt", layoutReport);
  }
  return status;
}
