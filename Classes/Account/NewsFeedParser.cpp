#include "NewsFeedParser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <climits>
#include <mutex>
#include <optional>
#include <string>

using platform::Value;

namespace newsfeed {
namespace {

// The fields of an item in record order; the element that carries each.
constexpr std::array<std::pair<const char*, const char*>, 4> kFields{
    {{"date", "date"}, {"title", "title"}, {"news_link", "link"}, {"popup", "popup"}}};

struct State {
  ParseResult result;
  int current = -1;  // index into kFields of the element being read, -1 for none
  std::array<std::optional<std::string>, 4> item;
};

int fieldOf(const xmlChar* name) {
  const std::string_view n(reinterpret_cast<const char*>(name));
  for (size_t i = 0; i < kFields.size(); ++i)
    if (n == kFields[i].first) return static_cast<int>(i);
  return -1;
}

void onStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
             const xmlChar**) {
  auto* s = static_cast<State*>(ctx);
  s->current = fieldOf(localname);
  // The element's text replaces what an earlier element of the same name in this item held.
  if (s->current >= 0) s->item[static_cast<size_t>(s->current)] = std::string();
  if (std::string_view(reinterpret_cast<const char*>(localname)) == "news") s->item = {};
}

void onEnd(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*) {
  auto* s = static_cast<State*>(ctx);
  if (std::string_view(reinterpret_cast<const char*>(localname)) == "news") {
    Value record = Value::object();
    for (size_t i = 0; i < kFields.size(); ++i) {
      if (!s->item[i]) break;
      record[kFields[i].second] = *s->item[i];
    }
    s->result.records.push_back(std::move(record));
    s->item = {};
  }
  s->current = -1;
}

void onText(void* ctx, const xmlChar* text, int len) {
  auto* s = static_cast<State*>(ctx);
  if (s->current < 0 || len <= 0) return;
  s->item[static_cast<size_t>(s->current)]->append(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
}

// An entity the file declares itself is never expanded: it reads as nothing.
xmlEntityPtr noEntity(void*, const xmlChar*) {
  return nullptr;
}
void quiet(void*, const char*, ...) {}

}  // namespace

ParseResult parse(std::span<const uint8_t> bytes) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  State state;
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
    state.result.wellFormed = false;
    return state.result;
  }
  // Only these callbacks: libxml2's own SAX2 handlers expect the parser context as their first
  // argument and would build a tree (and keep declared entities) we never use.
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = onStart;
  sax.endElementNs = onEnd;
  sax.characters = onText;
  sax.cdataBlock = onText;
  sax.getEntity = noEntity;
  sax.warning = quiet;
  sax.error = quiet;
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &state, nullptr, 0, nullptr);
  if (!ctxt) {
    state.result.wellFormed = false;
    return state.result;
  }
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const int rc = xmlParseChunk(ctxt, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 1);
  state.result.wellFormed = rc == 0 && ctxt->wellFormed;
  // A declaration in the file can make libxml2 start a document of its own: it is not ours to keep.
  if (ctxt->myDoc) {
    xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
  }
  xmlFreeParserCtxt(ctxt);
  return state.result;
}

ParseResult parse(std::string_view text) {
  return parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace newsfeed
