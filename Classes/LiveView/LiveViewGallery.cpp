/*
 * Builds sample screens of the live view's overlays, menus and panels from data made in memory,
 * with no camera or hub involved. gallery() joins the list of screen names to liveScreen, which
 * sets the phone or tablet idiom, picks the size and puts the page for that name into a window.
 * LiveViewGallery::page chooses the builder by the name's prefix or by an exact match. The idiom
 * has to be set first, because the builders ask isPad() when they place their parts. Controllers
 * and helpers that back a page's views are stored in the page itself, so they live as long as it
 * does.
 */
#include "LiveViewGallery.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "ConnectingView.h"
#include "FeatureMenuView.h"
#include "InfoView.h"
#include "LiveViewScrollView.h"
#include "LiveViewToolBar.h"
#include "LullabyPanelView.h"
#include "PresetListView.h"
#include "PrivacyView.h"
#include "SDCardMusicList.h"
#include "SubMenuButtonCreater.h"
#include "SubMenuIconViewController.h"
#include "indicatorView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

using namespace platform::ui;

namespace {

constexpr double kBarHeight = 64;

// A page that keeps the controllers and helpers its views need for as long as it is shown.
class GalleryPage : public View {
 public:
  using View::View;
  std::string className() const override { return "LiveViewGalleryPage"; }
  // The builders hold controllers and helpers only in local pointers; a copy stored here keeps
  // them past the builder's return. std::any lets unrelated types share the list.
  std::vector<std::any> keep;
};

// A decoded frame as a camera would send it: a sky over a lawn with a low sun, made in memory.
ImagePtr liveFrame() {
  constexpr int w = 160, h = 120;
  // Three bytes per pixel with no padding between rows, so a row takes 160 * 3 = 480 bytes.
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fy = double(y) / h, fx = double(x) / w;
      double r, g, b;
      // Rows 0 to 74 are sky (74 / 120 = 0.617) and rows 75 to 119 are lawn (75 / 120 = 0.625).
      // The sky brightens downwards, the lawn changes mostly from left to right.
      if (fy < 0.62) {
        r = 90 + 100 * fy;
        g = 140 + 70 * fy;
        b = 200 + 40 * fy;
      } else {
        r = 60 + 30 * fx;
        g = 110 + 40 * (1 - fy);
        b = 50 + 20 * fx;
      }
      // Measured in fractions of the picture, with the centre at column 120, row 36. Since the
      // picture is wider than high, the sun is a slight ellipse: 12.8 pixels to the side and 9.6
      // up and down.
      const double sun = std::hypot(fx - 0.75, fy - 0.3);
      if (sun < 0.08) r = 250, g = 230, b = 150;
      auto* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // The formulas above stay within 0 to 255; the clamp keeps the cast valid if their numbers
      // are changed.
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
  p->addSubview(Gallery::pageBar(size.width, "Front door"));
  // Handed back to the caller, which places its overlays by it. On a phone it is 4:3 like the
  // sample frame: 320 wide gives 240 high, from 64 down to 304. Rounding down keeps whole points,
  // so 375 wide gives 281.
  video = {0, kBarHeight, size.width, std::floor(size.width * 3 / 4)};
  // A tablet's picture takes all the height between the bar and a 176 point strip at the bottom: a
  // 1024 x 768 page gives 528.
  if (isPad()) video = {0, kBarHeight, size.width, size.height - kBarHeight - 176};
  auto picture = make<ImageView>(video);
  picture->setImage(liveFrame());
  picture->setContentMode(ContentMode::ScaleAspectFill);
  picture->setClipsToBounds(true);
  picture->setTestId("liveFrame");
  p->addSubview(picture);
  return p;
}

// One button menu screen as data. The function pointers take the creater as an argument, so the
// buttons and the preselected value come from the same instance.
struct Menu {
  const char* screen;
  SubMenuButtonCreater::Buttons (*buttons)(const SubMenuButtonCreater&);
  int64_t (*selected)(const SubMenuButtonCreater&);
  int64_t warned;  // the tag of the button with the warning mark
};

// An entry added here is both listed by liveScreens and found by page. Its name must not begin
// with a prefix that page tests earlier, or another builder would take it.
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
  // Keeps the height the menu's own view has and moves only its top edge, so menus of different
  // heights all end at the page's bottom edge.
  f.origin.y = size.height - f.height();
  v->setFrame(f);
  page.addSubview(v);
  // The page's view tree gets only the view; the controller behind it is held here.
  page.keep.emplace_back(menu);
}

