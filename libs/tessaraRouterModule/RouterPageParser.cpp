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
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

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

void eraseAll(std::string& s, std::string_view what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

struct Tag {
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

void readTable(const RouterXMLDocument* doc, const KeyTable& table, const std::string& prefix, Value& into) {
  for (const auto& [path, key] : table) into[key] = RouterPageParser::nodesForXPath(prefix + path, doc);
}

void parseNetwork(const RouterXMLDocument* doc, cgiDataPool& pool) {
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
  readTable(doc, table, "", pool.routerDictionary);
}

void parseWireless(const RouterXMLDocument* doc, Value& into, const std::string& prefix, const std::string& lanip) {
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
  readTable(doc, table, prefix, into);
  into["lanip"] = lanip;
}

void parseAdmin(const std::string& text, cgiDataPool& pool) {
  std::string s = text;
  eraseAll(s, "<option>");
  eraseAll(s, "<divide");
  const auto parts = split(s, '>');
  pool.adminDictionary["server_allow_wan_http"] = parts.size() > 1 ? parts[1] : std::string();
  pool.adminDictionary["server_wan_port_http"] = parts.size() > 2 ? parts[2] : std::string();
}

void parseInternet(const RouterXMLDocument* doc, cgiDataPool& pool) {
  static const KeyTable table{
      {"//Internet//Ip_address", "wan_ip"},
      {"//Internet//dns", "dns"},
      {"//Internet//mac", "mac"},
      {"//Internet//wan_mode", "wan_mode"},
      {"//Internet//down_value", "down_value"},
      {"//Internet//up_value", "up_value"},
  };
  readTable(doc, table, "", pool.netDictionary);
}

void parseEmail(const RouterXMLDocument* doc, cgiDataPool& pool) {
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
  readTable(doc, table, "", pool.mailDictionary);
}

void parseLogopt(const RouterXMLDocument* doc, cgiDataPool& pool) {
  static const KeyTable table{
      {"//tessara_logopt//config.log_enable", "log_enable"},
      {"//tessara_logopt//config.log_userloginfo", "log_userloginfo"},
      {"//tessara_logopt//config.log_fwupgrade", "log_fwupgrade"},
      {"//tessara_logopt//config.wirelesswarn", "log_wirelesswarn"},
  };
  readTable(doc, table, "", pool.notiDictionary);
}

std::string childText(xmlNodePtr parent, std::string_view name) {
  return RouterXMLDocument::stringValue(RouterXMLDocument::firstChild(parent, name));
}

xmlNodePtr rootOf(const RouterXMLDocument* doc) {
  return doc ? doc->root() : nullptr;
}

void parseClients(const RouterXMLDocument* doc, cgiDataPool& pool) {
  Value list = Value::array();
  if (doc && doc->count("//dhcp_clients//client") > 0) {
    for (xmlNodePtr client : RouterXMLDocument::childElements(rootOf(doc), "client")) {
      const std::string mac = uppered(childText(client, "mac"));
      if (charCount(mac) < 12) continue;
      list.push_back(Value{{"ip_address", childText(client, "ip_address")},
                           {"mac", mac},
                           {"host_name", childText(client, "host_name")},
                           {"group", 1}});
    }
  }
  pool.connDictionary["list"] = std::move(list);
}

void parseMacFilter(const RouterXMLDocument* doc, cgiDataPool& pool) {
  Value list = Value::array();
  const int64_t enable = platform::intValueOf(RouterPageParser::nodesForXPath("//macfilter//enable", doc));
  if (enable != 2) {
    myDebugPrint(4, "NOTICE! >> MAC fileter disable.(<enable>%d</enable>)\n", static_cast<int>(enable));
  } else if (!doc || doc->count("//macfilter//mac") == 0) {
    myDebugPrint(4, "NOTICE! >> enable but empty MAC filter list\n");
  } else {
    for (xmlNodePtr entry : RouterXMLDocument::childElements(rootOf(doc), "mac")) {
      const std::string mac = uppered(childText(entry, "addr"));
      if (charCount(mac) < 12) continue;
      list.push_back(Value{{"mac", mac},
                           {"host_name", childText(entry, "hostname")},
                           {"enable", childText(entry, "enable")},
                           {"group", 2}});
    }
  }
  pool.filterDictionary["list"] = std::move(list);
}

void parseAcl(const RouterXMLDocument* doc, cgiDataPool& pool) {
  Value list = Value::array();
  if (platform::intValueOf(RouterPageParser::nodesForXPath("//tessara_wlan_acl//mode", doc)) == 0) {
    myDebugPrint(4, "NOTICE! >> wireless acl not enable\n");
  } else if (!doc || doc->count("//tessara_wlan_acl//mac//addr") == 0) {
    myDebugPrint(4, "NOTICE! >> wireless acl empty list\n");
  } else {
    for (xmlNodePtr entry : RouterXMLDocument::childElements(rootOf(doc), "mac")) {
      const std::string mac = uppered(childText(entry, "addr"));
      if (charCount(mac) < 12) continue;
      list.push_back(Value{{"enable", uppered(childText(entry, "enable"))},
                           {"mac", mac},
                           {"host_name", "wireless device"},
                           {"group", 3}});
    }
  }
  pool.aclDictionary["list"] = std::move(list);
}

void parseSuspect(const RouterXMLDocument* doc, cgiDataPool& pool) {
  Value list = Value::array();
  for (xmlNodePtr record : RouterXMLDocument::childElements(rootOf(doc), "record")) {
    const std::string text = RouterXMLDocument::stringValue(record);
    if (charCount(text) < 6) continue;
    const auto fields = split(text, ';');
    if (fields.size() < 4) continue;
    myDebugPrint(kTrace, "[rawarray objectAtIndex:3]:%s\n", fields[3].c_str());
    if (lowered(fields[3]).find("unwelcome") == std::string::npos) continue;
    const std::string mac = uppered(fields[2]);
    if (charCount(mac) < 12) continue;
    list.push_back(Value{{"mac", mac}, {"host_name", "Unknown device"}, {"group", 4}});
  }
  pool.suspectDictionary["list"] = std::move(list);
}

void parseDnsLog(const RouterXMLDocument* doc, cgiDataPool& pool) {
  Value table = Value::object();
  const auto records = RouterXMLDocument::childElements(rootOf(doc), "record");
  if (!records.empty() && !RouterXMLDocument::stringValue(records.front()).empty()) {
    for (xmlNodePtr record : records) {
      const auto fields = split(RouterXMLDocument::stringValue(record), ';');
      if (fields.size() < 5) continue;
      Value& visits = table[fields[2]];
      if (!visits.is_array()) visits = Value::array();
      visits.push_back(Value{{"dns", fields[3]}, {"time", fields[0]}});
    }
  }
  pool.dnsRecordDictionary = std::move(table);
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
  return lowered(withoutLineBreaks(answer)) == "ok";
}

int64_t RouterPageParser::pageOf(Bytes answer) {
  const std::string text = lowered(withoutLineBreaks(answer));
  for (const Tag& tag : kPageTags)
    if (text.find(tag.lowerTag) != std::string::npos) return tag.funcID;
  return 0;
}

std::string RouterPageParser::nodesForXPath(std::string_view xpath, const RouterXMLDocument* doc) {
  std::string value;
  if (doc && doc->firstString(xpath, value)) return value;
  myDebugPrint(kTrace, "%p <> %s Can't find the XPath=%.*s from doc=%p\n", static_cast<const void*>(doc),
               "nodesForXPath", static_cast<int>(xpath.size()), xpath.data(), static_cast<const void*>(doc));
  return {};
}

int64_t RouterPageParser::parse(Bytes answer, cgiDataPool& pool, const std::string& lanip) {
  const int64_t page = pageOf(answer);
  if (page == 0) return 0;
  myDebugPrint(kTrace, "dataType is %s\n", routerFuncIDName(page));
  const std::string text = withoutLineBreaks(answer);
  switch (page) {
    case FUNC_ID_NETWORK:
      parseNetwork(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_WIRELESS:
      parseWireless(RouterXMLDocument::parse(text).get(), pool.lanDictionary, "//Wireless//", lanip);
      myDebugPrint(kTrace, "\nssid_2.4g_Str:%s\n", platform::stringValue(pool.lanDictionary, "f_ssid").c_str());
      break;
    case FUNC_ID_WIRELESS_5G:
      parseWireless(RouterXMLDocument::parse(text).get(), pool.lan5gDictionary, "//Wireless5G//", lanip);
      myDebugPrint(kTrace, "\nssid_5g_Str:%s\n", platform::stringValue(pool.lan5gDictionary, "f_ssid").c_str());
      break;
    case FUNC_ID_ADMIN:
      parseAdmin(text, pool);
      break;
    case FUNC_ID_INTERNET:
      parseInternet(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_EMAIL:
      parseEmail(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_LOGOPT:
      parseLogopt(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_DHCPCLIENT:
      parseClients(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_MACFILTER:
      parseMacFilter(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_WLANACL:
      parseAcl(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_SUSPECT:
      parseSuspect(RouterXMLDocument::parse(answer).get(), pool);
      break;
    case FUNC_ID_LOGDNSQUERY: {
      const std::vector<uint8_t> clean = validXMLData(answer);
      parseDnsLog(RouterXMLDocument::parse(Bytes(clean)).get(), pool);
      break;
    }
    default:
      return 0;
  }
  return page;
}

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
