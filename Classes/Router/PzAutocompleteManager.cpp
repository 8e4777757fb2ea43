/*
 * Proposes the text to append to what the user has typed in a field, either for an email address
 * or for a colour name. The field's completion type picks the source; email domains come from the
 * "ui" settings, colours from a fixed list. An empty result means there is nothing to propose.
 */
#include "PzAutocompleteManager.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/foundation/Settings.h"

namespace {

std::string lowerCased(std::string s) {
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char
  // parameter.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The rest of candidate after prefix when candidate begins with it, else none.
bool restAfter(const std::string& candidate, const std::string& prefix, bool ignoreCase, std::string& rest) {
  // rest is written only on a match and keeps the candidate's own spelling: "GR" against "Green"
  // with ignoreCase gives "een".
  if (prefix.size() > candidate.size()) return false;
  std::string head = candidate.substr(0, prefix.size());
  if (ignoreCase ? lowerCased(head) != lowerCased(prefix) : head != prefix) return false;
  rest = candidate.substr(prefix.size());
  return true;
}

}  // namespace

std::shared_ptr<PzAutocompleteManager> PzAutocompleteManager::sharedManager() {
  static const auto manager = std::make_shared<PzAutocompleteManager>();
  return manager;
}

std::vector<std::string> PzAutocompleteManager::domainsForEmailType(int64_t emailType) {
  const auto& lists = platform::settings("ui").value("mailDomainsByEmailType", platform::Value::array());
  // "Other" and any kind without a list of its own propose no domain: "@" alone after a name.
  if (emailType < 0 || !lists.is_array() || static_cast<size_t>(emailType) >= lists.size()) return {""};
  // A list without strings yields an empty vector, for which emailCompletion proposes nothing, not
  // even the "@".
  std::vector<std::string> out;
  for (const auto& d : lists[static_cast<size_t>(emailType)])
    if (d.is_string()) out.push_back(d.get<std::string>());
  return out;
}

std::string PzAutocompleteManager::textFieldCompletionForPrefix(PzAutocompleteTextField& field,
                                                                const std::string& prefix, bool ignoreCase) {
  return completion(field.autocompleteType(), field.emailType(), prefix, ignoreCase);
}

std::string PzAutocompleteManager::completion(uint64_t autocompleteType, int64_t emailType, const std::string& prefix,
                                              bool ignoreCase) const {
  if (autocompleteType == kEmailCompletion) return emailCompletion(emailType, prefix, ignoreCase);
  if (autocompleteType == kColorCompletion) return colorCompletion(prefix, ignoreCase);
  return {};
}

// With "example.com" as the first domain, "ann" gets "@example.com", "ann@" gets "example.com" and
// "ann@ex" gets "ample.com". A second "@" or a dot after the first one ends the proposals, so
// "ann@example." gets nothing.
std::string PzAutocompleteManager::emailCompletion(int64_t emailType, const std::string& prefix,
                                                   bool ignoreCase) const {
  const auto domains = domainsForEmailType(emailType);
  if (domains.empty() || prefix.empty()) return {};
  const auto at = prefix.find('@');
  if (at == std::string::npos) return "@" + domains.front();
  if (prefix.find('@', at + 1) != std::string::npos) return {};
  const std::string typed = prefix.substr(at + 1);
  if (typed.find('.') != std::string::npos) return {};
  if (typed.empty()) return domains.front();
  std::string rest;
  // The order of the list decides: the first domain that begins with the typed part wins.
  for (const auto& d : domains)
    if (restAfter(d, typed, ignoreCase, rest)) return rest;
  return {};
}

std::string PzAutocompleteManager::colorCompletion(const std::string& prefix, bool ignoreCase) const {
  static const std::array<const char*, 8> kColors = {"Blue",   "Yellow", "Green", "Magenta",
                                                     "Yellow", "Orange", "Red",   "Cyan"};
  std::string rest;
  for (const char* c : kColors)
    if (restAfter(c, prefix, ignoreCase, rest)) return rest;
  return {};
}