void buttonMenu(GalleryPage& page, const Menu& m, Size size) {
  auto creater = std::make_shared<SubMenuButtonCreater>();
  auto menu = SubMenuIconViewController::initwithBtnArray(m.buttons(*creater), false);
  // The mapping turns a camera setting such as "720p" or "night" into the value the menu
  // preselects.
  menu->setDefaultValue(m.selected(*creater));
  showMenu(page, menu, size);
  // Runs after showMenu has fetched the menu's view. If no shown button has the tag, no button
  // gets the mark.
  for (const auto& b : menu->shownButtons())
    if (b->tag() == m.warned) UIButton_TessaraFeatureButton::setStatus(*b, 1);
  // The creater made the buttons, so it is kept as long as they are shown.
  page.keep.emplace_back(creater);
}

void sliderMenu(GalleryPage& page, Size size) {
  // The brighter image is the maximum end and the darker one the minimum end.
  auto menu = SubMenuIconViewController::initSliderControlWithMaxImg(
      Image::named("liveview_brightness_control_brighter_normal"),
      Image::named("liveview_brightness_control_darker_normal"), false, 50);
  menu->setTag(SubMenuIconViewController::kBrightnessSlider);
  menu->setSliderDefaultValue(70);
  menu->updateLayoutWithFullScreen(false);
  // Called by hand, because only the menu's view is added to the page and no parent controller
  // presents it.
  menu->viewWillAppear(false);
  // Last, because it places the menu by the height of its frame, which should be settled by then.
  showMenu(page, menu, size);
}

// ---- the bars and panels ----

// The full-screen live page: the picture over the whole landscape screen.
std::shared_ptr<GalleryPage> fullPage(Size size) {
  auto p = make<GalleryPage>(Rect{{0, 0}, size});
  p->setBackgroundColor(Color::black());
  auto picture = make<ImageView>(Rect{{0, 0}, size});
  picture->setImage(liveFrame());
  // Filling a 568 x 320 page with the 4:3 frame scales it to 568 x 426, so 106 points of its
  // height are cut off.
  picture->setContentMode(ContentMode::ScaleAspectFill);
  picture->setClipsToBounds(true);
  picture->setTestId("liveFrame");
  p->addSubview(picture);
  return p;
}

// A cloud pan/tilt camera whose firmware does not yet report pan/tilt: its two pan/tilt buttons
// carry the warning mark.
const platform::Value kModelFeatures = platform::Value::array({"PTZ", "2WA", "IR"});
const platform::Value kFirmwareFeatures = platform::Value::array({"2WA", "IR"});

// The tool bar with the feature bar in its scroll strip, as the phone panel lays them out: at the
// bottom of the portrait page (176 high) or along the bottom of the full-screen picture.
std::shared_ptr<LiveViewToolBar> toolBar(GalleryPage& page, Size size, bool full, bool withPT) {
  // On a 320 high landscape page the bar starts at 320 - 81 = 239. In portrait the strip takes
  // only 65 of the 176 points, 8 below the bar's top, and leaves the rest to the bar's own
  // controls.
  const double h = full ? 81 : 176;
  auto bar = LiveViewToolBar::initWithFrame({0, size.height - h, size.width, h}, withPT, full);
  auto strip = make<ScrollView>(Rect{0, full ? 0.0 : 8.0, size.width, full ? 81.0 : 65.0});
  strip->setTestId("featureStrip");
  strip->setClipsToBounds(true);
  auto features =
      LiveViewScrollView::initWithFrame({0, 0, 320, 65}, kModelFeatures, kFirmwareFeatures, false, full, "");
  // The feature bar is created 320 wide and then resized to the width it reports for its buttons,
  // which can exceed the strip.
  features->setFrame({0, 0, features->getFrameWidth(), full ? 81.0 : 65.0});
  // The camera answered: what its firmware reports is enabled.
  for (const auto& b : {features->muteButton, features->snapshotButton, features->hdButton, features->talkButton,
                        features->irButton, features->mRecordingButton})
    if (b) b->setEnabled(true);
  // As wide as all the buttons, so the strip scrolls only when they do not fit; the height equals
  // the strip's, so it does not scroll vertically.
  strip->setContentSize({features->getFrameWidth(), strip->bounds().height()});
  strip->addSubview(features);
  bar->addSubview(strip);
  page.addSubview(bar);
  page.keep.emplace_back(features);
  return bar;
}

