#pragma once
// What the headless web view shows of an HTML page: its title and, in document order, the text of
// its headings, paragraphs and list items and its links. Pages come from servers, so the parser
// (libxml2's HTML parser) never touches the network, never loads a DTD and never expands entities
// beyond HTML's own; the text kept is bounded.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct WebBlock {
  enum class Kind { Heading, Paragraph, ListItem, Link };
  Kind kind = Kind::Paragraph;
  std::string text;  // whitespace collapsed
  std::string href;  // links: as written in the page (resolve it against the page's address)
};

struct WebPage {
  std::string title;
  std::vector<WebBlock> blocks;
};

// At most this many blocks are kept of one page.
inline constexpr size_t kWebPageMaxBlocks = 400;

WebPage parseWebPage(std::string_view html);

// The address a reference in a page leads to, from the page's own absolute http(s) address: an
// absolute reference stays as it is; "//host/x", "/x", "x", "?q" and "#f" are resolved. Empty when
// the base is not an http(s) address and the reference is not absolute.
std::string resolveWebAddress(const std::string& base, const std::string& reference);

}  // namespace platform::ui
