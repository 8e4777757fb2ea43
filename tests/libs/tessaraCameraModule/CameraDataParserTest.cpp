// The reply parsers, one table per settings group: answers in each family's form, malformed ones
// included, each checked against the whole group it must give.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "libs/tessaraCameraModule/CameraDataParser.h"
#include "platform/foundation/Localization.h"

using platform::Value;
using P = CameraDataParser;

namespace {

// The span borrows the string's storage. Passing a temporary string works only because it lives
// until the whole call expression ends, so the result must not be kept in a variable beyond that.
std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// One row of a table: the answer's body, the group known before it, and the complete group that
// must come out. Since whole groups are compared, a key too many fails a row just as a missing one
// does.
struct Case {
  const char* name;
  std::string body;
  Value previous;
  Value expected;
};

// The parser comes in as a std::function so that a static parser can be passed directly, and one
// with other arguments through a small lambda.
void runTable(const std::vector<Case>& cases,
              const std::function<Value(std::span<const uint8_t>, const Value&)>& parse) {
  for (const auto& c : cases) {
    // Names the row in a failure message, since every row fails on the same source line.
    SCOPED_TRACE(c.name);
    // A deep copy taken before the call; comparing with it afterwards shows whether the parser
    // wrote to its input.
    const Value before = c.previous;
    EXPECT_EQ(parse(bytes(c.body), c.previous), c.expected);
    EXPECT_EQ(c.previous, before) << "a parser never changes the group it is given";
  }
}

// C3 opens a two-byte UTF-8 sequence and 28 cannot continue it. The first line is well formed on
// its own, yet the row that uses this body expects a to keep its old "0": one bad byte discards
// the entire answer.
const std::string kBadUtf8 = "a=1\r\nb=\xC3\x28\r\n";

}  // namespace

// Lines end at CRLF only, and a value is the part between the first and the second "=". For
// "a=1\nb=2\n" that makes one line whose parts are a, "1\nb" and "2\n", so a becomes "1\nb". A
// null previous group with an empty body still gives an object, not null.
TEST(CameraDataParserText, LinesValuesAndMalformedAnswers) {
  runTable(
      {
          {"crlf lines", "a=1\r\nb=2\r\n", Value::object(), {{"a", "1"}, {"b", "2"}}},
          {"bare LF is one line", "a=1\nb=2\n", Value::object(), {{"a", "1\nb"}}},
          {"value cut at its second =", "name=x=y\r\n", Value::object(), {{"name", "x"}}},
          {"empty value stays", "a=\r\n", Value::object(), {{"a", ""}}},
          {"no = skipped, nothing trimmed", "junk\r\n key = v \r\n", Value::object(), {{" key ", " v "}}},
          {"later line replaces", "a=1\r\na=2", Value::object(), {{"a", "2"}}},
          {"previous keys stay", "b=2", {{"a", "1"}}, {{"a", "1"}, {"b", "2"}}},
          {"invalid UTF-8 gives no lines", kBadUtf8, {{"a", "0"}}, {{"a", "0"}}},
          {"empty body", "", Value(), Value::object()},
      },
      P::defaultParseData);
}

// The last argument of parsePTZData tells how p and t are meant: with false they are the position
// itself and replace CurrentX and CurrentY, with true they are steps added to the position in the
// previous group.
TEST(CameraDataParserGroups, PanTilt) {
  runTable(
      {
          {"info",
           "pmax=170\r\npmin=-170\r\ntmax=90\r\ntmin=-30\r\np=5\r\nt=6\r\n",
           Value::object(),
           {{"MaxX", "170"}, {"MinX", "-170"}, {"MaxY", "90"}, {"MinY", "-30"}, {"CurrentX", "5"}, {"CurrentY", "6"}}},
          {"position keeps the range",
           "p=10\r\nt=-3\r\n",
           {{"MaxX", "170"}, {"MinX", "-170"}},
           {{"MaxX", "170"}, {"MinX", "-170"}, {"CurrentX", "10"}, {"CurrentY", "-3"}}},
      },
      [](auto b, const Value& p) { return P::parsePTZData(b, p, false); });
  // A step is added first and limited afterwards: 10 + 500 = 510 stops at MaxX 170, and 0 - 500
  // stops at MinY -30. A missing current value counts as 0, so t=-4 gives "-4". Each bound works
  // alone: with only MinX known, 0 + 50 stays 50. Without bounds the lowest 64-bit integer is
  // where a huge negative step ends. Results are text, like the values the camera sends.
  runTable(
      {
          {"step inside the range",
           "p=20\r\nt=-5\r\n",
           {{"CurrentX", "10"}, {"MaxX", "170"}, {"MinX", "-170"}, {"CurrentY", "0"}, {"MaxY", "90"}, {"MinY", "-30"}},
           {{"CurrentX", "30"},
            {"MaxX", "170"},
            {"MinX", "-170"},
            {"CurrentY", "-5"},
            {"MaxY", "90"},
            {"MinY", "-30"}}},
          {"step past the maximum stops there",
           "p=500\r\n",
           {{"CurrentX", "10"}, {"MaxX", "170"}, {"MinX", "-170"}},
           {{"CurrentX", "170"}, {"MaxX", "170"}, {"MinX", "-170"}}},
          {"step below the minimum stops there",
           "t=-500\r\n",
           {{"CurrentY", "0"}, {"MaxY", "90"}, {"MinY", "-30"}},
           {{"CurrentY", "-30"}, {"MaxY", "90"}, {"MinY", "-30"}}},
          // Without known bounds the step is taken as it is (it used to be pulled to 0).
          {"unknown bounds", "p=7\r\nt=-4\r\n", {{"CurrentX", "3"}}, {{"CurrentX", "10"}, {"CurrentY", "-4"}}},
          {"one bound known", "p=50\r\n", {{"CurrentX", "0"}, {"MinX", "-10"}}, {{"CurrentX", "50"}, {"MinX", "-10"}}},
          // A step beyond the integer range saturates (it used to overflow), then the bound applies.
          {"huge step",
           "p=99999999999999999999999\r\n",
           {{"CurrentX", "10"}, {"MaxX", "170"}},
           {{"CurrentX", "170"}, {"MaxX", "170"}}},
          {"huge step without bounds",
           "t=-99999999999999999999999\r\n",
           {{"CurrentY", "-10"}},
           {{"CurrentY", "-9223372036854775808"}}},
      },
      [](auto b, const Value& p) { return P::parsePTZData(b, p, true); });
}

