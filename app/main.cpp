// tessara: the application, headless. Builds the hub against the servers the home network named
// in <TESSARA_HOME>/home.json, goes through the steps of a run and leaves each screen reached as a
// numbered PNG in TESSARA_HOME, printing one line of what it shows. A step that cannot do its part
// ends the run with one line and status 1.
//   tessara [--tablet] [--open-url <url>] [--push <json payload>]
// The URL and the push payload go to the application's entry points, as another application or the
// push service would hand them over, once the account's list is on screen.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppRun.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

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

  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  int status = 0;
  {
    tessara::app::AppRun run(folder, description, tablet);
    run.openURL = openURL;
    run.push = push;
    int n = 0;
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
      std::string size;
      if (!run.screen || !tessara::app::writeScreen(*run.screen, folder / name, size)) {
        status = fail(std::string(name) + " was not written (or holds nothing)");
        break;
      }
      std::printf("%s %s: %s\n", name, size.c_str(), outcome.line.c_str());
      std::fflush(stdout);
    }
  }
  return status;
}
