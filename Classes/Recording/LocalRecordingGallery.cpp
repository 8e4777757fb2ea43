/*
 * Puts the local recording pages into fixed states using made-up cameras, recorders and pairings,
 * one page for each screen name. build sets the account site, installs a new hub, pushes the page
 * made for the name onto a bare root, then hands that page its answers directly. The page is
 * settled before the answers go in and again afterwards, so that its own loading on appearance
 * does not replace them. Camera TC000001 and recorder TR000001 recur in several of the helpers,
 * and these numbers have to stay in step.
 */
#include "LocalRecordingGallery.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraDevices.h"
#include "EventTriggerSettingTableViewController.h"
#include "LRIntroViewController.h"
#include "LocalRecordingSelectDevice.h"
#include "LocalRecordingStorageFullSolutionCtrler.h"
#include "LocalRecordingStorageSettingVolumeSelectionViewController.h"
#include "LocalRecordingStorageVolumeSelectionViewController.h"
#include "LocalRecordingTypeCtrler.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// The names are matched as plain strings in makePage and fillGalleryPage. A name added here
// without a branch in makePage falls through to the storage-full page without a pairing.
const char* const kScreens[] = {"lr-intro",         "lr-intro-eu",     "lr-nosupport",      "lr-picker-pair",
                                "lr-picker-unpair", "lr-volumes",      "lr-type",           "lr-triggers",
                                "lr-failed",        "lr-storage",      "lr-storagefull",    "lr-storagefull-notify",
                                "lr-success"};

// The number needs at least six characters, because no + 6 skips that many to get the last MAC
// byte: TC000001 gives B0:C5:54:00:00:01, the same address installHub lists for that camera.
std::shared_ptr<LocalRecordingDevObject> camera(const char* name, const char* no, int status, bool upgrade) {
  return std::make_shared<LocalRecordingDevObject>(name, no, "TR000001", "TC-5020", "", std::string("B0:C5:54:00:00:") + (no + 6),
                                                   upgrade, status);
}

// Sizes are decimal strings in kilobytes: 62914560 is 60 GB and 20971520 is 20 GB, at 1024 KB to
// the MB.
std::shared_ptr<Volume> volume(const char* id, const char* totalKB, const char* usedKB, uint64_t fullPolicy = 0) {
  auto v = std::make_shared<Volume>();
  v->setVolumeID(id);
  v->setSize(totalKB);
  v->setUsage(usedKB);
  v->setFullPolicy(fullPolicy);
  return v;
}

// With settings true there is one router holding just the volume that pairing also names.
// Otherwise the router gains a second volume of 524288 KB (512 MB), the one too small to choose,
// and a second recorder follows with no volumes set.
std::vector<std::shared_ptr<Recorder>> recorders(bool settings) {
  auto router = std::make_shared<Recorder>();
  router->setKorvoNumber("TR000001");
  router->setName("TR-7000");
  if (settings) {
    router->setVolumes({volume("usb1_1", "62914560", "20971520")});
    return {router};
  }
  router->setVolumes({volume("usb1_1", "62914560", "20971520"), volume("usb1_2", "524288", "1024")});
  auto storage = std::make_shared<Recorder>();
  storage->setKorvoNumber("TR000002");
  storage->setName("TS-2100");
  return {router, storage};
}

// Recorder number and volume id repeat those in recorders, so the pairing points at an entry of
// that list. The policy is stored on the volume, not on the pairing.
std::shared_ptr<LocalRecordingConfig> pairing(uint64_t fullPolicy) {
  auto c = std::make_shared<LocalRecordingConfig>();
  c->setStreamerKorvoNo("TC000001");
  c->setRecorderKorvoNo("TR000001");
  c->setIsEnable(true);
  c->setVolume(volume("usb1_1", "62914560", "20971520", fullPolicy));
  return c;
}

// A hub holding the demo camera, whose configuration has motion and sound detection.
void installHub() {
  // The previous hub is dropped first, so that the screen does not start from the device list of
  // the one built before it.
  TessaraGlobalHandler::resetSharedInstance();
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  tessaraDevices::Entries entries;
  entries.emplace_back(Value{{"korvono", "TC000001"},
                             {"name", "Front door"},
                             {"model", "TC-5020"},
                             {"mac", "B0:C5:54:00:00:01"},
                             {"online", "1"},
                             {"group", "CAMERA"},
                             {"feature", Value::array({"SDCARD", "LR"})}});
  hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(entries)));
  if (auto cameras = hub->cameraHandler())
    cameras->setCommandSeam([](std::string_view op, const std::string&, const Value&) -> Value {
      // The configuration request is answered with a record, motion status 1 and sound status 0;
      // every other command gets false.
      if (op == "camGetConfigure:")
        return Value{{"MD", {{"MotionDetection_Status", "1"}}}, {"SD", {{"SoundDetection_Status", "0"}}}};
      return false;
    });
}

