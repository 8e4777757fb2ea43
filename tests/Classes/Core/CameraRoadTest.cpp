// The hub's camera road: per-device registration, answers reaching only the live page of their
// device (frames from simulated cameras on 127.0.0.1), the hub's own event reactions, recorder
// channels and the phone-side movie answers.
#include <thread>

#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"

using platform::Value;
namespace cam = tessara::peers::camera;

namespace {

// Stands in for a full camera page and keeps what each callback brings. frameKeys and frameParams
// are filled in the same call, so equal positions in the two describe the same frame.
struct CameraPage : CameraDelegate, CameraMediaDelegate {
  std::vector<CameraResponseData> events;
  std::vector<std::string> frameKeys, audioKeys, snapshotKeys;
  std::vector<Value> frameParams;
  void onCameraDidReceiveData(const CameraResponseData& d) override { events.push_back(d); }
  void didIPCamVideoImg(const std::string& key, const TSIImage&, int64_t, uint64_t, const Value& p) override {
    frameKeys.push_back(key);
    frameParams.push_back(p);
  }
  void didIPCamAudioData(const std::string& key, std::span<const uint8_t>, platform::media::AudioStreamBasicDescription,
                         const Value&) override {
    audioKeys.push_back(key);
  }
  void didIPCamSnapshot(const std::string& key, std::span<const uint8_t>, const Value&) override {
    snapshotKeys.push_back(key);
  }
  // The pointer form of any_cast gives null when the event carries something other than a Value,
  // and at() throws past the end. Callers therefore check the size of events first and ask only
  // for events whose data is a Value.
  const Value& data(size_t i) const { return *std::any_cast<Value>(&events.at(i).data); }
  // Comparing this count with frameKeys.size() shows that no frame of another device slipped in.
  size_t framesOf(const std::string& key) const {
    return static_cast<size_t>(std::count(frameKeys.begin(), frameKeys.end(), key));
  }
};

// A page that only hears events.
struct EventOnlyPage : CameraDelegate {
  std::vector<uint64_t> events;
  // Without the CameraMediaDelegate base there is no method here that could take a frame, so the
  // hub has to find out what a registered page supports before it delivers media.
  void onCameraDidReceiveData(const CameraResponseData& d) override { events.push_back(d.event); }
};

// Stores the delivering thread next to each event code, so a test can check where an answer
// arrived as well as which one it was.
struct MovieScreen : LiveViewRecordingDelegate {
  std::vector<uint64_t> events;
  std::vector<std::thread::id> threads;
  void onLiveViewRecordingDidReceiveData(const LiveViewRecordingResponseData& d) override {
    events.push_back(d.event);
    threads.push_back(std::this_thread::get_id());
  }
};

// The two addresses share their first three bytes and differ only in the last three, so a match on
// the prefix alone would mix up the cameras.
constexpr const char* kMacA = "B0:C5:54:12:34:56";
constexpr const char* kMacB = "B0:C5:54:AB:CD:EF";

// Picture i is drawn from seed + i. Peers seeded with 0 and 50 and given four pictures each use
// seeds 0 to 3 and 50 to 53, so their seeds do not overlap.
std::vector<std::string> jpegFrames(int count, int seed) {
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i) parts.push_back(cam::makeJpeg(64, 36, seed + i));
  return parts;
}