// Once the presets line has been read, a name on it is a position and any other name is plain
// text. Before that line a value is tried as a position: door=1,2 becomes a point though it is not
// listed, and bad=3 is dropped because it has one part. A listed name without a position, such as
// x, adds nothing.
TEST(CameraDataParserGroups, PanTiltPresets) {
  // The home position is filed under the localized centre text, so the test fixes that text to
  // have a known key.
  platform::setLocalizedStrings(R"({"PTZ_PRESET_CENTER":"Centre"})");
  runTable(
      {
          {"list then positions",
           "presets=door,window\r\ndoor=20,5\r\nwindow=-40.5,10\r\n",
           Value::object(),
           {{"door", P::point(20, 5)}, {"window", P::point(-40.5f, 10)}}},
          {"name outside the list is text", "presets=door\r\nnote=hello\r\n", Value::object(), {{"note", "hello"}}},
          {"position before the list, one part dropped",
           "door=1,2\r\nbad=3\r\npresets=x\r\n",
           Value::object(),
           {{"door", P::point(1, 2)}}},
          {"home point under the centre text", "p=10\r\nt=5\r\n", Value::object(), {{"Centre", P::point(10, 5)}}},
          {"presets no longer listed stay",
           "presets=a\r\na=1,1\r\n",
           {{"old", P::point(9, 9)}},
           {{"old", P::point(9, 9)}, {"a", P::point(1, 1)}}},
      },
      P::parsePTZPresetData);
  // The string table is shared by the whole process, so it is put back for the tests that follow.
  // A failed row does not skip this line, because runTable uses only EXPECT checks, which do not
  // leave the test.
  platform::reloadLocalizedStrings();
}

TEST(CameraDataParserGroups, ImageFisheyeNameDateTimeIR) {
  // on and off become "1" and "0" in either letter case, under the key as it was sent. Another
  // word for flip is lower-cased and written to mirror and flip together, so Auto sets both to
  // "auto". Numbers such as saturation pass unchanged.
  runTable(
      {
          {"default family",
           "mirror=on\r\nflip=off\r\nsaturation=50\r\n",
           Value::object(),
           {{"mirror", "1"}, {"flip", "0"}, {"saturation", "50"}}},
          {"ORVEL capitals keep the key", "Mirror=ON\r\n", Value::object(), {{"Mirror", "1"}}},
          {"other value goes under both", "flip=Auto\r\n", Value::object(), {{"mirror", "auto"}, {"flip", "auto"}}},
      },
      P::parseImageConfigData);
  runTable({{"mount and mode",
             "type=Ceiling\r\nmode=1P2R\r\n",
             Value::object(),
             {{"FishEye_MountType", "Ceiling"}, {"FishEye_ViewMode", "1P2R"}}}},
           P::parseFisheyeData);
  // The HTML break after the name is removed and keys other than name are ignored. The cut at the
  // second "=" applies here too, so "a=b" is shortened to "a". An answer without a name leaves the
  // old one in place.
  runTable(
      {
          {"name", "name=Garden<br>\r\nother=1\r\n", Value::object(), {{"CameraName", "Garden"}}},
          {"name with =", "name=a=b\r\n", Value::object(), {{"CameraName", "a"}}},
          {"no name", "nothing\r\n", {{"CameraName", "old"}}, {{"CameraName", "old"}}},
          {"non-ASCII", "name=Küche 客厅\r\n", Value::object(), {{"CameraName", "Küche 客厅"}}},
      },
      P::parseCamNameData);
  // Both families' keys end up under the same three names, so a reader of the group need not know
  // which camera answered.
  runTable(
      {
          {"default family",
           "method=1\r\ntimeserver=ntp\r\ntimezone=21\r\n",
           Value::object(),
           {{"NTP_Status", "1"}, {"NTP_Server", "ntp"}, {"TimeZone", "21"}}},
          {"ORVEL",
           "DateTimeMode=0\r\nTimeServerIPAddress=ntp\r\nTimeZoneIndex=3\r\n",
           Value::object(),
           {{"NTP_Status", "0"}, {"NTP_Server", "ntp"}, {"TimeZone", "3"}}},
      },
      P::parseDateTimeData);
  // The words are translated by value and not by key: day becomes "2" even under the key other.
  // Matching is exact, so the capitalised Auto stays as it is. A number is taken over unchanged.
  runTable(
      {
          {"word", "mode=night\r\n", Value::object(), {{"IR_Status", "3"}}},
          {"ORVEL number", "DayNightMode=4\r\n", Value::object(), {{"IR_Status", "4"}}},
          {"every value translated", "other=day\r\nx=Auto\r\n", Value::object(), {{"other", "2"}, {"x", "Auto"}}},
      },
      P::parseIRData);
}

