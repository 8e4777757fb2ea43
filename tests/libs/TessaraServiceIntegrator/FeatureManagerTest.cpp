// The device feature file over HTTPS against the simulated content server, on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "peers/cloud/ContentPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

// Runs the feature file refresh from its start to the status report, then checks the queries on a
// document set directly, without a transfer. A refresh fetches the checksum first and asks for the
// JSON document only when the checksum differs from the stored one. Files in the documents folder,
// user defaults, app info and the main run loop are shared by the process, so the fixture puts
// them into a known state before a test. Statuses are collected in order, which lets a test see a
// missing or a doubled report.
struct Events : FeatureManagerDelegate {
  void onFeatureManagerEvent(int32_t status) override { statuses.push_back(status); }
  std::vector<int32_t> statuses;
};

std::string readText(const fs::path& p) {
  std::string s;
  platform::paths::readFile(p, s);
  return s;
}

// One model in one group, the nesting a refresh insists on before it accepts a document.
// getModelGroup("NEW1") answering "CAM" tells that this document is the one in use.
const char* kNewDoc = R"({"Device": {"Cam": {"NEW1": {"Hardware": {"A1": {"Setup_qig": {"manual": ["x"]}}}}}}})";

class FeatureManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the manager is created, so that its time-outs run on the virtual clock.
    loop().useVirtualClock(true);
    platform::app::setInfo("CFBundleName", "Tessara Lite");
    // The display name selects the edition, so setting it here also undoes the change made by the
    // nursery test.
    platform::app::setInfo("CFBundleDisplayName", "Tessara");
    // Leftovers of both editions go, so that a test starts like a new installation. fs::remove()
    // does not treat a missing file as an error.
    for (const char* ext : {".json", ".crc", ".tmp"}) {
      fs::remove(docs("cfg_devices", ext));
      fs::remove(docs("cfg_devices_nursery", ext));
    }
    // Without a stored version the next start counts as the first one and copies the bundle to the
    // documents folder.
    platform::UserDefaults::standard().removeObjectForKey("json_version");
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's root certificate.
    caFile = ca.writeRoot(fs::temp_directory_path() / ("content-ca-" + std::to_string(::getpid()) + ".pem"));
    // The certificate is issued for the host name that options() puts into the server address, not
    // for the loopback address.
    peer = std::make_unique<tessara::peers::ContentPeer>(ca.issue({"content.cloud.test"}));
    // By default the server offers the bundled checksum. It equals the copy made at first start,
    // so the refresh ends with status 1 without a document being served.
    peer->setFile("/384/cfg_devices.crc", bundle("cfg_devices", ".crc"));
    peer->setFile("/nursery/cfg_devices_nursery.crc", bundle("cfg_devices_nursery", ".crc"));
    events = std::make_shared<Events>();
  }
  void TearDown() override {
    // The order matters: the manager goes first, then the work still queued on the loop is run
    // off, and only then do the server and the virtual clock go.
    manager.reset();
    loop().runUntilIdle();
    peer.reset();
    loop().useVirtualClock(false);
    fs::remove(caFile);
  }

  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  static fs::path docs(const std::string& base, const std::string& ext) {
    return platform::paths::documentsDirectory() / (base + ext);
  }
  static std::string bundle(const std::string& base, const std::string& ext) {
    return readText(platform::paths::resourcesDirectory() / "featurefile" / (base + ext));
  }
  FeatureManager::Options options() const {
    FeatureManager::Options o = FeatureManager::Options::fromSettings();
    const std::string port = std::to_string(peer->port());
    o.server = "https://content.cloud.test:" + port;
    o.net.caFile = caFile.string();
    // Maps the test host and the port the server got at run time to the loopback address. The URL
    // keeps its host name, so it still matches the certificate.
    o.net.resolve = {"content.cloud.test:" + port + ":127.0.0.1"};
    return o;
  }
  void startAndFinish() {
    // initWithDelegate() starts the refresh by itself; no further call is needed.
    manager = FeatureManager::initWithDelegate(events, options());
    // A failed ASSERT in a helper leaves only the helper, so the calling test goes on to its own
    // checks.
    ASSERT_TRUE(loop().runUntil([&] { return !manager->runningFlag(); }));
    // Runs what is still queued after the flag has dropped, so that a report is in events before
    // the caller looks.
    loop().runUntilIdle();
  }

  tessara::peers::TestCA ca;
  fs::path caFile;
  std::unique_ptr<tessara::peers::ContentPeer> peer;
  std::shared_ptr<Events> events;
  std::shared_ptr<FeatureManager> manager;
};

