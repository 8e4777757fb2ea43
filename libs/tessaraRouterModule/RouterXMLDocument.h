#pragma once
// A parsed router page: libxml2 document with XPath look-ups. Pages come from a device, so the
// parser never touches the network, never loads a DTD and never substitutes entities; a page that
// declares a document type is refused outright (router pages have none, and internal entity
// declarations are the way to make a small page expand into a huge one).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

class RouterXMLDocument {
 public:
  // None when the bytes are not a well-formed document (or declare a document type).
  static std::unique_ptr<RouterXMLDocument> parse(std::span<const uint8_t> bytes);
  static std::unique_ptr<RouterXMLDocument> parse(std::string_view text);
  ~RouterXMLDocument();
  RouterXMLDocument(const RouterXMLDocument&) = delete;
  RouterXMLDocument& operator=(const RouterXMLDocument&) = delete;

  // Number of nodes the expression selects (0 for a bad expression).
  size_t count(std::string_view xpath) const;
  // String value of the first selected node; none selected (or a bad expression) gives false.
  bool firstString(std::string_view xpath, std::string& out) const;
  _xmlNode* root() const;

  // The element children of an element with the given name, in document order.
  static std::vector<_xmlNode*> childElements(_xmlNode* parent, std::string_view name);
  // The first element child of that name; none when absent.
  static _xmlNode* firstChild(_xmlNode* parent, std::string_view name);
  // The string value of a node (its text and the text of its descendants); "" for none.
  static std::string stringValue(_xmlNode* node);

 private:
  explicit RouterXMLDocument(_xmlDoc* doc) : doc_(doc) {}
  _xmlDoc* doc_;
};
