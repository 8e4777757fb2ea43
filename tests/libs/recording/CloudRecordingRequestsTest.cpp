// Requests of the cloud recording module and the request sender, against the simulated cloud.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "CloudFixture.h"
#include "MyConnection.h"
#include "myDebugPrint.h"
#include "platform/foundation/Archiving.h"
#include "tessaraDuduvEDIModule_private.h"

using namespace cloudtest;
using platform::Value;
using tessara::peers::CloudPeer;
using Fault = CloudPeer::RecordingFault;

namespace {

// Tests what the request sender and the cloud module put on the wire and what their callers get
// back. Sender tests run one synchronous request and gather whichever callback fires into a single
// result. Module tests prepare the simulated cloud, often with a fault for the next request, call
// the module, and then look at the returned value or at the request the peer recorded. Log lines
// are caught through a global sink for the masking test, and the last test needs no network: it
// archives a device record and reads it back.
struct Sent {
  int calls = 0;
  bool ok = false;
  Value reply;
  std::string code, message;
};

// The callbacks write to a local by reference, which works because the request is synchronous and
// they have run before the return. Both raise the same counter, so a count of 1 means exactly one
// of them fired, once.
Sent send(const std::string& url, const std::string& body, const std::string& caFile = {}) {
  Sent s;
  auto c = MyConnection::initWithDelegate(nullptr, url, body);
  platform::net::TlsPolicy tls;
  tls.caFile = caFile;
  c->setTlsPolicy(tls);
  c->sendSyncRequestWithComplete(
      [&](const Value& v) {
        ++s.calls;
        s.ok = true;
        s.reply = v;
      },
      [&](const std::string& code, const std::string& msg) {
        ++s.calls;
        s.code = code;
        s.message = msg;
      });
  return s;
}

// The sink is a plain function without captured state, so its lines have to live in globals. The
// mutex covers lines logged from different threads.
std::mutex g_mu;
std::vector<std::string> g_lines;
void capture(const char* line) {
  std::lock_guard lk(g_mu);
  g_lines.emplace_back(line);
}

using CloudRecordingRequests = CloudTest;

}  // namespace

// Success needs a JSON object with "data" at the top level; an array holding such an object does
// not count. A 200 reply without it fails with an empty code and the raw body as message, while a
// 404 or a refused connection gives "400" and "Error".
TEST_F(CloudRecordingRequests, SenderOutcomes) {
  cloud.http().serveText("/nodata", R"({"error":"x"})", 200, "application/json");
  cloud.http().serveText("/html", "<html>no</html>", 200, "text/html");
  cloud.http().serveText("/ok", R"({"data":{"a":1}})", 200, "application/json");
  cloud.http().serveText("/array", R"([{"data":1}])", 200, "application/json");
  cloud.http().serveText("/gone", "missing", 404);
  struct Row {
    std::string url;
    bool ok;
    std::string code, message;
  };
  const std::vector<Row> rows = {
      {cloud.http().url("/ok"), true, "", ""},
      {cloud.http().url("/nodata"), false, "", R"({"error":"x"})"},
      {cloud.http().url("/html"), false, "", "<html>no</html>"},
      {cloud.http().url("/array"), false, "", R"([{"data":1}])"},
      {cloud.http().url("/gone"), false, "400", "Error"},
      {"http://127.0.0.1:1/refused", false, "400", "Error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    Sent s = send(row.url, "{}");
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.ok, row.ok);
    EXPECT_EQ(s.code, row.code);
    EXPECT_EQ(s.message, row.message);
  }
  // A certificate the client does not trust is a failure too.
  Sent untrusted = send("https://" + cloud.site(true) + "/me/nvr/info/timeline", "{}");
  EXPECT_EQ(untrusted.code, "400");
}

TEST_F(CloudRecordingRequests, RequestFieldsAndEnvelope) {
  cloud.addSegment("CAM00001", {1000, 2000});
  // The fractions are cut off, not rounded: 1000.9 goes out as 1000 and 2000.2 as 2000. The final
  // false becomes "asc" with the text "0".
  auto list = module->getDuduvEDIPreviewImageWithTessaraId("CAM00001", 1000.9, 2000.2, false);
  ASSERT_TRUE(list);
  // The simulator names pictures of its own, on the port that was asked.
  EXPECT_EQ(*list, Value::array({"https://" + cloud.site(true) + "/me/nvr/picture/CAM00001/1000.jpg"}));
  auto req = cloud.https().lastRequest("/me/nvr/info/preview");
  ASSERT_TRUE(req);
  EXPECT_TRUE(req->tls);
  EXPECT_EQ(req->method, "POST");
  EXPECT_EQ(req->param("access_token"), cloud.token());
  const Value body = Value::parse(req->body);
  EXPECT_EQ(body, (Value{{"data",
                          {{"tessara_id", "CAM00001"},
                           {"start_ts", 1000},
                           {"end_ts", 2000},
                           {"asc", "0"},
                           {"type", "ss"},
                           {"livedelay", "36000"}}}}));
  EXPECT_EQ(req->body, body.dump());  // compact
  EXPECT_EQ(Module::dictionaryToJsonString(Value{{"a", "ü"}}), "{\"a\":\"ü\"}");
}