TEST_F(FeatureManagerTest, FirstStartCopiesTheBundleAndSetsTheLayoutVersion) {
  startAndFinish();
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("json_version"), "1.0.1");
  EXPECT_EQ(readText(docs("cfg_devices", ".json")), bundle("cfg_devices", ".json"));
  EXPECT_EQ(readText(docs("cfg_devices", ".crc")), bundle("cfg_devices", ".crc"));
  EXPECT_EQ(events->statuses, std::vector<int32_t>{1});
  EXPECT_EQ(manager->getModelGroup("TC200"), "CAMERA");

  // A later start with the version set keeps what the documents folder holds.
  manager.reset();
  // Only the document is changed and its .crc stays, so the checksum still equals the server's and
  // the refresh has no reason to replace the file. What is tested is that the start does not copy
  // the bundle over it.
  platform::paths::writeFileAtomically(docs("cfg_devices", ".json"), kNewDoc);
  events->statuses.clear();
  startAndFinish();
  EXPECT_EQ(readText(docs("cfg_devices", ".json")), kNewDoc);
  EXPECT_EQ(manager->getModelGroup("NEW1"), "CAM");
}

struct Outcome {
  const char* name;
  std::vector<tessara::peers::ContentPeer::Reply> crc;
  // Empty when no document reply is scripted. In the stall rows this also tells that the checksum
  // request is the one that hangs.
  std::vector<tessara::peers::ContentPeer::Reply> json;
  bool stallAdvance;  // step the virtual clock past the time-out in effect
  // 1 also covers a document that arrived but was rejected, because the old one stays in use; 0 is
  // reported when a transfer failed, by a 404, a time-out or a cut connection.
  int32_t status;
  bool newDocument;  // the documents folder ends with the new pair
  // The .tmp file holds the new checksum while its document is not yet accepted. It stays behind
  // when the document fails or is rejected; after success the text is in .crc and .tmp is gone.
  bool tmpLeft;
};

