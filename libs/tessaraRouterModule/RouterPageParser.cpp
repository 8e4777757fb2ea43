/*
 * Turns the raw bytes a router sends back into values in a cgiDataPool, and judges the answers to
 * logins and settings forms. parse() drives the page path: pageOf() picks the page by its tag,
 * isReadableText() turns away binary answers, and a switch hands the content to the function for
 * that page. Those functions write to the pool once the page has proved whole, so a bad answer
 * leaves the earlier values in place. Nothing is kept between calls except in the caller's pool. A
 * new page needs a tag in kPageTags, a parse function and a case in parse().
 */
#include "RouterPageParser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <libxml/tree.h>

#include "libs/myDebugModule/myDebugPrint.h"
#include "routerFuncID.h"

using platform::Value;

namespace {
constexpr uint64_t kTrace = 0x40000;

using Bytes = std::span<const uint8_t>;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a signed
// char holds for bytes from 0x80 up.
std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string uppered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Characters of a UTF-8 text (continuation bytes do not count).
size_t charCount(std::string_view s) {
  // Masking with 0xC0 keeps the top two bits, so the result is the same whether char is signed or
  // not. The two bytes C3 A9 count once: C3 gives 0xC0, while A9 gives 0x80 and is left out.
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Keeps empty pieces, so n separators give n + 1 parts: "a;;b" gives "a", "" and "b". An empty
// text gives one empty part, which is why the callers can use the number of parts as a test for
// missing separators.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = s.find(sep, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
}

// The search goes on at the same position, since the text after the cut has moved down to it. The
// text to erase must not be empty: it would be found at once, erase nothing, and the loop would
// not end.
void eraseAll(std::string& s, std::string_view what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

struct Tag {
  // Must be in small letters, as pageOf() searches a lowered copy of the answer. The closing
  // bracket belongs to the tag and keeps "<wireless>" from matching "<wireless5g>".
  const char* lowerTag;
  int64_t funcID;
};
// Searched in this order: the first found decides.
constexpr std::array<Tag, 12> kPageTags{{
    {"<network>", FUNC_ID_NETWORK},
    {"<wireless>", FUNC_ID_WIRELESS},
    {"<wireless5g>", FUNC_ID_WIRELESS_5G},
    {"<divide>", FUNC_ID_ADMIN},
    {"<internet>", FUNC_ID_INTERNET},
    {"<emailsetting>", FUNC_ID_EMAIL},
    {"<tessara_logopt>", FUNC_ID_LOGOPT},
    {"<dhcp_clients>", FUNC_ID_DHCPCLIENT},
    {"<macfilter>", FUNC_ID_MACFILTER},
    {"<tessara_wlan_acl>", FUNC_ID_WLANACL},
    {"<tessara_triggedevent_history>", FUNC_ID_SUSPECT},
    {"<tessara_logdnsquery>", FUNC_ID_LOGDNSQUERY},
}};

using KeyTable = std::vector<std::pair<const char*, const char*>>;  // XPath (or element) -> key

// The root element's name in small letters; "" without a document.
std::string rootName(const RouterXMLDocument* doc) {
  // A null document is accepted, so the parse functions can be given whatever
  // RouterXMLDocument::parse() returned without a check of their own.
  xmlNodePtr root = doc ? doc->root() : nullptr;
  return root && root->name ? lowered(reinterpret_cast<const char*>(root->name)) : std::string();
}

// A document whose root is the page's own element.
bool isPage(const RouterXMLDocument* doc, const char* root) {
  // The page's root name is lowered but the argument is not, so it must be given in small letters.
  // The XPath names in the tables stay case-sensitive all the same.
  return rootName(doc) == root;
}

// The table's values into `into`, only when the page holds at least one of them: a page without
// any of its values is not the page, and must not overwrite what was read before with empty texts.
bool readTable(const RouterXMLDocument* doc, const KeyTable& table, const std::string& prefix, Value& into) {
  // Collects into a separate object so that nothing reaches the target until the count is known.
  // An absent element is still stored, as "": a page with two of nine elements writes two texts
  // and seven empty ones.
  Value read = Value::object();
  size_t found = 0;
  for (const auto& [path, key] : table) {
    std::string value;
    // An element that is present but empty counts as found. The prefix lets both wireless pages
    // share one table: "//Wireless5G//" and "ssid" make "//Wireless5G//ssid".
    if (doc && doc->firstString(prefix + path, value)) ++found;
    read[key] = std::move(value);
  }
  if (found == 0) return false;
  // Merges key by key, so keys of the target that are not in the table keep their values.
  for (auto it = read.begin(); it != read.end(); ++it) into[it.key()] = std::move(it.value());
  return true;
}

bool parseNetwork(const RouterXMLDocument* doc, cgiDataPool& pool) {
  static const KeyTable table{
      {"//network//Router_name", "router_name"},
      {"//network//Router_model", "router_model"},
      {"//network//Router_ip", "router_ip"},
      {"//network//Dhcp_sta", "dhcp_sta"},
      {"//network//Router_MAC", "router_MAC"},
      {"//network//Router_ver", "router_ver"},
      {"//network//Router_time", "router_time"},
      {"//network//Router_lan", "router_lan"},
      {"//network//Router_wireless", "router_wireless"},
  };
  // The root is checked first because "//" matches at any depth: without the check, a network
  // element nested in some other page would be read as this one.
  return isPage(doc, "network") && readTable(doc, table, "", pool.routerDictionary);
}

bool parseWireless(const RouterXMLDocument* doc, Value& into, const std::string& prefix, const char* root,
                   const std::string& lanip) {
  static const KeyTable table{
      {"Wireless_sta", "f_enable"},
      {"channel", "f_channel"},
      {"f_auto_channel", "f_auto_channel"},
      {"ssid", "f_ssid"},
      {"f_authentication", "f_authentication"},
      {"f_wep_auth_type", "f_wep_auth_type"},
      {"cipher_type", "cipher_type"},
      {"f_wep_len", "f_wep_len"},
      {"f_wep_format", "f_wep_format"},
      {"f_wep_def_key", "f_wep_def_key"},
      {"f_wep", "f_wep"},
      {"f_wpa_psk_type", "f_wpa_psk_type"},
      {"f_wps_psk", "f_wpa_psk"},
      {"f_radius_ip1", "f_radius_ip1"},
      {"f_radius_port1", "f_radius_port1"},
      {"f_radius_secret1", "f_radius_secret1"},
  };
  // The address goes in after both checks, so a rejected page changes nothing. It does not come
  // from the page; the caller of parse() supplies it.
  if (!isPage(doc, root) || !readTable(doc, table, prefix, into)) return false;
  into["lanip"] = lanip;
  return true;
}

// Splits the flat text at the bracket that is left of each marker once "<divide" is erased. For
// "<divide>1<divide>8080" the rest is ">1>8080", which splits into "", "1" and "8080": the part
// before the first marker is ignored, parts[1] is the access value and parts[2] the port. With
// nothing after the second marker there are still three parts, the last one empty.
bool parseAdmin(const std::string& text, cgiDataPool& pool) {
  std::string s = text;
  eraseAll(s, "<option>");
  eraseAll(s, "<divide");
  const auto parts = split(s, '>');
  // Both markers or nothing: half of this page would read as remote access off on no port. (A
  // router with no port set writes the second marker with nothing after it.)
  if (parts.size() < 3) return false;
  pool.adminDictionary["server_allow_wan_http"] = parts[1];
  pool.adminDictionary["server_wan_port_http"] = parts[2];
  return true;
}

bool parseInternet(const RouterXMLDocument* doc, cgiDataPool& pool) {
  static const KeyTable table{
      {"//Internet//Ip_address", "wan_ip"},
      {"//Internet//dns", "dns"},
      {"//Internet//mac", "mac"},
      {"//Internet//wan_mode", "wan_mode"},
      {"//Internet//down_value", "down_value"},
      {"//Internet//up_value", "up_value"},
  };
  return isPage(doc, "internet") && readTable(doc, table, "", pool.netDictionary);
}

bool parseEmail(const RouterXMLDocument* doc, cgiDataPool& pool) {
  static const KeyTable table{
      {"//emailsetting//config.smtp_email_addr", "email_to_addr"},
      {"//emailsetting//config.smtp_email_subject", "email_subject"},
      {"//emailsetting//config.smtp_email_from_email_addr", "email_from_email_addr"},
      {"//emailsetting//config.smtp_email_server_addr", "email_server_addr"},
      {"//emailsetting//config.smtp_email_acc_name", "email_acc_name"},
      {"//emailsetting//config.smtp_email_pass", "email_pass"},
      {"//emailsetting//config.smtp_email_port", "email_port"},
      {"//emailsetting//config.smtp_email_secret", "email_secret"},
      {"//emailsetting//config.smtp_email_enable_smtp_auth", "email_smtp_auth"},
  };
  return isPage(doc, "emailsetting") && readTable(doc, table, "", pool.mailDictionary);
}

bool parseLogopt(const RouterXMLDocument* doc, cgiDataPool& pool) {
  static const KeyTable table{
      {"//tessara_logopt//config.log_enable", "log_enable"},
      {"//tessara_logopt//config.log_userloginfo", "log_userloginfo"},
      {"//tessara_logopt//config.log_fwupgrade", "log_fwupgrade"},
      {"//tessara_logopt//config.wirelesswarn", "log_wirelesswarn"},
  };
  return isPage(doc, "tessara_logopt") && readTable(doc, table, "", pool.notiDictionary);
}

// Gives "" both for an absent child and for an empty one. Code that must tell them apart, like the
// mode checks below, asks firstChild() itself.
std::string childText(xmlNodePtr parent, std::string_view name) {
  return RouterXMLDocument::stringValue(RouterXMLDocument::firstChild(parent, name));
}

xmlNodePtr rootOf(const RouterXMLDocument* doc) {
  return doc ? doc->root() : nullptr;
}

// A page without clients is valid: the loop adds nothing and the stored list becomes empty.
bool parseClients(const RouterXMLDocument* doc, cgiDataPool& pool) {
  if (!isPage(doc, "dhcp_clients")) return false;
  Value list = Value::array();
  for (xmlNodePtr client : RouterXMLDocument::childElements(rootOf(doc), "client")) {
    // Letter case is unified here but separators are not, so the same address written with ":" and
    // with "-" stays two different texts.
    const std::string mac = uppered(childText(client, "mac"));
    if (!RouterPageParser::isMacAddress(mac)) continue;
    // The group number tells which list an entry came from: 1 for clients, 2 for the MAC filter, 3
    // for the wireless access list, 4 for suspects.
    list.push_back(Value{{"ip_address", childText(client, "ip_address")},
                         {"mac", mac},
                         {"host_name", childText(client, "host_name")},
                         {"group", 1}});
  }
  pool.connDictionary["list"] = std::move(list);
  return true;
}

// The filter's mode is its own element, a child of the page's root: each entry has an "enable" of
// its own, which must not be taken for it, wherever the router lists the mode. The entries are
// read whatever the mode is: a change written back must carry every one of them.
bool parseMacFilter(const RouterXMLDocument* doc, cgiDataPool& pool) {
  if (!isPage(doc, "macfilter")) return false;
  xmlNodePtr mode = RouterXMLDocument::firstChild(rootOf(doc), "enable");
  if (!mode) return false;  // a filter page without its mode is not whole
  const std::string modeText = RouterXMLDocument::stringValue(mode);
  // A mode other than 2 is logged and nothing more; the entries are still read and stored with it.
  if (platform::intValueOf(modeText) != 2)
    myDebugPrint(4, "NOTICE! >> MAC fileter disable.(<enable>%s</enable>)\n", modeText.c_str());
  Value list = Value::array();
  for (xmlNodePtr entry : RouterXMLDocument::childElements(rootOf(doc), "mac")) {
    const std::string mac = uppered(childText(entry, "addr"));
    if (!RouterPageParser::isMacAddress(mac)) continue;
    list.push_back(Value{{"mac", mac},
                         {"host_name", childText(entry, "hostname")},
                         {"enable", childText(entry, "enable")},
                         {"group", 2}});
  }
  // Mode and list are written together at the end, so the pair in the pool comes from one answer.
  pool.filterDictionary["mode"] = modeText;
  pool.filterDictionary["list"] = std::move(list);
  return true;
}

// Works like parseMacFilter(), but the mode element is named "mode", the entry's enable text is
// raised to capitals, and host_name is a fixed text because no name is read from the page.
bool parseAcl(const RouterXMLDocument* doc, cgiDataPool& pool) {
  if (!isPage(doc, "tessara_wlan_acl")) return false;
  xmlNodePtr mode = RouterXMLDocument::firstChild(rootOf(doc), "mode");
  if (!mode) return false;
  const std::string modeText = RouterXMLDocument::stringValue(mode);
  if (platform::intValueOf(modeText) == 0) myDebugPrint(4, "NOTICE! >> wireless acl not enable\n");
  Value list = Value::array();
  for (xmlNodePtr entry : RouterXMLDocument::childElements(rootOf(doc), "mac")) {
    const std::string mac = uppered(childText(entry, "addr"));
    if (!RouterPageParser::isMacAddress(mac)) continue;
    list.push_back(Value{
        {"enable", uppered(childText(entry, "enable"))}, {"mac", mac}, {"host_name", "wireless device"}, {"group", 3}});
  }
  pool.aclDictionary["mode"] = modeText;
  pool.aclDictionary["list"] = std::move(list);
  return true;
}

// Picks devices out of an event log. In a record such as "t;x;aa:bb:cc:dd:ee:ff;Unwelcome device"
// the MAC is field 2 and the event text field 3, counted from 0. It is kept as AA:BB:CC:DD:EE:FF
// because the lowered event text contains "unwelcome". Records are not merged, so a device logged
// twice is listed twice.
bool parseSuspect(const RouterXMLDocument* doc, cgiDataPool& pool) {
  if (!isPage(doc, "tessara_triggedevent_history")) return false;
  Value list = Value::array();
  for (xmlNodePtr record : RouterXMLDocument::childElements(rootOf(doc), "record")) {
    const std::string text = RouterXMLDocument::stringValue(record);
    if (charCount(text) < 6) continue;
    const auto fields = split(text, ';');
    // Guards the reads of fields[2] and fields[3] below.
    if (fields.size() < 4) continue;
    myDebugPrint(kTrace, "[rawarray objectAtIndex:3]:%s\n", fields[3].c_str());
    if (lowered(fields[3]).find("unwelcome") == std::string::npos) continue;
    const std::string mac = uppered(fields[2]);
    if (!RouterPageParser::isMacAddress(mac)) continue;
    list.push_back(Value{{"mac", mac}, {"host_name", "Unknown device"}, {"group", 4}});
  }
  pool.suspectDictionary["list"] = std::move(list);
  return true;
}

// Groups the records by their third field. "t1;a;c1;d1;x" and "t2;b;c1;d2;x" both land under the
// key c1, as an array with dns d1 at time t1 followed by dns d2 at time t2, in page order.
bool parseDnsLog(const RouterXMLDocument* doc, cgiDataPool& pool) {
  if (!isPage(doc, "tessara_logdnsquery")) return false;
  Value table = Value::object();
  const auto records = RouterXMLDocument::childElements(rootOf(doc), "record");
  // An empty first record skips the loop for the whole page. The table then stays empty and still
  // replaces the stored one, since the page itself was the right one.
  if (!records.empty() && !RouterXMLDocument::stringValue(records.front()).empty()) {
    for (xmlNodePtr record : records) {
      const auto fields = split(RouterXMLDocument::stringValue(record), ';');
      // Five fields need four separators, so a record cut off after its fourth field is skipped
      // although the fields read here are present.
      if (fields.size() < 5) continue;
      Value& visits = table[fields[2]];
      // The first record for a key finds a fresh value that is not an array yet; later ones append
      // to the array made here.
      if (!visits.is_array()) visits = Value::array();
      visits.push_back(Value{{"dns", fields[3]}, {"time", fields[0]}});
    }
  }
  pool.dnsRecordDictionary = std::move(table);
  return true;
}

}  // namespace

std::string RouterPageParser::withoutLineBreaks(Bytes answer) {
  std::string text;
  text.reserve(answer.size());
  for (uint8_t b : answer)
    if (b != '\r' && b != '\n') text.push_back(static_cast<char>(b));
  return text;
}

bool RouterPageParser::isLoginAnswer(Bytes answer) {
  // Spaces are not removed, so "OK" with a line break matches and "ok " with a trailing space does
  // not.
  return lowered(withoutLineBreaks(answer)) == "ok";
}

int64_t RouterPageParser::pageOf(Bytes answer) {
  // Removing line breaks first lets a tag broken across two lines be found. The place in the text
  // does not matter: an answer holding "<internet>" and then "<network>" is taken as the network
  // page, since that tag comes first in the table.
  const std::string text = lowered(withoutLineBreaks(answer));
  for (const Tag& tag : kPageTags)
    if (text.find(tag.lowerTag) != std::string::npos) return tag.funcID;
  return 0;
}

std::string RouterPageParser::nodesForXPath(std::string_view xpath, const RouterXMLDocument* doc) {
  std::string value;
  // A node that exists but is empty returns "" as well, so the caller cannot tell it from a failed
  // look-up; the trace line below is the one difference.
  if (doc && doc->firstString(xpath, value)) return value;
  myDebugPrint(kTrace, "%p <> %s Can't find the XPath=%.*s from doc=%p\n", static_cast<const void*>(doc),
               "nodesForXPath", static_cast<int>(xpath.size()), xpath.data(), static_cast<const void*>(doc));
  return {};
}

// Either word is enough. Both also occur in the login that routerAPI posts: form_login in its path
// and login_pass as its password field.
bool RouterPageParser::isLoginPage(Bytes answer) {
  const std::string text = lowered(withoutLineBreaks(answer));
  return text.find("form_login") != std::string::npos || text.find("login_pass") != std::string::npos;
}

bool RouterPageParser::isReadableText(Bytes answer) {
  // The 0x7F test is needed because validXMLData() lets that byte through. An empty answer passes
  // both tests here and counts as readable, so formAnswer() checks for blank text itself.
  for (uint8_t b : answer)
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) return false;
  // Every character must be whole UTF-8 (validXMLData drops what is not).
  return validXMLData(answer).size() == answer.size();
}

