// The demo account's cloud recording on the simulated home network, as the program meets it: the
// hub signed in to the home's cloud sees the demo camera's plan, and the integrator's recording
// client reaches today's recordings, events and clips there by the cloud's own names and CA; a plan
// change is kept by the cloud and read back with the account.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "Classes/Devices/DeviceListHome.h"
#include "peers/cloud/CloudRestPeer.h"
#include "platform/net/UrlLoader.h"
#include "platform/net/ProcessNetwork.h"
#include "platform/net/UrlRequest.h"

namespace {

using devicetests::demo;
using devicetests::homePort;
using devicetests::homeText;
using platform::Value;

class HomeRecording : public devicetests::DeviceListHome {
 protected:
  void SetUp() override {
    // As the program does on this network: the cloud's names lead to it and its CA is trusted.
    const Value desc = description();
    std::vector<std::string> hosts;
    for (const char* name : {"api.", "www.", "us."})
      hosts.push_back(name + homeText(desc, "domain") + ":" + homePort(desc, "cloud_port") + ":" +
                      homeText(desc, "address"));
    platform::net::setProcessNetwork(hosts, homeText(desc, "ca_file"));
    camera = homeText(demo()["camera"], "tessara_id");
    savedPlans = home()->cloud().cnvrEntries();
  }
  void TearDown() override {
    home()->cloud().setCnvrEntries(savedPlans);
    DeviceListHome::TearDown();
    platform::net::setProcessNetwork({}, {});
  }
  const Value* cameraEntry() const {
    auto list = hub->remoteDevice();
    for (size_t i = 0; list && i < list->count(); ++i)
      if (const auto* d = list->dictionaryAt(static_cast<int64_t>(i)); d && homeText(*d, "korvono") == camera) return d;
    return nullptr;
  }
  int64_t planState() const {
    const Value* d = cameraEntry();
    return d && d->contains("cnvr_service") ? platform::intValue((*d)["cnvr_service"].value("cnvr_state", Value(0)))
                                            : -1;
  }
  static double midnightMs() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) * 1000;
  }

  std::string camera;
  nlohmann::ordered_json savedPlans;
};

TEST_F(HomeRecording, TheDemoCamerasPlanAndTodaysRecordingsComeFromTheHomeCloud) {
  ASSERT_NO_FATAL_FAILURE(startHub(false));
  const Value* d = cameraEntry();
  ASSERT_TRUE(d);
  EXPECT_EQ(planState(), 1) << d->dump();
  EXPECT_EQ(homeText((*d)["cnvr_service"], "cnvr_plan"), homeText(demo()["camera"]["cloud_recording"], "plan"));
  const auto shown = hub->getCameraByRecordingServiceType(1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->streamerTessaraNumber, camera);
  EXPECT_TRUE(hub->isDeviceAvailableForShowingRecordingData(0, camera));

  auto& tsi = hub->tsi();
  // Today's stretches start at midnight; in the first hour of a day today holds too little for an
  // event yet, so the window then reaches back to yesterday's midnight.
  const double to = static_cast<double>(std::time(nullptr)) * 1000;
  double from = midnightMs();
  if (to - from < 3600 * 1000.0) from -= 86400 * 1000.0;
  std::optional<std::vector<tsiTimelineInfo>> segments;
  std::optional<std::vector<tsiEventInfo>> events;
  tsi->getDuduvEDITimelineListWithTessaraId(camera, from, to, [&](auto r) { segments = std::move(r); });
  tsi->getDuduvEDIEventListWithTessaraId(camera, from, to, [&](auto r) { events = std::move(r); });
  ASSERT_TRUE(waitFor([&] { return segments && events; }));
  ASSERT_FALSE(segments->empty());
  // Today's stretches, none ahead of now; every event inside a stretch, motion and sound in turn.
  for (const auto& s : *segments) {
    EXPECT_GE(std::stod(s.startTime), from);
    EXPECT_LE(std::stod(s.endTime), to + 1000);
  }
  ASSERT_FALSE(events->empty());
  bool sound = false;
  for (const auto& e : *events) {
    const double at = std::stod(e.timestamp);
    sound = sound || e.source() == "sound";
    EXPECT_TRUE(std::any_of(segments->begin(), segments->end(), [&](const auto& s) {
      return std::stod(s.startTime) <= at && at <= std::stod(s.endTime);
    })) << e.timestamp;
  }
  EXPECT_TRUE(sound || events->size() == 1);
  // The requests went to the home cloud's recording service under the signed-in account's token.
  EXPECT_FALSE(home()->cloud().recording().windows("/me/nvr/info/timeline").empty());

  // A clip of the first stretch: its playlist lies at the cloud's own name and lists segments.
  std::optional<std::optional<std::string>> address;
  tsi->getDuduvEDIPlaylistWithTessaraId(camera, std::stod(segments->front().startTime),
                                        std::stod(segments->front().endTime), [&](auto a) { address = std::move(a); });
  ASSERT_TRUE(waitFor([&] { return address.has_value(); }));
  ASSERT_TRUE(*address);
  EXPECT_EQ(address->value().rfind("https://api." + homeText(description(), "domain") + ":", 0), 0u) << **address;
  platform::net::UrlRequest req;
  req.url = **address;
  req.timeoutSeconds = 20;
  const auto playlist = platform::net::UrlLoader::sendSynchronousRequest(req);
  EXPECT_EQ(playlist.response.statusCode, 200);
  EXPECT_NE(std::string(playlist.body.begin(), playlist.body.end()).find("#EXTINF"), std::string::npos);
}

TEST_F(HomeRecording, APlanChangeIsKeptByTheCloudAndReadBackWithTheAccount) {
  ASSERT_NO_FATAL_FAILURE(startHub(false));
  ASSERT_EQ(planState(), 1);
  auto& tsi = hub->tsi();
  tsiCNVRService off;
  off.uid = camera;
  off.state = "0";
  ASSERT_TRUE(tsi->subscribeCNVRService({off}));
  ASSERT_TRUE(waitFor([&] {
    for (const auto& e : home()->cloud().cnvrEntries())
      if (e.value("tessara_id", "") == camera) return e.value("state", 1) == 0;
    return false;
  })) << home()->cloud().cnvrEntries().dump();
  // Signed in again, the account says the camera records no more: it is offered for a plan.
  DeviceListHome::TearDown();
  answers = std::make_shared<devicetests::AccountAnswers>();
  ASSERT_NO_FATAL_FAILURE(startHub(false));
  EXPECT_EQ(planState(), 0);
  EXPECT_TRUE(hub->getCameraByRecordingServiceType(1).empty());
  const auto offered = hub->getCameraByRecordingServiceType(0);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0]->streamerTessaraNumber, camera);
  EXPECT_FALSE(offered[0]->fwNeedUpgrade);
}

}  // namespace
