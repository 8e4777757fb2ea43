// XML answers (recorder and snapshot-by-mail configuration), the groups derived from the recorder,
// and the e-mail text answer of ORVEL cameras. Documents are parsed by libxml2 without network
// access, entity substitution or DTD loading: a camera's answer must never make us fetch or expand
// anything.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <memory>

#include "CameraDataParser.h"

using platform::Value;

namespace {

// A camera's malformed answer is an ordinary event here, not a message for the console.
void quiet(void*, const char*, ...) {}

// Owns one parsed document. The node pointers that root() and first() hand out belong to this
// tree, so they are valid only while the XmlDoc lives; the parsers copy text out before it goes
// out of scope.
struct XmlDoc {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc{nullptr, &xmlFreeDoc};

  // An empty body, or one too long for the int length that libxml2 takes, leaves doc null. root()
  // and first() then return nullptr, and the parsers fall back to the group they started from.
  explicit XmlDoc(std::span<const uint8_t> body) {
    if (body.empty() || body.size() > static_cast<size_t>(INT32_MAX)) return;
    // libxml2 keeps its error handler per thread.
    xmlSetGenericErrorFunc(nullptr, quiet);
    // NOBLANKS drops indentation between elements, which eachChild would otherwise report as text
    // nodes; NOCDATA turns CDATA sections into plain text. No recover option is set, so a body
    // that is not well-formed gives a null document instead of half a tree.
    constexpr int kOptions =
        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    doc.reset(xmlReadMemory(reinterpret_cast<const char*>(body.data()), static_cast<int>(body.size()), nullptr, nullptr,
                            kOptions));
  }
  xmlNode* root() const { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

  // The first node of an XPath query over the whole document, or nullptr.
  xmlNode* first(const char* query) const {
    if (!doc) return nullptr;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc.get()),
                                                                         &xmlXPathFreeContext);
    if (!ctx) return nullptr;
    // Freeing the result releases only the list of matches. The element it points to stays in the
    // document, so it can be returned after this object is gone.
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query), ctx.get()), &xmlXPathFreeObject);
    if (!result || !result->nodesetval || result->nodesetval->nodeNr < 1) return nullptr;
    return result->nodesetval->nodeTab[0];
  }
};

// A namespace prefix stays part of the name: "a:record" does not match "record", while an element
// in a default namespace has no prefix and does match.
std::string nameOf(const xmlNode* n) {
  std::string name = n->name ? reinterpret_cast<const char*>(n->name) : "";
  if (n->type == XML_ELEMENT_NODE && n->ns && n->ns->prefix)
    name = std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":" + name;
  return name;
}

// Joins the text of the node and all its descendants, so an element with children yields their
// texts run together. libxml2 allocates the buffer, which has to be released with xmlFree after
// copying.
std::string stringValue(const xmlNode* n) {
  xmlChar* c = xmlNodeGetContent(n);
  if (!c) return {};
  std::string s(reinterpret_cast<const char*>(c));
  xmlFree(c);
  return s;
}

// Looks at direct children only, never deeper. A null parent gives nullptr, so lookups can be
// chained without a check at each step.
xmlNode* firstChild(const xmlNode* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && nameOf(c) == name) return c;
  return nullptr;
}

// Text nodes are visited along with elements, and libxml2 names them "text", so stray text becomes
// an entry under that key. A null parent visits nothing.
template <typename F>
void eachChild(const xmlNode* parent, F f) {
  if (!parent) return;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE || c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) f(c);
}