TEST_F(CloudRecordingRequests, PagesIntoRecords) {
  for (auto s : {CloudPeer::Segment{1000, 2000}, {3000, 4000}}) cloud.addSegment("CAM00001", s);
  // Three segments with a page size of 2 leave one over, so the first page returns two records and
  // has_more "1".
  cloud.setPageSize(2);
  cloud.addSegment("CAM00001", {5000, 6000});
  std::vector<TimelineInfo> segs;
  Value status = module->getDuduvEDIUnlimitedTimelineListWithTessaraId("CAM00001", 0, 10000, segs);
  EXPECT_EQ(status, (Value{{"has_more", "1"}, {"status", "200"}}));
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].start_time, "1000");
  EXPECT_EQ(segs[0].end_time, "2000");
  EXPECT_EQ(segs[1].start_time, "3000");
  // A record straight from the cloud has no cache row yet, so the row number stays 0 and the
  // enabled flag false.
  EXPECT_EQ(segs[0].ID, 0);
  EXPECT_FALSE(segs[0].isEnable);

  cloud.addEvent("CAM00001", {7, 1500, "pir", "Motion", "2"});
  std::vector<EventInfo> evs;
  status = module->getDuduvEDIUnlimitedEventListWithTessaraId("CAM00001", 0, 10000, evs);
  EXPECT_EQ(status, (Value{{"has_more", "0"}, {"status", "200"}}));
  ASSERT_EQ(evs.size(), 1u);
  // The cloud's event number lands in ID here and event_id stays 0. Records read from the cache
  // differ: there event_id holds the event number.
  EXPECT_EQ(evs[0].ID, 7);
  EXPECT_EQ(evs[0].event_id, 0);
  EXPECT_EQ(evs[0].timestamp, "1500");
  EXPECT_EQ(evs[0].source, "pir");
  EXPECT_EQ(cloud.windows("/me/device/events").size(), 1u);

  cloud.setRecordingFault("/me/device/events", Fault::Status500, 1);
  // The list is emptied first, so that finding it empty afterwards shows the failed call added
  // nothing.
  evs.clear();
  status = module->getDuduvEDIUnlimitedEventListWithTessaraId("CAM00001", 0, 10000, evs);
  // The server's 500 is not passed on: callers see status "400", with has_more "0", so a paging
  // loop would not go on.
  EXPECT_EQ(status, (Value{{"has_more", "0"}, {"status", "400"}}));
  EXPECT_TRUE(evs.empty());
}

TEST_F(CloudRecordingRequests, PlaylistSnapshotAndAbsentResults) {
  auto path = module->getDuduvEDIPlaylistWithTessaraId("CAM00001", 1000, 2000);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "https://" + cloud.site(true) + "/me/nvr/list/video.m3u8?session=sess-CAM00001");
  // The count of 1 limits the fault to one request. A reply without data and a reply that is an
  // array both give an absent result, not an empty one.
  cloud.setRecordingFault("/me/nvr/list/initiate", Fault::NoData, 1);
  EXPECT_FALSE(module->getDuduvEDIPlaylistWithTessaraId("CAM00001", 1000, 2000));
  cloud.setRecordingFault("/me/nvr/info/preview", Fault::Array, 1);
  EXPECT_FALSE(module->getDuduvEDIPreviewImageWithTessaraId("CAM00001", 1, 2, true));
  // The space becomes %20 and the ampersand %26, so the device number cannot split the query.
  // Unlike in the preview request, the time keeps its fraction, printed with six decimals.
  const Value snap = module->getDuduvEDISnapshotWithTessaraId("CAM 1&x", 1.5);
  const std::string base =
      "https://" + cloud.site(true) +
      "/me/nvr/info/snapshot?tessara_id=CAM%201%26x&timestamp=1.500000&access_token=" + cloud.token();
  EXPECT_EQ(snap, (Value{{"s", base + "&type=s"}, {"ss", base + "&type=ss"}}));
}

