/*
 * Turns HTML bytes into a flat list of blocks and resolves the addresses found in them.
 * parseWebPage has libxml2 build a tree, which a Walker goes through depth first: inline text
 * gathers in one buffer, and the start or end of a block element, a br or a link flushes it into a
 * block of the kind then in force. The result holds copies, so the tree can be freed on return.
 * resolveWebAddress does not touch the parser and works on strings alone.
 */
#include "platform/ui/WebPage.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

namespace platform::ui {

namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Appends text with runs of white space made one space.
void appendCollapsed(std::string& out, const char* text) {
  // The test looks at the end of out, so runs collapse across calls too: "a " followed by " b"
  // gives "a b". Leading white space is dropped, and one trailing space may stay for trimmed to
  // remove.
  for (const char* p = text; *p; ++p) {
    if (isSpace(*p)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(*p);
    }
  }
}

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

bool named(const xmlNode* n, const char* name) {
  return n->name && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

class Walker {
 public:
  WebPage page;

  void walk(const xmlNode* n, WebBlock::Kind kind) {
    for (; n; n = n->next) {
      // Each level of the recursion tests the limit, so once it is met the outer levels stop as
      // well.
      if (page.blocks.size() >= kWebPageMaxBlocks) return;
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) appendCollapsed(buffer_, reinterpret_cast<const char*>(n->content));
        continue;
      }
      if (n->type != XML_ELEMENT_NODE) continue;
      if (named(n, "script") || named(n, "style") || named(n, "noscript") || named(n, "template")) continue;
      if (named(n, "title")) {
        std::string t;
        collectText(n->children, t);
        if (page.title.empty()) page.title = trimmed(t);
        continue;
      }
      if (named(n, "br")) {
        flush(kind);
        continue;
      }
      if (named(n, "a")) {
        xmlChar* href = xmlGetProp(n, reinterpret_cast<const xmlChar*>("href"));
        if (href) {
          // Text before the link becomes its own block first, which keeps document order. An
          // anchor without href falls through instead, and its text joins the text around it.
          flush(kind);
          WebBlock link;
          link.kind = WebBlock::Kind::Link;
          link.href = trimmed(reinterpret_cast<const char*>(href));
          // xmlGetProp hands over an allocated copy, which is freed once link.href has its own.
          xmlFree(href);
          std::string t;
          collectText(n->children, t);
          link.text = trimmed(t);
          if (link.text.empty()) link.text = link.href;
          page.blocks.push_back(std::move(link));
          continue;
        }
      }
      const auto own = blockKind(n);
      if (own) {
        // Text gathered so far belongs to the enclosing kind, text inside to this one:
        // "<li>One<p>two</p></li>" gives the ListItem "One" and the Paragraph "two".
        flush(kind);
        walk(n->children, *own);
        flush(*own);
      } else {
        walk(n->children, kind);
      }
    }
  }

  // The walk flushes only at boundaries, so text left over in an element that is not a block needs
  // this last call.
  void finish() { flush(WebBlock::Kind::Paragraph); }

 private:
  static std::optional<WebBlock::Kind> blockKind(const xmlNode* n) {
    static const char* headings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
    for (const char* h : headings)
      if (named(n, h)) return WebBlock::Kind::Heading;
    if (named(n, "li") || named(n, "dt") || named(n, "dd")) return WebBlock::Kind::ListItem;
    static const char* paragraphs[] = {"p",    "div",  "section",    "article", "header", "footer",
                                       "main", "form", "blockquote", "pre",     "table",  "tr",
                                       "td",   "th",   "ul",         "ol",      "dl",     "body"};
    for (const char* p : paragraphs)
      if (named(n, p)) return WebBlock::Kind::Paragraph;
    return std::nullopt;
  }

  static void collectText(const xmlNode* n, std::string& out) {
    for (; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) appendCollapsed(out, reinterpret_cast<const char*>(n->content));
      } else if (n->type == XML_ELEMENT_NODE && !named(n, "script") && !named(n, "style")) {
        collectText(n->children, out);
      }
      if (out.size() > 4096) return;
    }
  }

  // Empties the buffer even when no block comes of it, so that white space or text past the limit
  // does not leak into the next block.
  void flush(WebBlock::Kind kind) {
    std::string t = trimmed(buffer_);
    buffer_.clear();
    if (t.empty() || page.blocks.size() >= kWebPageMaxBlocks) return;
    page.blocks.push_back({kind, std::move(t), {}});
  }

  std::string buffer_;
};

}  // namespace

WebPage parseWebPage(std::string_view html) {
  if (html.empty()) return {};
  const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER;
  // The size is clamped before the cast because libxml2 takes an int; a larger size_t could turn
  // negative.
  std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(
      html.data(), static_cast<int>(std::min<size_t>(html.size(), 1u << 30)), nullptr, "UTF-8", options));
  if (!doc) return {};
  Walker w;
  w.walk(xmlDocGetRootElement(doc.get()), WebBlock::Kind::Paragraph);
  w.finish();
  return std::move(w.page);
}

std::string resolveWebAddress(const std::string& base, const std::string& reference) {
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  auto schemeOf = [&](const std::string& s) -> std::string {
    const size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    for (size_t i = 0; i < colon; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return lower(s.substr(0, colon));
  };
  if (!schemeOf(reference).empty()) return reference;
  const std::string scheme = schemeOf(base);
  if ((scheme != "http" && scheme != "https") || base.compare(scheme.size(), 3, "://") != 0) return {};
  const size_t authorityStart = scheme.size() + 3;
  size_t pathStart = base.find_first_of("/?#", authorityStart);
  if (pathStart == std::string::npos) pathStart = base.size();
  const std::string origin = base.substr(0, pathStart);
  if (reference.rfind("//", 0) == 0) return scheme + ":" + reference;
  // Has to come before the relative case, which would answer with the page's directory instead of
  // the page.
  if (reference.empty()) return base.substr(0, base.find('#'));
  if (reference[0] == '/') return origin + reference;
  const std::string noFragment = base.substr(0, base.find('#'));
  if (reference[0] == '#') return noFragment + reference;
  const std::string noQuery = noFragment.substr(0, noFragment.find('?'));
  if (reference[0] == '?') return noQuery + reference;
  std::string dir = noQuery.size() > pathStart ? noQuery.substr(0, noQuery.rfind('/') + 1) : origin + "/";
  if (dir.size() < origin.size() + 1) dir = origin + "/";
  return dir + reference;
}

}  // namespace platform::ui
