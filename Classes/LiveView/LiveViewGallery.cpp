#include "LiveViewGallery.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "ConnectingView.h"
#include "FeatureMenuView.h"
#include "InfoView.h"
#include "PrivacyView.h"
#include "SubMenuButtonCreater.h"
#include "SubMenuIconViewController.h"
#include "indicatorView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

namespace {

constexpr double kBarHeight = 64;

// A page that keeps the controllers and helpers its views need for as long as it is shown.
class GalleryPage : public View {
 public:
  using View::View;
  std::string className() const override { return "LiveViewGalleryPage"; }
  std::vector<std::any> keep;
};

// A decoded frame as a camera would send it: a sky over a lawn with a low sun, made in memory.
ImagePtr liveFrame() {
  constexpr int w = 160, h = 120;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fy = double(y) / h, fx = double(x) / w;
      double r, g, b;
      if (fy < 0.62) {
        r = 90 + 100 * fy;
        g = 140 + 70 * fy;
        b = 200 + 40 * fy;
      } else {
        r = 60 + 30 * fx;
        g = 110 + 40 * (1 - fy);
        b = 50 + 20 * fx;
      }
      const double sun = std::hypot(fx - 0.75, fy - 0.3);
      if (sun < 0.08) r = 250, g = 230, b = 150;
      auto* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  return Image::fromRGB24(w, h, rgb);
}

// The live page behind the overlays: a bar with the device's name and the picture under it.
std::shared_ptr<GalleryPage> livePage(Size size, Rect& video) {
  auto p = make<GalleryPage>(Rect{{0, 0}, size});
  p->setBackgroundColor(Color::black());
  auto bar = make<View>(Rect{0, 0, size.width, kBarHeight});
  bar->setBackgroundColor(Color::rgba(0.21, 0.30, 0.39, 1));
  p->addSubview(bar);
  auto title = make<Label>(Rect{16, 24, size.width - 32, 32});
  title->setText("Front door");
  title->setTextColor(Color::white());
  title->setFont(Font::boldSystemFont(18));
  title->setTextAlignment(TextAlignment::Center);
  bar->addSubview(title);
  video = {0, kBarHeight, size.width, std::floor(size.width * 3 / 4)};
  if (isPad()) video = {0, kBarHeight, size.width, size.height - kBarHeight - 176};
  auto picture = make<ImageView>(video);
  picture->setImage(liveFrame());
  picture->setContentMode(ContentMode::ScaleAspectFill);
  picture->setClipsToBounds(true);
  picture->setTestId("liveFrame");
  p->addSubview(picture);
  return p;
}

struct Menu {
  const char* screen;
  SubMenuButtonCreater::Buttons (*buttons)(const SubMenuButtonCreater&);
  int64_t (*selected)(const SubMenuButtonCreater&);
  int64_t warned;  // the tag of the button with the warning mark
};

const Menu kMenus[] = {
    {"liveview-submenu-resolution", [](const SubMenuButtonCreater& c) { return c.getHDModeButtonArray(nullptr); },
     [](const SubMenuButtonCreater& c) { return c.getHDMappingValue("720p"); }, 4},
    {"liveview-submenu-fisheye",
     [](const SubMenuButtonCreater& c) { return c.getFEModeButtonArray(platform::Value::array({"ceiling"})); },
     [](const SubMenuButtonCreater& c) { return c.getFEMappingValue("1O"); }, 5},
    {"liveview-submenu-ptmode", [](const SubMenuButtonCreater& c) { return c.getPTModeButtonArray(); },
     [](const SubMenuButtonCreater& c) { return c.getPTMappingValue(1); }, 2},
    {"liveview-submenu-nightview", [](const SubMenuButtonCreater& c) { return c.getIRModeButtonArray(); },
     [](const SubMenuButtonCreater& c) { return c.getIRMappingValue("night"); }, 1},
    {"liveview-submenu-whitelight", [](const SubMenuButtonCreater& c) { return c.getWLEDButtonArray(); },
     [](const SubMenuButtonCreater& c) { return c.getWLEDMappingValue("auto"); }, 1},
};

// Puts an open sub menu at the bottom of the page, where the page slides it up to.
void showMenu(GalleryPage& page, const std::shared_ptr<SubMenuIconViewController>& menu, Size size) {
  auto v = menu->view();
  Rect f = v->frame();
  f.origin.y = size.height - f.height();
  v->setFrame(f);
  page.addSubview(v);
  page.keep.emplace_back(menu);
}

void buttonMenu(GalleryPage& page, const Menu& m, Size size) {
  auto creater = std::make_shared<SubMenuButtonCreater>();
  auto menu = SubMenuIconViewController::initwithBtnArray(m.buttons(*creater), false);
  menu->setDefaultValue(m.selected(*creater));
  showMenu(page, menu, size);
  for (const auto& b : menu->shownButtons())
    if (b->tag() == m.warned) UIButton_TessaraFeatureButton::setStatus(*b, 1);
  page.keep.emplace_back(creater);
}

void sliderMenu(GalleryPage& page, Size size) {
  auto menu = SubMenuIconViewController::initSliderControlWithMaxImg(
      Image::named("liveview_brightness_control_brighter_normal"),
      Image::named("liveview_brightness_control_darker_normal"), false, 50);
  menu->setTag(SubMenuIconViewController::kBrightnessSlider);
  menu->setSliderDefaultValue(70);
  menu->updateLayoutWithFullScreen(false);
  menu->viewWillAppear(false);
  showMenu(page, menu, size);
}

}  // namespace