class CameraRoadTest : public HubTestBase {
 protected:
  // The hub has to be started first, because tsi() reaches the integrator through it. The queries
  // installed here replace the feature lookup, so a camera is classified without any outside data.
  void SetUp() override {
    startHub(false);
    TessaraServiceIntegrator::FeatureQueries q;
    // rfind with position 0 matches only at the start: "TC-2100" gives "CAMERA", and a model
    // without the "TC-" prefix has no group.
    q.modelGroup = [](const std::string& model) -> std::optional<std::string> {
      if (model.rfind("TC-", 0) == 0) return "CAMERA";
      return std::nullopt;
    };
    // The family tag the camera controller picks its protocol by.
    q.deviceConfig = [](uint64_t kind, const std::string&, const std::string&, const std::string&) {
      return kind == 1 ? Value::array({304}) : Value::array();
    };
    // Turns the codes of deviceConfig into family names: 304 becomes "GANTO", the family the
    // simulated peers are built with. Other codes are dropped, so an empty code array yields an
    // empty name array.
    q.featureArray = [](const Value& codes, const std::string&, int64_t, const std::string&) {
      Value out = Value::array();
      for (const auto& c : codes)
        if (platform::intValue(c) == 304) out.push_back("GANTO");
      return out;
    };
    tsi().setFeatureQueries(q);
  }
  // Connections are closed before their records are dropped, and both happen before the base class
  // teardown because tsi() goes through the hub. Records without a device object, which have
  // nothing to disconnect, are skipped.
  void TearDown() override {
    for (const auto& d : tsi().localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    tsi().localDevice().clear();
    HubTestBase::TearDown();
  }
  TessaraServiceIntegrator& tsi() { return *hub->tsi(); }
  // Both simulated cameras share one host address, so the peer's own ports are what tells them
  // apart. The model starts with "TC-" so that the modelGroup query recognises it as a camera.
  bool addLocalCamera(tessara::peers::CameraPeer& peer, const std::string& mac) {
    return tsi().camAddDelLocalDevice(true, hub->cameraHandler(), mac, "TC-2100", "127.0.0.1", peer.http().port(),
                                      peer.https().port(), "cam-secret");
  }
  // Only four pictures are loaded, while the two-camera test waits for at least six frames from
  // one peer, so the set has to repeat. At 15 ms a frame, six frames take about 90 ms, far below
  // the limit of waitFor.
  static void feedPeer(tessara::peers::CameraPeer& peer, int seed) {
    peer.setStreamInfo(
        "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
        "vprofileres1=640x360\r\n");
    peer.setJpegFrames(jpegFrames(4, seed), /*rounds=*/0);
    peer.setFrameInterval(std::chrono::milliseconds(15));
  }
  // Runs the main loop while it waits, since answers handed to the main thread can only arrive
  // while that loop turns; a plain sleep would hold them back. The ten seconds are an upper bound,
  // as the wait ends once the predicate holds.
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  // Records, without sockets, a cloud camera and a local camera the integrator holds.
  std::shared_ptr<tessaraDevice> heldCloud(const std::string& number) {
    auto d = tessaraDevice::initWithDict(Value{{"tessara_id", number}, {"mac", "B0:C5:54:00:00:11"}, {"online", "1"}});
    d->findDeviceType("CAMERA");
    // Cloud records go into the login list and heldLocal fills the local list. The registration
    // table test uses one record in each to see which list a type and key lead to.
    tsi().loginResult().push_back(d);
    return d;
  }
  std::shared_ptr<tessaraDevice> heldLocal(const std::string& mac) {
    auto d = tessaraDevice::initWithDict(Value{{"mac", mac}, {"device_model", "TC-2100"}});
    d->findDeviceType("CAMERA");
    tsi().localDevice().push_back(d);
    return d;
  }
  // Casting to const void* yields the address of the complete object, so the handler is recognised
  // whichever of its base classes the delegate pointer has. An expired or unset delegate counts as
  // not held.
  bool heldBy(const std::shared_ptr<tessaraDevice>& d, const void* who) {
    auto live = d->delegate.lock();
    return live && dynamic_cast<const void*>(live.get()) == who;
  }
  // Calls the handler the way the integrator would, with the connect type fixed at 1. The
  // parameter travels as a std::any holding a Value, so tests that need another type or an empty
  // any call onTSIIPCam themselves.
  void event(const std::string& key, int64_t code, const std::string& err = "", Value param = Value::object()) {
    hub->cameraHandler()->onTSIIPCam(key, code, err, 1, std::any(std::move(param)));
  }
};

}  // namespace

