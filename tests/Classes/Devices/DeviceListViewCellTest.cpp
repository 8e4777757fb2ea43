// The device cell over the real hub signed in to the simulated home network, whose feature file
// lists the maker's other applications with their icons: application rows and their launch, the
// feature row, the firmware progress, and one cell reused across rows and lists.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Classes/Core/TessaraLauncher.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "DeviceListHome.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

namespace devicetests {
namespace {

using platform::Value;
using namespace platform::ui;

// Drives one device cell through its application, feature, firmware and plain layouts and checks
// what it shows and what a tap sets off. SetUp starts a signed-in phone hub, reads the application
// names in feature file order and puts the cell in a window of its own, where a second driver
// finds and taps buttons. The tag links a button to its meaning: the index in the list for
// applications, a fixed code for features. Results are read from the shared Application's opened
// URLs, from posted notifications or from analytics hits. Tests send the same cell through several
// layouts, so leftovers of an earlier one show up. The table reuse test at the end needs no hub
// and brings its own data source.
class DeviceListViewCellTest : public DeviceListHome {
 protected:
  void SetUp() override {
    startHub(false);
    // The other applications in the feature file's order of the demo settings.
    const Value apps = demo().at("other_apps");
    // The loop runs over a copy, because demo() returns by value and a reference into its result
    // would dangle after that statement.
    for (const auto& a : apps) names.push_back(platform::stringValue(a, "name"));
    // Eight is the least the tests can work with: they call first(8) and index names[7].
    ASSERT_GE(names.size(), 8u);
    // schemeOf and the introduction page check look names up with at(), so each name must be a key
    // of the hub's application list.
    for (const auto& n : names) ASSERT_TRUE(hub->dicAppList().contains(n)) << n;
    cellWindow = std::make_shared<Window>(Rect{0, 0, 320, 568});
    cell = DeviceListViewCell::loadFromLayout();
    ASSERT_TRUE(cell);
    cell->setFrame({0, 0, 320, 107});
    cellWindow->addSubview(cell);
    cellDriver = std::make_unique<platform::ui::testing::Driver>(cellWindow);
  }
  // The cell, its driver and its window go before the base tears down the hub and resets the
  // shared Application. The override replaces the base's method, so the base has to be called here
  // explicitly.
  void TearDown() override {
    cellDriver.reset();
    cell.reset();
    cellWindow.reset();
    DeviceListHome::TearDown();
  }
  std::string schemeOf(const std::string& name) const {
    return platform::stringValue(hub->dicAppList().at(name), "URL_scheme");
  }
  // The buttons the cell shows now, by tag.
  std::vector<std::shared_ptr<Button>> buttons() const {
    std::vector<std::shared_ptr<Button>> out;
    // The search goes through the whole cell, but only direct children of the content view count
    // as the row's buttons. The order found is kept, and the feature test relies on it being left
    // to right.
    for (auto& b : cellDriver->findAllOf<Button>(cell))
      if (b->superview() == cell->contentView()) out.push_back(b);
    return out;
  }
  std::vector<int64_t> tags() const {
    std::vector<int64_t> out;
    for (auto& b : buttons()) out.push_back(b->tag());
    return out;
  }
  std::shared_ptr<Button> buttonWithTag(int64_t tag) const {
    for (auto& b : buttons())
      if (b->tag() == tag) return b;
    // Null means that no button now on the cell carries the tag.
    return nullptr;
  }
  void installAll() {
    // An application counts as installed once its URL scheme is registered. Without this, a tap
    // opens the introduction page instead of launching.
    for (const auto& n : names) Application::shared().registerInstalledScheme(schemeOf(n));
  }
  // A prefix of names, so a button's tag is an index into names as well as into the list passed to
  // the cell. n must not exceed names.size(); 0 gives an empty list.
  std::vector<std::string> first(size_t n) const { return {names.begin(), names.begin() + static_cast<long>(n)}; }

