// tessara: the application, headless. Builds the hub against the servers the home network named
// in <TESSARA_HOME>/home.json, goes through the steps of a run and leaves each screen reached as a
// numbered PNG in TESSARA_HOME, printing one line of what it shows. A step that cannot do its part
// ends the run with one line and status 1.
//   tessara [--tablet]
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
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tablet") {
      tablet = true;
    } else {
      std::fprintf(stderr, "usage: tessara [--tablet]\n");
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
    int n = 0;
    for (const auto& step : tessara::app::steps()) {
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