TEST_F(FeatureManagerTest, EachRefreshOutcomeLeavesItsFilesAndReportsOnce) {
  using K = tessara::peers::ContentPeer::Kind;
  const std::string oldCrc = bundle("cfg_devices", ".crc");
  // In the first row the checksum differs from the stored one only by blanks and line ends, which
  // counts as equal: status 1, old files, no .tmp.
  const std::vector<Outcome> table = {
      {"trailing blanks only", {{K::Body, 200, oldCrc + "  \r\n\n"}}, {}, false, 1, false, false},
      {"changed", {{K::Body, 200, "new-crc\n"}}, {{K::Body, 200, kNewDoc}}, false, 1, true, false},
      {"not JSON", {{K::Body, 200, "new-crc\n"}}, {{K::Body, 200, "<html>oops"}}, false, 1, false, true},
      {"wrong shape", {{K::Body, 200, "new-crc\n"}}, {{K::Body, 200, "[1,2,3]"}}, false, 1, false, true},
      // Documents that parse but hold no model group: every known model would become unknown.
      {"empty object", {{K::Body, 200, "new-crc\n"}}, {{K::Body, 200, "{}"}}, false, 1, false, true},
      {"no Device",
       {{K::Body, 200, "new-crc\n"}},
       {{K::Body, 200, R"({"Config": {"uap": {}}})"}},
       false,
       1,
       false,
       true},
      {"Device not an object",
       {{K::Body, 200, "new-crc\n"}},
       {{K::Body, 200, R"({"Device": [1]})"}},
       false,
       1,
       false,
       true},
      {"Device without groups",
       {{K::Body, 200, "new-crc\n"}},
       {{K::Body, 200, R"({"Device": {"Cam": {}}})"}},
       false,
       1,
       false,
       true},
      {"checksum 404", {{K::Body, 404, "gone"}}, {}, false, 0, false, false},
      {"document 404", {{K::Body, 200, "new-crc\n"}}, {{K::Body, 404, "gone"}}, false, 0, false, true},
      {"checksum stalls", {{K::Stall}}, {}, true, 0, false, false},
      {"document stalls", {{K::Body, 200, "new-crc\n"}}, {{K::Stall}}, true, 0, false, true},
      {"document cut off",
       {{K::Body, 200, "new-crc\n"}},
       {{K::CloseMidBody, 200, "{\"Device\": {"}},
       false,
       0,
       false,
       true},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    // Rows need a fresh server and fresh files, so the fixture is cycled by hand. Tearing down
    // first balances the SetUp() that the framework ran before the test, and its own final
    // TearDown() matches the last SetUp() here.
    TearDown();
    SetUp();
    // Takes away the default checksum reply, so that the scripted replies alone answer.
    peer->removeFile("/384/cfg_devices.crc");
    for (const auto& r : c.crc) peer->script("/384/cfg_devices.crc", r);
    for (const auto& r : c.json) peer->script("/384/cfg_devices.json", r);
    manager = FeatureManager::initWithDelegate(events, options());
    if (c.stallAdvance) {
      const std::string path = c.json.empty() ? "/384/cfg_devices.crc" : "/384/cfg_devices.json";
      // Waits until the request has reached the server. Advancing the clock earlier could move it
      // before the time-out had started.
      ASSERT_TRUE(loop().runUntil([&] { return peer->requestCount(path) == 1; }));
      loop().runUntilIdle();
      // Just short of the time-out nothing happens; past it, one report.
      loop().advanceSeconds((c.json.empty() ? 10 : 20) - 0.5);
      EXPECT_TRUE(manager->runningFlag());
      // The checksum limit is 10 s and the document limit 20 s. The clock stands at 9.5 or 19.5 s
      // after the request and now moves to 10.5 or 20.5 s, just past the limit.
      loop().advanceSeconds(1);
    }
    ASSERT_TRUE(loop().runUntil([&] { return !manager->runningFlag(); }));
    // A further minute gives a leftover timer the chance to fire; the exact comparison of statuses
    // below would then show a second report.
    loop().advanceSeconds(60);
    loop().runUntilIdle();
    EXPECT_EQ(events->statuses, std::vector<int32_t>{c.status});
    // Holds for failed refreshes as well: the flag does not tell whether a new document came.
    EXPECT_TRUE(manager->jsonFinishFlag());
    if (c.newDocument) {
      EXPECT_EQ(readText(docs("cfg_devices", ".json")), kNewDoc);
      EXPECT_EQ(readText(docs("cfg_devices", ".crc")), "new-crc\n");
      // The files alone would not show that the document in memory was replaced too; this query
      // does.
      EXPECT_EQ(manager->getModelGroup("NEW1"), "CAM");
    } else {
      EXPECT_EQ(readText(docs("cfg_devices", ".json")), bundle("cfg_devices", ".json"));
      EXPECT_EQ(readText(docs("cfg_devices", ".crc")), oldCrc);
      EXPECT_EQ(manager->getModelGroup("TC200"), "CAMERA");
    }
    EXPECT_EQ(fs::exists(docs("cfg_devices", ".tmp")), c.tmpLeft);
    if (c.tmpLeft) {
      EXPECT_EQ(readText(docs("cfg_devices", ".tmp")), "new-crc\n");
    }
  }
}