  std::vector<std::string> names;
  std::shared_ptr<Window> cellWindow;
  std::shared_ptr<DeviceListViewCell> cell;
  std::unique_ptr<platform::ui::testing::Driver> cellDriver;
};

TEST_F(DeviceListViewCellTest, ApplicationRowsHoldThreeButtonsEachTaggedByListIndex) {
  struct Case {
    size_t names;
    int64_t row;
    std::vector<int64_t> tags;
  };
  // Row r starts at index 3r and holds up to three names. With 7 names, row 2 starts at 6 and
  // shows only tag 6, and row 3 would start at 9 and is empty.
  const std::vector<Case> cases = {
      {6, 0, {0, 1, 2}}, {6, 1, {3, 4, 5}}, {6, 2, {}},     {7, 0, {0, 1, 2}}, {7, 1, {3, 4, 5}}, {7, 2, {6}},
      {7, 3, {}},        {8, 2, {6, 7}},    {2, 0, {0, 1}}, {0, 0, {}},        {3, 1, {}},
  };
  // One cell runs through the cases in turn, so old buttons have to go: after tags 3, 4, 5 the
  // next case, row 2 of 6 names, expects none.
  for (const auto& c : cases) {
    cell->updateAppsTableCell(first(c.names), c.row);
    EXPECT_EQ(tags(), c.tags) << c.names << " names, row " << c.row;
    EXPECT_DOUBLE_EQ(cell->frame().height(), 107);
    EXPECT_EQ(cell->selectionStyle(), TableViewCellSelectionStyle::None);
    for (auto& b : buttons()) {
      // The column is the tag modulo 3: tag 5 sits in column 2, at x = 214, and tag 6 is back at
      // 0.
      EXPECT_DOUBLE_EQ(b->frame().minX(), 107.0 * static_cast<double>(b->tag() % 3));
      EXPECT_EQ(cellDriver->textOf(*cellDriver->findByClass("Label", b)), names[static_cast<size_t>(b->tag())]);
    }
  }
}

TEST_F(DeviceListViewCellTest, EighthApplicationLaunchesWithTheAccountAndToken) {
  installAll();
  const int64_t cam = cloudIndexOfGroup("CAMERA");
  const auto* camera = hub->remoteDevice()->dictionaryAt(cam);
  // The launch takes its device number from the hub's current device, so this has to be set before
  // the tap.
  hub->setCurrRemoteDeviceMac(platform::stringValue(*camera, "mac"));
  cell->updateAppsTableCell(first(8), 2);
  // Row 2 of eight names holds tags 6 and 7. Tag 7 is in column 1, since 7 % 3 = 1, hence the x of
  // 107 below.
  auto button = buttonWithTag(7);
  ASSERT_TRUE(button);
  EXPECT_DOUBLE_EQ(button->frame().minX(), 107);
  ASSERT_TRUE(cellDriver->tap(button)) << cellDriver->lastError();
  const auto& opened = Application::shared().openedURLs();
  ASSERT_EQ(opened.size(), 1u);
  const std::string url = opened.back();
  const std::string scheme = schemeOf(names[7]);
  // rfind from position 0 matches only at the start, which makes this a prefix test.
  ASSERT_EQ(url.rfind(scheme + "://?arg=", 0), 0u) << url;
  launchargs::LaunchError error = launchargs::LaunchError::None;
  // The argument is encoded, so it is decoded with the launch key from the settings before its
  // fields are compared.
  auto launch = launchargs::decodeLaunchURL(url, platform::settingString("launch", "launchKey", ""), &error);
  ASSERT_TRUE(launch) << launchargs::describe(error);
  EXPECT_EQ(launch->strAccount(), platform::stringValue(demo(), "account"));
  EXPECT_EQ(launch->strPassword(), platform::stringValue(demo(), "password"));
  EXPECT_EQ(launch->strTessaraNo(), platform::stringValue(*camera, "korvono"));
  // startHub removes oa_host before signing in, so the value compared here was stored during this
  // start.
  EXPECT_EQ(launch->strSite(), platform::UserDefaults::standard().stringForKey("oa_host"));
  // Checked first, because two empty tokens would also pass the equality below.
  EXPECT_FALSE(launch->strAccessToken().empty());
  EXPECT_EQ(launch->strAccessToken(), hub->tsi()->oaAPI()->accessToken());
  EXPECT_EQ(launch->strLID(), "tessaralite");
  EXPECT_EQ(launch->strEvent(), "launch");
  EXPECT_EQ(launch->strMessage(), "");
}

TEST_F(DeviceListViewCellTest, LaunchWithoutCurrentDevicePassesAnEmptyNumber) {
  installAll();
  // startHub made a new hub and no current device is set on it, so the number stays empty while
  // the account is still passed.
  cell->updateAppsTableCell(first(3), 0);
  ASSERT_TRUE(cellDriver->tap(buttonWithTag(0)));
  ASSERT_EQ(Application::shared().openedURLs().size(), 1u);
  auto launch = launchargs::decodeLaunchURL(Application::shared().openedURLs().back(),
                                            platform::settingString("launch", "launchKey", ""));
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->strTessaraNo(), "");
  EXPECT_EQ(launch->strAccount(), platform::stringValue(demo(), "account"));
}

TEST_F(DeviceListViewCellTest, UninstalledApplicationShowsTheOverlayAndOpensItsIntroduction) {
  // Only the first is installed.
  Application::shared().registerInstalledScheme(schemeOf(names[0]));
  cell->updateAppsTableCell(first(3), 0);
  // The overlay is looked for inside each button, so one button's badge can't be taken for
  // another's.
  EXPECT_FALSE(cellDriver->findByTestId("readyForInstall", buttonWithTag(0)));
  auto overlay = cellDriver->findByTestId("readyForInstall", buttonWithTag(1));
  ASSERT_TRUE(overlay);
  // A badge on the icon's corner, clear of the icon and the name.
  EXPECT_EQ(overlay->frame(), (Rect{66, 14, 24, 24}));
  ASSERT_TRUE(cellDriver->tap(buttonWithTag(1))) << cellDriver->lastError();
  // Exactly one URL shows that the introduction page was opened instead of a launch, not in
  // addition to one.
  ASSERT_EQ(Application::shared().openedURLs().size(), 1u);
  EXPECT_EQ(Application::shared().openedURLs().back(),
            platform::stringValue(hub->dicAppList().at(names[1]), "IntroPage"));
}

TEST_F(DeviceListViewCellTest, IconsLoadFromTheContentServer) {
  cell->updateAppsTableCell(first(3), 0);
  std::vector<std::shared_ptr<AsyncImageView>> icons;
  for (auto& b : buttons()) {
    auto icon = std::dynamic_pointer_cast<AsyncImageView>(b->viewWithTag(DeviceListViewCell::kAppIconTag));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->frame(), (Rect{28, 8, 50, 50}));
    // The icon lies on the button and must let touches through, or a tap on the picture would not
    // reach the button.
    EXPECT_FALSE(icon->isUserInteractionEnabled());
    icons.push_back(icon);
  }
  // The icons arrive over the network, so the wait keeps the run loop turning. An icon counts as
  // drawn only when it has a subview and is no longer loading; the end of loading alone would not
  // show that anything was drawn.
  ASSERT_TRUE(waitFor([&] {
    for (auto& i : icons)
      if (i->subviews().empty() || i->isLoading()) return false;
    return true;
  })) << "icons not drawn";
}

