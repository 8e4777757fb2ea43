// tessara: the application, headless. Builds the hub against the servers the home network named
// in <TESSARA_HOME>/home.json, goes through the steps of a run and leaves each screen reached as a
// numbered PNG in TESSARA_HOME, printing one line of what it shows. A step that cannot do its part
// ends the run with one line and status 1, and so does a screen that does not show what its line
// names or that repeats the screen before while its line says it changed. Layout faults found on
// the screens are listed in layout.txt of the run folder.
//   tessara [--tablet] [--open-url <url>] [--push <json payload>]
// The URL and the push payload go to the application's entry points, as another application or the
// push service would hand them over, once the account's list is on screen.
#include <cstdio>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRun.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/ui/LayoutCheck.h"

namespace {

int fail(const std::string& line) {
  std::printf("tessara: %s\n", line.c_str());
  std::fflush(stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool tablet = false;
  std::string openURL;
  platform::Value push;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tablet") {
      tablet = true;
    } else if (a == "--open-url" && i + 1 < argc && *argv[i + 1]) {
      openURL = argv[++i];
    } else if (a == "--push" && i + 1 < argc) {
      push = platform::Value::parse(argv[++i], nullptr, false);
      if (!push.is_object()) {
        std::fprintf(stderr, "tessara: --push needs a JSON object\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: tessara [--tablet] [--open-url <url>] [--push <json payload>]\n");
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
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  int status = 0;
  {
    tessara::app::AppRun run(folder, description, tablet);
    run.openURL = openURL;
    run.push = push;
    int n = 0;
    // Each screen is checked for the faults a person sees at once; what is found (save what the
    // allow list holds) goes to layout.txt in the run folder, one line per finding.
    const auto allow = platform::ui::layout::AllowList::standard();
    std::string layoutReport;
    std::vector<uint32_t> previousPixels;
    std::string previousName;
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
      if (auto undo = std::exchange(run.afterScreen, nullptr)) undo();
    }
    platform::paths::writeFileAtomically(folder / "layout.txt", layoutReport);
  }
  return status;
}