// A site by name goes where the resolve list maps it (the cloud client's own list), never to the
// system's resolver.
TEST_F(CloudRecordingRequests, ANamedSiteIsResolvedByTheGivenList) {
  const std::string plain = cloud.site(false);
  // Keeps only what follows the colon in host:port, because the named site must use the port the
  // peer really listens on.
  const std::string port = plain.substr(plain.find(':') + 1);
  module->setUseHTTPS(false);
  module->setSite("records.cloud.test:" + port);
  // Each entry is host, port and address joined by colons; host and port match the site set above.
  module->setResolve({"records.cloud.test:" + port + ":127.0.0.1"});
  auto path = module->getDuduvEDIPlaylistWithTessaraId("CAM00001", 1000, 2000);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "http://records.cloud.test:" + port + "/me/nvr/list/video.m3u8?session=sess-CAM00001");
}

TEST_F(CloudRecordingRequests, HasMoreOnlyForTheIntegerOne) {
  for (auto [given, expected] : std::vector<std::pair<Value, std::string>>{
           {2, "0"}, {"yes", "0"}, {1, "1"}, {"1", "1"}, {Value(), "0"}, {1.5, "0"}}) {
    Value data = {{"info", Value::array()}};
    // A null in the table stands for a missing key, so the key is left out altogether. Note that
    // 1.5 must give "0": it may not be cut down to 1.
    if (!given.is_null()) data["has_more"] = given;
    EXPECT_EQ(duduvedi::hasMore(data) ? "1" : "0", expected) << given.dump();
  }
}

TEST_F(CloudRecordingRequests, BadTimesSendNothing) {
  std::vector<TimelineInfo> segs;
  // NaN needs its own case, since every ordered comparison with it is false and a plain "below
  // zero" test would let it through.
  for (double t : std::vector<double>{-1.0, std::nan(""), INFINITY}) {
    EXPECT_EQ(module->getDuduvEDIUnlimitedTimelineListWithTessaraId("C", t, 1000, segs)["status"], "400");
    // Here the start is valid and only the end is bad, so both ends have to be checked.
    EXPECT_FALSE(module->getDuduvEDIPlaylistSessionWithTessaraID("C", 0, t));
    EXPECT_FALSE(module->getDuduvEDIPreviewImageWithTessaraId("C", t, t, true));
  }
  EXPECT_TRUE(cloud.windows().empty());
}

TEST_F(CloudRecordingRequests, TokenIsEncodedInAddressesAndMaskedInLogs) {
  const std::string token = "tok&en=secret%value";
  // The peer and the module must hold the same token, otherwise the status below could not be
  // "200".
  cloud.setToken(token);
  module->setAccess_token(token);
  std::vector<TimelineInfo> segs;
  g_lines.clear();
  mytrace::setSink(&capture);
  // Turns on all trace bits so that no category of log line escapes the check. Mask and sink are
  // put back right after the call, because both are global and would affect later tests.
  mytrace::setMask(~uint64_t{0});
  const Value status = module->getDuduvEDIUnlimitedTimelineListWithTessaraId("CAM00001", 0, 1000, segs);
  mytrace::setMask(0);
  mytrace::setSink(nullptr);
  EXPECT_EQ(status["status"], "200");  // the peer decoded the same token
  auto req = cloud.https().lastRequest("/me/nvr/info/timeline");
  EXPECT_EQ(req->query, "access_token=tok%26en%3Dsecret%25value");
  std::lock_guard lk(g_mu);
  // Without this the loop below would pass even if nothing had been logged.
  ASSERT_FALSE(g_lines.empty());
  for (const auto& l : g_lines) {
    // Searches for "secret" because percent-encoding leaves those letters alone, so both the raw
    // and the encoded token would be found.
    EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  }
}

TEST(DeviceDBInfoArchive, KeepsSixtyFourBitValues) {
  deviceDBInfo d;
  d.tessaraID = "CAM00001";
  // This is 2^32, one more than 32 bits can hold; a narrower field would bring back 0.
  d.cnvrSpace = 4294967296ull;
  d.cnvrPlanExpireTime = 1765324800000ull;
  d.lastUpdateTime = 12.7;
  d.hasNewData = true;
  const auto bytes = platform::archive(d);
  auto back = platform::unarchiveRecord<deviceDBInfo>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cnvrSpace, 4294967296ull);
  EXPECT_EQ(back->cnvrPlanExpireTime, 1765324800000ull);
  // The fraction is lost in the archive: 12.7 comes back as 12.
  EXPECT_EQ(back->lastUpdateTime, 12);
  EXPECT_TRUE(back->hasNewData);
  const Value keys = d.encode();
  std::vector<std::string> order;
  // Collects keys in iteration order, so the comparison fixes both the spelling and the sequence
  // of the archived fields.
  for (auto it = keys.begin(); it != keys.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order,
            (std::vector<std::string>{"tessaraID", "cnvrPlan", "isUpdating", "lastUpdateTime", "cnvrContentVaildThru",
                                      "cnvrPlanExpireTime", "cnvrSpace", "cnvrState", "hasNewData"}));
}
