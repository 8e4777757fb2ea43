#include "routerDataPool.h"

#include <set>
#include <string>

using platform::Value;

namespace {

constexpr const char* kWirelessPlaceholder = "wireless device";

bool isBlockedGroup(int64_t g) {
  return g == 2 || g == 3;
}

}  // namespace

routerDataPool::routerDataPool()
    : suspectDictionary(Value::object()),
      connDictionary(Value::array()),
      notiDictionary(Value::object()),
      netDictionary(Value::object()),
      lanDictionary(Value::object()),
      lan5gDictionary(Value::object()),
      emailDictionary(Value::object()),
      postCGIDictionary(Value::object()) {}

Value routerDataPool::expandDictionary(const Value& client) {
  Value out = client;
  if (!out.is_object()) return out;
  const char* flag = isBlockedGroup(platform::intValue(client.value("group", Value()))) ? "1" : "0";
  out["new_block"] = flag;
  out["ori_block"] = flag;
  return out;
}

void routerDataPool::updateClientGroup(int64_t group, const std::string& mac) {
  for (auto& entry : connDictionary) {
    if (!entry.is_object() || platform::stringValue(entry, "mac") != mac) continue;
    const int64_t current = platform::intValue(entry.value("group", Value()));
    const bool weak = current == 1 || current == 4;
    if ((isBlockedGroup(group) && weak) || (group == 4 && current == 1)) entry["group"] = group;
    // A choice the user made and has not applied yet (it may already be filed for the next apply)
    // survives a refresh of the lists; an untouched client follows what the router reads now.
    const bool pending = entry.contains("new_block") && entry.contains("ori_block") &&
                         platform::stringValue(entry, "new_block") != platform::stringValue(entry, "ori_block");
    const std::string choice = platform::stringValue(entry, "new_block");
    entry = expandDictionary(entry);
    if (pending) entry["new_block"] = choice;
  }
}

void routerDataPool::addToConnDictionary(const Value& list) {
  if (!list.is_array()) return;
  std::set<std::string> known;
  for (const auto& entry : connDictionary)
    if (entry.is_object()) known.insert(platform::stringValue(entry, "mac"));
  for (const auto& client : list) {
    if (!client.is_object()) continue;  // a router answer we cannot read as a client is skipped
    const std::string mac = platform::stringValue(client, "mac");
    if (!known.count(mac)) {
      connDictionary.push_back(expandDictionary(client));
      known.insert(mac);
      continue;
    }
    const int64_t group = platform::intValue(client.value("group", Value()));
    updateClientGroup(group, mac);
    // A filter entry's state ("enable" "0": held but inactive) belongs to the client however it
    // was listed first, so an apply writes the entry back as the router holds it.
    if (isBlockedGroup(group) && client.contains("enable"))
      for (auto& entry : connDictionary)
        if (entry.is_object() && platform::stringValue(entry, "mac") == mac) entry["enable"] = client.at("enable");
    const std::string name = platform::stringValue(client, "host_name");
    if (name.empty()) continue;
    for (auto& entry : connDictionary)
      if (entry.is_object() && platform::stringValue(entry, "mac") == mac &&
          platform::stringValue(entry, "host_name") == kWirelessPlaceholder)
        entry["host_name"] = name;
  }
}
