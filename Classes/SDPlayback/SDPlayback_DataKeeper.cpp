/*
 * Stores three optional records and answers lookups on them. Both slot overloads map a kind to its
 * record, so an unknown kind behaves like a record that was never set. getFoldersByPath walks the
 * list record from days to hours to files. What the getters hand out are copies, so a caller's
 * result stays as it was after the next setDict.
 */
#include "SDPlayback_DataKeeper.h"

#include <vector>

using platform::Value;

std::optional<Value>* SDPlayback_DataKeeper::slot(uint64_t type) {
  switch (type) {
    case kRecorder:
      return &m_dict_Recording;
    case kSDCard:
      return &m_dict_SDCARD;
    case kSDCardList:
      return &m_dict_SDCARD_LIST;
    default:
      return nullptr;
  }
}

void SDPlayback_DataKeeper::setDict(const Value& dict, uint64_t type) {
  if (dict.is_null()) return;
  if (auto* s = slot(type)) *s = dict;
}

// Shares the switch of the other overload; the result is const again, so const methods cannot
// change a record through it.
const std::optional<Value>* SDPlayback_DataKeeper::slot(uint64_t type) const {
  return const_cast<SDPlayback_DataKeeper*>(this)->slot(type);
}

std::optional<Value> SDPlayback_DataKeeper::getDictWithType(uint64_t type) const {
  const auto* s = slot(type);
  return s ? *s : std::nullopt;
}

std::optional<Value> SDPlayback_DataKeeper::getObjectbyType(uint64_t type, const std::string& key) const {
  const auto* s = slot(type);
  if (!s || !*s || !(*s)->is_object()) return std::nullopt;
  auto it = (*s)->find(key);
  if (it == (*s)->end()) return std::nullopt;
  return *it;
}

namespace {

// The "key" array of the first entry of `list` whose "path" is `name`; none when no entry matches
// or its array is missing or empty.
std::optional<Value> childrenOf(const Value& list, const std::string& name, const char* key) {
  if (!list.is_array()) return std::nullopt;
  for (const auto& e : list) {
    if (!e.is_object()) continue;
    auto p = e.find("path");
    if (p == e.end() || !p->is_string() || p->get<std::string>() != name) continue;
    auto c = e.find(key);
    if (c == e.end() || !c->is_array() || c->empty()) return std::nullopt;
    return *c;
  }
  return std::nullopt;
}

// Empty parts are kept: "20261213/" gives "20261213" and "", and an empty path gives one empty
// name. The result thus has at least one entry, which lets getFoldersByPath read names[0] without
// a check.
std::vector<std::string> splitSlash(const std::string& path) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = path.find('/', from);
    out.push_back(path.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

}  // namespace

std::optional<Value> SDPlayback_DataKeeper::getFoldersByPath(const std::optional<std::string>& path) const {
  if (!m_dict_SDCARD_LIST || !m_dict_SDCARD_LIST->is_object()) return std::nullopt;
  const Value& tree = *m_dict_SDCARD_LIST;
  const Value days = tree.value("folders", Value());
  if (!path) {
    if (!days.is_array() || days.empty()) return std::nullopt;
    return days;
  }
  // For "20261213/23" the first lookup takes the "folders" of day 20261213, the second the "files"
  // of its entry "23". With one name the hours themselves are the answer.
  const auto names = splitSlash(*path);
  if (names.size() > 2) return std::nullopt;
  auto hours = childrenOf(days, names[0], "folders");
  if (names.size() == 1 || !hours) return hours;
  return childrenOf(*hours, names[1], "files");
}
