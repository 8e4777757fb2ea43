/*
 * Turns a router's settings into the text of its pages and writes submitted forms back into those
 * settings. A form body goes through decodeForm into a field list, applyForm copies the fields it
 * knows into a RouterState, and renderPage builds a page from that same state, so a value written
 * by a form shows on the next page read. Nothing is kept between calls, so a caller that shares
 * one state between threads has to do its own locking. Page values pass through xmlEscape on the
 * way out, except on the remote management page, which is flat text.
 */
#include "peers/router/RouterPages.h"

#include <cctype>

namespace tessara::peers::router {

using platform::Value;

namespace {

// Gives 0 to 15 for a hex digit in either letter case and -1 for anything else, so the caller can
// tell a malformed escape from a zero digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one name or one value, after the body has been split: decoding first would turn "%26"
// into an "&" that looks like a separator.
std::optional<std::string> decodeComponent(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%') {
      // Both digits must lie inside this component: "%41" has size 3 and passes at i = 0, while
      // "%4" has size 2 and is refused.
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, which is "/". A UTF-8 character is rebuilt one byte per
      // escape.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Only the value is escaped; the name goes in as it is, so it must already be a valid element
// name.
std::string element(std::string_view name, std::string_view value) {
  return "<" + std::string(name) + ">" + xmlEscape(value) + "</" + std::string(name) + ">\r\n";
}

// A hidden entry keeps its element but loses its text, so the page has the same shape with and
// without keys. Values are read as strings, so numbers and flags belong in the state as text, such
// as "1".
std::string elements(const Value& dict, const std::vector<std::string>& hidden = {}) {
  std::string out;
  for (auto it = dict.begin(); it != dict.end(); ++it) {
    bool hide = false;
    for (const auto& h : hidden) hide = hide || h == it.key();
    out += element(it.key(), hide ? std::string() : it->get<std::string>());
  }
  return out;
}

// The body goes in unescaped because it already holds markup; its values must have been escaped by
// element().
std::string document(std::string_view root, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + std::string(root) + ">\r\n" + body + "</" +
         std::string(root) + ">\r\n";
}

// "001122334455" -> "00:11:22:33:44:55"; anything else as given.
std::string withColons(const std::string& mac) {
  // Only the length is looked at, so a 17-character address that already has its colons passes
  // through unchanged.
  if (mac.size() != 12) return mac;
  std::string out;
  for (size_t i = 0; i < 12; i += 2) {
    if (!out.empty()) out += ':';
    out += mac.substr(i, 2);
  }
  return out;
}

// An absent field leaves the old value in place, while a field given with an empty value
// overwrites it. This lets a form carry only part of the settings.
void setIfGiven(Value& dict, const FormFields& fields, const char* field, const char* elementName) {
  if (auto v = fieldOf(fields, field)) dict[elementName] = *v;
}

// Form field names and page element names differ in places: "f_channel" ends up in "channel",
// "f_enable" in "Wireless_sta" and "f_wpa_psk" in "f_wps_psk". The target must match the name used
// in defaultWireless, or the form adds a new element and the old one keeps its value. The radius
// entries have no form field here, so forms leave them as they are.
void applyWireless(Value& w, const FormFields& f) {
  setIfGiven(w, f, "f_enable", "Wireless_sta");
  setIfGiven(w, f, "f_auto_channel", "f_auto_channel");
  setIfGiven(w, f, "f_channel", "channel");
  setIfGiven(w, f, "f_ssid", "ssid");
  setIfGiven(w, f, "f_authentication", "f_authentication");
  setIfGiven(w, f, "f_wep_auth_type", "f_wep_auth_type");
  setIfGiven(w, f, "f_cipher", "cipher_type");
  setIfGiven(w, f, "f_wep_len", "f_wep_len");
  setIfGiven(w, f, "f_wep_format", "f_wep_format");
  setIfGiven(w, f, "f_wep_def_key", "f_wep_def_key");
  setIfGiven(w, f, "f_wep", "f_wep");
  setIfGiven(w, f, "f_wpa_psk", "f_wps_psk");
  setIfGiven(w, f, "f_wpa_psk_type", "f_wpa_psk_type");
}

// Both radios get the same elements and differ only in name, channel and key. renderPage hides
// some of these by name, so a renamed key element has to change there too.
Value defaultWireless(const std::string& ssid, const std::string& channel, const std::string& key) {
  return Value{{"Wireless_sta", "1"},
               {"channel", channel},
               {"f_auto_channel", "0"},
               {"ssid", ssid},
               {"f_authentication", "6"},
               {"f_wep_auth_type", "0"},
               {"cipher_type", "3"},
               {"f_wep_len", "0"},
               {"f_wep_format", "0"},
               {"f_wep_def_key", "1"},
               {"f_wep", ""},
               {"f_wpa_psk_type", "2"},
               {"f_wps_psk", key},
               {"f_radius_ip1", "0.0.0.0"},
               {"f_radius_port1", "1812"},
               {"f_radius_secret1", "radius-secret"}};
}

}  // namespace

std::optional<FormFields> decodeForm(std::string_view body) {
  FormFields fields;
  // An empty body is a valid form with no fields; without this line the loop would add one field
  // with an empty name and value.
  if (body.empty()) return fields;
  size_t start = 0;
  for (;;) {
    const size_t end = body.find('&', start);
    // A trailing "&" leaves an empty last item, so "a=1&" gives two fields, the second with an
    // empty name and value.
    const std::string_view item =
        body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const size_t eq = item.find('=');
    auto name = decodeComponent(item.substr(0, eq));
    // Without "=" the whole item is the name and the value is empty; "a=b=c" gives the name "a"
    // and the value "b=c".
    auto value = eq == std::string_view::npos ? std::optional<std::string>("") : decodeComponent(item.substr(eq + 1));
    // One bad escape refuses the whole body, including the fields already decoded.
    if (!name || !value) return std::nullopt;
    fields.emplace_back(std::move(*name), std::move(*value));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// An absent field gives none and an empty one gives an empty string; setIfGiven depends on that
// difference.
std::optional<std::string> fieldOf(const FormFields& fields, std::string_view name) {
  for (const auto& [k, v] : fields)
    if (k == name) return v;
  return std::nullopt;
}

// Escapes in a single pass, so the "&" of an entity it has just written is not escaped again.
// Other bytes, control characters among them, pass through unchanged.
std::string xmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

RouterState RouterState::defaults() {
  RouterState s;
  s.network = Value{{"Router_name", "TR-1200"},
                    {"Router_model", "TR-1200AC"},
                    {"Router_ip", "192.168.0.1"},
                    {"Dhcp_sta", "1"},
                    {"Router_MAC", "00:1A:2B:3C:4D:5E"},
                    {"Router_ver", "1.04.07"},
                    {"Router_time", "2026/12/13 10:20:30"},
                    {"Router_lan", "192.168.0.1/255.255.255.0"},
                    {"Router_wireless", "2.4G+5G"}};
  s.wireless = defaultWireless("home-2g", "6", "key-2g-secret");
  s.wireless5g = defaultWireless("home-5g", "36", "key-5g-secret");
  s.internet = Value{{"Ip_address", "203.0.113.7"}, {"dns", "203.0.113.1"},  {"mac", "00:1A:2B:3C:4D:5F"},
                     {"wan_mode", "DHCP"},          {"down_value", "12345"}, {"up_value", "678"}};
  s.email = Value{{"config.smtp_email_addr", "owner@example.com"},
                  {"config.smtp_email_subject", "Router notice"},
                  {"config.smtp_email_from_email_addr", "router@example.com"},
                  {"config.smtp_email_server_addr", "smtp.example.com"},
                  {"config.smtp_email_acc_name", "router"},
                  {"config.smtp_email_pass", "smtp-secret"},
                  {"config.smtp_email_port", "587"},
                  {"config.smtp_email_secret", "true"},
                  {"config.smtp_email_enable_smtp_auth", "true"}};
  s.logopt = Value{{"config.log_enable", "1"},
                   {"config.log_userloginfo", "1"},
                   {"config.log_fwupgrade", "0"},
                   {"config.wirelesswarn", "1"}};
  // The printer is a client of the address server and also an active MAC filter entry; the console
  // an entry the router holds inactive.
  s.clients = {{"192.168.0.23", "a4:5e:60:01:02:03", "laptop"},
               {"192.168.0.40", "b8:27:eb:aa:bb:cc", "tv & media"},
               {"192.168.0.51", "00:11:22:33:44:55", "printer"}};
  s.macFilter = {{"00:11:22:33:44:55", "printer", "1"}, {"66:77:88:99:aa:bb", "console", "0"}};
  s.acl = {{"c0:ff:ee:00:00:01", "1"}};
  // The last record has no ";" at all, while the other two have five parts each, so a reader of
  // this page also meets a record it cannot split.
  s.suspectRecords = {"2026-12-13 09:00:00;WAN;de:ad:be:ef:00:01;Unwelcome device joined;1",
                      "2026-12-13 09:05:00;LAN;66:77:88:99:aa:bb;login;1", "abc"};
  // The log names a client by its MAC address, written in the letter case the router chose.
  s.dnsRecords = {"2026-12-13 10:00:01;1;a4:5e:60:01:02:03;www.exa\x01mple.com;A",
                  "2026-12-13 10:00:05;1;a4:5e:60:01:02:03;news.example.org\xEF\xBF\xBE;A",
                  "2026-12-13 10:01:00;1;B8:27:EB:AA:BB:CC;mail.example.net;A"};
  return s;
}

std::optional<std::string> renderPage(const RouterState& s, std::string_view pathAndQuery) {
  const size_t q = pathAndQuery.find('?');
  // Without a "?" q is npos and substr takes the whole text, so a bare path still matches below.
  const std::string_view path = pathAndQuery.substr(0, q);
  // Keys are shown unless the query asks otherwise: no query and "displaypass=1" both leave them
  // in.
  const bool hideKeys =
      q != std::string_view::npos && pathAndQuery.substr(q).find("displaypass=0") != std::string_view::npos;
  if (path == "/tessara/get_Network.asp") return document("network", elements(s.network));
  if (path == "/tessara/get_Wireless.asp")
    return document("Wireless",
                    elements(s.wireless, hideKeys ? std::vector<std::string>{"f_wps_psk", "f_wep", "f_radius_secret1"}
                                                  : std::vector<std::string>{}));
  if (path == "/tessara/get_Wireless_5g.asp")
    return document("Wireless",
                    elements(s.wireless5g, hideKeys ? std::vector<std::string>{"f_wps_psk", "f_wep", "f_radius_secret1"}
                                                    : std::vector<std::string>{}));
  // Each value follows its own "<divide>" mark, so the defaults give "<divide>false<divide>8080"
  // and a line end.
  if (path == "/tessara/get_Admin.asp") return "<divide>" + s.adminAllowWanHttp + "<divide>" + s.adminWanPort + "\r\n";
  if (path == "/tessara/get_Internet.asp") return document("Internet", elements(s.internet));
  if (path == "/tessara/get_Email.asp")
    return document("emailsetting", elements(s.email, hideKeys ? std::vector<std::string>{"config.smtp_email_pass"}
                                                               : std::vector<std::string>{}));
  if (path == "/tessara/get_Logopt.asp") return document("tessara_logopt", elements(s.logopt));
  if (path == "/tessara/get_Dhcpclient.asp") {
    std::string body;
    for (const auto& c : s.clients)
      body += "<client>" + element("ip_address", c.ip) + element("mac", c.mac) + element("host_name", c.hostName) +
              "</client>\r\n";
    return document("dhcp_clients", body);
  }
  if (path == "/tessara/get_Macfilter.asp") {
    std::string body;
    for (const auto& e : s.macFilter)
      body += "<mac>" + element("addr", e.mac) + element("hostname", e.hostName) + element("enable", e.enable) +
              "</mac>\r\n";
    // The element name "enable" serves both for this mode and inside each entry, so a reader has
    // to tell them apart by depth, not by name or position.
    const std::string mode = element("enable", s.macFilterEnable);
    return document("macfilter", s.modesAfterEntries ? body + mode : mode + body);
  }
  if (path == "/tessara/get_WlanAcl.asp") {
    std::string body;
    for (const auto& e : s.acl) body += "<mac>" + element("addr", e.mac) + element("enable", e.enable) + "</mac>\r\n";
    // Unlike on the MAC filter page, the mode has an element name of its own here.
    const std::string mode = element("mode", s.aclMode);
    return document("tessara_wlan_acl", s.modesAfterEntries ? body + mode : mode + body);
  }
  if (path == "/tessara/get_TriggedEventHistory.asp") {
    std::string body;
    for (const auto& r : s.suspectRecords) body += element("record", r);
    return document("tessara_triggedevent_history", body);
  }
  if (path == "/tessara/get_LogDnsQuery.asp") {
    std::string body;
    // Records are escaped but not filtered: the default ones hold a 0x01 byte and U+FFFE, so a
    // strict XML parser refuses this page unless they are removed first.
    for (const auto& r : s.dnsRecords) body += element("record", r);
    return document("tessara_logdnsquery", body);
  }
  return std::nullopt;
}

// Fields that a branch does not look up are ignored, and an unknown path leaves the state
// untouched.
bool applyForm(RouterState& s, std::string_view path, const FormFields& f) {
  if (path == "/goform/form_wireless") {
    applyWireless(s.wireless, f);
  } else if (path == "/goform/form_wireless_5g") {
    applyWireless(s.wireless5g, f);
  } else if (path == "/goform/form_admin") {
    if (auto v = fieldOf(f, "config.web_server_allow_wan_http")) s.adminAllowWanHttp = *v;
    if (auto v = fieldOf(f, "config.web_server_wan_port_http")) s.adminWanPort = *v;
  } else if (path == "/goform/form_emailsetting") {
    // Form and page share these names, so one key serves as both field and element.
    for (const char* key : {"config.smtp_email_addr", "config.smtp_email_subject", "config.smtp_email_from_email_addr",
                            "config.smtp_email_server_addr", "config.smtp_email_acc_name", "config.smtp_email_pass",
                            "config.smtp_email_port", "config.smtp_email_secret", "config.smtp_email_enable_smtp_auth"})
      setIfGiven(s.email, f, key, key);
  } else if (path == "/goform/form_tessara_log_opt") {
    setIfGiven(s.logopt, f, "config.log_enable", "config.log_enable");
    setIfGiven(s.logopt, f, "config.log_userloginfo", "config.log_userloginfo");
    setIfGiven(s.logopt, f, "config.log_fwupgrade", "config.log_fwupgrade");
    // The one name here that differs between the form and the page.
    setIfGiven(s.logopt, f, "config.log_wirelesswarn", "config.wirelesswarn");
  } else if (path == "/goform/form_macfilter") {
    if (auto v = fieldOf(f, "macFltMode")) s.macFilterEnable = *v;
    // The list is replaced as a whole, not merged, so a form without "mac_0" empties it.
    s.macFilter.clear();
    for (int n = 0;; ++n) {
      const auto mac = fieldOf(f, "mac_" + std::to_string(n));
      // Numbering starts at 0 and must have no gaps: with "mac_0" and "mac_2" only the first is
      // stored.
      if (!mac) break;
      s.macFilter.push_back({withColons(*mac), fieldOf(f, "mac_hostname_" + std::to_string(n)).value_or(""),
                             fieldOf(f, "entry_enable_" + std::to_string(n)).value_or("")});
    }
  } else if (path == "/goform/form_wlan_acl") {
    // The same field name as in the MAC filter form, but it sets a different mode. The entries
    // follow the same rules of whole replacement and numbering without gaps.
    if (auto v = fieldOf(f, "macFltMode")) s.aclMode = *v;
    s.acl.clear();
    for (int n = 0;; ++n) {
      const auto mac = fieldOf(f, "mac_" + std::to_string(n));
      if (!mac) break;
      s.acl.push_back({withColons(*mac), fieldOf(f, "entry_enable_" + std::to_string(n)).value_or("")});
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace tessara::peers::router
