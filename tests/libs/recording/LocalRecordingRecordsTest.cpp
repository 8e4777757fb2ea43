// The local recording records and the pure answer reading.
#include <gtest/gtest.h>

#include "LRAnswerReader.h"
#include "LREventInfo.h"
#include "LRTimelineInfo.h"
#include "LocalRecordingAPIs.h"
#include "camAutoScanInfo.h"
#include "camConfigInfo.h"
#include "lrComboCmd.h"

using platform::Value;

TEST(LocalRecordingRecords, ComboStartsEmptyAtStepZero) {
  lrComboCmd c = lrComboCmd::initWithCmdType(7);
  EXPECT_EQ(c.orgCmdType, 7u);
  EXPECT_EQ(c.cmdIndex, 0u);
  EXPECT_TRUE(c.cmdQueue.empty());
}

// One set of parameters feeds both records: the timeline takes its ID from tessara_id (12), the
// event from id (3). Numbers may come as text or as numbers.
TEST(LocalRecordingRecords, TimedRecordsFromParams) {
  const Value p = {{"tessara_id", "12"}, {"start_time", "100"}, {"end_time", "200"},
                   {"enable", "1"},      {"ip", "10.0.0.1"},    {"id", "3"},
                   {"event_id", 9},      {"timestamp", "150"},  {"name", "motion"}};
  const auto t = LRTimelineInfo::initWithParams(p);
  EXPECT_EQ(t.ID, 12);
  EXPECT_EQ(t.start_time, "100");
  EXPECT_EQ(t.end_time, "200");
  EXPECT_TRUE(t.isEnable);
  EXPECT_EQ(t.previewImg_url, "https://10.0.0.1/localrecording/preimage?no=12&time=100");
  const auto e = LREventInfo::initWithParams(p);
  EXPECT_EQ(e.ID, 3);
  EXPECT_EQ(e.event_id, 9);
  EXPECT_EQ(e.timestamp, "150");
  EXPECT_EQ(e.name, "motion");
  // The link's no is 12 here as well, from tessara_id, although the event's own ID is 3.
  EXPECT_EQ(e.previewImg_url, t.previewImg_url);  // by start_time, not timestamp
  // Only the text "1" enables a record: "0", a missing key and the number 1 all leave it off.
  for (const Value& off : {Value{{"enable", "0"}}, Value::object(), Value{{"enable", 1}}}) {
    EXPECT_FALSE(LRTimelineInfo::initWithParams(off).isEnable);
    EXPECT_FALSE(LREventInfo::initWithParams(off).isEnable);
    EXPECT_EQ(LRTimelineInfo::initWithParams(off).ID, 0);
  }
  // An array has no keys to read, so the record gets its defaults instead of an error.
  EXPECT_EQ(LRTimelineInfo::initWithParams(Value::array()).ID, 0);
}

TEST(LocalRecordingRecords, ConfigBodyAndScanEntry) {
  camConfigInfo c;
  c.UID = "v1";
  c.routerAccount = "admin";
  c.routerPW = "pw";
  c.routerID = "R1";
  c.routerMAC = "m";
  c.scheduleDay = "1010101";
  c.schedulePeriod = "14301730";
  c.policy = 3;
  c.isOverWrite = true;
  // The argument becomes enable, while overwrite is sent inverted: isOverWrite true gives "0" and
  // false gives "1".
  const Value body = c.setconfBody(true);
  EXPECT_EQ(body["overwrite"], "0");
  EXPECT_EQ(body["enable"], "1");
  EXPECT_EQ(body["policy"], "3");
  c.isOverWrite = false;
  EXPECT_EQ(c.setconfBody(false)["overwrite"], "1");
  EXPECT_EQ(c.setconfBody(false)["enable"], "0");

  // Disk sizes are read from a number (1.5) or from text ("100"). The entry carries no password,
  // so routerPW stays empty.
  const auto s = camAutoScanInfo::fromScanEntry(
      Value{{"no", "R1"}, {"UID", "v"}, {"free", 1.5}, {"total", "100"}, {"mac", "m"}, {"ip", "1.2.3.4"}});
  EXPECT_EQ(s.korvoID, "R1");
  EXPECT_FLOAT_EQ(s.diskFree, 1.5f);
  EXPECT_FLOAT_EQ(s.diskTotal, 100.f);
  EXPECT_EQ(s.routerPW, "");
}

// The error table is looked up by number: the text "505", a null value and the unlisted code 1
// each give an empty message, not a fallback text.
TEST(LocalRecordingAnswers, Base64AndErrorTable) {
  const std::string in = "admin:pw";
  EXPECT_EQ(LocalRecordingAPIs::basic64({reinterpret_cast<const uint8_t*>(in.data()), in.size()}), "YWRtaW46cHc=");
  EXPECT_EQ(LocalRecordingAPIs::basic64({}), "");
  EXPECT_EQ(LocalRecordingAPIs::getErrorMessage(1300500), "Invaild tessara no.");
  EXPECT_EQ(LocalRecordingAPIs::getErrorMessage(500), "Internal Error / Format error / unbind fail");
  EXPECT_EQ(LocalRecordingAPIs::getErrorMessage(2500502), "Fulfill mapping quota.");
  EXPECT_EQ(LocalRecordingAPIs::getErrorMessage("505"), "");
  EXPECT_EQ(LocalRecordingAPIs::getErrorMessage(Value()), "");
  EXPECT_EQ(LocalRecordingAPIs::getErrorMessage(1), "");
}

TEST(LocalRecordingAnswers, BodyReadingByType) {
  // The span only views the characters, which is enough here because string literals outlive the
  // call.
  auto bytes = [](std::string_view s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  // The arguments are the request type, the HTTP status and the body. An empty body under status
  // 200 is reported as code 204 for both types tried.
  EXPECT_EQ(LRAnswerReader::readAnswer(1, 200, bytes("")).code, "204");
  EXPECT_EQ(LRAnswerReader::readAnswer(4, 200, bytes("")).code, "204");
  EXPECT_EQ(LRAnswerReader::readAnswer(1, 404, bytes("\xff\xfe")).message, "");  // not UTF-8
  EXPECT_EQ(LRAnswerReader::readAnswer(1, 200, bytes("{\"a\":1}")).dict, (Value{{"a", 1}}));
  // JSON cut short and JSON behind a byte that is not UTF-8 get the same code, 306.
  EXPECT_EQ(LRAnswerReader::readAnswer(2, 200, bytes("{\"a\"")).code, "306");
  EXPECT_EQ(LRAnswerReader::readAnswer(1, 200, bytes("\xff{}")).code, "306");
  // Type 4 accepts text that is not JSON, but a control byte in it turns the answer into code 401.
  // The escape \x01 ends before the x, which is no hex digit, so that body has five bytes.
  EXPECT_TRUE(LRAnswerReader::readAnswer(4, 200, bytes("ok;x")).ok);
  EXPECT_EQ(LRAnswerReader::readAnswer(4, 200, bytes("ok;\x01x")).code, "401");
}
