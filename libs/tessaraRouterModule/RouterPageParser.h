#pragma once
// Reading a router's answers: which page an answer is, and each page's values into its pool
// dictionary. Pages are small XML documents with one root element per page, except the remote
// management page, a flat text of values between "<divide>" markers. Everything here reads
// bytes that came from the router and never fails: absent elements give empty texts, and an
// answer that is no known page is dropped.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RouterXMLDocument.h"
#include "cgiDataPool.h"

class RouterPageParser {
 public:
  // The answer with every CR and LF removed.
  static std::string withoutLineBreaks(std::span<const uint8_t> answer);
  // "ok" in any letter case once CR and LF are removed: the answer to a login.
  static bool isLoginAnswer(std::span<const uint8_t> answer);
  // The function id of the page an answer is (the first of the page tags found, in any letter
  // case), or 0 when it is none of them.
  static int64_t pageOf(std::span<const uint8_t> answer);
  // The router's login page (what it answers any request with once its session ran out).
  static bool isLoginPage(std::span<const uint8_t> answer);
  // Text a person or a parser can read: UTF-8 without control characters other than tab, CR, LF.
  static bool isReadableText(std::span<const uint8_t> answer);

  // What the router's answer to a settings form says. The router answers a form it took with a
  // short text; an empty or binary body, the login page, or an error page sent with status 200 is
  // not an acceptance.
  enum class FormAnswer { Accepted, LoginPage, Refused, Unreadable };
  static FormAnswer formAnswer(std::span<const uint8_t> answer);

  // A MAC address as routers write it: twelve hex digits, bare or in pairs separated by ":" or "-".
  static bool isMacAddress(std::string_view text);

  // Reads one page answer into its pool dictionary; returns the function id to report with that
  // dictionary, or 0 when the answer is not a whole page (of the expected id when one is given):
  // not that page, not well-formed, binary, or without any of the page's values. Nothing is
  // stored from such an answer. List pages replace their "list" with the entries of this answer
  // (entries whose MAC is not a MAC are skipped); the filter pages also store their "mode" as the
  // router lists it, whatever it is; the DNS log table is rebuilt from this answer. "lanip" goes
  // into the wireless dictionaries.
  static int64_t parse(std::span<const uint8_t> answer, cgiDataPool& pool, const std::string& lanip,
                       int64_t expected = 0);

  // The bytes with every character that XML 1.0 does not allow removed (and every byte that is not
  // part of a valid UTF-8 sequence); the bytes unchanged when there is none.
  static std::vector<uint8_t> validXMLData(std::span<const uint8_t> bytes);
  // The string value of the first node the expression selects; "" when none is (or no document).
  static std::string nodesForXPath(std::string_view xpath, const RouterXMLDocument* doc);
};