std::shared_ptr<View> padScreen(const std::string& screen, Size size) {
  // Matters on phones only: the tablet branch returns before it is read.
  const bool full = screen.ends_with("-full");
  if (isPad()) {
    // The tablet page's own pad and miniature, without the phone's tool bar.
    Rect video;
    auto p = livePage(size, video);
    // Leaves 20 points to the picture's right and bottom edges: 260 - 240 and 200 - 180. The
    // miniature below sits 20 points in from the opposite corner.
    auto pad = PTButtonView::initWithFrame({video.maxX() - 260, video.maxY() - 200, 240, 180}, false);
    p->addSubview(pad->view());
    // Only the pad's view is in the page, so the object that owns it is kept as well.
    p->keep.emplace_back(pad);
    auto mini = PTMiniature::initWithiPad();
    mini->setFrame({video.x() + 20, video.y() + 20, 96, 74});
    mini->updateWhiteFrametoX(0.7f, 0.6f);
    p->addSubview(mini);
    return p;
  }
  std::shared_ptr<GalleryPage> p;
  if (full) {
    p = fullPage(size);
  } else {
    Rect video;
    p = livePage(size, video);
  }
  auto bar = toolBar(*p, size, full, true);
  const bool drag = screen.starts_with("liveview-ptmini");
  // Mode 0 goes with the miniature screens, mode 1 with the pad screens. The frames below are
  // moved only for the miniature.
  bar->updatePTZUIwithMode(drag ? 0 : 1, true);
  if (drag) {
    bar->ptMini->updateWhiteFrametoX(0.3f, 0.6f);
    bar->ptMini->updateRedFrametoX(0.75f, 0.35f);
  }
  return p;
}

const std::vector<std::string> kSongs = {"Twinkle Little Star.mp3", "Brahms Lullaby.mp3", "Rock-a-bye Baby.mp3"};
// Names as the card gives them, some with '|', '&', '%' or '/'. lullabyScreen passes them through
// shownName first, while sdMusicScreen hands them over unchanged.
const std::vector<std::string> kSDSongs = {"Evening Song|f", "Sea & Stars 100%", "Rain/Thunder", "Quiet Forest"};

// A built-in song playing, or the SD-card songs idle.
std::shared_ptr<View> lullabyScreen(const std::string& screen, Size size) {
  const bool full = screen.ends_with("-full");
  const bool sd = screen.find("-sd") != std::string::npos;
  std::shared_ptr<GalleryPage> p;
  Rect video;
  p = full ? fullPage(size) : livePage(size, video);
  // The later lines override the earlier ones: a portrait phone gets a 230 high panel across the
  // bottom, landscape 170, and a tablet a centred 400 x 240 box whatever the name says.
  Rect frame{0, size.height - 230, size.width, 230};
  if (full) frame = {0, size.height - 170, size.width, 170};
  if (isPad()) frame = {size.width / 2 - 200, size.height - 240, 400, 240};
  // A tablet passes true here even for a "-full" name, since its panel is the centred box.
  auto panel = LullabyPanelView::initWithFrame(frame, !full || isPad(), {});
  LullabyConfig config;
  config.timerType = LullabyConfig::kTimer30;
  config.loopType = sd ? LullabyConfig::kLoopSingle : LullabyConfig::kSingleOnce;
  config.volumeScale = 60;
  // Both sources get a current song; songType tells which of them the screen is about.
  config.nowPlaying = kSongs[1];
  config.nowSDPlaying = "Quiet Forest";
  config.songType = sd ? LullabyConfig::kSongSDCard : LullabyConfig::kSongDefault;
  config.isPlaying = !sd;
  std::vector<std::string> sdNames;
  for (const auto& n : kSDSongs) sdNames.push_back(SDCardMusicList::shownName(n));
  panel->setSDCardPlayList(sdNames);
  panel->setLullabyConfig(config, kSongs);
  panel->setSdcardStatus(1);
  // Taken from the config, so the panel's playing state cannot disagree with it.
  panel->setIsPlayingMusic(config.isPlaying);
  panel->setIsSupportSDCard(true);
  p->addSubview(panel);
  return p;
}

