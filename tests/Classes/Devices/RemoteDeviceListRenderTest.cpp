// The cloud list drawn for a person to look at, phone and tablet: each state is rendered from the
// real hub and list, written as a PNG (cloudlist-<state>[_iPad].png in the temporary folder) and
// read back; the picture must have the screen's size and real content. TESSARA_RENDER_DIR names a
// folder to keep them in.
#include <cstdlib>
#include <filesystem>
#include "Classes/Utility/NotificationCenterHandler.h"

#include "Classes/Account/AccountPages.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "Classes/Router/RouterPages.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "CloudListFixture.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Render.h"

using namespace cloudlist;
using namespace platform::ui;

namespace {

class CloudListRender : public Fixture {
 protected:
  // TESSARA_RENDER_DIR keeps the pictures for a person; by default they go with the test's home.
  static std::filesystem::path folder() {
    const char* dir = std::getenv("TESSARA_RENDER_DIR");
    return dir && *dir ? std::filesystem::path(dir) : platform::paths::temporaryDirectory();
  }
  // Renders the window, writes it and checks what came back.
  void check(const std::string& state) {
    window->layoutIfNeeded();
    auto img = render::renderView(*window);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), tablet() ? 1024 : 320) << state;
    EXPECT_EQ(img->pixelHeight(), tablet() ? 768 : 568) << state;
    const auto stats = render::statsOf(*img);
    EXPECT_GT(stats.distinctColors, 20u) << state << ": a blank or flat picture";
    EXPECT_GT(stats.nonBackgroundFraction, 0.05) << state;
    const auto file = folder() / ("cloudlist-" + state + (tablet() ? "_iPad" : "") + ".png");
    ASSERT_TRUE(render::writePNG(*img, file.string())) << file;
    auto back = Image::fromPNGFile(file.string());
    ASSERT_TRUE(back);
    EXPECT_EQ(render::meanAbsoluteDifference(*img, *back), 0) << state;
    last = img;
  }
  void replace(const std::vector<Device>& devices) {
    tessaraDevices::Entries e;
    for (const auto& d : devices) {
      Value v{{"korvono", d.number}, {"mac", d.mac},       {"name", d.name},
              {"group", d.group},    {"online", d.online}, {"model", "TC-" + d.number.substr(6)}};
      if (!d.apps.is_null()) v["app"] = d.apps;
      e.emplace_back(v);
    }
    hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(e)));
    list->reloadData(hub->remoteDevice());
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<Image> last;
};

TEST_P(CloudListRender, DevicesInEachState) {
  const Value ours = Value::array({"tessara Lite"});
  replace({{"30000001", "Living room", "CAMERA", "1", ours, "B0:C5:54:00:02:01"},
           {"30000002", "Garden (offline)", "CAMERA", "0", ours, "B0:C5:54:00:02:02"},
           {"30000003", "Hall (Wi-Fi change)", "CAMERA", "1", ours, "B0:C5:54:00:02:03"},
           {"30000004", "Gate", "ROUTER", "1", ours, "B0:C5:54:00:02:04"},
           {"30000005", "Store", "NVR", "1", ours, "B0:C5:54:00:02:05"},
           {"30000006", "Other app's", "CAMERA", "1", Value::array(), "B0:C5:54:00:02:06"}});
  hub->setDeviceIsProgressing(1, true, "30000003", "B0:C5:54:00:02:03", Value::object());
  table()->reloadData();
  check("states");
}

TEST_P(CloudListRender, EmptyList) {
  replace({});
  check("empty");
}

TEST_P(CloudListRender, RowAtFortyTwoPercent) {
  NotificationCenterHandler::sharedInstance().postNotificationName(
      "fwUpgradeStatusChange", FWUpgradeStatus("b0c554000001", Value(42), Value(2)));
  check("upgrade42");
}

TEST_P(CloudListRender, OrderingWithItsHint) {
  longPress();
  ASSERT_TRUE(list->isOrdering());
  advance(0.5);
  check("ordering");
}

TEST_P(CloudListRender, OrderChangedAlert) {
  longPress();
  table()->userMoveRow(IndexPath::forRow(0, 0), IndexPath::forRow(2, 0));
  list->cancelClicked();
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTag(), RemoteDeviceListViewController::kTagOrderChanged);
  check("alert2338");
}

TEST_P(CloudListRender, DevicePagesAndTheirBars) {
  // The pages of the other folders, as the application registers them.
  registerLiveViewPages();
  registerRouterPages();
  registerSDPlaybackPages();
  registerAccountPages();
  struct Case {
    int64_t row;
    const char* state;
    uint64_t page;
  };
  for (auto c : {Case{0, "camera", 0}, Case{1, "router", 10}, Case{2, "recorder", 8}}) {
    SCOPED_TRACE(c.state);
    if (tablet()) {
      contentNav()->popToRootViewControllerAnimated(false);
      list->clearSelection();
      hub->setCurrRemoteDeviceMac(std::nullopt);
    } else {
      phoneNavigation()->popToViewController(hub->mainTabBarController(), false);
    }
    advance(1);
    // The recorder is offline in the account: bring it online for its page.
    hub->remoteDevice()->dictionaryAt(2)->operator[]("online") = "1";
    scriptCheckPasses(platform::stringValue(*hub->remoteDevice()->dictionaryAt(c.row), "korvono"));
    tapAndWait(c.row);
    auto page = topPage();
    ASSERT_TRUE(page);
    // The device's page shows its group's bar (the tablet's page bar).
    if (tablet()) list->setSegmentEnable(true, c.page, *page);
    advance(1);
    check(std::string("page-") + c.state);
    if (tablet() && c.page == RemoteDeviceListViewController::kPageRecorderChannels) {
      // The recorder's bar is one segment showing its picture, white on the selected blue: not an
      // empty blue button.
      auto left = page->navigationItem().leftBarButtonItem();
      auto segments = left ? std::dynamic_pointer_cast<SegmentedControl>(left->customView()) : nullptr;
      ASSERT_TRUE(segments);
      ASSERT_TRUE(segments->imageForSegment(0));
      EXPECT_FALSE(segments->imageForSegment(0)->isPlaceholder()) << segments->imageForSegment(0)->name();
      // Drawn by itself (the page's connecting display dims the window meanwhile).
      const auto drawn = render::renderView(*segments);
      ASSERT_TRUE(drawn);
      int white = 0, all = 0;
      for (int y = 3; y < drawn->pixelHeight() - 3; ++y)
        for (int x = 3; x < drawn->pixelWidth() - 3; ++x, ++all) {
          const Color px = drawn->pixelAt(x, y);
          if (px.r > 0.9 && px.g > 0.9 && px.b > 0.9) ++white;
        }
      ASSERT_GT(all, 100);
      EXPECT_GT(white, all / 20) << "the recorder's segment shows no picture";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, CloudListRender, ::testing::Bool(), idiomName);

}  // namespace
