// Renders a screen of the shared kit in a known state to a PNG, so a person can look at it:
//   ui-render <screen> [--tablet] [-o file.png]     screens: alert, hud, table, panel, picker, strip, suggestion,
//   picture, root (device lists: devicelist-rows, -features, -apps, -empty, -nodevice, -nodevice-cloud) (account pages:
//   account-signin, -signin-pushed, -signin-tablet, -signup, -terms) ui-render --list
#include <cstdio>
#include <string>

#include "Classes/Account/AccountGallery.h"
#include "Classes/Core/CoreGallery.h"
#include "Classes/Devices/DevicesGallery.h"
#include "Classes/UIKit/UIKitGallery.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Render.h"

int main(int argc, char** argv) {
  std::string screen, out;
  bool tablet = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") {
      for (auto& s : UIKitGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : CoreGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : DevicesGallery::screens()) std::printf("%s\n", s.c_str());
      for (auto& s : AccountGallery::screens()) std::printf("%s\n", s.c_str());
      return 0;
    }
    if (a == "--tablet") {
      tablet = true;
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
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  loop.useVirtualClock(true);
  auto img = UIKitGallery::render(screen, tablet);
  if (!img) img = CoreGallery::render(screen, tablet);
  if (!img) img = DevicesGallery::render(screen, tablet);
  if (!img) img = AccountGallery::render(screen, tablet);
  if (!img) {
    std::fprintf(stderr, "unknown screen %s (try --list)\n", screen.c_str());
    return 1;
  }
  if (!platform::ui::render::writePNG(*img, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s %dx%d\n", out.c_str(), img->pixelWidth(), img->pixelHeight());
  return 0;
}