TEST(CameraDataParserGroups, SpeakerLightsLedsMusic) {
  // parseSpeakerData takes no previous group, so the lambda drops it and the stale key is gone
  // from the result. Volumes come out as numbers, with 0 for text that is no number. The enable
  // flag is text for the default family ("1") but a number for ORVEL (1), and the comparison tells
  // these apart.
  runTable(
      {
          {"default family",
           "enable=yes\r\nvolume=7\r\nother=1\r\n",
           {{"stale", "1"}},
           {{"Speaker_Enable", "1"}, {"Speaker_Volume", 7}}},
          {"exact yes only", "enable=Yes\r\n", Value::object(), {{"Speaker_Enable", "0"}}},
          {"ORVEL",
           "SpeakerEnable=1\r\nSpeakerVolume=x\r\n",
           Value::object(),
           {{"Speaker_Enable", 1}, {"Speaker_Volume", 0}}},
      },
      [](auto b, const Value&) { return P::parseSpeakerData(b); });
  // WLED_Status is derived from mode: all three rows send action=on, yet manual gives "0", active
  // "1" and auto "2". The lines the camera sent stay in the group beside it.
  runTable(
      {
          {"active",
           "action=on\r\nmode=active\r\n",
           Value::object(),
           {{"action", "on"}, {"mode", "active"}, {"WLED_Status", "1"}}},
          {"auto",
           "action=on\r\nmode=auto\r\n",
           Value::object(),
           {{"action", "on"}, {"mode", "auto"}, {"WLED_Status", "2"}}},
          {"manual is off",
           "action=on\r\nmode=manual\r\n",
           Value::object(),
           {{"action", "on"}, {"mode", "manual"}, {"WLED_Status", "0"}}},
      },
      P::parseWLEDData);
  // Without a led line the group still gets led "0", so readers find the key either way;
  // parseLEDModeData does the same for mode.
  runTable({{"led", "led=off\r\n", Value::object(), {{"led", "off"}}},
            {"no led", "x=1\r\n", Value::object(), {{"x", "1"}, {"led", "0"}}}},
           P::parseLEDData);
  runTable({{"no mode", "", Value::object(), {{"mode", "0"}}},
            {"mode", "mode=by_hot", Value::object(), {{"mode", "by_hot"}}}},
           P::parseLEDModeData);
  // Items are separated by ":" and their fields by "|"; only the first field, the file name, goes
  // into the list. Spaces in a name survive, and a key the parser does not know, such as other, is
  // left out.
  runTable({{"items",
             "num=3\r\nitems=a.mp3|f:b.mp3|f:c d.mp3|f\r\nother=x\r\ntotal_page=1\r\n",
             Value::object(),
             {{"num", "3"}, {"list", {"a.mp3", "b.mp3", "c d.mp3"}}, {"total_page", "1"}}}},
           P::parseMusicListData);
}

TEST(CameraDataParserGroups, SDCardStatus) {
  // The unit is removed in any letter case and at either end, so both 7823744KB and kb1024 become
  // bare digits. Status words must match exactly: Ready with a capital is unknown, and the
  // previous status is then removed so that an outdated "1" is not shown as current.
  runTable(
      {
          {"ready with sizes",
           "status=ready\r\ntotal=7823744KB\r\nused=kb1024\r\nfree=7822720Kb\r\nx=1\r\n",
           Value::object(),
           {{"SDCARD_Status", "1"}, {"total", "7823744"}, {"used", "1024"}, {"free", "7822720"}, {"x", "1"}}},
          {"every status word", "status=recording\r\n", Value::object(), {{"SDCARD_Status", "7"}}},
          {"unknown word removes the status", "status=Ready\r\n", {{"SDCARD_Status", "1"}}, Value::object()},
      },
      P::parseSDCardData);
}

TEST(CameraDataParserGroups, DetectionGroups) {
  // The default family's yes and no become "1" and "0" in any letter case, while ORVEL values are
  // only renamed, so its yes stays "yes". MotionDetection_RecordingStatus is in neither answer and
  // survives from the previous group.
  runTable(
      {
          {"default family",
           "enable=YES\r\npir=no\r\nmbmask=FF00\r\nsensitivity=70\r\n",
           Value::object(),
           {{"MotionDetection_Status", "1"},
            {"MotionDetection_Pir", "0"},
            {"MotionDetection_Mask", "FF00"},
            {"MotionDetection_Sensitivity", "70"}}},
          {"ORVEL values as sent",
           "MotionDetectionEnable=yes\r\nMotionDetectionScheduleDay=62\r\n",
           {{"MotionDetection_RecordingStatus", "1"}},
           {{"MotionDetection_RecordingStatus", "1"},
            {"MotionDetection_Status", "yes"},
            {"MotionDetection_ScheduleDay", "62"}}},
      },
      P::parseMDData);
  // Sound detection follows the same pattern with fewer keys: the word is translated for the
  // default family, and the number is copied for ORVEL.
  runTable(
      {
          {"default family",
           "enable=yes\r\nsensitivity=60\r\n",
           Value::object(),
           {{"SoundDetection_Status", "1"}, {"SoundDetection_DB", "60"}}},
          {"ORVEL",
           "SoundDetectionEnable=1\r\nSoundDetectionDB=55\r\n",
           Value::object(),
           {{"SoundDetection_Status", "1"}, {"SoundDetection_DB", "55"}}},
      },
      P::parseSDData);
}

