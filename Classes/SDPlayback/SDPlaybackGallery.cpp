#include "SDPlaybackGallery.h"

#include <algorithm>
#include <cmath>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Utility/myUIString.h"
#include "SDPlayback_PlaybackVC.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "tessaraAVPlayerViewController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// A picture as a camera records it: a porch at dusk, with a lamp and a door.
std::shared_ptr<platform::media::RGBImage> clipPicture() {
  constexpr int w = 320, h = 240;
  auto img = platform::media::RGBImage::make(w, h);
  for (int y = 0; y < h; ++y) {
    auto row = img->row(y);
    for (int x = 0; x < w; ++x) {
      const double fy = double(y) / h, fx = double(x) / w;
      double r = 70 + 60 * fy, g = 80 + 50 * fy, b = 120 - 30 * fy;
      if (fy > 0.7) r = 110 - 20 * fx, g = 95, b = 80;                                 // the floor
      if (fx > 0.58 && fx < 0.8 && fy > 0.25 && fy <= 0.7) r = 120, g = 70, b = 40;     // the door
      if (std::hypot(fx - 0.42, fy - 0.35) < 0.04) r = 255, g = 230, b = 160;           // the lamp
      row[x * 3 + 0] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  }
  return img;
}

}  // namespace

std::vector<std::string> SDPlaybackGallery::screens() {
  return {"sdplayback-downloading", "sdplayback-frame", "sdplayback-failed"};
}

std::shared_ptr<Window> SDPlaybackGallery::build(const std::string& screen, bool tablet) {
  const auto names = screens();
  if (std::find(names.begin(), names.end(), screen) == names.end()) return nullptr;
  auto& app = Application::shared();
  app.reset();
  app.setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  if (tablet) {
    app.setScreenSize({768, 1024});
    app.setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  }
  auto presenter = myUIString::sharedInstance();
  presenter->discardQueuedAlerts();
  presenter->reSetAlert();
  currentDeviceTitle = "Front door";
  const Value device{{"mac", "B0:C5:54:0D:E0:01"}, {"name", "Front door"}};
  const Size size = tablet ? Size{1024, 768} : Size{320, 568};
  auto window = std::make_shared<Window>(Rect{{0, 0}, size});
  window->setBackgroundColor(Color::white());
  std::shared_ptr<SDClipPlayerPage> page;
  if (tablet) {
    auto p = std::make_shared<SDPlayback_PlaybackVC>();
    // Arguments only: the gallery sends no request (the page asks when it has appeared, and the
    // gallery's page shows its states by hand before that).
    p->setPageArguments(Value{{"infoDict", device}, {"TimeString", "20261213_093322"}, {"MP4URL", ""}});
    auto nav = std::make_shared<NavigationController>(p);
    nav->navigationBar()->setBarTintColor(Color::black());
    window->setRootViewController(nav);
    page = p;
  } else {
    auto p = std::make_shared<tessaraAVPlayerViewController>();
    p->setPageArguments(Value{{"videoURL", ""}, {"infoDict", device}});
    window->setRootViewController(p);
    page = p;
  }
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  if (screen == "sdplayback-downloading") {
    page->previewDownloading(0.4);
  } else if (screen == "sdplayback-frame") {
    page->previewFrame(clipPicture());
  } else {
    page->showFailure();
  }
  platform::RunLoop::main().runUntilIdle();
  platform::RunLoop::main().advanceSeconds(1);
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Image> SDPlaybackGallery::render(const std::string& screen, bool tablet) {
  auto window = build(screen, tablet);
  if (!window) return nullptr;
  auto img = render::renderView(*window, 1);
  myUIString::sharedInstance()->reSetAlert();
  Application::shared().reset();
  return img;
}