std::shared_ptr<View> presetScreen(const std::string& screen, Size size) {
  const bool full = screen.ends_with("-full");
  Rect video;
  auto p = full ? fullPage(size) : livePage(size, video);
  platform::Value presets = platform::Value::object();
  const char* names[] = {"Front door", "Garden", "Garage", "Driveway", "Porch", "Gate", "Terrace"};
  // Seven presets on the full screen and four otherwise, so the names array needs at least seven
  // entries. Positions are multiples of the index: "Garage" is number 2 and gets x 20, y -10.
  for (int i = 0; i < (full ? 7 : 4); ++i) presets[names[i]] = {{"x", 10.0 * i}, {"y", -5.0 * i}};
  Rect frame{0, size.height - 220, size.width, 220};
  if (full) frame = {0, size.height - 170, size.width, 170};
  if (isPad()) frame = {size.width / 2 - 200, size.height - 240, 400, 240};
  auto panel = PresetListView::initWithFrame(frame, presets, !full || isPad(), {});
  // Equal to the position of "Garage", so the current position matches one of the listed presets.
  panel->setCurrentPos({20, -10});
  p->addSubview(panel);
  return p;
}

std::shared_ptr<View> sdMusicScreen(Size size) {
  Rect video;
  auto p = livePage(size, video);
  // The last argument names a current song spelled exactly as in kSDSongs.
  auto list = SDCardMusicList::initWithSuperView(p, kSDSongs, {}, "Sea & Stars 100%");
  // Keeps the list's own size and moves it to the page's top left corner.
  list->setFrame({0, 0, list->frame().width(), list->frame().height()});
  p->addSubview(list);
  p->keep.emplace_back(list);
  return p;
}

}  // namespace