TEST(CameraDataParserGroups, Recorder) {
  // An item reads as start day, hour, minute, then end day, hour, minute. Item01 covers days 1 to
  // 5, which sets bits 1 to 5 (2+4+8+16+32 = 62); item02 covers day 0 and adds 1, giving 63. The
  // start and stop times come from item01 alone. Unknown elements such as junk are left out.
  const std::string full =
      "<?xml version=\"1.0\"?><root><config><record><enable>1</enable><profileID>3</profileID><recycle>1</recycle>"
      "<continuous>0</continuous><recordTo><toSD><enable>1</enable></toSD></recordTo>"
      "<schedule><enable>1</enable><itemSize>2</itemSize><item01>1,08,30,5,17,00</item01>"
      "<item02>0,00,00,0,23,59</item02></schedule>"
      "<triggerBy><byMotion>1</byMotion><bySound>0</bySound></triggerBy><junk>x</junk></record></config></root>";
  // Each answer is paired with its whole group. In the third schedule -3 to 9 is limited to days 0
  // to 6, hence 127, and the short item01 leaves both times out rather than taking them from
  // item02. Hours and minutes are joined as sent, so 1 and 2 give "1:2:00" without padding. Once a
  // record is found the day mask is present, "0" if no item sets a day; without a record the group
  // is empty.
  const std::vector<std::pair<std::string, Value>> cases = {
      {full,
       {{"recordEnable", "1"},
        {"profileID", "3"},
        {"recycle", "1"},
        {"continuous", "0"},
        {"toSD", "1"},
        {"schedule", "1"},
        {"Recorder_ScheduleMode", "1"},
        {"itemSize", "2"},
        {"item01", "1,08,30,5,17,00"},
        {"item02", "0,00,00,0,23,59"},
        {"byMotion", "1"},
        {"bySound", "0"},
        {"Recorder_ScheduleTimeStart", "08:30:00"},
        {"Recorder_ScheduleTimeStop", "17:00:00"},
        {"Recorder_ScheduleDay", "63"}}},
      // Read from the root without "config"; an item whose start is after its end flags no day.
      {"<root><record><enable>0</enable><schedule><itemSize>1</itemSize><item01>5,1,2,1,3,4</item01></schedule>"
       "</record></root>",
       {{"recordEnable", "0"},
        {"itemSize", "1"},
        {"item01", "5,1,2,1,3,4"},
        {"Recorder_ScheduleTimeStart", "1:2:00"},
        {"Recorder_ScheduleTimeStop", "3:4:00"},
        {"Recorder_ScheduleDay", "0"}}},
      // Short items, day numbers out of range and a count beyond the items sent do no harm.
      {"<root><record><schedule><itemSize>99999999999</itemSize><item01>1,2</item01><item02>-3,0,0,9,0,0</item02>"
       "</schedule></record></root>",
       {{"itemSize", "99999999999"}, {"item01", "1,2"}, {"item02", "-3,0,0,9,0,0"}, {"Recorder_ScheduleDay", "127"}}},
      {"<root><config></config></root>", Value::object()},
      {"<record><enable>1</enable></record>", Value::object()},  // the root is no "record" child
      {"<root><record><enable>1</record>", Value::object()},     // not well-formed
      {"", Value::object()},
      // Entities are not expanded and no DTD is loaded: the file's contents never reach the group.
      {"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
       "<root><record><profileID>&x;</profileID></record></root>",
       {{"profileID", ""}, {"Recorder_ScheduleDay", "0"}}},
  };
  for (const auto& [body, expected] : cases) {
    // These rows have no name, so the XML itself identifies the one that failed.
    SCOPED_TRACE(body);
    EXPECT_EQ(P::parseRecorderData(bytes(body)), expected);
  }
}

TEST(CameraDataParserGroups, DetectionDerivedFromRecorder) {
  // The recorder group has no stop time on purpose, to show what becomes of a stop time already in
  // the detection group.
  const Value byMotion{{"recordEnable", "1"},
                       {"byMotion", "1"},
                       {"bySound", "0"},
                       {"Recorder_ScheduleDay", "62"},
                       {"Recorder_ScheduleTimeStart", "08:00:00"}};
  // The schedule is replaced as a whole: the old stop time "x" goes because the recorder has none,
  // while the unrelated key keep stays. The recording status is "1" since recording is enabled and
  // motion triggers it.
  EXPECT_EQ(P::parseRecorderDicWithMotionDic(byMotion, {{"MotionDetection_ScheduleTimeStop", "x"}, {"keep", "1"}}),
            (Value{{"keep", "1"},
                   {"MotionDetection_ScheduleMode", "0"},
                   {"MotionDetection_ScheduleTimeStart", "08:00:00"},
                   {"MotionDetection_ScheduleDay", "62"},
                   {"MotionDetection_RecordingStatus", "1"}}));
  // The same recorder read for sound: bySound is "0", so the recording status is "0" although
  // recording itself is on. The schedule is copied all the same, and a null detection group is
  // accepted as empty.
  EXPECT_EQ(P::parseRecorderDicWithSoundDic(byMotion, Value()), (Value{{"SoundDetection_ScheduleMode", "1"},
                                                                       {"SoundDetection_ScheduleTimeStart", "08:00:00"},
                                                                       {"SoundDetection_ScheduleDay", "62"},
                                                                       {"SoundDetection_RecordingStatus", "0"}}));
  // With the recorder switched off the recording status falls to "0" even though byMotion is still
  // "1"; the schedule mode does not depend on that switch.
  Value off = byMotion;
  off["recordEnable"] = "0";
  EXPECT_EQ(P::parseRecorderDicWithMotionDic(off, Value())["MotionDetection_RecordingStatus"], "0");
  EXPECT_EQ(P::parseRecorderDicWithMotionDic(off, Value())["MotionDetection_ScheduleMode"], "0");
}

