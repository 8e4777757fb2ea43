/*
 * Looks up and edits header fields by a linear scan that ignores ASCII case, leaving the order of
 * the remaining fields as it was.
 */
#include "platform/net/UrlRequest.h"

#include <strings.h>

#include <algorithm>

namespace platform::net {

namespace {
bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

void HeaderFields::set(std::string_view name, std::string value) {
  // Removing first means the new field goes to the end of the list, not to the old one's place.
  remove(name);
  add(std::string(name), std::move(value));
}

void HeaderFields::remove(std::string_view name) {
  std::erase_if(list, [&](const auto& f) { return same(f.first, name); });
}

std::string HeaderFields::get(std::string_view name) const {
  for (const auto& [k, v] : list)
    if (same(k, name)) return v;
  return {};
}

bool HeaderFields::has(std::string_view name) const {
  return std::any_of(list.begin(), list.end(), [&](const auto& f) { return same(f.first, name); });
}

}  // namespace platform::net