std::shared_ptr<ViewController> makePage(const std::string& screen) {
  if (screen == "lr-intro" || screen == "lr-intro-eu") return std::make_shared<LRIntroViewController>();
  if (screen == "lr-nosupport") return std::make_shared<NoSupportDeviceViewController>();
  if (screen == "lr-success") return std::make_shared<LocalRecordingSuccessViewController>();
  if (screen == "lr-picker-pair" || screen == "lr-picker-unpair") {
    auto picker = std::make_shared<LocalRecordingSelectDevice>();
    // The layout name can stay empty because the picker's initWithNibName ignores it and keeps
    // just the mode.
    picker->initWithNibName("", screen == "lr-picker-pair" ? LocalRecordingSelectDevice::kPair
                                                           : LocalRecordingSelectDevice::kUnpair);
    return picker;
  }
  auto cam = camera("Front door", "TC000001", 1, false);
  if (screen == "lr-volumes") {
    auto page = std::make_shared<LocalRecordingStorageVolumeSelectionViewController>();
    page->setDevObj(cam);
    return page;
  }
  // Both names open the same page; fillGalleryPage later decides by name whether it receives a
  // failure or its data.
  if (screen == "lr-storage" || screen == "lr-failed") {
    auto page = std::make_shared<LocalRecordingStorageSettingVolumeSelectionViewController>();
    page->setDevObj(cam);
    return page;
  }
  if (screen == "lr-type") {
    auto page = std::make_shared<LocalRecordingTypeCtrler>();
    page->setConfig(pairing(0));
    page->setDevObj(cam);
    return page;
  }
  if (screen == "lr-triggers") {
    auto page = EventTriggerSettingTableViewController::init();
    page->setConfig(pairing(0));
    page->setDevObj(cam);
    return page;
  }
  // lr-storagefull passes a pairing and 0, the notify variant no pairing and 2. The callback is
  // empty, so a choice made on the page changes nothing outside it.
  const bool withConfig = screen == "lr-storagefull";
  return LocalRecordingStorageFullSolutionCtrler::initWithConfig(withConfig ? pairing(0) : nullptr, withConfig ? 0 : 2,
                                                                 [](uint64_t) {});
}

// What the page shows once its answers are in.
void fillGalleryPage(const std::string& screen, ViewController& page) {
  // The page's type picks the branch and the screen name the variant within it. Pages of a type
  // not listed here, such as the introduction or the event triggers, stay as they settled.
  if (auto* picker = dynamic_cast<LocalRecordingSelectDevice*>(&page)) {
    // The pairing list covers three row states: Front door is ready, Garden has a firmware upgrade
    // due, and Garage has status 0, so its row ignores taps.
    if (screen == "lr-picker-pair")
      picker->showDevices({camera("Front door", "TC000001", 1, false), camera("Garden", "TC000003", 1, true),
                           camera("Garage", "TC000004", 0, false)});
    else
      picker->showDevices({camera("Front door", "TC000001", 1, false), camera("Hallway", "TC000005", 1, false)});
  } else if (auto* volumes = dynamic_cast<LocalRecordingStorageVolumeSelectionViewController*>(&page)) {
    // The recorders go in first, since row 0 has to exist before it can be selected. The row is
    // marked in the table and also passed to the page's own handler, so that both hold the same
    // choice.
    volumes->onRecordingDidReceiveData({262, std::any(recorders(false)), "", 1});
    if (auto tv = volumes->tableView()) {
      tv->selectRowAtIndexPath(IndexPath::forRow(0, 0), false, TableViewScrollPosition::None);
      volumes->didSelectRowAtIndexPath(*tv, IndexPath::forRow(0, 0));
    }
  } else if (auto* settings = dynamic_cast<LocalRecordingStorageSettingVolumeSelectionViewController*>(&page)) {
    if (screen == "lr-failed") {
      // The failure carries no data, and the return keeps the recorder list and pairing from
      // following it.
      settings->onRecordingDidReceiveData({259, {}, "", 1});
      return;
    }
    // The recorder list comes before the pairing, whose volume usb1_1 is part of that list.
    settings->onRecordingDidReceiveData({262, std::any(recorders(true)), "", 1});
    settings->onRecordingDidReceiveData({258, std::any(pairing(1)), "", 1});
  } else if (auto* full = dynamic_cast<LocalRecordingStorageFullSolutionCtrler*>(&page)) {
    // A change not yet applied: the panel is up.
    if (screen == "lr-storagefull")
      if (auto tv = full->tableView()) full->didSelectRowAtIndexPath(*tv, IndexPath::forRow(1, 0));
  }
}

}  // namespace

std::vector<std::string> LocalRecordingGallery::screens() {
  return {std::begin(kScreens), std::end(kScreens)};
}

void LocalRecordingGallery::settle() {
  auto& loop = platform::RunLoop::main();
  // Six steps of 0.25 s move the clock 1.5 s in all. Ready work is drained before each step, and
  // the call after the loop handles what the last step made due.
  for (int i = 0; i < 6; ++i) {
    loop.runUntilIdle();
    loop.advanceSeconds(0.25);
  }
  loop.runUntilIdle();
}

std::shared_ptr<Window> LocalRecordingGallery::build(const std::string& screen, const std::shared_ptr<Window>& window) {
  // Written before any page exists, so that a page can read the site while it loads. Every screen
  // except lr-intro-eu gets us, which also replaces a value left by an earlier build.
  platform::UserDefaults::standard().setObject("oa_usersite", screen == "lr-intro-eu" ? "eu" : "us");
  installHub();
  auto root = std::make_shared<ViewController>();
  auto nav = tessaraBaseNavigationController::create(root);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  platform::RunLoop::main().runUntilIdle();
  auto page = makePage(screen);
  nav->pushViewController(page, false);
  // The picker refills its list from the hub in viewWillAppear, so it must have appeared before
  // fillGalleryPage calls showDevices; in the opposite order the demo cameras would be lost.
  settle();
  fillGalleryPage(screen, *page);
  settle();
  window->layoutIfNeeded();
  return window;
}

// Removing the key leaves no site set, whatever it was before build. The seam is cleared if a hub
// and its camera handler exist.
void LocalRecordingGallery::tearDown() {
  platform::UserDefaults::standard().removeObjectForKey("oa_usersite");
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    if (auto cameras = hub->cameraHandler()) cameras->setCommandSeam(nullptr);
}
