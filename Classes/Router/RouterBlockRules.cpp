#include "RouterBlockRules.h"

#include "platform/foundation/MacAddress.h"

using platform::Value;

namespace RouterBlockRules {

bool sameMac(const std::string& a, const std::string& b) {
  // Routers write a client's MAC with any separator and in either case: only the digits count.
  const std::string na = platform::mac::bare(a, platform::mac::Drop::NonHex);
  return !na.empty() && na == platform::mac::bare(b, platform::mac::Drop::NonHex);
}

std::string normalizedEnable(const Value& client) {
  return platform::stringValue(client, "enable") == "0" ? "0" : "1";
}

void addEntry(Forms& forms, const Value& client, bool untouched) {
  // The router counts entries from the number of keys: every entry adds all of its keys.
  const size_t n = (forms.acl.size() - 1) / 2;
  const std::string i = std::to_string(n);
  const std::string enable = untouched ? normalizedEnable(client) : "1";
  const std::string mac = platform::stringValue(client, "mac");
  forms.macFilter["entry_enable_" + i] = enable;
  forms.macFilter["mac_" + i] = mac;
  forms.macFilter["mac_hostname_" + i] = platform::stringValue(client, "host_name");
  forms.acl["enable_" + i] = enable;
  forms.acl["mac_" + i] = mac;
}

namespace {
Forms emptyForms() {
  return Forms{Value{{"macFltMode", "2"}}, Value{{"mode", "1"}}};
}
}  // namespace

bool togglePhoneClient(Value& clients, const std::string& mac, bool wasBlocked) {
  if (!clients.is_array()) return false;
  for (auto& c : clients) {
    if (!c.is_object() || platform::stringValue(c, "mac") != mac) continue;
    c["new_block"] = wasBlocked ? "0" : "1";
    return true;
  }
  return false;
}

bool phoneChoicesPending(const Value& clients) {
  if (!clients.is_array()) return false;
  for (const auto& c : clients)
    if (c.is_object() && platform::stringValue(c, "new_block") != platform::stringValue(c, "ori_block")) return true;
  return false;
}

Forms buildPhoneForms(const Value& clients) {
  Forms f = emptyForms();
  if (!clients.is_array()) return f;
  for (const auto& c : clients) {
    if (!c.is_object() || platform::stringValue(c, "new_block") != "1") continue;
    addEntry(f, c, platform::stringValue(c, "ori_block") == "1");
  }
  return f;
}

namespace {
bool hasGroup(const Value& client, const char* key) {
  return client.is_object() && client.contains(key) && !client.at(key).is_null();
}
int64_t groupField(const Value& client, const char* key) {
  return hasGroup(client, key) ? platform::intValue(client.at(key)) : 0;
}
}  // namespace

int64_t tabletToggledGroup(const Value& newGroup) {
  switch (platform::intValue(newGroup)) {
    case 1:
    case 4:
      return 2;
    default:
      return 1;
  }
}

bool isTabletBlocked(const Value& client) {
  const int64_t g = groupField(client, "new_group");
  return g == 2 || g == 3;
}

bool tabletChoicePending(const Value& client) {
  return hasGroup(client, "new_group") && hasGroup(client, "origin_group") &&
         groupField(client, "new_group") != groupField(client, "origin_group");
}

Forms buildTabletForms(const std::vector<const Value*>& lists) {
  Forms f = emptyForms();
  for (const Value* list : lists) {
    if (!list || !list->is_array()) continue;
    for (const auto& c : *list)
      if (isTabletBlocked(c)) addEntry(f, c, !tabletChoicePending(c));
  }
  return f;
}

bool isDeviceMyself(const Value& interfaces, const std::string& ip, const std::string& mac) {
  if (!interfaces.is_array() || ip.empty()) return false;
  for (const auto& i : interfaces) {
    if (!i.is_object()) continue;
    if (platform::stringValue(i, "NetworkInterfaceInfo_Ip") == ip &&
        sameMac(platform::stringValue(i, "NetworkInterfaceInfo_Mac"), mac))
      return true;
  }
  return false;
}

}  // namespace RouterBlockRules