TEST_F(CameraRoadTest, TwoCamerasEachPageOnlyItsOwnFramesClosingOneLeavesTheOther) {
  tessara::peers::CameraPeer peerA{{.family = "GANTO"}}, peerB{{.family = "GANTO"}};
  feedPeer(peerA, 0);
  feedPeer(peerB, 50);
  ASSERT_TRUE(addLocalCamera(peerA, kMacA));
  ASSERT_TRUE(addLocalCamera(peerB, kMacB));
  auto pageA = std::make_shared<CameraPage>(), pageB = std::make_shared<CameraPage>();
  hub->camSetDelegate(1, kMacA, pageA);
  hub->camSetDelegate(1, kMacB, pageB);
  EXPECT_EQ(hub->cameraDelegateCount(), 2u);
  // Both pages stay in the table, but cameraDelegate() names only the one registered last.
  EXPECT_EQ(hub->cameraDelegate(), pageB);
  ASSERT_TRUE(hub->camStartVideo(1, kMacA, std::nullopt));
  ASSERT_TRUE(hub->camStartVideo(1, kMacB, std::nullopt));
  // Waits for both pages before comparing, so that each camera has had time to deliver a frame to
  // the wrong page.
  ASSERT_TRUE(waitFor([&] { return pageA->frameKeys.size() >= 3 && pageB->frameKeys.size() >= 3; }));
  EXPECT_EQ(pageA->framesOf(kMacA), pageA->frameKeys.size());
  EXPECT_EQ(pageB->framesOf(kMacB), pageB->frameKeys.size());
  EXPECT_EQ(pageA->frameParams.front(), Value({{"IPCamType", 1}}));

  // Closing A: A hears nothing more, B keeps flowing.
  EXPECT_TRUE(hub->camStopVideo(1, kMacA));
  hub->camClose(1, kMacA, false);
  // Closing A clears the current delegate even though that was page B. B's table entry is
  // untouched, and the frames that follow travel through it.
  EXPECT_EQ(hub->cameraDelegate(), nullptr);
  // The counts are taken after the close. Three further frames for B then prove that time has
  // passed in which A could have received something.
  const size_t aFrames = pageA->frameKeys.size(), bFrames = pageB->frameKeys.size();
  ASSERT_TRUE(waitFor([&] { return pageB->frameKeys.size() >= bFrames + 3; }));
  EXPECT_EQ(pageA->frameKeys.size(), aFrames);

  // A destroyed page gets nothing and is not kept alive; its entry goes at the next answer.
  std::weak_ptr<CameraPage> goneB = pageB;
  pageB.reset();
  EXPECT_TRUE(goneB.expired());
  ASSERT_TRUE(waitFor([&] { return hub->cameraDelegateCount() == 0; }));
  EXPECT_EQ(hub->getExistedCamDelegate(kMacB), nullptr);
  // B is stopped only now, because the expired entry is dropped when an answer arrives and the
  // wait above needs the stream to keep running.
  hub->camStopVideo(1, kMacB);
}

