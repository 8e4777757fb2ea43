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
    entry = expandDictionary(entry);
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
    updateClientGroup(platform::intValue(client.value("group", Value())), mac);
    const std::string name = platform::stringValue(client, "host_name");
    if (name.empty()) continue;
    for (auto& entry : connDictionary)
      if (entry.is_object() && platform::stringValue(entry, "mac") == mac &&
          platform::stringValue(entry, "host_name") == kWirelessPlaceholder)
        entry["host_name"] = name;
  }
}