TEST(CameraDataParserGroups, Email) {
  // Starting from the default group keeps the expectation to what the answer changes; the
  // remaining keys must still hold their defaults.
  Value xmlExpected = P::defaultMailGroup();
  xmlExpected["smtpServer1"] = "smtp.example.org";
  // The password arrives in a CDATA section, where "&" needs no escaping, and must come out
  // without the CDATA marks.
  xmlExpected["smtpPass1"] = "p&w";
  // The XML has no element of this name, so the parser has to work the flag out from the rest of
  // the answer.
  xmlExpected["smtpEnable1"] = "1";
  xmlExpected["schedule"] = "1";
  xmlExpected["snapTo"] = "1";
  xmlExpected["itemSize"] = "1";
  xmlExpected["item01"] = "0,08,30,0,17,00";
  xmlExpected["toSmtp"] = "1";
  const std::string xml =
      "<root><mail><smtpServer1>smtp.example.org</smtpServer1><smtpPass1><![CDATA[p&w]]></smtpPass1></mail>"
      "<snapshot><schedule><enable>1</enable><itemSize>1</itemSize><item01>0,08,30,0,17,00</item01></schedule>"
      "<snapTo><toSmtp>1</toSmtp></snapTo></snapshot></root>";
  EXPECT_EQ(P::parseEmailData(bytes(xml), P::defaultMailGroup(), true), xmlExpected);
  // The XML is cut off and the previous group is null: the caller gets the complete default group,
  // not a null or half-filled one.
  EXPECT_EQ(P::parseEmailData(bytes("<root><mail>"), Value(), true), P::defaultMailGroup());

  // The last argument false selects the line format. Known ORVEL names are mapped to the keys the
  // XML form uses, EmailScheduleEnable to smtpEnable1 for instance, and unknown ones such as Other
  // are kept under their own name.
  Value orvel = P::defaultMailGroup();
  orvel["smtpServer1"] = "mail";
  orvel["smtpEnable1"] = "1";
  orvel["Other"] = "x";
  EXPECT_EQ(P::parseEmailData(bytes("EmailSMTPServerAddress=mail\r\nEmailScheduleEnable=1\r\nOther=x\r\n"),
                              P::defaultMailGroup(), false),
            orvel)
      << "a port the answer does not mention keeps 25";
}