TEST_F(FeatureManagerTest, ARefreshDuringOneIsIgnored) {
  peer->removeFile("/384/cfg_devices.crc");
  // The stalled reply keeps the first refresh open while the two calls below are made.
  peer->script("/384/cfg_devices.crc", {tessara::peers::ContentPeer::Kind::Stall});
  manager = FeatureManager::initWithDelegate(events, options());
  ASSERT_TRUE(loop().runUntil([&] { return peer->requestCount("/384/cfg_devices.crc") == 1; }));
  manager->refreshFeatureFile();
  manager->refreshFeatureFile();
  loop().runUntilIdle();
  // Still 1, so the two extra calls were dropped. They are not queued either: after the time-out
  // the statuses hold a single 0.
  EXPECT_EQ(peer->requestCount("/384/cfg_devices.crc"), 1u);
  // 11 s is past the 10 s checksum limit and ends the first refresh.
  loop().advanceSeconds(11);
  ASSERT_TRUE(loop().runUntil([&] { return !manager->runningFlag(); }));
  EXPECT_EQ(events->statuses, std::vector<int32_t>{0});

  // Once it is over, the next one goes out.
  peer->setFile("/384/cfg_devices.crc", bundle("cfg_devices", ".crc"));
  manager->refreshFeatureFile();
  ASSERT_TRUE(loop().runUntil([&] { return !manager->runningFlag(); }));
  // The count is a running total: one stalled request plus this one.
  EXPECT_EQ(peer->requestCount("/384/cfg_devices.crc"), 2u);
  EXPECT_EQ(events->statuses, (std::vector<int32_t>{0, 1}));
}

TEST_F(FeatureManagerTest, ADocumentsCopyThatNoLongerParsesIsRestoredFromTheBundle) {
  // With the version already set, the copy of a first start does not happen, so a restored file
  // must come from the check of the damaged document.
  platform::UserDefaults::standard().setObject("json_version", "1.0.1");
  platform::paths::writeFileAtomically(docs("cfg_devices", ".json"), "{\"Device\": {\"Cam");
  platform::paths::writeFileAtomically(docs("cfg_devices", ".crc"), "whatever\n");
  startAndFinish();
  EXPECT_EQ(readText(docs("cfg_devices", ".json")), bundle("cfg_devices", ".json"));
  // The checksum is restored along with the document, so that the two files stay a matching pair.
  EXPECT_EQ(readText(docs("cfg_devices", ".crc")), bundle("cfg_devices", ".crc"));
  EXPECT_EQ(manager->getModelGroup("TC200"), "CAMERA");
  EXPECT_EQ(events->statuses, std::vector<int32_t>{1});
}

TEST_F(FeatureManagerTest, TheNurseryEditionUsesItsOwnNamesAndFolder) {
  // Must be set before startAndFinish(), which reads the options from the settings and creates the
  // manager.
  platform::app::setInfo("CFBundleDisplayName", "Tessara Nursery");
  startAndFinish();
  EXPECT_EQ(manager->baseName(), "cfg_devices_nursery");
  EXPECT_EQ(peer->requestCount("/nursery/cfg_devices_nursery.crc"), 1u);
  EXPECT_EQ(peer->requestCount("/384/cfg_devices.crc"), 0u);
  EXPECT_EQ(readText(docs("cfg_devices_nursery", ".json")), bundle("cfg_devices_nursery", ".json"));
  // SetUp() removed the files of both editions, so the standard name would exist only if this
  // start had written it.
  EXPECT_FALSE(fs::exists(docs("cfg_devices", ".json")));
  EXPECT_EQ(manager->getModelGroup("TN300"), "CAMERA");
  EXPECT_EQ(events->statuses, std::vector<int32_t>{1});
}

