/*
 * Turns the settings' provider list into one cached table and answers lookups against it by name
 * or by server host. The address helpers split text at the first "@" and check both halves with a
 * shared dot-splitting routine. The two form builders read their dictionaries through text(), so a
 * missing or non-text value becomes an empty string, and they add the fixed fields that go with
 * each form.
 */
#include "RouterMail.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "RouterSettingRules.h"
#include "platform/foundation/Settings.h"

using platform::Value;

namespace routermail {

const std::vector<Provider>& providers() {
  // Built on the first call and kept for the life of the process, so the pointers that preset()
  // returns into the table stay valid. A later change of the settings is not picked up.
  static const std::vector<Provider> table = [] {
    std::vector<Provider> out;
    const Value list = platform::settings("ui").value("routerMailProviders", Value::array());
    if (list.is_array())
      for (const auto& p : list)
        out.push_back({platform::stringValue(p, "name"), platform::stringValue(p, "domain"),
                       platform::stringValue(p, "smtp"), platform::stringValue(p, "port"),
                       platform::stringValue(p, "auth"), platform::stringValue(p, "secure")});
    // The other lookups treat the last entry as "Other", so one is appended when the list is
    // missing, empty or ends with a different name.
    if (out.empty() || out.back().name != "Other") out.push_back({"Other", " ", " ", " ", "", ""});
    return out;
  }();
  return table;
}

const Provider* preset(const std::string& name) {
  const auto& all = providers();
  // The bound i + 1 < size leaves out the last entry, so asking for "Other" falls through to null.
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (all[i].name == name) return &all[i];
  return nullptr;
}

int64_t emailType(const std::string& providerName) {
  const auto& all = providers();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].name == providerName) return static_cast<int64_t>(i);
  // With 5 entries an unknown name gives 4, the index of the last one.
  return static_cast<int64_t>(all.size() - 1);
}

std::string lower(std::string s) {
  // The character goes through unsigned char because std::tolower is undefined for negative
  // values, which bytes of UTF-8 text can be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool containsIgnoringCase(const std::string& text, const std::string& part) {
  return lower(text).find(lower(part)) != std::string::npos;
}

std::string providerForServer(const std::string& server, const std::string& current) {
  if (server.empty()) return "Other";
  std::string found;
  const auto& all = providers();
  // The loop runs on after a match, so a later preset overrides an earlier one. An empty smtp is
  // passed over because an empty string is found in any server name and would match each time.
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (!all[i].smtp.empty() && containsIgnoringCase(server, all[i].smtp)) found = all[i].name;
  if (!found.empty()) return found;
  return current.empty() ? "Other" : current;
}

std::string localPart(const std::string& address) {
  // Without an "@" find gives npos, and substr(0, npos) returns the whole text.
  return address.substr(0, address.find('@'));
}

std::string domainOf(const std::string& address) {
  const size_t at = address.find('@');
  return at == std::string::npos ? std::string() : address.substr(at + 1);
}

namespace {

// Dot-separated non-empty runs of characters that `allowed` takes.
template <typename Allowed>
bool dotAtoms(std::string_view text, Allowed allowed, size_t minAtoms) {
  // Walks from dot to dot and counts the pieces: "mail.example.org" gives 3. A leading, trailing
  // or doubled dot leaves an empty piece and fails. The empty test comes before allowed(), which
  // lets a predicate use front() and back() freely.
  size_t atoms = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view atom = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (atom.empty() || !allowed(atom)) return false;
    ++atoms;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return atoms >= minAtoms;
}

}  // namespace

bool isValidAddress(const std::string& address) {
  // Letters of either case: a capital is no reason to refuse an address.
  const std::string text = lower(address);
  const size_t at = text.find('@');
  // Exactly one "@" is accepted. Returning here also guarantees that `at` is a real position for
  // the two substr calls below.
  if (at == std::string::npos || text.find('@', at + 1) != std::string::npos) return false;
  static const std::string kLocalPunct = "!#$%&'*+/=?^_`{|}~-";
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  const bool local = dotAtoms(std::string_view(text).substr(0, at), [&](std::string_view atom) {
    return std::all_of(atom.begin(), atom.end(), [&](char c) { return alnum(c) || kLocalPunct.find(c) != std::string::npos; });
  }, 1);
  // Host labels: letters, digits and inner hyphens; at least one dot.
  const bool domain = dotAtoms(std::string_view(text).substr(at + 1), [&](std::string_view label) {
    // The first and last characters must be alphanumeric, so "my-host" passes and "-host" does
    // not. The minimum of 2 labels refuses "user@localhost".
    return alnum(label.front()) && alnum(label.back()) &&
           std::all_of(label.begin(), label.end(), [&](char c) { return alnum(c) || c == '-'; });
  }, 2);
  return local && domain;
}

bool isValidPort(const std::string& text) {
  return routersettings::isValidPort(text);
}

std::string receiverName() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Both a missing hub and a missing stored account end up as nullopt, and so as an empty name.
  const auto stored = hub ? hub->getStoredAccount() : std::nullopt;
  return stored ? stored->account : std::string();
}

std::string text(const Value& dict, const char* key) {
  // The type is tested before the lookup, so null or an array in place of a dictionary gives "" as
  // well.
  if (!dict.is_object()) return {};
  auto it = dict.find(key);
  return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const std::vector<const char*>& switchKeys() {
  static const std::vector<const char*> keys{"log_userloginfo", "log_wirelesswarn", "log_fwupgrade"};
  return keys;
}

const std::vector<const char*>& accountKeys() {
  static const std::vector<const char*> keys{"email_to_addr", "email_from_email_addr", "email_server_addr",
                                             "email_acc_name", "email_pass",           "email_port",
                                             "email_smtp_auth", "email_secret"};
  return keys;
}

Value logoptEntry(const Value& dict) {
  bool any = false;
  // One switch that is on turns log_enable on for the whole form. With "0", "1", "0" the form
  // carries log_enable "1" and the three texts as they are; with none on, log_enable and the three
  // switches are all "0".
  for (const char* k : switchKeys()) any = any || platform::intValueOf(text(dict, k)) != 0;
  Value e{{"settingsChanged", "1"}, {"log_enable", any ? "1" : "0"}};
  for (const char* k : switchKeys()) e[k] = any ? text(dict, k) : std::string("0");
  return e;
}

Value emailEntry(const Value& dict) {
  Value e{{"settingsChanged", "1"},
          {"log_opt_system", "true"},
          {"log_opt_dropPackets", "true"},
          {"log_opt_SysActivity", "true"},
          {"email_action", "false"}};
  // Each account key is written even when the dictionary lacks it, with "" as its value, so the
  // form has the same set of keys each time.
  for (const char* k : accountKeys()) e[k] = text(dict, k);
  return e;
}

}  // namespace routermail
