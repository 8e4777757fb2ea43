/*
 * Wraps a libxml2 document so that callers deal with an owned C++ object and plain strings.
 * parse() builds the tree or returns null, the XPath methods evaluate one expression each and
 * release its objects before they return, and the static helpers walk the direct children of an
 * element. Node pointers handed out belong to the tree and become invalid when the
 * RouterXMLDocument is destroyed.
 */
#include "RouterXMLDocument.h"

#include <climits>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

namespace {

void initOnce() {
  // libxml2 should be initialised before several threads parse; call_once makes a second thread
  // wait until the first has finished.
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// No network, no DTD loading or attribute defaults, no entity substitution, no messages on stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void ignoreMessage(void*, const char*, ...) {}

// A page from a device may be anything: libxml2's own messages about it (encoding errors among
// them, which the parse options do not silence) are not ours to print. The handler in place before
// is put back, as other modules use libxml2 too.
class QuietErrors {
 public:
  // The initialisers save the current handler before the body replaces it.
  QuietErrors() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
  }
  ~QuietErrors() { xmlSetGenericErrorFunc(context_, handler_); }

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

struct XPathResult {
  xmlXPathContextPtr ctx = nullptr;
  xmlXPathObjectPtr obj = nullptr;
  ~XPathResult() {
    if (obj) xmlXPathFreeObject(obj);
    if (ctx) xmlXPathFreeContext(ctx);
  }
  // An expression can also give a number, a text or a boolean: count(//a) has no node set, so the
  // callers treat it as nothing found.
  xmlNodeSetPtr nodes() const { return obj && obj->type == XPATH_NODESET ? obj->nodesetval : nullptr; }
};

void evaluate(xmlDocPtr doc, std::string_view xpath, XPathResult& r) {
  r.ctx = xmlXPathNewContext(doc);
  if (!r.ctx) return;
  // libxml2 wants zero-terminated text, which a string_view does not promise.
  const std::string expr(xpath);
  r.obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), r.ctx);
}

}  // namespace

std::unique_ptr<RouterXMLDocument> RouterXMLDocument::parse(std::span<const uint8_t> bytes) {
  initOnce();
  // xmlReadMemory() takes the size as an int, so a larger one would not survive the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  QuietErrors quiet;
  xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                "router.xml", nullptr, kParseOptions);
  if (!doc) return nullptr;
  if (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique.
  return std::unique_ptr<RouterXMLDocument>(new RouterXMLDocument(doc));
}

std::unique_ptr<RouterXMLDocument> RouterXMLDocument::parse(std::string_view text) {
  return parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

RouterXMLDocument::~RouterXMLDocument() {
  xmlFreeDoc(doc_);
}

size_t RouterXMLDocument::count(std::string_view xpath) const {
  QuietErrors quiet;
  XPathResult r;
  evaluate(doc_, xpath, r);
  const xmlNodeSetPtr set = r.nodes();
  return set ? static_cast<size_t>(set->nodeNr) : 0;
}

bool RouterXMLDocument::firstString(std::string_view xpath, std::string& out) const {
  // Declared before r and so destroyed after it, which keeps the clean-up quiet too.
  QuietErrors quiet;
  XPathResult r;
  evaluate(doc_, xpath, r);
  const xmlNodeSetPtr set = r.nodes();
  if (!set || set->nodeNr <= 0) return false;
  out = stringValue(set->nodeTab[0]);
  return true;
}

_xmlNode* RouterXMLDocument::root() const {
  return xmlDocGetRootElement(doc_);
}

std::vector<_xmlNode*> RouterXMLDocument::childElements(_xmlNode* parent, std::string_view name) {
  std::vector<_xmlNode*> out;
  if (!parent) return out;
  for (xmlNodePtr n = parent->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && n->name && std::string_view(reinterpret_cast<const char*>(n->name)) == name)
      out.push_back(n);
  }
  return out;
}

_xmlNode* RouterXMLDocument::firstChild(_xmlNode* parent, std::string_view name) {
  if (!parent) return nullptr;
  for (xmlNodePtr n = parent->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && n->name && std::string_view(reinterpret_cast<const char*>(n->name)) == name)
      return n;
  }
  return nullptr;
}

std::string RouterXMLDocument::stringValue(_xmlNode* node) {
  if (!node) return {};
  xmlChar* content = xmlNodeGetContent(node);
  if (!content) return {};
  std::string s(reinterpret_cast<const char*>(content));
  // The content is a copy allocated by libxml2 and has to be released with its own xmlFree().
  xmlFree(content);
  return s;
}