TEST_F(DeviceListViewCellTest, FeatureButtonsPostTheirCodes) {
  // The log observes from its construction until the end of the test, so it has to exist before
  // the first tap.
  PostLog posts(kFeatureButtonClickNotification);
  const std::vector<std::string> features = {"_camera", "_router",    "_setting",   "_sdcard",
                                             "_nvr",    "_fwupgrade", "_fwversion", "_remove"};
  // Eight buttons of 107 need a width of 856. In the usual 320 the later ones would lie outside
  // the cell and the window, where a tap can't reach them.
  cell->setFrame({0, 0, 107 * 8, 107});
  cellWindow->setFrame({0, 0, 107 * 8, 568});
  cell->updateFeatureTableCell(features);
  ASSERT_EQ(buttons().size(), 8u);
  // "_camera" and "_nvr" share a title, so only their codes, 0 and 4, tell them apart.
  const std::vector<std::string> titles = {
      "TABLE_CELL_NAME_LIVE", "TABLE_CELL_NAME_ROUTER", "TABLE_CELL_NAME_SETTING", "TABLE_CELL_NAME_PLAYBACK",
      "TABLE_CELL_NAME_LIVE", "UPGRADE_FIRMWARE",       "FIRMWARE_VERSION",        "REMOVE_DEVICE"};
  for (size_t i = 0; i < features.size(); ++i) {
    auto b = buttons()[i];
    // The features are listed in the order of their codes, so position and tag agree here; the
    // shorter strip below separates the two.
    EXPECT_EQ(b->tag(), static_cast<int64_t>(i));
    EXPECT_DOUBLE_EQ(b->frame().minX(), 107.0 * static_cast<double>(i));
    EXPECT_TRUE(cellDriver->findByText(platform::localizedString(titles[i]), b)) << features[i];
    ASSERT_TRUE(cellDriver->tap(b)) << features[i] << " " << cellDriver->lastError();
  }
  // numbers() turns a post that holds no int64_t into -999, so this checks the type of the posted
  // objects as well as their values and order.
  EXPECT_EQ(posts.numbers(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // A strip of fewer names draws only those, from the left.
  cell->updateFeatureTableCell({"_remove", "_camera"});
  // The tag follows the feature's name, not its place: "_remove" stands first and still carries 7.
  EXPECT_EQ(tags(), (std::vector<int64_t>{7, 0}));
  cell->updateFeatureTableCell({});
  EXPECT_TRUE(buttons().empty());
}

TEST_F(DeviceListViewCellTest, FirmwareStepsShowTextAndPercentageOrSpinner) {
  struct Case {
    int64_t step, percentage;
    const char* key;
    const char* accessory;  // null: a spinner
  };
  // Only step 2 shows a percentage, and only from 0 up: 0 gives "0%", while -1 gives a spinner.
  // Other steps ignore the number, so step 3 at 100 still spins, and step 9 takes the general
  // upgrading text.
  const std::vector<Case> cases = {
      {0, -1, "PREPARING", nullptr},           {1, 10, "PREPARING", nullptr}, {2, 42, "DOWNLOADING", "42%"},
      {2, -1, "DOWNLOADING", nullptr},         {2, 0, "DOWNLOADING", "0%"},   {3, 100, "INSTALLING", nullptr},
      {9, 50, "INDICATOR_UPGRADING", nullptr},
  };
  cell->updateLargeTableCellWithDetail(true);
  // An image is put in place first, so that its absence later shows the update removed it.
  cell->statusIamgeView->setImage(Image::named("remote_icon"));
  // The cases run on one cell to test the changes between them: from spinner to "42%" the spinner
  // must go, and from "42%" back to a spinner the label must go.
  for (const auto& c : cases) {
    cell->updateWithFWUpgradeStatus(FWUpgradeStatus("b0c5540de001", Value(c.percentage), Value(c.step)));
    const std::string what = "step " + std::to_string(c.step) + " at " + std::to_string(c.percentage);
    EXPECT_EQ(cell->detailLabel->text(), platform::localizedString(c.key)) << what;
    EXPECT_FALSE(cell->statusIamgeView->image()) << what;
    const auto spinners = cellDriver->findAllOf<ActivityIndicatorView>(cell->statusIamgeView);
    if (c.accessory) {
      auto label = std::dynamic_pointer_cast<Label>(cell->accessoryView());
      ASSERT_TRUE(label) << what;
      EXPECT_EQ(label->text(), c.accessory);
      EXPECT_EQ(label->textAlignment(), TextAlignment::Right);
      EXPECT_TRUE(spinners.empty()) << what;
    } else {
      EXPECT_FALSE(cell->accessoryView()) << what;
      // The first two cases both ask for a spinner, so an update that added one without removing
      // the last would show two.
      ASSERT_EQ(spinners.size(), 1u) << what << ": one spinner, never a second";
      EXPECT_TRUE(spinners[0]->isAnimating());
      EXPECT_EQ(spinners[0]->frame(), (Rect{5, 5, 20, 20}));
    }
  }
}

TEST_F(DeviceListViewCellTest, ReusedCellShowsAndLaunchesOnlyTheSecondList) {
  installAll();
  // A cell first serves row 2 of the eight applications, with the progress of a device...
  cell->updateAppsTableCell(first(8), 2);
  // Step 2 at 42 leaves a "42%" label as the accessory view, which the next list must not inherit.
  cell->updateWithFWUpgradeStatus(FWUpgradeStatus("b0c5540de001", Value(42), Value(2)));
  // The test holds its own pointer, so the view can still be asked for its superview after the
  // cell lets go of it.
  auto attached = make<View>(Rect{0, 0, 10, 10});
  cell->attachView(attached);
  ASSERT_EQ(tags(), (std::vector<int64_t>{6, 7}));
  // ...then row 0 of a list of four others (the last four, in reverse).
  std::vector<std::string> second = {names[7], names[6], names[5], names[4]};
  cell->updateAppsTableCell(second, 0);
  EXPECT_EQ(tags(), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(cell->detailarray(), second);
  EXPECT_FALSE(cell->accessoryView()) << "the percentage of the earlier row stays behind";
  EXPECT_FALSE(attached->superview()) << "views a list attached for the earlier row stay behind";
  for (auto& b : buttons())
    EXPECT_EQ(cellDriver->textOf(*cellDriver->findByClass("Label", b)), second[static_cast<size_t>(b->tag())]);
  for (int64_t tag = 0; tag < 3; ++tag) {
    ASSERT_TRUE(cellDriver->tap(buttonWithTag(tag)));
    const auto& url = Application::shared().openedURLs().back();
    EXPECT_EQ(url.rfind(schemeOf(second[static_cast<size_t>(tag)]) + "://", 0), 0u) << url;
  }
  // A tag outside the list now shown launches nothing.
  const size_t before = Application::shared().openedURLs().size();
  // The handler is called directly because no button on the cell carries these tags. Tag 7 was
  // valid for the eight names but is past the end of the four now set, and -1 lies below the
  // range.
  Button stray;
  stray.setTag(7);
  cell->appButtonClicked(stray);
  stray.setTag(-1);
  cell->appButtonClicked(stray);
  EXPECT_EQ(Application::shared().openedURLs().size(), before);
  // Back to a device row: no application buttons remain.
  cell->updateLargeTableCellWithDetail(false);
  EXPECT_TRUE(buttons().empty());
  // The height has to come back from the 107 of application rows to the 76 of a device row.
  EXPECT_DOUBLE_EQ(cell->frame().height(), 76);
}

TEST_F(DeviceListViewCellTest, PlainLayoutsPlaceTheLabels) {
  // The layouts are applied in turn to one cell, so each must set the label frames itself and not
  // rely on the one before.
  cell->updateLargeTableCellWithDetail(true);
  EXPECT_EQ(cell->primaryLabel->frame(), (Rect{22, 34, 250, 20}));
  EXPECT_EQ(cell->detailLabel->frame(), (Rect{22, 52, 250, 20}));
  EXPECT_EQ(cell->detailLabel->numberOfLines(), 0);
  EXPECT_FALSE(cell->backImageView->superview());
  cell->updateLargeTableCellWithDetail(false);
  EXPECT_EQ(cell->primaryLabel->frame(), (Rect{22, 42, 286, 20}));
  cell->updateDefaultTableCell();
  EXPECT_EQ(cell->primaryLabel->frame(), (Rect{22, 13, 286, 20}));
  // A new cell is needed, because the large layout has already taken the background off the first
  // one and the settings layout is expected to keep it, not to bring it back.
  auto fresh = DeviceListViewCell::loadFromLayout();
  fresh->updateSettingTableCell();
  EXPECT_EQ(fresh->primaryLabel->frame(), (Rect{70, 28, 250, 20}));
  EXPECT_EQ(fresh->detailLabel->frame(), (Rect{28, 40, 20, 10}));
  EXPECT_EQ(fresh->detailLabel->textAlignment(), TextAlignment::Center);
  EXPECT_EQ(fresh->coverImageView->frame(), (Rect{26, 26, 24, 24}));
  EXPECT_TRUE(fresh->backImageView->superview()) << "the settings layout keeps the background";
}

// Everything the run wrote as logs (setup log, module trace files) and what it printed.
std::string everyLog() {
  std::string all;
  std::error_code ec;
  // The error_code overloads don't throw: if the data directory can't be opened, the loop ends at
  // once and the result is empty.
  for (auto it = std::filesystem::recursive_directory_iterator(platform::paths::dataDirectory(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const auto name = it->path().filename().string();
    // A file is read if its name contains "log" or its extension is .txt; others, such as a
    // settings file, are skipped.
    if (name.find("log") == std::string::npos && it->path().extension() != ".txt") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

TEST_F(DeviceListViewCellTest, PasswordAndTokenReachNoLogOrAnalyticsLabel) {
  auto& analytics = platform::AnalyticsClient::sharedInstance();
  // Hits left from earlier tests would upset the count of two below.
  analytics.reset();
  std::vector<platform::AnalyticsHit> hits;
  analytics.trackerWithTrackingId("UA-TEST-1");
  // The sink writes into hits by reference, so hits must outlive every dispatch that can reach it.
  // Returning true reports the batch as taken.
  analytics.setSink([&](std::span<const platform::AnalyticsHit> batch) {
    hits.insert(hits.end(), batch.begin(), batch.end());
    return true;
  });
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  installAll();
  const int64_t cam = cloudIndexOfGroup("CAMERA");
  hub->setCurrRemoteDeviceMac(platform::stringValue(*hub->remoteDevice()->dictionaryAt(cam), "mac"));
  // The cell reports launches to analytics only on request, and the checks below need those hits.
  cell->shouldSendGA = true;
  cell->updateAppsTableCell(first(8), 2);
  ASSERT_TRUE(cellDriver->tap(buttonWithTag(7)));
  Application::shared().registerInstalledScheme("never");  // keeps the platform's list busy
  // A list of one name puts names[1] at tag 0, so the second tap starts a different application
  // from the first.
  cell->updateAppsTableCell({names[1]}, 0);
  ASSERT_TRUE(cellDriver->tap(buttonWithTag(0)));
  // Hits reach the sink on dispatch, so this comes before they are counted.
  analytics.dispatch();
  // Reading the captured text also ends the capture, so both streams are read once, after the last
  // tap.
  const std::string printed = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  const std::string password = platform::stringValue(demo(), "password");
  const std::string token = hub->tsi()->oaAPI()->accessToken();
  // An empty token would be found at position 0 of any text and make the searches below fail for
  // the wrong reason.
  ASSERT_FALSE(token.empty());
  ASSERT_EQ(hits.size(), 2u);
  const auto* device = hub->remoteDevice()->dictionaryAt(cam);
  EXPECT_EQ(hits[0].event.category, "Launcher");
  EXPECT_EQ(hits[0].event.action, "Launcher_App_Type");
  // The label joins the application's name, the model and the hardware version of the current
  // device with a comma and a space.
  EXPECT_EQ(hits[0].event.label.value_or(""), names[7] + ", " + platform::stringValue(*device, "model") + ", " +
                                                  platform::stringValue(*device, "hw_ver"));
  EXPECT_EQ(hits[0].event.value, 1);
  for (const auto& h : hits) {
    const std::string label = h.event.label.value_or("");
    EXPECT_EQ(label.find(password), std::string::npos);
    EXPECT_EQ(label.find(token), std::string::npos);
    // "arg=" begins the launch URL's argument, so this also rules out a label that carries the
    // encoded form.
    EXPECT_EQ(label.find("arg="), std::string::npos);
  }
  // The files are read after the launches and the dispatch, so what those steps wrote is included.
  const std::string logs = everyLog() + printed;
  EXPECT_EQ(logs.find(password), std::string::npos);
  EXPECT_EQ(logs.find(token), std::string::npos);
  analytics.reset();
}

}  // namespace
}  // namespace devicetests

namespace devicetests {
namespace {

// A table hands the cell of a feature row to a device row on the next reload: the device row
// starts from the layout (outlets in place, background back, no buttons).
class OneRowSource : public platform::ui::TableViewDataSource {
 public:
  // Chooses the kind of row built next; a change takes effect only when the table reloads.
  bool features = true;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath&) override {
    auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(
        tv.dequeueReusableCellWithIdentifier(DeviceListViewCell::kReuseIdentifier));
    // The queue is empty on the first load, so the cast gives null and a new cell is made from the
    // layout.
    if (!cell) cell = DeviceListViewCell::loadFromLayout();
    if (features) {
      cell->updateFeatureTableCell({"_camera", "_remove"});
    } else {
      // The device row sets only a text and calls no layout method, so any layout the test finds
      // on it comes from the reuse itself.
      cell->primaryLabel->setText("Front door");
    }
    return cell;
  }
};

TEST(DeviceListViewCellReuse, TableReuseStartsFromTheLayout) {
  platform::RunLoop::main().useVirtualClock(true);
  platform::ui::Application::shared().reset();
  // No hub start registers the pages here, so the layouts are registered before the first cell is
  // loaded.
  registerDeviceLayouts();
  // A cell that never served a row gives the expected frames and selection style.
  auto fresh = DeviceListViewCell::loadFromLayout();
  auto source = std::make_shared<OneRowSource>();
  auto table = std::make_shared<platform::ui::TableView>(platform::ui::Rect{0, 0, 320, 480});
  table->setDataSource(source);
  table->reloadData();
  auto first = std::dynamic_pointer_cast<DeviceListViewCell>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(first);
  // The feature row takes the background off. Without this check, finding it on the device row
  // later would not prove that it was put back.
  EXPECT_FALSE(first->backImageView->superview());
  source->features = false;
  table->reloadData();
  auto second = std::dynamic_pointer_cast<DeviceListViewCell>(table->cellForRowAtIndexPath({0, 0}));
  // If the table made a second cell, the checks below would pass without testing reuse, so the
  // test stops here in that case.
  ASSERT_EQ(second, first) << "the table reuses the cell";
  for (const auto& v : second->contentView()->subviews())
    EXPECT_FALSE(std::dynamic_pointer_cast<platform::ui::Button>(v)) << "a feature button stayed";
  EXPECT_EQ(second->primaryLabel->frame(), fresh->primaryLabel->frame());
  EXPECT_EQ(second->detailLabel->frame(), fresh->detailLabel->frame());
  EXPECT_TRUE(second->backImageView->superview());
  EXPECT_EQ(second->selectionStyle(), fresh->selectionStyle());
  // The Application is shared by the whole run, so the state of this test is cleared for the next.
  platform::ui::Application::shared().reset();
}

}  // namespace
}  // namespace devicetests