// "h:m" fields of a schedule time text; missing fields read as "00".
std::vector<std::string> fields(const std::string& text, char sep) {
  // Empty fields are kept: "1,,2" gives three entries and an empty text gives one, so callers
  // check the count before indexing.
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Derives the motion or sound group from a recorder group; "by" is the trigger key and "prefix"
// starts every key written. Other keys of the previous group are kept.
Value fromRecorder(const Value& rec, const Value& previous, const char* by, const char* prefix) {
  Value g = previous.is_object() ? previous : Value::object();
  const std::string p(prefix);
  const bool on = platform::stringValue(rec, by) == "1";
  // The mode is the inverse of the trigger: trigger "1" gives "0", and any other value or a
  // missing one gives "1".
  g[p + "ScheduleMode"] = on ? "0" : "1";
  for (const auto& [from, to] :
       {std::pair{"Recorder_ScheduleTimeStart", "ScheduleTimeStart"},
        std::pair{"Recorder_ScheduleTimeStop", "ScheduleTimeStop"}, std::pair{"Recorder_ScheduleDay", "ScheduleDay"}}) {
    if (rec.contains(from)) {
      g[p + to] = rec[from];
    } else {
      // A field the recorder lacks is removed, so a schedule from an earlier answer cannot linger
      // in the copied group.
      g.erase(p + to);
    }
  }
  // The condition covers both tests: recording counts as "1" only with the recorder enabled and
  // this trigger on. With byMotion "1" and recordEnable "0" the result is "0".
  g[p + "RecordingStatus"] = platform::stringValue(rec, "recordEnable") == "1" && on ? "1" : "0";
  return g;
}

}  // namespace

Value CameraDataParser::parseRecorderData(Body body) {
  Value g = Value::object();
  XmlDoc doc(body);
  xmlNode* root = doc.root();
  if (!root) return g;
  // The record element may sit under a config element or directly under the root; both layouts are
  // read the same way.
  xmlNode* config = firstChild(root, "config");
  if (!config) config = root;
  xmlNode* record = firstChild(config, "record");
  if (!record) return g;

  for (xmlNode* c = record->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string name = nameOf(c);
    if (name == "enable") {
      g["recordEnable"] = stringValue(c);
    } else if (name == "profileID" || name == "continuous" || name == "recycle") {
      g[name] = stringValue(c);
    } else if (name == "recordTo") {
      // Searched through the whole document, so the depth of toSD inside recordTo does not matter.
      // Without it the key is still written, as an empty string.
      xmlNode* toSD = doc.first("//toSD/enable");
      g["toSD"] = toSD ? stringValue(toSD) : std::string();
    } else if (name == "schedule") {
      for (xmlNode* s = c->children; s; s = s->next) {
        if (s->type != XML_ELEMENT_NODE) continue;
        const std::string sn = nameOf(s);
        if (sn == "enable") {
          g["schedule"] = stringValue(s);
          g["Recorder_ScheduleMode"] = stringValue(s);
        } else if (sn.find("item") != std::string::npos) {
          // Besides the numbered items this also stores "itemSize", which the mask calculation
          // below reads as the item count.
          g[sn] = stringValue(s);
        }
      }
    } else if (name == "triggerBy") {
      for (xmlNode* t = c->children; t; t = t->next)
        if (t->type == XML_ELEMENT_NODE && (nameOf(t) == "byMotion" || nameOf(t) == "bySound"))
          g[nameOf(t)] = stringValue(t);
    }
  }

  // Days of the schedule items, as a 7-bit mask; the times come from item 1 only.
  const int64_t n = g.contains("itemSize") ? platform::intValue(g["itemSize"]) : 0;
  unsigned mask = 0;
  // Items that are present are bounded by the document; the count is only an upper limit.
  const int64_t last = std::min<int64_t>(n, static_cast<int64_t>(g.size()) + 1);
  // The bound was fixed before the loop, so a claimed count of a million over a group of 12 keys
  // ends after 13 rounds, and keys added inside do not extend it.
  for (int64_t i = 1; i <= last; ++i) {
    const std::string key = "item0" + std::to_string(i);
    if (!g.contains(key)) continue;
    // Fields are first day, hour, minute, last day, hour, minute. "1,08,30,5,17,00" sets bits 1 to
    // 5, a mask of 62, and as item 1 gives "08:30:00" and "17:00:00".
    const auto f = fields(platform::stringValue(g, key.c_str()), ',');
    if (f.size() < 6) continue;
    const int64_t from = platform::intValueOf(f[0]), to = platform::intValueOf(f[3]);
    // Clamping to 0..6 keeps the shift inside the seven day bits, whatever numbers the item holds.
    for (int64_t d = std::max<int64_t>(from, 0); d <= std::min<int64_t>(to, 6); ++d) mask |= 1u << d;
    if (i == 1) {
      g["Recorder_ScheduleTimeStart"] = f[1] + ":" + f[2] + ":00";
      g["Recorder_ScheduleTimeStop"] = f[4] + ":" + f[5] + ":00";
    }
  }
  // Written even when no item was usable, then as "0", so the derived groups always receive a day
  // mask once a record element was found.
  g["Recorder_ScheduleDay"] = std::to_string(mask);
  return g;
}