TEST(CameraDataParserGroups, Wireless) {
  // Known names get a Wireless_ or Repeater_ prefix, which keeps the network the repeater joins
  // apart from the one it offers; Foo is unknown and stays as it is. The key "k=ey" is cut at its
  // second "=" like other values.
  runTable({{"repeater",
             "WirelessDisable=0\r\nSSID=home\r\nWEPEncryption=4\r\nPreSharedKey=k=ey\r\nAPSSID=ext\r\nFoo=1\r\n",
             Value::object(),
             {{"Wireless_DisableStatus", "0"},
              {"Wireless_SSID", "home"},
              {"Wireless_WEPEncryption", "4"},
              {"Wireless_PreSharedKey", "k"},
              {"Repeater_APSSID", "ext"},
              {"Foo", "1"}}}},
           P::parseWirelessData);
  // ORVEL lines stay in the group and the default family's keys are derived beside them.
  // WirelessDisable is inverted: "0" gives on, while "1" or no such line gives off. WEPEncryption
  // is turned into one code for both encryption and auth, 4 becoming "8", and it replaces an auth
  // the camera sent. The passphrase is PreSharedKey for 4, and for 1 the key TxKey points to, so
  // TxKey=3 picks Key3. TxKey=9 points to no key and adds no passphrase; code 0 gives an empty
  // one.
  runTable(
      {
          {"default family unchanged",
           "essid=home\r\nenable=on\r\nmode=managed\r\nauth=WPA2-PSK\r\nencryption=AES\r\npassphrase=pw\r\n",
           Value::object(),
           {{"essid", "home"},
            {"enable", "on"},
            {"mode", "managed"},
            {"auth", "WPA2-PSK"},
            {"encryption", "AES"},
            {"passphrase", "pw"}}},
          {"ORVEL pre-shared key",
           "SSID=home\r\nWirelessDisable=0\r\nConnectionMode=0\r\nWEPEncryption=4\r\nPreSharedKey=psk\r\n",
           Value::object(),
           {{"SSID", "home"},
            {"WirelessDisable", "0"},
            {"ConnectionMode", "0"},
            {"WEPEncryption", "4"},
            {"PreSharedKey", "psk"},
            {"essid", "home"},
            {"enable", "on"},
            {"mode", "0"},
            {"encryption", "8"},
            {"auth", "8"},
            {"passphrase", "psk"}}},
          {"ORVEL numbered key",
           "WEPEncryption=1\r\nTxKey=3\r\nKey3=third\r\nWirelessDisable=1\r\n",
           Value::object(),
           {{"WEPEncryption", "1"},
            {"TxKey", "3"},
            {"Key3", "third"},
            {"WirelessDisable", "1"},
            {"enable", "off"},
            {"encryption", "1"},
            {"auth", "1"},
            {"passphrase", "third"}}},
          {"open network",
           "essid=x\r\nenable=on\r\nmode=m\r\nauth=a\r\nencryption=0\r\n",
           Value::object(),
           {{"essid", "x"}, {"enable", "on"}, {"mode", "m"}, {"auth", "a"}, {"encryption", "0"}, {"passphrase", ""}}},
          {"auth without encryption takes the code",
           "auth=2\r\nWEPEncryption=0\r\n",
           Value::object(),
           {{"auth", "0"}, {"WEPEncryption", "0"}, {"enable", "off"}, {"encryption", "0"}, {"passphrase", ""}}},
          {"key index out of range",
           "WEPEncryption=1\r\nTxKey=9\r\n",
           Value::object(),
           {{"WEPEncryption", "1"}, {"TxKey", "9"}, {"enable", "off"}, {"encryption", "1"}, {"auth", "1"}}},
      },
      P::parseWirelessStatusData);
  // In this family ssid opens a record and encryption closes it, and the closed record is filed
  // under its name. The num and noise lines stand before the first ssid and belong to no record.
  // The second network has no signal, which does not keep it from being filed.
  const Value other = P::parseWirelessAPSurveyStatusData(
      bytes("num=2\r\nnoise=1\r\nssid=a\r\nsignal=5\r\nencryption=none\r\nssid=b c\r\nencryption=AES\r\n"), false);
  EXPECT_EQ(other, (Value{{"a", {{"ssid", "a"}, {"signal", "5"}, {"encryption", "none"}}},
                          {"b c", {{"ssid", "b c"}, {"encryption", "AES"}}}}));
  // For ORVEL the closing line is Signal. Only a has both an SSID line and a Signal: b meets the
  // next name before its Signal, c is named by a lower-case ssid and is not filed even though a
  // Signal follows, and d ends with the body.
  const Value orvel = P::parseWirelessAPSurveyStatusData(
      bytes("SSID=a\r\nSignal=5\r\nSSID=b\r\nChannel=1\r\nssid=c\r\nSignal=1\r\nSSID=d\r\n"), true);
  EXPECT_EQ(orvel, (Value{{"a", {{"SSID", "a"}, {"Signal", "5"}}}})) << "unfinished or unfileable records are dropped";
  // A name is the whole rest of its line, in any script and with "=" in it; other values are cut.
  for (const bool isOrvel : {false, true}) {
    // The opening and the closing key of the family under test, so that one body can check both.
    const std::string n = isOrvel ? "SSID" : "ssid", close = isOrvel ? "Signal" : "encryption";
    const Value names = P::parseWirelessAPSurveyStatusData(
        bytes(n + "=Café=au=lait\r\n" + close + "=x=y\r\n" + n + "=家;&,%20\r\n" + close + "=1\r\n"), isOrvel);
    // The closing value "x=y" is cut to "x" while the name keeps each "=". The name is not decoded
    // either: "%20" stays three characters, both as the key and inside the record.
    EXPECT_EQ(names, (Value{{"Café=au=lait", {{n, "Café=au=lait"}, {close, "x"}}},
                            {"家;&,%20", {{n, "家;&,%20"}, {close, "1"}}}}))
        << n;
  }
  // enable and APEnable share one key and the later line wins, so ON is replaced by "off". Only
  // the switch value is lower-cased; the Y under x keeps its capital.
  runTable({{"AP", "enable=ON\r\nAPEnable=OFF\r\nx=Y\r\n", Value::object(), {{"APEnable", "off"}, {"x", "Y"}}}},
           P::parseWirelessAPData);
  // enable and associate are lower-cased so they can be compared directly, whereas rssi keeps its
  // capital.
  runTable({{"STA",
             "enable=ON\r\nassociate=Yes\r\nrssi=Good\r\n",
             Value::object(),
             {{"enable", "on"}, {"associate", "yes"}, {"rssi", "Good"}}}},
           P::parseWirelessSTAStatusData);
}

// ---- the recordings tree ----

namespace {
// Each template has two %@ marks, filled in order: first the folder path, then the file name.
const std::string kHttp = "http://10.0.0.5:80/config/sdcard_download.cgi?type=video&path=%@&file=%@";
const std::string kHttps = "https://10.0.0.5:443/config/sdcard_download.cgi?type=video&path=%@&file=%@";
// Reads one listing page into the tree and returns the new tree, which the tests feed into the
// next call. With more false the page counts as a folder's first and replaces its contents; with
// true it adds to them. Both templates are passed because each clip gets an HTTP and an HTTPS
// link.
Value list(const std::string& body, const Value& prev, bool more = false) {
  return P::parseSDCardListData(bytes(body), prev, more, kHttp, kHttps);
}
}  // namespace

