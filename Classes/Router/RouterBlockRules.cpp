/*
 * Turns block and unblock choices into the two forms that write the router's blocking lists. Phone
 * and tablet clients mark a choice differently, so buildPhoneForms and buildTabletForms first
 * reduce a client to its blocked state before and after; from there buildForms does the same work
 * for both. A list that was read is rebuilt from its own entries plus the changes, one that was
 * not is filled from the clients blocked now. Entry numbers are derived from a form's size, so an
 * extra key in a form would shift them.
 */
#include "RouterBlockRules.h"

#include "platform/foundation/MacAddress.h"

using platform::Value;

namespace RouterBlockRules {

bool sameMac(const std::string& a, const std::string& b) {
  // Routers write a client's MAC with any separator and in either case: only the digits count.
  const std::string na = platform::mac::bare(a, platform::mac::Drop::NonHex);
  // Two texts without a hex digit both reduce to "", and without the empty test they would count
  // as the same device.
  return !na.empty() && na == platform::mac::bare(b, platform::mac::Drop::NonHex);
}

std::string normalizedEnable(const Value& client) {
  return platform::stringValue(client, "enable") == "0" ? "0" : "1";
}

void addEntry(Forms& forms, const Value& client, bool untouched) {
  // The router counts entries from the number of keys: every entry adds all of its keys.
  const size_t n = (forms.acl.size() - 1) / 2;
  // The mode takes one key of the access form and an entry two: with two entries there are 5 keys,
  // so the next number is (5 - 1) / 2 = 2. The filter form takes the same number, so here both
  // forms must grow together.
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
    // Only the new state is written. "ori_block" stays as it was, which is how phoneChoicesPending
    // later sees the difference.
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

namespace {

// One client's blocked state before and after the user's choices.
struct Choice {
  // Points into the caller's client array and copies nothing, so that array must stay unchanged
  // until the forms are built.
  const Value* client;
  bool before, now;
};

bool isRead(const Value& list) {
  return list.is_object() && list.contains("mode") && list.contains("list") && list.at("list").is_array();
}

const Choice* choiceFor(const std::vector<Choice>& choices, const std::string& mac) {
  // The first match wins: for a client that stands in two tablet lists, the earlier list decides
  // what happens to the router's entry.
  for (const auto& c : choices)
    if (sameMac(platform::stringValue(*c.client, "mac"), mac)) return &c;
  return nullptr;
}

// One of the router's lists written back: its mode and entries as read, less the entries the user
// unblocked, plus the clients the user blocked. `entry` adds one entry (client, enable) to the form.
template <typename Add>
void rebuild(const Value& list, const std::vector<Choice>& choices, Add entry) {
  std::vector<std::string> written;
  for (const auto& e : list.at("list")) {
    if (!e.is_object()) continue;
    const std::string mac = platform::stringValue(e, "mac");
    const Choice* c = choiceFor(choices, mac);
    // Only a change from blocked to unblocked drops an entry. An entry without a matching client,
    // or whose client was not blocked before, is written back.
    if (c && c->before && !c->now) continue;
    entry(e, normalizedEnable(e));
    written.push_back(mac);
  }
  for (const auto& c : choices) {
    if (!c.now || c.before) continue;
    const std::string mac = platform::stringValue(*c.client, "mac");
    bool there = false;
    // The router may already hold the client, or two choices may carry one MAC; comparing with
    // what was written keeps the address from being added again.
    for (const auto& w : written) there = there || sameMac(w, mac);
    if (there) continue;
    entry(*c.client, "1");
    written.push_back(mac);
  }
}

Forms buildForms(const std::vector<Choice>& choices, const Value& filter, const Value& acl) {
  Forms f = emptyForms();
  if (!isRead(filter) || !isRead(acl)) {
    // Lists not read: every client blocked now, in both lists.
    for (const auto& c : choices)
      if (c.now) addEntry(f, *c.client, c.before);
    // With only one list read, the form filled above stays for the unread one, and the other is
    // started afresh below.
    if (!isRead(filter) && !isRead(acl)) return f;
  }
  if (isRead(filter)) {
    f.macFilter = Value{{"macFltMode", platform::stringValue(filter, "mode")}};
    rebuild(filter, choices, [&](const Value& e, const std::string& enable) {
      // An entry takes three keys here: the mode and one entry make 4 keys, so the next number is
      // (4 - 1) / 3 = 1.
      const std::string i = std::to_string((f.macFilter.size() - 1) / 3);
      f.macFilter["entry_enable_" + i] = enable;
      f.macFilter["mac_" + i] = platform::stringValue(e, "mac");
      f.macFilter["mac_hostname_" + i] = platform::stringValue(e, "host_name");
    });
  }
  if (isRead(acl)) {
    f.acl = Value{{"mode", platform::stringValue(acl, "mode")}};
    rebuild(acl, choices, [&](const Value& e, const std::string& enable) {
      const std::string i = std::to_string((f.acl.size() - 1) / 2);
      f.acl["enable_" + i] = enable;
      f.acl["mac_" + i] = platform::stringValue(e, "mac");
    });
  }
  return f;
}

}  // namespace

Forms buildPhoneForms(const Value& clients, const Value& filter, const Value& acl) {
  std::vector<Choice> choices;
  if (clients.is_array())
    for (const auto& c : clients)
      if (c.is_object())
        choices.push_back(
            {&c, platform::stringValue(c, "ori_block") == "1", platform::stringValue(c, "new_block") == "1"});
  return buildForms(choices, filter, acl);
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

Forms buildTabletForms(const std::vector<const Value*>& lists, const Value& filter, const Value& acl) {
  std::vector<Choice> choices;
  for (const Value* list : lists) {
    if (!list || !list->is_array()) continue;
    for (const auto& c : *list) {
      if (!c.is_object()) continue;
      const bool now = isTabletBlocked(c);
      const int64_t origin = groupField(c, "origin_group");
      // Without an "origin_group" the client counts as unchanged, so with a read list it neither
      // adds nor removes an entry.
      const bool before = hasGroup(c, "origin_group") ? origin == 2 || origin == 3 : now;
      choices.push_back({&c, before, now});
    }
  }
  return buildForms(choices, filter, acl);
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