// Runs each type with and without a page and checks three things apart: which record got the
// handler, whether the table has an entry, and who hears events. Type 0 with a cloud number shows
// the difference: no record is registered, yet the entry exists and the page is answered.
TEST_F(CameraRoadTest, RegistrationTableByTypeKeyAndDelegate) {
  struct Case {
    uint64_t type;
    std::string key;
    bool withPage;
    const char* registeredAt;  // "local", "cloud" (the cloud record; a recorder is one too) or "" (nothing)
    bool entry;
  };
  const std::string number = "12345678", mac = "AABBCCDDEEFF";
  const std::vector<Case> cases = {
      {0, number, true, "", true},      {0, mac, true, "local", true},    {1, mac, true, "local", true},
      {2, number, true, "cloud", true}, {3, number, true, "cloud", true}, {4, number, true, "cloud", true},
      {0, number, false, "", false},    {0, mac, false, "", false},       {1, mac, false, "", false},
      {2, number, false, "", false},    {3, number, false, "", false},    {4, number, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.key + (c.withPage ? " page" : " none"));
    // Both lists start empty in each round; otherwise a record from the round before, perhaps
    // still holding the handler, could be found first under the same key.
    tsi().loginResult().clear();
    tsi().localDevice().clear();
    auto cloud = heldCloud(number);
    auto local = heldLocal(mac);
    auto other = std::make_shared<CameraPage>();
    auto page = std::make_shared<CameraPage>();
    // Another device's page is registered first: no call for c.key may silence it.
    tsi().localDevice().push_back(tessaraDevice::initWithDict(Value{{"mac", kMacA}, {"device_model", "TC-2100"}}));
    hub->camSetDelegate(1, kMacA, other);
    if (c.withPage) {
      hub->camSetDelegate(c.type, c.key, page);
    } else {
      // The page is registered first and then replaced by an empty pointer, so these rows test
      // that registration is undone, not merely that it never took place.
      hub->camSetDelegate(c.type, c.key, page);
      hub->camSetDelegate(c.type, c.key, std::weak_ptr<CameraDelegate>{});
    }
    const void* handler = hub->cameraHandler().get();
    EXPECT_EQ(heldBy(local, handler), std::string(c.registeredAt) == "local");
    EXPECT_EQ(heldBy(cloud, handler), std::string(c.registeredAt) == "cloud");
    EXPECT_EQ(hub->getExistedCamDelegate(c.key) == page, c.entry);
    EXPECT_EQ(hub->cameraDelegate() == page, c.withPage);
    EXPECT_EQ(hub->isExistedCamDelegate(page, c.key), c.entry);

    // One event goes to each device. The page under test may hear only 0x500 and the other page
    // only 0x501, so a mix-up in either direction fails.
    event(c.key, 0x500);
    event(kMacA, 0x501);
    ASSERT_EQ(page->events.size(), c.entry ? 1u : 0u);
    ASSERT_EQ(other->events.size(), 1u);
    EXPECT_EQ(other->events[0].event, 0x501u);
    // Rows without an entry are closed as well: closing a key that is not in the table must leave
    // the count at 0.
    hub->camClose(c.type, c.key, false);
    hub->camClose(1, kMacA, false);
    EXPECT_EQ(hub->cameraDelegateCount(), 0u);
  }
}

TEST_F(CameraRoadTest, RefusedTypesAnswerNo) {
  // The record is held so that an unknown number cannot be the reason for the refusals below.
  heldCloud("12345678");
  EXPECT_FALSE(hub->camStopAudio(4, "12345678"));
  EXPECT_FALSE(hub->camGetSnapshot(0, "12345678"));
  EXPECT_FALSE(hub->camStartAudio(3, "12345678"));
  EXPECT_FALSE(hub->camStopVideo(3, "12345678", 1));
}