std::shared_ptr<View> LiveViewGallery::page(const std::string& screen, Size size) {
  if (screen.starts_with("liveview-featurebar")) {
    // A tablet shows the normal page even for the "-full" name, because the full layout is for
    // phones.
    const bool full = screen.ends_with("-full") && !isPad();
    Rect video;
    auto p = full ? fullPage(size) : livePage(size, video);
    // Built without pan/tilt controls in the bar itself; the strip's pan/tilt buttons come from
    // the feature lists.
    auto bar = toolBar(*p, size, full, false);
    // The portrait strip scrolls: show the two warning-marked pan/tilt buttons.
    if (!full)
      for (const auto& v : bar->subviews())
        if (auto strip = std::dynamic_pointer_cast<ScrollView>(v)) strip->setContentOffset({198, 0});
    return p;
  }
  if (screen.starts_with("liveview-ptpad") || screen.starts_with("liveview-ptmini")) return padScreen(screen, size);
  if (screen.starts_with("liveview-presets")) return presetScreen(screen, size);
  if (screen.starts_with("liveview-lullaby")) return lullabyScreen(screen, size);
  if (screen == "liveview-sdmusic") return sdMusicScreen(size);
  Rect video;
  // The remaining screens all lie over the normal live page, which is therefore built before the
  // name is known to be valid.
  auto p = livePage(size, video);
  if (screen == "liveview-strip") {
    // 6 points below the picture's top and 6 short of its right edge.
    auto strip = indicatorView::initWithFrame({video.x(), video.y() + 6, video.width() - 6, 25});
    strip->indicatorArray = {indicatorView::kTemperatureStatus, indicatorView::kSoundStatus,
                             indicatorView::kMotionStatus};
    strip->tdLabel->setText("25°C");
    // Comes after the indicators and the temperature text are set, so the arrangement is made with
    // the final content.
    strip->reArrangeIndicator(true);
    strip->setTestId("indicatorView");
    p->addSubview(strip);
  } else if (screen == "liveview-connecting") {
    // Covers the picture only; the bar with the device's name stays visible.
    auto cover = ConnectingView::initWithFrame(video);
    cover->showTip(true, platform::localizedString("TSI_EVENT_CAM_TWOWAY_RECORDING"));
    cover->setTestId("connectingView");
    p->addSubview(cover);
  } else if (screen == "liveview-privacy") {
    auto cover = PrivacyView::initWithFrame(video);
    // Opaque, so the sample picture does not show through the cover.
    cover->setBackgroundColor(Color::black());
    cover->setTestId("privacyView");
    p->addSubview(cover);
  } else if (screen == "liveview-info") {
    auto info = InfoView::initWithFrame({0, 0, video.width(), video.height()});
    // The overlay's lines are placed relative to the overlay itself, so moving it onto the picture
    // keeps their layout.
    info->setFrame(video);
    info->firstUpdateName("Front door", "TC-D100", "b0c5541234");
    info->thenUpdateResolution("1280 x 720", "H.264");
    // Numbers as text without units; InfoView adds them, giving "15.0 fps" and "812.4 kbps".
    info->alwaysUpdateFrameRate("15.0", "812.4");
    info->setAudioStreamStatus(InfoView::AudioYes);
    info->setTestId("infoView");
    p->addSubview(info);
  } else if (screen == "liveview-submenu-brightness") {
    // Kept out of kMenus because it has a slider instead of buttons.
    sliderMenu(*p, size);
  } else {
    const auto m =
        std::find_if(std::begin(kMenus), std::end(kMenus), [&](const Menu& x) { return screen == x.screen; });
    // An unknown name gives no page, and liveScreen then shows an empty black window.
    if (m == std::end(kMenus)) return nullptr;
    buttonMenu(*p, *m, size);
  }
  return p;
}

namespace {

std::shared_ptr<Window> liveScreen(const std::string& screen, bool tablet) {
  // Has to come before the screen size and the page, which both depend on the idiom.
  Gallery::useIdiom(tablet);
  // A full-screen phone page lies in landscape.
  const bool landscapePhone = !tablet && screen.ends_with("-full");
  if (landscapePhone) Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  const Size size = landscapePhone ? Size{568, 320} : Gallery::screenSize(tablet);
  auto window = std::make_shared<Window>(Rect{{0, 0}, size});
  window->setBackgroundColor(Color::black());
  if (auto p = LiveViewGallery::page(screen, size)) window->addSubview(p);
  window->makeKeyAndVisible();
  // Forces the layout now, so the window is returned with its views already in place.
  window->layoutIfNeeded();
  return window;
}

std::vector<std::string> liveScreens() {
  // Each name here must be one that page handles, by prefix, exact match or a kMenus entry;
  // otherwise its window stays black.
  std::vector<std::string> out = {"liveview-strip", "liveview-connecting", "liveview-privacy", "liveview-info"};
  for (const auto& m : kMenus) out.emplace_back(m.screen);
  out.emplace_back("liveview-submenu-brightness");
  for (const char* s : {"liveview-featurebar", "liveview-featurebar-full", "liveview-ptpad", "liveview-ptpad-full",
                        "liveview-ptmini", "liveview-presets", "liveview-presets-full", "liveview-lullaby-playing",
                        "liveview-lullaby-sd", "liveview-lullaby-full", "liveview-sdmusic"})
    out.emplace_back(s);
  return out;
}

}  // namespace

const Gallery& LiveViewGallery::gallery() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and the name list is made once.
  static const Gallery g({{liveScreens(), liveScreen}});
  return g;
}