// The order of the tests decides the verdict. A login page that also says "invalid" is LoginPage
// and not Refused, which lets routerAPI log in again and repeat the form. Text that passes all the
// tests is Accepted, whatever it says.
RouterPageParser::FormAnswer RouterPageParser::formAnswer(Bytes answer) {
  if (!isReadableText(answer)) return FormAnswer::Unreadable;
  const std::string text = lowered(withoutLineBreaks(answer));
  if (text.find_first_not_of(" \t") == std::string::npos) return FormAnswer::Unreadable;
  if (isLoginPage(answer)) return FormAnswer::LoginPage;
  for (const char* word : {"error", "fail", "invalid", "denied", "refused", "forbidden", "not allowed"})
    if (text.find(word) != std::string::npos) return FormAnswer::Refused;
  return FormAnswer::Accepted;
}

bool RouterPageParser::isMacAddress(std::string_view text) {
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (text.size() == 12) return std::all_of(text.begin(), text.end(), hex);
  if (text.size() != 17) return false;
  // Index 2 exists because the length is 17 here. The same separator must then stand at 2, 5, 8,
  // 11 and 14, so "AA:BB-CC:DD:EE:FF" is refused, and the twelve other places must be hex digits.
  const char sep = text[2];
  if (sep != ':' && sep != '-') return false;
  for (size_t i = 0; i < 17; ++i) {
    if (i % 3 == 2 ? text[i] != sep : !hex(text[i])) return false;
  }
  return true;
}