TEST_F(CameraRoadTest, PrivacyCameraAnswersNoAndStillStreams) {
  tessara::peers::CameraPeer peer{{.family = "GANTO"}};
  feedPeer(peer, 0);
  ASSERT_TRUE(addLocalCamera(peer, kMacA));
  // The privacy flag is read from the hub's own device list, which is separate from the integrator
  // list that addLocalCamera fills. The camera has to be in both for this test.
  DeviceWCPInfo rec;
  rec.decode(Value{{"mac", kMacA}, {"feature", Value::array({"STATUS", "PRIVACY"})}});
  hub->setLocalDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{rec}));
  auto page = std::make_shared<CameraPage>();
  hub->camSetDelegate(1, kMacA, page);
  EXPECT_TRUE(hub->camCheckPrivacyMode(1, kMacA));
  // The false reports the privacy mode and not a failed start: the type is still recorded and
  // frames arrive afterwards.
  EXPECT_FALSE(hub->camStartVideo(1, kMacA, "720P"));
  EXPECT_EQ(hub->ipCamType(), 1u);
  ASSERT_TRUE(waitFor([&] { return !page->frameKeys.empty(); }));
  // Either of the two stream paths from feedPeer will do; the test only asks that the camera was
  // really contacted.
  EXPECT_GE(peer.requestCount("/video/mjpeg.cgi") + peer.requestCount("/dgvideo.mjpg.cgi"), 1u);
  hub->camStopVideo(1, kMacA);

  // The cloud list decides for numbers.
  hub->setRemoteDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{
      Value{{"korvono", "1234"}, {"device_feature", Value::array({"PRIVACY"})}}, Value{{"korvono", "5678"}}}));
  EXPECT_TRUE(hub->camCheckPrivacyMode(2, "1234"));
  EXPECT_FALSE(hub->camCheckPrivacyMode(2, "5678"));
  // The same number asked as type 1 is not answered from the cloud list, so a privacy flag there
  // has no effect on it.
  EXPECT_FALSE(hub->camCheckPrivacyMode(1, "1234"));
  EXPECT_FALSE(hub->camStartVideo(2, "1234", std::nullopt));
  // No record for 5678 was given to the integrator here, so this true does not mean that video is
  // running.
  EXPECT_TRUE(hub->camStartVideo(2, "5678", std::nullopt));
}

TEST_F(CameraRoadTest, RatingCountsTheFirstCloudFrameOfAnArmedPageOnly) {
  auto& d = platform::UserDefaults::standard();
  heldCloud("1234");
  auto page = std::make_shared<CameraPage>();
  hub->camSetDelegate(2, "1234", page);
  // Hands a cloud frame straight to the handler, so the count depends on the calls in this test
  // and not on stream timing.
  auto frame = [&] { hub->cameraHandler()->onTSIIPCam("1234", TSIImage{}, 0, 100); };
  // The first frame after arming and starting raises the count to 1 and disarms the flag, so the
  // second frame leaves it at 1. Both frames still reach the page.
  hub->setIsCountForRatting(true);
  hub->camStartVideo(2, "1234", std::nullopt);
  frame();
  frame();
  EXPECT_EQ(d.integerForKey("rating_count"), 1);
  EXPECT_FALSE(hub->isCountForRatting());
  EXPECT_EQ(page->framesOf("1234"), 2u);
  // A local camera's live view is armed but not counted.
  hub->setIsCountForRatting(true);
  // The frame that follows is the same cloud frame as before; only the type given to camStartVideo
  // differs. That is enough to keep the count at 1, while the flag is still used up.
  hub->camStartVideo(1, kMacA, std::nullopt);
  frame();
  EXPECT_EQ(d.integerForKey("rating_count"), 1);
  EXPECT_FALSE(hub->isCountForRatting());
  // Once rated, nothing changes.
  d.setObject("rating_existed", true);
  hub->setIsCountForRatting(true);
  hub->camStartVideo(2, "1234", std::nullopt);
  frame();
  EXPECT_EQ(d.integerForKey("rating_count"), 1);
}