TEST(CameraDataParserSDList, RootDayAndHourListingsBuildTheTree) {
  // An entry is name|type|number, with d for a folder and f for a file. Depth decides the shape:
  // an entry of the root is a day and gets an empty folders list, an entry of a day is an hour and
  // gets files.
  Value g = list("path=/\r\nsd_status=ready\r\npage=1\r\ntotal_page=1\r\nitems=20261212|d|2:20261213|d|2\r\n", Value());
  EXPECT_EQ(g["folders"], (Value::array({{{"path", "20261212"}, {"folders", Value::array()}},
                                         {{"path", "20261213"}, {"folders", Value::array()}}})));
  // requestpath holds the path the answer named, while path is the root node's own name and stays
  // empty.
  EXPECT_EQ(g["requestpath"], "/");
  EXPECT_EQ(g["path"], "");
  EXPECT_EQ(g["sd_status"], "1");

  // The answer concerns 20261213 only, so its hours go under index 1 and the first day keeps its
  // place.
  g = list("path=/20261213\r\nitems=09|d|2:10|d|2\r\n", g);
  EXPECT_EQ(g["folders"][1]["folders"],
            (Value::array({{{"path", "09"}, {"files", Value::array()}}, {{"path", "10"}, {"files", Value::array()}}})));

  g = list("path=/20261213/10\r\nitems=c 1&2.mp4|f|2\r\n", g);
  // A reference into g, good only until g is assigned again for the next page.
  const Value& clip = g["folders"][1]["folders"][1]["files"][0];
  EXPECT_EQ(clip["Name"], "c 1&2.mp4");
  // The link is filled explicitly and encoded: "&" in a name cannot add a parameter.
  EXPECT_EQ(clip["URL"],
            "http://10.0.0.5:80/config/sdcard_download.cgi?type=video&path=/20261213/10&file=c%201%262.mp4");
  EXPECT_EQ(clip["URLHTTPS"],
            "https://10.0.0.5:443/config/sdcard_download.cgi?type=video&path=/20261213/10&file=c%201%262.mp4");

  // Another page of the hour adds; a first page replaces.
  g = list("path=/20261213/10\r\nitems=d.mp4|f|2\r\n", g, true);
  EXPECT_EQ(g["folders"][1]["folders"][1]["files"].size(), 2u);
  // The page holds one clip and more is false, so the two clips collected before give way to it.
  g = list("path=/20261213/10\r\nitems=e.mp4|f|2\r\n", g, false);
  EXPECT_EQ(g["folders"][1]["folders"][1]["files"].size(), 1u);
  EXPECT_EQ(g["folders"][1]["folders"][1]["files"][0]["Name"], "e.mp4");
  // A second page of a day adds its hours to the first page's, which keep their clips.
  g = list("path=/20261213\r\nitems=11|d|2\r\n", g, true);
  // 09 and 10 from the first page plus 11 make three. Hour 10 must still hold e.mp4, so merging
  // may not rebuild the hours already there.
  ASSERT_EQ(g["folders"][1]["folders"].size(), 3u);
  EXPECT_EQ(g["folders"][1]["folders"][1]["files"].size(), 1u);
  EXPECT_EQ(g["folders"][1]["folders"][2], (Value{{"path", "11"}, {"files", Value::array()}}));
}

TEST(CameraDataParserSDList, SizesUnknownFoldersAndMalformedEntries) {
  Value g = list("path=/\r\nitems=a|d|2:b|d|2\r\n", Value());
  // In a listing the third field is the card's (a size or a count): "1" and "0" add like any other.
  g = list("path=/\r\nitems=a|d|1:c|d|0\r\n", g, true);
  // Folders are merged by name: a is on both pages and appears once, and c is appended after b.
  EXPECT_EQ(g["folders"], (Value::array({{{"path", "a"}, {"folders", Value::array()}},
                                         {{"path", "b"}, {"folders", Value::array()}},
                                         {{"path", "c"}, {"folders", Value::array()}}})));
  g = list("path=/a\r\nitems=h|d|1\r\n", g);
  // A third field of 0 means nothing special in a listing, so both clips are added; only in delete
  // answers does it decide something.
  g = list("path=/a/h\r\nitems=zero.mp4|f|0:one.mp4|f|1\r\n", g);
  EXPECT_EQ(g["folders"][0]["folders"][0]["files"].size(), 2u);
  // A deep copy to compare with. The checks below look at folders alone, because other keys such
  // as requestpath describe the latest answer and may change.
  const Value before = g;
  // A clip whose folder is not in the tree is dropped; a first page of an unknown folder leaves the
  // days alone.
  g = list("path=/zz/yy\r\nitems=x.mp4|f|2\r\n", g, true);
  EXPECT_EQ(g["folders"], before["folders"]);
  // This page has more false, so it would replace the contents of a known folder; with no folder
  // zz there is nothing to replace, and zz is not created either.
  g = list("path=/zz\r\nitems=01|d|2\r\n", g);
  EXPECT_EQ(g["folders"], before["folders"]);
  // Entries without a type, empty entries and an unknown status do no harm.
  g = list("path=/\r\nsd_status=weird\r\nitems=::lonely:b|d\r\n", g, true);
  // An unknown status word removes the "1"-style status instead of leaving an older one. The
  // entries split into two empty ones, lonely, and b with only a type; b is already in the tree,
  // so three folders remain.
  EXPECT_FALSE(g.contains("sd_status"));
  EXPECT_EQ(g["folders"].size(), 3u);
  // "items" before "path": the entries are the named folder's all the same.
  g = list("items=q.mp4|f|7\r\npath=/a/h\r\n", g);
  // The path is known only after the whole answer has been read, so entries are placed at the end.
  // As a first page it replaces zero.mp4 and one.mp4 with the single q.mp4.
  EXPECT_EQ(g["folders"][0]["folders"][0]["files"].size(), 1u);
  EXPECT_EQ(g["folders"][0]["folders"][0]["files"][0]["Name"], "q.mp4");
  EXPECT_EQ(g["requestpath"], "/a/h");
  // A page given twice adds its entries once.
  g = list("path=/a/h\r\nitems=q.mp4|f|7:r.mp4|f|7\r\n", g, true);
  g = list("path=/a/h\r\nitems=q.mp4|f|7:r.mp4|f|7\r\n", g, true);
  // q.mp4 was there already, so the first of the two calls adds only r.mp4 and the second adds
  // nothing.
  EXPECT_EQ(g["folders"][0]["folders"][0]["files"].size(), 2u);
}

