/*
 * Keeps one user and password pair per recorder number as JSON text in the secret store. Load,
 * save and forget refuse an empty number, then run the migration before touching the store, so old
 * entries in the user defaults are taken over or dropped first. A pair already in the store wins
 * over anything found in the defaults.
 */
#include "NVRCredentials.h"

#include <set>

#include "Classes/Utility/NSStringEncode.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

using platform::Value;

namespace {

constexpr const char* kPhoneList = "nvrarray";

// Gives nothing unless the text is an object with a string password. A missing or non-string user
// falls back to "admin".
std::optional<NVRCredential> parse(const std::string& stored) {
  Value v = Value::parse(stored, nullptr, false);
  if (!v.is_object() || !v.contains("password") || !v.at("password").is_string()) return std::nullopt;
  NVRCredential c;
  c.password = v.at("password").get<std::string>();
  c.user = v.contains("user") && v.at("user").is_string() ? v.at("user").get<std::string>() : "admin";
  return c;
}

bool store(const std::string& number, const NVRCredential& c) {
  return platform::SecretStore::standard().set(NVRCredentials::kService, number,
                                               Value{{"user", c.user}, {"password", c.password}}.dump());
}

bool stored(const std::string& number) {
  return platform::SecretStore::standard().get(NVRCredentials::kService, number).has_value();
}

// The phone's list, every recorder at once: the first entry of each number, when its scrambled
// text is whole, becomes that recorder's pair (unless one is stored already); the list goes.
void migratePhoneList() {
  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.hasKey(kPhoneList)) return;
  const Value list = defaults.objectForKey(kPhoneList);
  std::set<std::string> seen;
  if (list.is_array()) {
    for (const auto& e : list) {
      if (!e.is_object() || !e.contains("nvrid") || !e.at("nvrid").is_string()) continue;
      const std::string number = e.at("nvrid").get<std::string>();
      // The number is marked as seen before its password is checked, so an unusable first entry
      // still blocks later entries for the same recorder.
      if (!seen.insert(number).second) continue;
      if (!e.contains("nvrpwd") || !e.at("nvrpwd").is_string()) continue;
      const std::string scrambled = e.at("nvrpwd").get<std::string>();
      // Empty or odd-length text counts as incomplete and is skipped before decoding.
      if (scrambled.empty() || scrambled.size() % 2 != 0) continue;
      auto plain = nsstring::showString(scrambled);
      if (!plain || plain->empty() || stored(number)) continue;
      store(number, {"admin", *plain});
    }
  }
  // The list goes even when it was no array or held unusable entries, so the hasKey test ends
  // later calls early.
  defaults.removeObjectForKey(kPhoneList);
  defaults.synchronize();
}

void migrateTabletPair(const std::string& number) {
  auto& defaults = platform::UserDefaults::standard();
  const std::string userKey = number + "_username", passKey = number + "_password";
  if (!defaults.hasKey(userKey) && !defaults.hasKey(passKey)) return;
  const Value user = defaults.objectForKey(userKey), pass = defaults.objectForKey(passKey);
  // Both halves must be strings to be moved; a lone user name or password is not stored, but its
  // key is still removed below.
  if (user.is_string() && pass.is_string() && !stored(number))
    store(number, {user.get<std::string>(), pass.get<std::string>()});
  defaults.removeObjectForKey(userKey);
  defaults.removeObjectForKey(passKey);
  defaults.synchronize();
}

}  // namespace

void NVRCredentials::migrateFromDefaults(const std::string& number) {
  migratePhoneList();
  if (!number.empty()) migrateTabletPair(number);
}

std::optional<NVRCredential> NVRCredentials::load(const std::string& number) {
  if (number.empty()) return std::nullopt;
  migrateFromDefaults(number);
  auto s = platform::SecretStore::standard().get(kService, number);
  if (!s) return std::nullopt;
  return parse(*s);
}

bool NVRCredentials::save(const std::string& number, const NVRCredential& credential) {
  if (number.empty()) return false;
  // Migrating first lets the new pair overwrite a migrated one.
  migrateFromDefaults(number);
  return store(number, credential);
}

void NVRCredentials::forget(const std::string& number) {
  if (number.empty()) return;
  // Without this step an old entry left in the defaults would be migrated by the next load and
  // bring the forgotten pair back.
  migrateFromDefaults(number);
  platform::SecretStore::standard().remove(kService, number);
}