TEST_F(CameraRoadTest, EventRecordAndSDCardText) {
  heldCloud("1234");
  auto page = std::make_shared<CameraPage>();
  hub->camSetDelegate(2, "1234", page);
  // The card status is appended to the error code, so "0" with the status "Ready" becomes
  // "0:SDCARD:Ready". The next event has no SDCARD part and keeps the bare "0".
  event("1234", 0x511, "0", Value{{"SDCARD", {{"SDCARD_Status", "Ready"}}}, {"X", 1}});
  event("1234", 0x511, "0", Value{{"X", 2}});
  // An empty any must still give an Others object, holding nothing but the IPCamType of 2 the page
  // was registered with. The connect type 3 is passed on unchanged.
  hub->cameraHandler()->onTSIIPCam("1234", 0x50A, "", 3, std::any{});
  ASSERT_EQ(page->events.size(), 3u);
  EXPECT_EQ(page->events[0].event, 0x511u);
  EXPECT_EQ(page->events[0].connType, 1);
  EXPECT_EQ(page->events[0].strMessage, "");
  EXPECT_EQ(page->data(0), Value({{"Device_ID", "1234"},
                                  {"TSI Event", 0x511},
                                  {"TSI Error Code", "0:SDCARD:Ready"},
                                  {"TSI Connect Type", 1},
                                  {"Others", {{"SDCARD", {{"SDCARD_Status", "Ready"}}}, {"X", 1}, {"IPCamType", 2}}}}));
  EXPECT_EQ(page->data(1)["TSI Error Code"], "0");
  EXPECT_EQ(page->data(2)["Others"], Value({{"IPCamType", 2}}));
  EXPECT_EQ(page->data(2)["TSI Connect Type"], 3);
  // An event-only page is answered with events and never with frames.
  auto plain = std::make_shared<EventOnlyPage>();
  hub->camSetDelegate(1, kMacA, plain);
  hub->cameraHandler()->onTSIIPCam(kMacA, TSIImage{}, 0, 1);
  event(kMacA, 0x500);
  EXPECT_EQ(plain->events, std::vector<uint64_t>{0x500});
}

TEST_F(CameraRoadTest, EventsThatCloseAProgressLevel) {
  struct Case {
    int64_t event;
    uint64_t command;
    bool closes;
  };
  // Among the commands tried, 0x50E, 0x511, 0x51E and 0x522 close a level under 0x100 but not
  // under 0x114, whereas 0x51F, 0x520 and 0x527 close one under both. 0x500 closes nothing.
  const std::vector<Case> cases = {
      {0x50E, 0x100, true},  {0x511, 0x100, true},  {0x51E, 0x100, true},  {0x520, 0x100, true},  {0x522, 0x100, true},
      {0x50E, 0x114, false}, {0x511, 0x114, false}, {0x51E, 0x114, false}, {0x520, 0x114, true}, {0x522, 0x114, false},
      // A Wi-Fi change (0x114) ends on the camera's acceptance (0x51F) or refusal (0x520).
      {0x51F, 0x114, true},  {0x527, 0x114, true},  {0x51F, 0x100, true},  {0x527, 0x100, true},  {0x500, 0x100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + "/" + std::to_string(c.command));
    hub->forceCloseProgressHUD();
    hub->setCurrExecuteCommand(c.command);
    hub->showProgressHUD(true, 1, std::nullopt, nullptr);
    // Two levels are opened so that closing one (2 to 1) can be told from closing the whole stack
    // (2 to 0).
    hub->showProgressHUD(true, 1, std::nullopt, nullptr);
    ASSERT_EQ(hub->iProgressHUDStackCount(), 2);
    event("1234", c.event);  // no page registered: the hub still acts
    EXPECT_EQ(hub->iProgressHUDStackCount(), c.closes ? 1 : 2);
  }
  hub->forceCloseProgressHUD();
  hub->setCurrExecuteCommand(0x100);
  // A snapshot closes a level with or without a page.
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
  hub->cameraHandler()->onTSIIPCam("1234", std::span<const uint8_t>(jpeg));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
}

TEST_F(CameraRoadTest, AccessPointClosedAsksForTheSetupDeviceCloudInformation) {
  std::vector<std::string> asked;
  // Replaces the cloud request with a recorder. It notes "none" when the record or its address is
  // absent, so a request for the wrong device would show up in the list.
  hub->setSetupDeviceInfoRequest([&](const std::optional<DeviceWCPInfo>& info, std::weak_ptr<WCPDelegate>) {
    asked.push_back(info && info->mac() ? *info->mac() : "none");
  });
  DeviceWCPInfo rec;
  rec.decode(Value{{"mac", kMacA}});
  hub->setSetupDeviceInfo(rec);
  // Only 0x521 may lead to a request. The 0x520 sent right after it has to leave the list at one
  // entry.
  event(kMacA, 0x521);
  event(kMacA, 0x520);
  EXPECT_EQ(asked, std::vector<std::string>{kMacA});
}

