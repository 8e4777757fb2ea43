// libFuzzer target for the camera reply parsers: every text and XML parser reads the input, the
// SD-card listing is applied twice (a first page, then a later page onto the tree it built) and
// the tree is walked. Besides memory safety (ASan, UBSan) it checks that no parser throws and that
// every group stays a dictionary.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "libs/tessaraCameraModule/CameraDataParser.h"

using platform::Value;
using P = CameraDataParser;

namespace {
void mustBeGroup(const Value& g) {
  if (!g.is_object()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> body(data, size);
  const Value prev{{"CurrentX", "5"}, {"MaxX", "10"}, {"MinX", "-10"}, {"essid", "x"}};
  try {
    mustBeGroup(P::defaultParseData(body, prev));
    mustBeGroup(P::parsePTZData(body, prev, true));
    mustBeGroup(P::parsePTZData(body, Value(), false));
    mustBeGroup(P::parsePTZPresetData(body, prev));
    mustBeGroup(P::parseImageConfigData(body, prev));
    mustBeGroup(P::parseFisheyeData(body, prev));
    mustBeGroup(P::parseCamNameData(body, prev));
    mustBeGroup(P::parseDateTimeData(body, prev));
    mustBeGroup(P::parseIRData(body, prev));
    mustBeGroup(P::parseSpeakerData(body));
    mustBeGroup(P::parseWLEDData(body, prev));
    mustBeGroup(P::parseLEDData(body, Value()));
    mustBeGroup(P::parseLEDModeData(body, Value()));
    mustBeGroup(P::parseMusicListData(body, prev));
    mustBeGroup(P::parseSDCardData(body, prev));
    mustBeGroup(P::parseMDData(body, prev));
    mustBeGroup(P::parseSDData(body, prev));
    mustBeGroup(P::parseEmailData(body, P::defaultMailGroup(), false));
    mustBeGroup(P::parseEmailData(body, Value(), true));
    const Value rec = P::parseRecorderData(body);
    mustBeGroup(rec);
    mustBeGroup(P::parseRecorderDicWithMotionDic(rec, prev));
    mustBeGroup(P::parseRecorderDicWithSoundDic(rec, Value()));
    mustBeGroup(P::parseWirelessData(body, Value::object()));
    mustBeGroup(P::parseWirelessStatusData(body, prev));
    mustBeGroup(P::parseWirelessAPSurveyStatusData(body, true));
    mustBeGroup(P::parseWirelessAPSurveyStatusData(body, false));
    mustBeGroup(P::parseWirelessAPData(body, prev));
    mustBeGroup(P::parseWirelessSTAStatusData(body, prev));

    const std::string http = "http://127.0.0.1:80/config/sdcard_download.cgi?type=video&path=%@&file=%@";
    Value tree = P::parseSDCardListData(body, Value(), false, http, http);
    mustBeGroup(tree);
    tree = P::parseSDCardListData(body, tree, true, http, http);
    mustBeGroup(tree);
    tree = P::parseSDCardDeleteData(body, tree, http, http);
    mustBeGroup(tree);
    int64_t level = 0;
    const std::string path = P::textLines(body).empty() ? "/" : P::textLines(body).front();
    if (Value* f = P::getSpecificFolder(tree, path, level)) P::removeFolderTree(*f);
    (void)tree.dump();
  } catch (...) {
    std::abort();
  }
  return 0;
}
