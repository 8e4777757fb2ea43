#pragma once
// Reading the cloud site's news file: one record per "news" element, in file order, with the
// item's "date", "title", "news_link" (stored as "link") and "popup" texts. Every other element, the
// root and attributes are ignored. The file comes from outside: libxml2 reads it without network
// access, without entity substitution and without loading a DTD.
//
// A record is filled in the order date, title, link, popup and ends at the first field the item
// lacks (that field and the later ones are absent), as the list and the unread count expect. Each
// item starts empty, and an element's text is all its pieces joined (an entity such as "&amp;"
// splits the text into several pieces).
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/foundation/Value.h"

namespace newsfeed {

struct ParseResult {
  platform::Value records = platform::Value::array();  // the records read, in file order
  bool wellFormed = true;                              // false: the file broke off or is no XML; records
                                                       // holds the items before the fault
};

ParseResult parse(std::span<const uint8_t> bytes);
ParseResult parse(std::string_view text);

}  // namespace newsfeed