int64_t RouterPageParser::parse(Bytes answer, cgiDataPool& pool, const std::string& lanip, int64_t expected) {
  const int64_t page = pageOf(answer);
  // With expected at 0 any known page is taken; otherwise the answer of another page is dropped
  // before its values are read.
  if (page == 0 || (expected != 0 && page != expected)) return 0;
  // The DNS log is cleaned of what XML refuses below; every other page must be text as it came.
  if (page != FUNC_ID_LOGDNSQUERY && !isReadableText(answer)) return 0;
  myDebugPrint(kTrace, "dataType is %s\n", routerFuncIDName(page));
  // Used for the two wireless pages and the admin page. The others are parsed from the bytes as
  // they came, so line breaks inside their values survive.
  const std::string text = withoutLineBreaks(answer);
  bool whole = false;
  switch (page) {
    case FUNC_ID_NETWORK:
      // The document is a temporary that lives until the end of this statement, so a parse
      // function must copy its texts out and keep no node pointer. The same holds for the cases
      // below.
      whole = parseNetwork(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_WIRELESS:
      whole =
          parseWireless(RouterXMLDocument::parse(text).get(), pool.lanDictionary, "//Wireless//", "wireless", lanip);
      // Runs for a rejected page too, and then shows what the dictionary held before.
      myDebugPrint(kTrace, "\nssid_2.4g_Str:%s\n", platform::stringValue(pool.lanDictionary, "f_ssid").c_str());
      break;
    case FUNC_ID_WIRELESS_5G:
      whole = parseWireless(RouterXMLDocument::parse(text).get(), pool.lan5gDictionary, "//Wireless5G//", "wireless5g",
                            lanip);
      myDebugPrint(kTrace, "\nssid_5g_Str:%s\n", platform::stringValue(pool.lan5gDictionary, "f_ssid").c_str());
      break;
    case FUNC_ID_ADMIN:
      whole = parseAdmin(text, pool);
      break;
    case FUNC_ID_INTERNET:
      whole = parseInternet(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_EMAIL:
      whole = parseEmail(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_LOGOPT:
      whole = parseLogopt(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_DHCPCLIENT:
      whole = parseClients(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_MACFILTER:
      whole = parseMacFilter(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_WLANACL:
      whole = parseAcl(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_SUSPECT:
      whole = parseSuspect(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_LOGDNSQUERY: {
      // Needs a name of its own: Bytes is a view, and the vector behind it has to stay alive while
      // the document is parsed.
      const std::vector<uint8_t> clean = validXMLData(answer);
      whole = parseDnsLog(RouterXMLDocument::parse(Bytes(clean)).get(), pool);
      break;
    }
    default:
      // Each tag in kPageTags has a case above, so this is reached only if a tag is added there
      // without one.
      break;
  }
  if (!whole) {
    myDebugPrint(4, "NOTICE! >> %s answered with an incomplete or unreadable page\n", routerFuncIDName(page));
    return 0;
  }
  return page;
}

// Walks the bytes one UTF-8 sequence at a time: the lead byte gives the length, and each following
// byte adds six bits. Example: E2 82 41 claims three bytes, but 41 is no continuation byte, so E2
// is dropped, then 82 as a stray, and 41 (the letter A) is kept.
std::vector<uint8_t> RouterPageParser::validXMLData(Bytes bytes) {
  auto allowed = [](uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  };
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  bool removed = false;
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = bytes[i];
    size_t len = 0;
    // min is the smallest code point that needs this length. C0 80 decodes to 0, which is below
    // 0x80, so it is refused as overlong.
    uint32_t c = 0, min = 0;
    if (b < 0x80) {
      len = 1, c = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1Fu, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0Fu, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07u, min = 0x10000;
    }
    // len is still 0 for a stray continuation byte or a lead byte from F8 up. The range test comes
    // before the loop, so a sequence cut off by the end of the input is not read past it.
    bool ok = len != 0 && i + len <= bytes.size();
    for (size_t k = 1; ok && k < len; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (bytes[i + k] & 0x3Fu);
    }
    // Overlong forms and surrogates are not UTF-8; both are dropped like any character XML refuses.
    if (ok && len > 1 && c < min) ok = false;
    if (ok && c >= 0xD800 && c <= 0xDFFF) ok = false;
    if (!ok) {
      removed = true;
      ++i;  // one byte at a time, so a broken sequence cannot hide a following good character
      continue;
    }
    // A complete sequence with a refused code point goes as a whole: F4 90 80 80 decodes to
    // 0x110000, beyond the last one allowed, and all four bytes are skipped.
    if (allowed(c)) {
      out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(i), bytes.begin() + static_cast<ptrdiff_t>(i + len));
    } else {
      removed = true;
    }
    i += len;
  }
  if (!removed) return std::vector<uint8_t>(bytes.begin(), bytes.end());
  return out;
}
