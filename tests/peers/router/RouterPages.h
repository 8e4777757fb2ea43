#pragma once
// What the simulated router knows and how it shows it: its settings as state, each "get_*.asp"
// page rendered from that state (XML with escaped values; the remote management page as its flat
// "<divide>" text), and each "form_*" body applied to it. Pure functions of the state, so parser
// tests render the same pages the peer serves.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace tessara::peers::router {

// Fields of a form body in the order they came, percent-decoded; a field given twice shows twice.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, strictly: "&" separates fields, the first "=" separates name
// and value, "%XX" and "+" are decoded. None for a malformed escape.
std::optional<FormFields> decodeForm(std::string_view body);
// The value of the first field of that name; none when absent.
std::optional<std::string> fieldOf(const FormFields& fields, std::string_view name);

struct Client {
  std::string ip, mac, hostName;
};
struct FilterEntry {
  std::string mac, hostName, enable;
};
struct AclEntry {
  std::string mac, enable;
};

struct RouterState {
  // Page values by element name, in page order.
  platform::Value network;
  platform::Value wireless;    // 2.4 GHz
  platform::Value wireless5g;  // 5 GHz
  platform::Value internet;
  platform::Value email;   // element names "config.smtp_email_*"
  platform::Value logopt;  // element names "config.log_*", "config.wirelesswarn"
  std::string adminAllowWanHttp = "false";
  std::string adminWanPort = "8080";
  std::vector<Client> clients;
  std::string macFilterEnable = "2";
  std::vector<FilterEntry> macFilter;
  std::string aclMode = "1";
  std::vector<AclEntry> acl;
  // The filter pages list their mode after their entries (some firmware does).
  bool modesAfterEntries = false;
  std::vector<std::string> suspectRecords;  // raw "record" texts
  std::vector<std::string> dnsRecords;      // raw "record" texts (may hold characters XML refuses)

  // A router as it comes out of the box, with two clients, filters, events and a DNS log that
  // holds characters XML 1.0 does not allow.
  static RouterState defaults();
};

// The page answered for a path ("/tessara/get_Network.asp", with or without its query); none for an
// unknown path. Keys are hidden from pages asked with "displaypass=0".
std::optional<std::string> renderPage(const RouterState& state, std::string_view pathAndQuery);

// Applies a settings form ("/goform/form_wireless", ...) to the state; false for an unknown form.
bool applyForm(RouterState& state, std::string_view path, const FormFields& fields);

// XML text escaping of a value (&, <, >, ", ').
std::string xmlEscape(std::string_view text);

}  // namespace tessara::peers::router