// With 1 as the last argument the first letter decides, ignoring case, and the result is that
// letter alone: "b7" finds "B1" and returns "B". No match or an empty text gives the letter of the
// first entry. With 0 the whole text must match, and "9.9" ends at "default". An empty list has
// nothing to fall back on and gives no value.
TEST(FeatureQueries, KeyChoice) {
  const std::vector<std::string> ab = {"A", "B"};
  EXPECT_EQ(FeatureManager::retrieveTargetInArray(ab, "b2", 1), "B");
  EXPECT_EQ(FeatureManager::retrieveTargetInArray(ab, "C1", 1), "A");
  EXPECT_EQ(FeatureManager::retrieveTargetInArray({"A1", "B1"}, "b7", 1), "B");
  EXPECT_EQ(FeatureManager::retrieveTargetInArray({"A1", "B1"}, "", 1), "A");
  EXPECT_EQ(FeatureManager::retrieveTargetInArray({"default", "2.1.0"}, "2.1.0", 0), "2.1.0");
  EXPECT_EQ(FeatureManager::retrieveTargetInArray({"default", "2.1.0"}, "9.9", 0), "default");
  EXPECT_EQ(FeatureManager::retrieveTargetInArray({}, "A", 1), std::nullopt);
}

class FeatureQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::app::setInfo("CFBundleName", "Tessara Lite");
    platform::app::setInfo("CFBundleDisplayName", "Tessara");
    FeatureManager::Options o;
    o.server = "https://127.0.0.1:9";  // never reached: no refresh runs to completion here
    // Constructed directly because initWithDelegate() would start a refresh. No delegate is
    // needed, since the queries answer by return value.
    manager = std::make_shared<FeatureManager>(FeatureManager::Token{}, nullptr, o);
    std::string doc;
    platform::paths::readFile(platform::paths::resourcesDirectory() / "featurefile" / "cfg_devices.json", doc);
    // Puts the bundled document in place in memory, so the queries do not depend on the documents
    // folder.
    manager->setConfigDict(Value::parse(doc));
  }
  std::shared_ptr<FeatureManager> manager;
};