TEST_F(CameraRoadTest, ConfirmedRenameNamesTheEventsDeviceNotTheCurrentOne) {
  DeviceWCPInfo a, b;
  a.decode(Value{{"mac", "B0:C5:54:12:34:56"}, {"name", "a"}});
  b.decode(Value{{"mac", "B0:C5:54:AB:CD:EF"}, {"name", "b"}});
  hub->setLocalDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{a, b}));
  hub->setRemoteDevice(std::make_shared<tessaraDevices>(
      tessaraDevices::Entries{Value{{"korvono", "1111"}, {"mac", "B0C554123456"}, {"name", "a"}},
                              Value{{"korvono", "2222"}, {"mac", "B0C554ABCDEF"}, {"name", "b"}}}));
  // Camera a is made the current device in both lists while the events below belong to b. A rename
  // that went by the current device would change the wrong record.
  hub->setCurrLocalDeviceMac(std::string("B0:C5:54:12:34:56"));
  hub->setCurrRemoteDeviceMac(std::string("B0:C5:54:12:34:56"));
  auto page = std::make_shared<CameraPage>();
  hub->camSetDelegate(2, "2222", page);
  hub->camSetDelegate(1, kMacB, page);
  // The key is a cloud number, so the local record has to be found through the address. 2222
  // belongs to B0C554ABCDEF, which must match B0:C5:54:AB:CD:EF in spite of the colons.
  event("2222", 0x511, "", Value{{"TYPE", "NAME"}, {"NAME", {{"CameraName", "garden"}}}});
  const auto& cloud = *hub->remoteDevice();
  EXPECT_EQ((*cloud.dictionaryAt(1))["name"], "garden");
  EXPECT_EQ((*cloud.dictionaryAt(0))["name"], "a");
  EXPECT_EQ(*hub->localDevice()->recordAt(1)->name(), "garden");  // the lists stay in step
  EXPECT_EQ(*hub->localDevice()->recordAt(0)->name(), "a");
  event(kMacB, 0x511, "", Value{{"TYPE", "NAME"}, {"NAME", {{"CameraName", "porch"}}}});
  EXPECT_EQ(*hub->localDevice()->recordAt(1)->name(), "porch");
  EXPECT_EQ((*cloud.dictionaryAt(1))["name"], "porch");
  EXPECT_EQ(*hub->localDevice()->recordAt(0)->name(), "a");
  EXPECT_EQ(page->events.size(), 2u);
}

