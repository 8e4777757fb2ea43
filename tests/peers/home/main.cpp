// tessara-home: the simulated home network of the demo account as one program, for `tessara` and
// scripts/run.sh. Starts every peer on 127.0.0.1, writes where they are to <run folder>/home.json
// and runs until SIGINT or SIGTERM, printing each request its servers answered as it comes.
//   tessara-home <run folder> [--stop-cloud]
//   tessara-home --launch-address   prints a launch by the demo's first other application that the
//                                   program takes (event "back": return to the device list), for
//                                   scripts/run.sh --open-url
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "Classes/Core/TessaraLauncher.h"
#include "HomeNetwork.h"
#include "peers/cloud/CloudRestPeer.h"
#include "peers/HttpPeer.h"
#include "peers/camera/CameraPeer.h"
#include "peers/router/RouterPeer.h"
#include "peers/signalling/SignallingPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace {

// The launch a caller of the demo account would send: its account and the demo camera, an access
// token of its own, its launch id (the first other application the cloud's feature file lists) and
// the "back" event, enciphered under the settings' launch key as the program expects.
int printLaunchAddress() {
  const auto demo = platform::settings("peers").value("demo", platform::Value::object());
  const auto apps = demo.value("other_apps", platform::Value::array());
  const std::string lid = apps.empty() ? std::string() : platform::stringValue(apps.at(0), "LID");
  const std::string account = platform::stringValue(demo, "account");
  const std::string number = platform::stringValue(demo.value("camera", platform::Value::object()), "tessara_id");
  const std::string key = launchargs::launchKey();
  if (lid.empty() || account.empty() || key.empty()) {
    std::fprintf(stderr, "tessara-home: the settings name no launch id, account or launch key\n");
    return 1;
  }
  // The password field is carried but never read by the program: the caller's own is not needed.
  const auto arg = launchargs::encrypt({account, "-", number}, key);
  const auto arg2 = launchargs::encrypt({platform::stringValue(demo, "domain"), "launch-demo-token", lid, "back", ""}, key);
  if (!arg || !arg2) return 1;
  std::printf("tessaralite://?arg=%s&arg2=%s\n", arg->c_str(), arg2->c_str());
  return 0;
}

// How much of each peer's record is already in the log.
struct Logged {
  size_t cloud = 0, violations = 0, signalling = 0, forms = 0, router = 0, camera = 0;
};

// Prints what the peers recorded since the last call, one line each, flushed.
void logNew(tessara::peers::HomeNetwork& home, bool stopCloud, Logged& at) {
  // What the cloud saw: paths only (queries and bodies carry secrets).
  if (!stopCloud && home.cloud().http().requestCount() > at.cloud) {
    const auto requests = home.cloud().requests();
    for (; at.cloud < requests.size(); ++at.cloud)
      std::printf("cloud: %s %s\n", requests[at.cloud].method.c_str(), requests[at.cloud].path.c_str());
  }
  if (!stopCloud) {
    const auto violations = home.cloud().violations();
    for (; at.violations < violations.size(); ++at.violations)
      std::printf("cloud: unexpected: %s\n", violations[at.violations].c_str());
  }
  const auto signalling = home.signalling().requests();
  for (; at.signalling < signalling.size(); ++at.signalling) {
    const auto& r = signalling[at.signalling];
    std::printf("signalling: %s %s%s\n", r.path.c_str(), r.tessaraNo.c_str(), r.accepted ? "" : " (refused)");
  }
  // The router's settings forms: the path and the field names only (values hold Wi-Fi keys).
  const auto forms = home.router().forms();
  for (; at.forms < forms.size(); ++at.forms) {
    const auto& f = forms[at.forms];
    std::string names;
    if (f.fields)
      for (const auto& [name, value] : *f.fields) names += (names.empty() ? "" : ",") + name;
    std::printf("router: %s %s\n", f.path.c_str(), f.fields ? names.c_str() : "(not a form)");
  }
  // The local recording endpoints of the router and the camera: paths only (queries, bodies and
  // cookies carry the session or the account).
  const auto router = home.router().http().requestCount() > at.router ? home.router().http().requests()
                                                                      : std::vector<tessara::peers::HttpPeerRequest>();
  for (; at.router < router.size(); ++at.router)
    if (router[at.router].path.rfind("/localrecording/", 0) == 0)
      std::printf("router: %s %s\n", router[at.router].method.c_str(), router[at.router].path.c_str());
  const auto camera = home.camera().http().requestCount() > at.camera ? home.camera().http().requests()
                                                                      : std::vector<tessara::peers::HttpPeerRequest>();
  for (; at.camera < camera.size(); ++at.camera)
    if (camera[at.camera].path.rfind("/localrecording/", 0) == 0)
      std::printf("camera: %s %s\n", camera[at.camera].method.c_str(), camera[at.camera].path.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--launch-address") == 0) return printLaunchAddress();
  std::filesystem::path folder;
  bool stopCloud = false;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stop-cloud") == 0)
      stopCloud = true;
    else if (folder.empty())
      folder = argv[i];
    else
      usage = true;
  }
  if (usage || folder.empty()) {
    std::fprintf(stderr, "usage: tessara-home <run folder> [--stop-cloud] | tessara-home --launch-address\n");
    return 2;
  }
  // The signals are waited for on this thread only: block them before any peer starts a thread.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  platform::RunLoop::main().bindToCurrentThread();
  auto home = std::make_unique<tessara::peers::HomeNetwork>(folder);
  home->scriptAccount(16);
  if (stopCloud) home->stopCloud();
  const auto description = folder / "home.json";
  if (!home->writeDescription(description)) {
    std::fprintf(stderr, "tessara-home: cannot write %s\n", description.c_str());
    return 1;
  }
  std::printf("tessara-home: ready, %s%s\n", description.c_str(), stopCloud ? " (cloud stopped)" : "");
  std::fflush(stdout);
  // What the servers answered goes out as it happens, a line at a time, so that the run folder's
  // log can be followed while the run goes on.
  Logged logged;
  const timespec poll{0, 200 * 1000 * 1000};
  for (;;) {
    logNew(*home, stopCloud, logged);
    if (sigtimedwait(&stop, nullptr, &poll) > 0) break;
  }
  logNew(*home, stopCloud, logged);
  home.reset();
  return 0;
}