TEST_F(FeatureQueryTest, AnswersFromTheFixture) {
  // A longer name still finds its model: TC200B1 is answered from TC200, and the group "Camera"
  // comes back in upper case.
  EXPECT_EQ(manager->getModelGroup("TC200B1"), "CAMERA");
  EXPECT_EQ(manager->getModelGroup("XX"), std::nullopt);
  // Hardware A7 is answered by its letter A, and without a version the general list applies.
  // Version 2.1.0 in the next line has its own list, with 310 added.
  EXPECT_EQ(manager->getDeviceConfigWithType(1, "TC200", "A7", ""), Value::parse("[1,27,10]"));
  EXPECT_EQ(manager->getDeviceConfigWithType(1, "TC200", "A1", "2.1.0"), Value::parse("[1,27,10,310]"));
  EXPECT_EQ(manager->getDeviceConfigWithType(1, "TC200", "b1", ""), Value::parse("[1]"));
  EXPECT_EQ(manager->getDeviceConfigWithType(3, "TC200", "A1", "")["image"], "tc200_a1.png");
  EXPECT_TRUE(manager->getDeviceConfigWithType(9, "TC200", "A1", "").is_null());
  // Lists A1 alone, although the query for "b1" above has an answer; the result is not a list of
  // all hardware letters that can be asked for.
  EXPECT_EQ(manager->getHWVersion("TC200"), std::vector<std::string>{"A1"});
  EXPECT_EQ(manager->getModelsInGroup("Camera", 0), (std::vector<std::string>{"TC200", "TC300"}));
  EXPECT_EQ(manager->getModelsInGroup("Camera", 1), std::vector<std::string>{});
  EXPECT_EQ(manager->getDeviceGroupsByApp(1), std::vector<std::string>{"Router"});
  EXPECT_EQ(manager->getDeviceGroupsByApp(0), (std::vector<std::string>{"Camera", "Router"}));
  EXPECT_EQ(manager->getModelOpenApp("TC200"), Value::parse("[\"Tessara\"]"));
  EXPECT_EQ(manager->getSSIDPrefix("TC300"), "TC300-");
  // What stands for "unknown" differs by query: no value for the group, an empty text here, a null
  // Value for a device configuration. Callers depend on the difference.
  EXPECT_EQ(manager->getSSIDPrefix("XX"), "");
  EXPECT_FALSE(manager->getModelSupportSite("TC200", "cn.example.com", "A1"));
  // An empty hardware version is refused like A1, but Z9, which matches nothing, is allowed. The
  // fallback to the first letter seen in KeyChoice must not be applied here.
  EXPECT_FALSE(manager->getModelSupportSite("TC200", "cn.example.com", ""));
  EXPECT_TRUE(manager->getModelSupportSite("TC200", "cn.example.com", "Z9"));
  EXPECT_TRUE(manager->getModelSupportSite("TC200", "us.example.com", "A1"));
  EXPECT_FALSE(manager->getModelSupportSite("XX", "us.example.com", "A1"));
  EXPECT_TRUE(manager->checkAgentVersionInvaild("TC200", "", "1.0.0"));
  EXPECT_FALSE(manager->checkAgentVersionInvaild("TC200", "B1", "1.0.0"));
  EXPECT_EQ(manager->getAppList(), Value::parse(R"({"Tessara": {"ios": "https://apps.example.com/tessara"}})"));
  EXPECT_EQ(manager->getConfigMobilePages(), Value::parse(R"({"home": "lite_home"})"));
  EXPECT_EQ(manager->getConfigADModeWithCountry("US"), "admob");
  EXPECT_EQ(manager->getConfigADModeWithCountry("de"), "off");
  EXPECT_EQ(manager->getConfigADModeWithCountry("fr"), "inhouse");
  EXPECT_EQ(manager->getConfigADModeWithCountry("jp"), "off");
  EXPECT_EQ(manager->getConfigRelayCountdownWithSite("us"), 600);
  EXPECT_EQ(manager->getConfigRelayCountdownWithSite("eu"), 450);
  // 300 is the default: the unusable entry and the unusable document in the next test give the
  // same number.
  EXPECT_EQ(manager->getConfigRelayCountdownWithSite("jp"), 300);
  // The block applies to a recorder type and a region together: type 0 is allowed in the same
  // region.
  EXPECT_FALSE(manager->isSupportRecorderByType(1, "ru"));
  EXPECT_TRUE(manager->isSupportRecorderByType(0, "ru"));
  EXPECT_TRUE(manager->isSupportRecorderByType(7, "cn"));
  EXPECT_EQ(manager->getURLByRecorderType(0, "eu"), "https://www.example.com/lr/eu");
  // "us" gets the link for the others, while "eu" has its own. Type 2 has no link and gives no
  // value.
  EXPECT_EQ(manager->getURLByRecorderType(0, "us"), "https://www.example.com/lr/others");
  EXPECT_EQ(manager->getURLByRecorderType(1, "us"), "https://www.example.com/lr/router");
  EXPECT_EQ(manager->getURLByRecorderType(2, "us"), std::nullopt);
  EXPECT_EQ(manager->getTessaraConfig()["version"], "1.0");
  EXPECT_EQ(manager->getWebURLByWeb_pageTag("faq"), "https://www.example.com/faq");
  EXPECT_EQ(manager->getWebURLByWeb_pageTag("nope"), std::nullopt);
  EXPECT_EQ(manager->getSupportedAPPNameByModel("TC150"), "OldViewer");
  EXPECT_EQ(manager->getSupportedAPPNameByModel("TC200"), "");
  EXPECT_EQ(manager->getAPPDownloadURLByName("OldViewer"), "https://apps.example.com/oldviewer");
  EXPECT_EQ(manager->getAPPDownloadURLByName("NoLink"), std::nullopt);
  // Gets the same link as the Tessara entry of getAppList(), whereas "NoLink" gives no value.
  EXPECT_EQ(manager->getAPPDownloadURLByName("Other"), "https://apps.example.com/tessara");
}

// Parts of the document hold a number, text or list where another type belongs. The queries have
// to check the type at each step down, and treat a mismatch like an absent entry instead of
// failing.
TEST_F(FeatureQueryTest, ValuesOfAnotherTypeCountAsMissing) {
  manager->setConfigDict(Value::parse(R"({
    "Device": {"Cam": {"M1": {"Hardware": {"A1": {"Setup_qig": 3, "Feature": [1], "NotSupportSite": "cn",
                                                 "ForceUpgrade": {"1": 2}}},
                              "Config": {"iPhone_app": "x", "SSID_Prefix": 5}},
                       "M2": {"Hardware": [1, 2]}},
               "Bad": 7},
    "3RDApp": [], "APPpages": {"Basic_iOS": "x"},
    "Config": {"AD": {"on_admob": "us"}, "RelayCountDown": {"us": [1]}, "RecorderBlacklist": {"2Router": "cn"},
               "Recorder": {"lr_support_list_others": 1}, "web_pages": {"faq": null}},
    "Unsupported": {"A": {"models": "M1"}, "B": 3}})"));
  // The group "Bad" is the number 7; it must not keep the search from finding M1 in "Cam".
  EXPECT_EQ(manager->getModelGroup("M1"), "CAM");
  EXPECT_TRUE(manager->getDeviceConfigWithType(0, "M1", "A1", "").is_null());
  EXPECT_TRUE(manager->getDeviceConfigWithType(1, "M1", "A1", "").is_null());
  EXPECT_TRUE(manager->getDeviceConfigWithType(0, "M2", "A1", "").is_null());
  // M1 has a hardware object but no usable entry in it, hence an empty list. M2's hardware is an
  // array, so there is nothing to list and no value comes back.
  EXPECT_EQ(manager->getHWVersion("M1"), std::vector<std::string>{});
  EXPECT_EQ(manager->getHWVersion("M2"), std::nullopt);
  EXPECT_EQ(manager->getDeviceGroupsByApp(0), std::vector<std::string>{});
  EXPECT_TRUE(manager->getModelOpenApp("M1").is_null());
  EXPECT_EQ(manager->getSSIDPrefix("M1"), "");
  // "NotSupportSite" is a plain text here, not a list, so it blocks nothing and the site counts as
  // supported.
  EXPECT_TRUE(manager->getModelSupportSite("M1", "cn.x", "A1"));
  EXPECT_FALSE(manager->checkAgentVersionInvaild("M1", "A1", "1"));
  EXPECT_TRUE(manager->getAppList().is_null());
  EXPECT_TRUE(manager->getConfigMobilePages().is_null());
  EXPECT_EQ(manager->getConfigADModeWithCountry("us"), "off");
  EXPECT_EQ(manager->getConfigRelayCountdownWithSite("us"), 300);
  // The blacklist entry for type 2 is the text "cn" instead of a list, so even region "cn" is not
  // blocked.
  EXPECT_TRUE(manager->isSupportRecorderByType(2, "cn"));
  EXPECT_EQ(manager->getURLByRecorderType(0, "us"), std::nullopt);
  EXPECT_EQ(manager->getWebURLByWeb_pageTag("faq"), std::nullopt);
  // "models" is a text equal to the model's name, but only a list counts, so no app is found.
  EXPECT_EQ(manager->getSupportedAPPNameByModel("M1"), "");
  EXPECT_EQ(manager->getAPPDownloadURLByName("B"), std::nullopt);

  // A document that is not an object at all.
  manager->setConfigDict(Value::parse("[1, 2]"));
  EXPECT_EQ(manager->getModelGroup("M1"), std::nullopt);
  EXPECT_EQ(manager->getConfigRelayCountdownWithSite("us"), 300);
  EXPECT_TRUE(manager->getTessaraConfig().is_null());
}

TEST(urlDownloaderTest, Base64) {
  // The three inputs cover the padding: nothing stays empty, 9 bytes fill 12 characters exactly,
  // and 2 bytes need one "=" to reach 4.
  EXPECT_EQ(urlDownloader::base64String(""), "");
  EXPECT_EQ(urlDownloader::base64String("user:pass"), "dXNlcjpwYXNz");
  EXPECT_EQ(urlDownloader::base64String("ab"), "YWI=");
}

}  // namespace