TEST_F(CameraRoadTest, RecorderChannelsReachTheOnePageAndStopByChannel) {
  std::vector<std::string> calls;
  // The three recorder calls are replaced by lambdas that write to calls, so their order can be
  // compared without a recorder. The seam has to be set before the first camSetDelegate, which
  // already uses it.
  CameraRoadSeam seam;
  std::weak_ptr<TSIDelegate> registered;
  seam.setNVRDelegate = [&](std::string_view key, std::weak_ptr<TSIDelegate> d) {
    calls.push_back("setNVRDelegate " + std::string(key) + (d.expired() ? " none" : " handler"));
    registered = d;
  };
  seam.nvrStartLiveView = [&](std::string_view key, int64_t ch) {
    calls.push_back("start " + std::string(key) + " " + std::to_string(ch));
    return true;
  };
  seam.nvrStopLiveView = [&](std::string_view key, int64_t ch) {
    calls.push_back("stop " + std::string(key) + " " + std::to_string(ch));
    return true;
  };
  hub->cameraHandler()->setRoadSeam(seam);
  auto page = std::make_shared<CameraPage>();
  // A Camera-ID in the parameters starts that channel right after the handler is registered. The
  // second call has none and therefore only registers again.
  hub->camSetDelegate(3, "7777", page, Value{{"Camera-ID", 2}});
  hub->camSetDelegate(3, "7777", page, Value::object());
  EXPECT_EQ(calls,
            (std::vector<std::string>{"setNVRDelegate 7777 handler", "start 7777 2", "setNVRDelegate 7777 handler"}));
  auto nvr = std::dynamic_pointer_cast<TSINVRDelegate>(registered.lock());
  ASSERT_NE(nvr, nullptr);
  // Frames of channels 1 and 2 both arrive under the recorder's number, so the one page gets two.
  // Pages are found by recorder and not by channel.
  nvr->onTSINVR("7777", 1, TSIImage{}, 1, 10);
  nvr->onTSINVR("7777", 2, TSIImage{}, 1, 10);
  const uint8_t pcm[4] = {};
  nvr->onTSINVR("7777", 2, std::span<const uint8_t>(pcm), platform::media::AudioStreamBasicDescription{});
  nvr->onTSINVR("7777", 0x305, "err", 3, std::any{});
  EXPECT_EQ(page->framesOf("7777"), 2u);
  EXPECT_EQ(page->frameParams[1], Value({{"IPCamType", 3}}));
  EXPECT_EQ(page->audioKeys.size(), 1u);
  ASSERT_EQ(page->events.size(), 1u);
  EXPECT_EQ(page->data(0)["Others"], Value({{"IPCamType", 3}}));
  EXPECT_FALSE(hub->camStopVideo(3, "7777", 2));
  hub->camClose(3, "7777", false);
  // The last two calls show the order on the way out: channel 2 is stopped before the empty
  // delegate takes the handler's place.
  EXPECT_EQ(calls.back(), "setNVRDelegate 7777 none");
  EXPECT_EQ(calls[calls.size() - 2], "stop 7777 2");
}

TEST_F(CameraRoadTest, PhoneSideRecordingAnswersOnTheMainThread) {
  std::vector<std::string> calls;
  CameraRoadSeam seam;
  seam.startRecordingWithDelegate = [&](std::weak_ptr<TSIVideoRecorderDelegate> d) {
    // The cast picks the recorder base inside the hub, the same subobject the weak pointer refers
    // to. It shows that the hub registers itself and passes the answers on to the screen.
    calls.push_back(d.lock().get() == static_cast<TSIVideoRecorderDelegate*>(hub.get()) ? "start hub" : "start ?");
  };
  seam.stopRecording = [&] { calls.push_back("stop"); };
  hub->cameraHandler()->setRoadSeam(seam);
  auto screen = std::make_shared<MovieScreen>();
  hub->startLiveViewRecordingWithDelegate(screen);
  hub->stopLiveViewRecording();
  EXPECT_EQ(calls, (std::vector<std::string>{"start hub", "stop"}));
  // Plays the part of the recording queue. The thread holds its own shared pointer, so the hub
  // stays alive while it is being called.
  std::thread queue([h = hub] {
    for (int64_t e : {0x950, 0x951, 0x952, 0x953, 0x960}) h->onTSIVideoRecorder(e, std::any{});
  });
  // Joining first means that the five answers have been handed over and nothing else touches the
  // screen's vectors. The main loop has not run since, so the screen must still be empty.
  queue.join();
  EXPECT_TRUE(screen->events.empty());  // nothing is delivered on the recording queue itself
  ASSERT_TRUE(waitFor([&] { return screen->events.size() == 5; }));
  // 0x950 to 0x953 become 0x100 to 0x103 in the order they were sent, and 0x960, which has no
  // counterpart here, arrives as 0.
  EXPECT_EQ(screen->events, (std::vector<uint64_t>{0x100, 0x101, 0x102, 0x103, 0}));
  for (auto id : screen->threads) EXPECT_EQ(id, std::this_thread::get_id());
}