std::vector<std::string> LiveViewGallery::screens() {
  std::vector<std::string> out = {"liveview-strip", "liveview-connecting", "liveview-privacy", "liveview-info"};
  for (const auto& m : kMenus) out.emplace_back(m.screen);
  out.emplace_back("liveview-submenu-brightness");
  return out;
}

std::shared_ptr<View> LiveViewGallery::page(const std::string& screen, Size size) {
  Rect video;
  auto p = livePage(size, video);
  if (screen == "liveview-strip") {
    auto strip = indicatorView::initWithFrame({video.x(), video.y() + 6, video.width() - 6, 25});
    strip->indicatorArray = {indicatorView::kTemperatureStatus, indicatorView::kSoundStatus,
                             indicatorView::kMotionStatus};
    strip->tdLabel->setText("25°C");
    strip->reArrangeIndicator(true);
    strip->setTestId("indicatorView");
    p->addSubview(strip);
  } else if (screen == "liveview-connecting") {
    auto cover = ConnectingView::initWithFrame(video);
    cover->showTip(true, platform::localizedString("TSI_EVENT_CAM_TWOWAY_RECORDING"));
    cover->setTestId("connectingView");
    p->addSubview(cover);
  } else if (screen == "liveview-privacy") {
    auto cover = PrivacyView::initWithFrame(video);
    cover->setBackgroundColor(Color::black());
    cover->setTestId("privacyView");
    p->addSubview(cover);
  } else if (screen == "liveview-info") {
    auto info = InfoView::initWithFrame({0, 0, video.width(), video.height()});
    info->setFrame(video);
    info->firstUpdateName("Front door", "TC-D100", "b0c5541234");
    info->thenUpdateResolution("1280 x 720", "H.264");
    info->alwaysUpdateFrameRate("15.0", "812.4");
    info->setAudioStreamStatus(InfoView::AudioYes);
    info->setTestId("infoView");
    p->addSubview(info);
  } else if (screen == "liveview-submenu-brightness") {
    sliderMenu(*p, size);
  } else {
    const auto m =
        std::find_if(std::begin(kMenus), std::end(kMenus), [&](const Menu& x) { return screen == x.screen; });
    if (m == std::end(kMenus)) return nullptr;
    buttonMenu(*p, *m, size);
  }
  return p;
}

std::shared_ptr<Window> LiveViewGallery::build(const std::string& screen, bool tablet) {
  const auto names = screens();
  if (std::find(names.begin(), names.end(), screen) == names.end()) return nullptr;
  auto& app = Application::shared();
  app.reset();
  app.setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  if (tablet) {
    app.setScreenSize({768, 1024});
    app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  }
  const Size size = tablet ? Size{1024, 768} : Size{320, 568};
  auto window = std::make_shared<Window>(Rect{{0, 0}, size});
  window->setBackgroundColor(Color::black());
  if (auto p = page(screen, size)) window->addSubview(p);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return window;
}

std::shared_ptr<Image> LiveViewGallery::render(const std::string& screen, bool tablet) {
  auto window = build(screen, tablet);
  if (!window) return nullptr;
  auto img = render::renderView(*window, 1);
  Application::shared().reset();
  return img;
}