TEST(CameraDataParserSDList, DeleteAnswersRemoveOnlyWhatTheCardDeleted) {
  Value g = list("path=/\r\nitems=a|d|2:b|d|2\r\n", Value());
  g = list("path=/a\r\nitems=h|d|2:i|d|2\r\n", g);
  g = list("path=/a/h\r\nitems=1.mp4|f|9:1.jpg|f|9:2.mp4|f|9:3.mp4|f|9\r\n", g);
  // Receives the names the card refused to delete, so that a caller can report them.
  std::vector<std::string> kept;
  // In a delete answer the third field is the result: 1 means deleted, 0 refused. So 1.mp4 and
  // 1.jpg leave the tree, 2.mp4 stays and is reported in kept, and 3.mp4, which the answer does
  // not mention, stays without being reported.
  g = P::parseSDCardDeleteData(bytes("path=/a/h\r\nsd_status=ready\r\nitems=1.mp4|f|1:1.jpg|f|1:2.mp4|f|0\r\n"), g,
                               kHttp, kHttps, &kept);
  // Points into the current tree, so it must not be read after g is assigned again below.
  const Value& files = g["folders"][0]["folders"][0]["files"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["Name"], "2.mp4");
  EXPECT_EQ(files[1]["Name"], "3.mp4");
  EXPECT_EQ(kept, std::vector<std::string>{"2.mp4"});
  // Deleting clips from h leaves the day's two hours in place.
  EXPECT_EQ(g["folders"][0]["folders"].size(), 2u);
  // A whole hour deleted from its day; a refused one stays.
  kept.clear();
  // The same rule one level up, where the entries are hours of a day: i goes with its contents, h
  // is refused and stays. Here too the items come before the path they belong to.
  g = P::parseSDCardDeleteData(bytes("items=i|d|1:h|d|0\r\npath=/a\r\n"), g, kHttp, kHttps, &kept);
  ASSERT_EQ(g["folders"][0]["folders"].size(), 1u);
  EXPECT_EQ(g["folders"][0]["folders"][0]["path"], "h");
  EXPECT_EQ(kept, std::vector<std::string>{"h"});
  EXPECT_EQ(g["requestpath"], "/a");
}

TEST(CameraDataParserSDList, SpecificFolderAndRemoveTree) {
  Value g = list("path=/\r\nitems=a|d|2\r\n", Value());
  g = list("path=/a\r\nitems=h|d|2\r\n", g);
  // Starts at -1, a value no lookup here gives, so the 0 below shows that the level is written
  // even when no folder is returned.
  int64_t level = -1;
  EXPECT_EQ(P::getSpecificFolder(g, "/", level), nullptr);
  EXPECT_EQ(level, 0);
  // The result points into g itself, not to a copy, which is what lets a caller change the folder
  // in place. It holds only as long as that part of the tree does.
  Value* h = P::getSpecificFolder(g, "/a/h", level);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(level, 2);
  // A miss returns null but still gives the depth asked for, 2 for a day and an hour, so the level
  // alone does not tell whether the folder exists.
  EXPECT_EQ(P::getSpecificFolder(g, "/a/x", level), nullptr);
  EXPECT_EQ(level, 2);
  // The leading slash is optional: "a" finds the same day as "/a" would.
  Value* a = P::getSpecificFolder(g, "a", level);
  ASSERT_NE(a, nullptr);
  // Drops what is below the folder but keeps its own entry and name. The hour h points to is
  // removed with it, so h must not be used from here on.
  P::removeFolderTree(*a);
  EXPECT_EQ(*a, (Value{{"path", "a"}}));
}

TEST(CameraDataParserText, ValueEncodingAndDownloadLinks) {
  // The slash stays readable, as paths need it. A "+" has to be encoded because a query may read
  // it as a space, and é becomes two escapes, one for each of its UTF-8 bytes.
  EXPECT_EQ(P::cgiValue("a&b=c%d e+f/é"), "a%26b%3Dc%25d%20e%2Bf/%C3%A9");
  // The file name itself contains "%@". It is encoded to 50%25%40.mp4, so text that has been
  // filled in cannot be mistaken for a placeholder.
  EXPECT_EQ(P::fillDownloadLink("http://h:1/x.cgi?path=%@&file=%@", "/d/h", "50%@.mp4"),
            "http://h:1/x.cgi?path=/d/h&file=50%25%40.mp4");
  // Placeholders are looked for only after the "?": an address holding "%@" is left alone.
  EXPECT_EQ(P::fillDownloadLink("http://%@:1/x?p=%@&f=%@", "a", "b"), "http://%@:1/x?p=a&f=b");
}