Value CameraDataParser::parseRecorderDicWithMotionDic(const Value& recorder, const Value& previousMotion) {
  return fromRecorder(recorder, previousMotion, "byMotion", "MotionDetection_");
}

Value CameraDataParser::parseRecorderDicWithSoundDic(const Value& recorder, const Value& previousSound) {
  return fromRecorder(recorder, previousSound, "bySound", "SoundDetection_");
}

Value CameraDataParser::defaultMailGroup() {
  return Value{{"smtpEnable1", ""}, {"smtpServer1", ""}, {"smtpPort1", "25"}, {"sender1", ""},
               {"receiver1", ""},   {"smtpUser1", ""},   {"smtpPass1", ""},   {"smtpEncrypt", "0"}};
}

// Both formats end in the same key names. Values from the start group survive unless the answer
// overwrites them, and defaults are used only when start is not an object.
Value CameraDataParser::parseEmailData(Body body, const Value& start, bool isXML) {
  Value g = start.is_object() ? start : defaultMailGroup();
  if (!isXML) {
    for (auto& [k, v] : keyValues(body)) {
      static const std::pair<const char*, const char*> names[] = {{"EmailSMTPServerAddress", "smtpServer1"},
                                                                  {"EmailSMTPPortNumber", "smtpPort1"},
                                                                  {"EmailSenderAddress", "sender1"},
                                                                  {"EmailReceiverAddress", "receiver1"},
                                                                  {"EmailUserName", "smtpUser1"},
                                                                  {"EmailPassword", "smtpPass1"},
                                                                  {"EmailTLSAuthentication", "smtpEncrypt"},
                                                                  {"EmailScheduleEnable", "smtpEnable1"}};
      // Names outside the table pass through unchanged. "EmailSMTPPortNumber=587" is stored as
      // smtpPort1 "587".
      std::string key = k;
      for (const auto& [from, to] : names)
        if (k == from) key = to;
      g[key] = v;
    }
    return g;
  }
  XmlDoc doc(body);
  xmlNode* root = doc.root();
  if (!root) return g;
  // Mail goes first, so a name present in both sections ends with the snapshot value. The snapshot
  // pass also stores nested elements as joined text; the schedule step below then replaces
  // "schedule" with its enable value alone.
  eachChild(firstChild(root, "mail"), [&g](xmlNode* c) { g[nameOf(c)] = stringValue(c); });
  eachChild(firstChild(root, "snapshot"), [&g](xmlNode* c) { g[nameOf(c)] = stringValue(c); });
  if (xmlNode* schedule = doc.first("//snapshot/schedule")) {
    for (xmlNode* c = schedule->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      const std::string name = nameOf(c);
      if (name == "enable") {
        g["schedule"] = stringValue(c);
      } else if (name.find("item") != std::string::npos || name.find("Item") != std::string::npos) {
        g[name] = stringValue(c);
      }
    }
  }
  if (xmlNode* snapTo = doc.first("//snapshot/snapTo")) {
    if (xmlNode* toSmtp = firstChild(snapTo, "toSmtp")) {
      g["toSmtp"] = stringValue(toSmtp);
      // Runs last so that the toSmtp value wins over any smtpEnable1 copied from the sections
      // above.
      g["smtpEnable1"] = stringValue(toSmtp);
    }
  }
  return g;
}
