#include "TabletLiveGallery.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "Classes/LiveView/PrivacyView.h"
#include "Classes/UIKit/UIScrollPagingView.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

using platform::Value;
using namespace platform::ui;

namespace {

struct Holder : View {
  Holder() : View(Rect{0, 0, 0, 0}) { setHidden(true); }
  std::shared_ptr<IPCamLiveVC> page;
};
struct MultiHolder : View {
  MultiHolder() : View(Rect{0, 0, 0, 0}) { setHidden(true); }
  std::shared_ptr<IPCamMultiViewVC> page;
};

const char* const kScreens[] = {
    "tabletlive-connecting",  "tabletlive-streaming",      "tabletlive-fullscreen",   "tabletlive-channel",
    "tabletlive-tile",        "tabletlive-privacy",        "tabletlive-countdown",    "tabletlive-cameradata",
    "tabletlive-info",        "tabletlive-indicators",     "tabletlive-privacyevent", "tabletlive-submenu",
    "tabletlive-fullsubmenu", "tabletlive-fullbarshidden", "tabletlive-lullaby",      "tabletlive-relayhelp",
    "tabletlive-saved",       "tabletlive-recording",      "multiview-streaming",     "multiview-offline",
    "tabletlive-relayexpired"};

// A picture as a camera would send it: sky, a lawn and a house front, in the camera's 4:3, as a
// decoded frame of the stream.
TSIImage cameraFrame(int w, int h) {
  auto frame = platform::media::RGBImage::make(w, h);
  for (int y = 0; y < h; ++y) {
    auto row = frame->row(y);
    for (int x = 0; x < w; ++x) {
      const bool house = x > w / 3 && x < 2 * w / 3 && y > h / 3 && y < 3 * h / 4;
      const bool lawn = y >= 3 * h / 4;
      row[x * 3] = house ? 180 : lawn ? 60 : static_cast<uint8_t>(90 + 80 * y / h);
      row[x * 3 + 1] = house ? 150 : lawn ? 140 : static_cast<uint8_t>(140 + 60 * y / h);
      row[x * 3 + 2] = house ? 120 : lawn ? 60 : 220;
    }
  }
  return frame;
}

std::shared_ptr<Image> cameraPicture(int w, int h) {
  auto frame = cameraFrame(w, h);
  return Image::fromRGB24(w, h, std::vector<uint8_t>(frame->data(), frame->data() + frame->byteCount()));
}

// The camera's model features; its firmware has them all but the lullaby, unless asked for (the
// lullaby panel opens only on a firmware that plays music).
Value camera(bool privacy, bool lullaby = false) {
  Value features = Value::array({"LULLABY", "PTZ", "IR", "2WA", "STATUS"});
  if (privacy) features.push_back("PRIVACY");
  Value firmware = Value::array({"PTZ", "IR", "2WA"});
  if (lullaby) firmware.push_back("LULLABY");
  return Value{{"korvono", "TSDEMO01"},
               {"mac", "B0:C5:54:0D:E0:01"},
               {"name", "Front door"},
               {"model", "TC-D100"},
               {"online", "1"},
               {"feature", features},
               {"device_feature", firmware}};
}

// The page's view in the window where the page shows it: beside the list under the navigation bar
// (modes 1 and 4), or the whole screen.
void placeInWindow(Window& window, IPCamLiveVC& page, const std::string& title) {
  const int64_t mode = page.mode();
  if (mode == IPCamLiveVC::kModePage || mode == IPCamLiveVC::kModeRecorderChannel) {
    auto master = std::make_shared<View>(Rect{0, 0, 320, 768});
    master->setBackgroundColor(Color::rgba(0.93, 0.94, 0.95, 1));
    window.addSubview(master);
    auto list = std::make_shared<Label>(Rect{16, 24, 288, 24});
    list->setText("Devices");
    list->setFont(Font::boldSystemFont(18));
    master->addSubview(list);
    auto bar = std::make_shared<View>(Rect{321, 0, 703, 64});
    bar->setBackgroundColor(Color::rgba(0.16, 0.17, 0.18, 1));
    window.addSubview(bar);
    auto label = std::make_shared<Label>(Rect{16, 30, 671, 24});
    label->setText(title);
    label->setTextColor(Color::white());
    label->setFont(Font::boldSystemFont(20));
    label->setTextAlignment(mode == IPCamLiveVC::kModePage ? TextAlignment::Left : TextAlignment::Center);
    bar->addSubview(label);
    page.view()->setFrame({321, 64, 703, 704});
  } else if (mode == IPCamLiveVC::kModeTile) {
    // Four tiles of the multi view; this one is the top left.
    for (int i = 1; i < 4; ++i) {
      auto other = std::make_shared<View>(Rect{(i % 2) * 512.0 + 2, 64 + (i / 2) * 352.0 + 2, 508, 348});
      other->setBackgroundColor(Color::rgba(0.2, 0.2, 0.24, 1));
      window.addSubview(other);
    }
    page.view()->setFrame({2, 66, 508, 348});
  } else {
    page.view()->setFrame({0, 0, 1024, 768});
  }
  window.addSubview(page.view());
}

// A camera's picture of its own: the same scene under a light of the camera's colour.
TSIImage tintedFrame(int w, int h, int index) {
  const auto scene = cameraFrame(w, h);
  auto frame = platform::media::RGBImage::make(w, h);
  static const int tint[][3] = {{0, 0, 0}, {60, -20, -40}, {-40, 40, -20}, {-30, -30, 50}};
  const int* t = tint[index % 4];
  for (int y = 0; y < h; ++y) {
    const auto from = scene->row(y);
    auto to = frame->row(y);
    for (int x = 0; x < w * 3; ++x) to[x] = static_cast<uint8_t>(std::clamp(from[x] + t[x % 3], 0, 255));
  }
  return frame;
}

// The multi view on its first page: four streaming tiles, the first focused; or a page with an
// offline camera and one in privacy mode beside two streaming ones.
std::shared_ptr<Window> buildMultiView(const std::string& screen) {
  auto window = std::make_shared<Window>(Rect{0, 0, 1024, 768});
  window->setBackgroundColor(Color::black());
  const bool offline = screen == "multiview-offline";
  const char* names[] = {"Front door", "Back garden", "Kitchen", "Garage"};
  Value list = Value::array();
  for (int i = 0; i < 4; ++i) {
    Value d{{"korvono", "TSDEMO1" + std::to_string(i)},
            {"mac", "B0:C5:54:0D:E1:1" + std::to_string(i)},
            {"name", names[i]},
            {"model", "TC-H720"},
            {"group", "Camera"},
            {"online", "1"},
            {"feature", Value::array()},
            {"device_feature", Value::array()}};
    if (offline && i == 1) {
      d["name"] = "Attic";
      d["online"] = "0";
    }
    if (offline && i == 2) {
      d["name"] = "Nursery";
      d["feature"] = Value::array({"PRIVACY"});
      d["device_feature"] = Value::array({"PRIVACY"});
    }
    list.push_back(d);
  }
  list.push_back(Value{{"korvono", "TSDEMO02"}, {"group", "Router"}, {"name", "Living room router"}});
  auto multi = std::make_shared<IPCamMultiViewVC>();
  multi->setPageArguments(Value{{"nibName", "IPCamMultiViewVC_iPad"},
                                {"withArray", list},
                                {"startID", offline ? Value() : Value("TSDEMO10")},
                                {"InitRelayTime", 300},
                                {"LeftRelayTime", 300}});
  window->addSubview(multi->view());
  multi->beginAppearanceTransition(true, false);
  multi->endAppearanceTransition();
  const auto& tiles = multi->tiles();
  for (size_t i = 0; i < tiles.size(); ++i) {
    auto& tile = tiles[i];
    if (offline && i == 1) continue;
    if (offline && i == 2) {
      tile->showPrivacyCover(true);
      continue;
    }
    tile->processVideoCommingWithDevice(tile->getTessaraID(), tintedFrame(640, 480, static_cast<int>(i)), 1, 6120);
  }
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  auto holder = std::make_shared<MultiHolder>();
  holder->page = multi;
  window->addSubview(holder);
  return window;
}

// A tablet page: drawn on a tablet whatever idiom is asked for.
std::shared_ptr<Window> tabletScreen(const std::string& screen, bool) {
  Gallery::useIdiom(true);
  // Slides and fades run on the page's clock: a screen moves it to show them done.
  platform::RunLoop::main().useVirtualClock(true);
  if (screen.starts_with("multiview-")) return buildMultiView(screen);
  auto window = std::make_shared<Window>(Rect{0, 0, 1024, 768});
  window->setBackgroundColor(Color::black());

  const bool channel = screen == "tabletlive-channel";
  const bool full = screen == "tabletlive-fullscreen" || screen == "tabletlive-info" ||
                    screen == "tabletlive-fullsubmenu" || screen == "tabletlive-fullbarshidden";
  const bool tile = screen == "tabletlive-tile";
  const int64_t mode = channel ? 4 : full ? 2 : tile ? 3 : 1;
  const Value info = channel ? Value{{"korvono", "TSDEMO03"},
                                     {"nvrCamIndex", "0"},
                                     {"name", "TN-D104"},
                                     {"model", "Driveway"},
                                     {"online", "1"}}
                             : camera(screen == "tabletlive-privacy" || screen == "tabletlive-privacyevent",
                                      screen == "tabletlive-lullaby");
  const char* nib = tile   ? "IPCamLiveVC_Simple_iPad"
                    : full ? "IPCamLiveVC_Fullscreen_iPad"
                           : "IPCamLiveVC_Standard_iPad";
  // Relay seconds left: the count-down shows from 60 s; at 0 the time is used up.
  const int64_t left = screen == "tabletlive-relayexpired"                                  ? 0
                       : screen == "tabletlive-countdown" || screen == "tabletlive-relayhelp" ? 45
                                                                                                : 300;
  auto page = IPCamLiveVC::create(nib, info, mode, 3, false, 300, left);
  page->view();
  placeInWindow(*window, *page, channel ? "Driveway" : "Front door");
  page->adjustPosition();
  page->adjustInfoView();
  if (screen != "tabletlive-connecting" && screen != "tabletlive-privacy" && screen != "tabletlive-privacyevent")
    page->_liveImage->setImage(cameraPicture(320, 240));
  if (screen == "tabletlive-connecting") {
    page->startConnectingOverlay();
  } else if (screen == "tabletlive-streaming") {
    page->_ptIndicatorArray = {"MD_status", "SD_status"};
    page->adjustStatusIndicator();
  } else if (full) {
    page->_HD_NowResolution = "720P";
    page->adjustPosition();
    if (screen == "tabletlive-info") {
      // The panel as a stream fills it: a frame, an audio packet's line, the rates of a tick.
      page->processVideoCommingWithDevice("TSDEMO01", cameraFrame(320, 240), 0, 6120);
      page->setInfoText(std::string("YES"), 7);
      page->setInfoText(std::string("25 fps"), 5);
      page->setInfoText(std::string("612.0 kbps"), 6);
      page->toggleInfoView();
    }
    if (screen == "tabletlive-fullsubmenu") {
      // The full screen's bars shown with the resolution menu slid up over them.
      page->setLiveViewHudType(IPCamLiveVC::kHudInfo);
      page->setLiveViewHudType(IPCamLiveVC::kHudPT);
      page->ptzButtonHDClick(page->_ptzButtonHD.get());
      platform::RunLoop::main().advanceSeconds(1.2);
    } else if (screen == "tabletlive-fullbarshidden") {
      page->setLiveViewHudType(IPCamLiveVC::kHudNone);
    }
  } else if (screen == "tabletlive-submenu") {
    page->_ptzButtonIR->setEnabled(true);
    page->ptzButtonIRClick(page->_ptzButtonIR.get());
    platform::RunLoop::main().advanceSeconds(1.2);
  } else if (screen == "tabletlive-lullaby") {
    page->buttonStatusUpdateByDataParam(
        Value{{"DefaultSystemMusicList", Value{{"list", Value::array({"Twinkle", "Brahms", "Ocean"})}}}});
    page->ptzButtonLullabyClick(page->_ptzButtonLullaby.get());
    platform::RunLoop::main().advanceSeconds(1.2);
  } else if (screen == "tabletlive-saved") {
    page->showFadeMessage(platform::localizedString("IPCAMLIVEVC_SNAPSHOT_SAVED"), 0, Color::white());
  } else if (screen == "tabletlive-recording") {
    page->applyRecordingEvent(256);
    for (int i = 0; i < 42; ++i) page->blinkIndicatorFrame();
  } else if (screen == "tabletlive-cameradata") {
    // The camera's configuration as it answers it: resolution, night view, presets, speaker, audio.
    page->buttonStatusUpdateByDataParam(Value{{"PROFILE", Value{{"CURR_RESOLUTION", "480P"}}},
                                              {"IR", Value{{"IR_Status", 3}}},
                                              {"PTZ_Preset", Value::object()},
                                              {"SPEAKER", Value{{"Speaker_Enable", 1}}},
                                              {"AUDIO", Value{{"Audio_Enable", 1}}}});
    page->adjustPosition();
  } else if (screen == "tabletlive-indicators") {
    page->buttonStatusUpdateByDataParam(Value{{"MD", Value{{"MotionDetection_Status", 1}}},
                                              {"SD", Value{{"SoundDetection_Status", 1}}},
                                              {"Thermal_Detect_Config", Value{{"enable", 1}, {"unit", "C"}}}});
    page->onCameraDidReceiveData(
        CameraResponseData{0x524,
                           Value{{"TSI Event", 0x524},
                                 {"TSI Connect Type", 3},
                                 {"Others", Value{{"UPDATE_CAM_STATUS", Value{{"md1", 1}, {"tpC", 21.5}}}}}},
                           "", 3});
    page->adjustStatusIndicator();
  } else if (screen == "tabletlive-privacyevent") {
    page->onCameraDidReceiveData(CameraResponseData{
        0x527, Value{{"TSI Event", 0x527}, {"TSI Connect Type", 3}, {"Others", Value{{"PRIVACY", true}}}}, "", 3});
  } else if (screen == "tabletlive-privacy") {
    page->showPrivacyCover(true);
  } else if (screen == "tabletlive-countdown") {
    page->checkRelayTime();
  }
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // The popover and the alert are presented over the key window.
  myUIString::sharedInstance()->reSetAlert();
  if (screen == "tabletlive-relayhelp") {
    page->checkRelayTime();
    page->ptzButtonRelayHelpClick(page->_ptzButtonRelayHelp.get());
  } else if (screen == "tabletlive-relayexpired") {
    // The tick that finds the relay time used up: the picture stops, the resume button and the
    // alert offering to resume show.
    page->checkRelayTime();
  }
  window->layoutIfNeeded();
  // The page lives as long as the window: a hidden holder in the tree keeps it.
  auto holder = std::make_shared<Holder>();
  holder->page = page;
  window->addSubview(holder);
  return window;
}

void clearAlert(const std::string&, Window&) {
  myUIString::sharedInstance()->reSetAlert();
}

}  // namespace

const Gallery& TabletLiveGallery::gallery() {
  static const Gallery g({{{std::begin(kScreens), std::end(kScreens)}, tabletScreen, clearAlert}});
  return g;
}
