// Renders a screen of the shared kit in a known state to a PNG, so a person can look at it:
//   ui-render <screen> [--tablet] [-o file.png]     screens: alert, hud, table, panel, picker, strip, suggestion, picture, root
//   (device lists: devicelist-rows, -features, -apps, -empty, -nodevice, -nodevice-cloud)
//   (live view: liveview-strip, -connecting, -privacy, -info, -submenu-<menu>, -featurebar[-full],
//    -ptpad[-full], -ptmini, -presets[-full], -lullaby-playing, -lullaby-sd, -lullaby-full, -sdmusic)
//   (account pages: account-signin, -signin-pushed, -signin-tablet, -signup, -terms)
//   (phone router pages: router-main, -panel, -lan, -security, -key)
//   ui-render --list
//   ui-render <screen> [--tablet] --check    also checks the screen's layout (platform/ui/LayoutCheck)
//     and ends with status 1 on a finding the allow list (resources/layout-allow.json) does not hold
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Classes/Account/AccountGallery.h"
#include "Classes/Account/InfoPagesGallery.h"
#include "Classes/Account/ProfileGallery.h"
#include "Classes/CameraSettings/CameraSettingsGallery.h"
#include "Classes/Core/CoreGallery.h"
#include "Classes/Devices/DevicesGallery.h"
#include "Classes/LiveView/LiveViewGallery.h"
#include "Classes/LiveView/StdLiveViewGallery.h"
#include "Classes/LiveView/TabletLiveGallery.h"
#include "Classes/SDPlayback/SDPlaybackGallery.h"
#include "Classes/Router/RouterGallery.h"
#include "Classes/Setup/SetupGallery.h"
#include "Classes/Recording/RecordingGallery.h"
#include "Classes/UIKit/UIKitGallery.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"

namespace {

// A screen's hub reads and writes preferences and the keychain: without TESSARA_HOME they go to a
// folder of this run, removed at the end, never to the user's own data folder.
struct ScratchHome {
  std::filesystem::path folder;
  ScratchHome() {
    const char* home = std::getenv("TESSARA_HOME");
    if (home && *home) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "ui-render-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
    setenv("TESSARA_HOME", pattern.c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string screen, out;
  bool tablet = false;
  bool checkLayout = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") {
      for (auto& s : UIKitGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : CoreGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : DevicesGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : LiveViewGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : AccountGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : SDPlaybackGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : CameraSettingsGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : RouterGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : StdLiveViewGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : TabletLiveGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : SetupGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : RecordingGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : ProfileGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : InfoPagesGallery::screens()) std::printf("%s\n", s.c_str());
      return 0;
    }
    if (a == "--tablet") {
      tablet = true;
    } else if (a == "--check") {
      checkLayout = true;
    } else if ((a == "-o" || a == "--output") && i + 1 < argc) {
      out = argv[++i];
    } else if (screen.empty()) {
      screen = a;
    } else {
      std::fprintf(stderr, "unexpected argument %s\n", a.c_str());
      return 2;
    }
  }
  if (screen.empty()) {
    std::fprintf(stderr, "usage: ui-render <screen> [--tablet] [-o file.png] | --list\n");
    return 2;
  }
  if (out.empty()) out = screen + (tablet ? "_iPad" : "") + ".png";
  ScratchHome scratch;
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  loop.useVirtualClock(true);
  // Every tree drawn for the screen is checked as it is drawn (a gallery may draw more than one).
  std::vector<std::string> findings;
  const auto allow = platform::ui::layout::AllowList::standard();
  const std::string checked = std::string(tablet ? "tablet/" : "phone/") + screen;
  if (checkLayout)
    platform::ui::layout::setRenderObserver([&](platform::ui::View& v, const platform::ui::Image& drawn, double s) {
      for (const auto& f : allow.filter(checked, platform::ui::layout::check(v, &drawn, s)))
        findings.push_back(f.line());
    });
  auto img = UIKitGallery::render(screen, tablet);
  if (!img) img = CoreGallery::render(screen, tablet);
  if (!img) img = DevicesGallery::render(screen, tablet);
  if (!img) img = LiveViewGallery::render(screen, tablet);
  if (!img) img = AccountGallery::render(screen, tablet);
  if (!img) img = SDPlaybackGallery::render(screen, tablet);
  if (!img) img = CameraSettingsGallery::render(screen, tablet);
  if (!img) img = RouterGallery::render(screen, tablet);
  if (!img) img = StdLiveViewGallery::render(screen, tablet);
  if (!img) img = TabletLiveGallery::render(screen, tablet);
  if (!img) img = SetupGallery::render(screen, tablet);
  if (!img) img = RecordingGallery::render(screen, tablet);
  if (!img) img = ProfileGallery::render(screen, tablet);
  if (!img) img = InfoPagesGallery::render(screen, tablet);
  if (!img) {
    std::fprintf(stderr, "unknown screen %s (try --list)\n", screen.c_str());
    return 1;
  }
  if (!platform::ui::render::writePNG(*img, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  platform::ui::layout::setRenderObserver({});
  std::printf("%s %dx%d\n", out.c_str(), img->pixelWidth(), img->pixelHeight());
  for (const auto& f : findings) std::printf("%s: %s\n", checked.c_str(), f.c_str());
  return findings.empty() ? 0 : 1;
}
