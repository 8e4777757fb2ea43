#pragma once
// Turns the body of a camera CGI answer into a settings group: a dictionary the controller stores
// in its configuration dictionary under the group key. Two answer formats exist: "key=value" text
// lines separated by CR LF, and XML (recorder and snapshot-by-mail configuration). Every parser is
// a pure function: it starts from a copy of the previous group (or an empty one) and returns the
// new group; a body that cannot be read leaves the copy as it was, never fails.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

class CameraDataParser {
 public:
  using Value = platform::Value;
  using Body = std::span<const uint8_t>;

  // ---- text format ----
  // The lines of a UTF-8 body split at exactly "\r\n"; none when the body is not valid UTF-8.
  static std::vector<std::string> textLines(Body body);
  // The (key, value) pairs of the lines that hold "=": the value is the text between the first and
  // the second "=" of the line.
  static std::vector<std::pair<std::string, std::string>> keyValues(Body body);
  // Percent-encoding of one value inserted into a CGI query or form body; every inserted value
  // goes through this one routine, so "&", "=", "%" and non-ASCII text never change the request.
  static std::string cgiValue(std::string_view value);
  // A download link: the template's two "%@" placeholders after its "?" are replaced, in order,
  // by the encoded folder path and file name (explicit substitution, never a format string).
  static std::string fillDownloadLink(const std::string& linkTemplate, std::string_view path, std::string_view file);

  // ---- device groups ----
  static Value defaultParseData(Body body, const Value& previous);
  static Value parsePTZData(Body body, const Value& previous, bool relatively);
  static Value parsePTZPresetData(Body body, const Value& previous);
  static Value parseImageConfigData(Body body, const Value& previous);
  static Value parseFisheyeData(Body body, const Value& previous);
  static Value parseCamNameData(Body body, const Value& previous);
  static Value parseDateTimeData(Body body, const Value& previous);
  static Value parseIRData(Body body, const Value& previous);
  static Value parseSpeakerData(Body body);
  static Value parseWLEDData(Body body, const Value& previous);
  static Value parseLEDData(Body body, const Value& previous);
  static Value parseLEDModeData(Body body, const Value& previous);
  static Value parseMusicListData(Body body, const Value& previous);
  // A preset position is stored as {"x": pan, "y": tilt} (32-bit floats).
  static Value point(float x, float y);

  // ---- SD card ----
  static Value parseSDCardData(Body body, const Value& previous);
  // A listing page: the third field of an entry is what the card puts there (its size), never a
  // removal. A first page (hasMorePage false) replaces the listed folder's entries; a later page
  // adds to them. "path" and "items" may come in either order.
  static Value parseSDCardListData(Body body, const Value& previous, bool hasMorePage, const std::string& fileInfoURL,
                                   const std::string& fileHttpsURL);
  // A delete answer: an entry marked "1" was deleted and leaves the tree, one marked "0" was not and
  // stays (its name goes to notDeleted); the rest of the folder stays as listed.
  static Value parseSDCardDeleteData(Body body, const Value& previous, const std::string& fileInfoURL,
                                     const std::string& fileHttpsURL, std::vector<std::string>* notDeleted = nullptr);
  // The folder node named by a path of folder names ("/A/B") inside the tree, or nullptr; level is
  // the number of non-empty components. The node is the tree's own (changes change the tree).
  static Value* getSpecificFolder(Value& root, std::string_view path, int64_t& level);
  static void removeFolderTree(Value& folder);
  // Card status word to its code ("ready" -> 1); -1 for an unknown word.
  static int sdStatusCode(std::string_view word);

  // ---- recorder, e-mail, detection ----
  static Value parseRecorderData(Body body);
  static Value parseRecorderDicWithMotionDic(const Value& recorder, const Value& previousMotion);
  static Value parseRecorderDicWithSoundDic(const Value& recorder, const Value& previousSound);
  static Value defaultMailGroup();
  static Value parseEmailData(Body body, const Value& start, bool isXML);
  static Value parseMDData(Body body, const Value& previous);
  static Value parseSDData(Body body, const Value& previous);

  // ---- wireless ----
  static Value parseWirelessData(Body body, const Value& start);
  static Value parseWirelessStatusData(Body body, const Value& previous);
  static Value parseWirelessAPSurveyStatusData(Body body, bool isOrvel);
  static Value parseWirelessAPData(Body body, const Value& previous);
  static Value parseWirelessSTAStatusData(Body body, const Value& previous);
};
