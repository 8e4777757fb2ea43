// tessara-home: the simulated home network of the demo account as one program, for `tessara` and
// scripts/run.sh. Starts every peer on 127.0.0.1, writes where they are to <run folder>/home.json
// and runs until SIGINT or SIGTERM.
//   tessara-home <run folder> [--stop-cloud]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "HomeNetwork.h"
#include "peers/cloud/CloudRestPeer.h"
#include "peers/router/RouterPeer.h"
#include "peers/signalling/SignallingPeer.h"
#include "platform/foundation/RunLoop.h"

int main(int argc, char** argv) {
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
    std::fprintf(stderr, "usage: tessara-home <run folder> [--stop-cloud]\n");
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
  int sig = 0;
  sigwait(&stop, &sig);
  // What the cloud saw, for the run folder's log: paths only (queries and bodies carry secrets).
  if (!stopCloud) {
    for (const auto& r : home->cloud().requests()) std::printf("cloud: %s %s\n", r.method.c_str(), r.path.c_str());
    for (const auto& v : home->cloud().violations()) std::printf("cloud: unexpected: %s\n", v.c_str());
  }
  for (const auto& r : home->signalling().requests())
    std::printf("signalling: %s %s%s\n", r.path.c_str(), r.tessaraNo.c_str(), r.accepted ? "" : " (refused)");
  // The router's settings forms: the path and the field names only (values hold Wi-Fi keys).
  for (const auto& f : home->router().forms()) {
    std::string names;
    if (f.fields)
      for (const auto& [name, value] : *f.fields) names += (names.empty() ? "" : ",") + name;
    std::printf("router: %s %s\n", f.path.c_str(), f.fields ? names.c_str() : "(not a form)");
  }
  home.reset();
  return 0;
}
