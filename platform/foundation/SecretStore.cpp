/*
 * Stores secrets by service and account, in the Secret Service or in one JSON file. Construction
 * settles which: with items_ set, each operation is passed on to it; otherwise the operation loads
 * the whole file, works on the object and, after a change, writes it all back. mu_ is held from
 * load to write, so threads sharing a store do not overwrite each other's changes.
 */
#include "platform/foundation/SecretStore.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretServiceItems.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {
std::mutex g_standardMu;
std::unique_ptr<SecretStore> g_standard;

// A missing file, text that does not parse and a root that is not an object all count as an empty
// store.
Value load(const std::filesystem::path& file) {
  std::string text;
  if (!paths::readFile(file, text)) return Value::object();
  Value v = Value::parse(text, nullptr, false);
  return v.is_object() ? v : Value::object();
}

std::string itemKey(const std::string& service, const std::string& account) {
  // Service and account are joined with a separator that neither may contain unescaped.
  return service + '\x1f' + account;
}
}  // namespace

SecretStore& SecretStore::standard() {
  std::lock_guard lk(g_standardMu);
  if (!g_standard) {
    // TESSARA_KEYCHAIN=file keeps the items in the file even where a Secret Service answers.
    const char* choice = std::getenv("TESSARA_KEYCHAIN");
    if (!choice || std::string(choice) != "file") g_standard = secretService(paths::dataDirectory());
    // Reached when the file was asked for and also when no Secret Service answered.
    if (!g_standard) g_standard = std::make_unique<SecretStore>(paths::dataDirectory() / "Keychain" / "items.json");
    static bool said = false;
    if (!said) {
      said = true;
      std::fprintf(stderr, "keychain: items kept in %s\n", g_standard->describe().c_str());
    }
  }
  return *g_standard;
}

std::unique_ptr<SecretStore> SecretStore::secretService(const std::filesystem::path& dataDirectory) {
  auto items = SecretServiceItems::connect(dataDirectory.string());
  if (!items) return nullptr;
  // make_unique cannot reach the private default constructor.
  std::unique_ptr<SecretStore> store(new SecretStore());
  store->items_ = std::move(items);
  return store;
}

// Defined here because destroying items_ needs the complete SecretServiceItems, which the header
// only declares.
SecretStore::~SecretStore() = default;

std::string SecretStore::describe() const {
  return items_ ? "the Secret Service of the session bus" : "the file " + file_.string();
}

void SecretStore::resetStandard() {
  std::lock_guard lk(g_standardMu);
  // References from an earlier standard() end here; the next call chooses and builds afresh.
  g_standard.reset();
}

SecretStore::SecretStore(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> SecretStore::get(const std::string& service, const std::string& account) const {
  std::lock_guard lk(mu_);
  if (items_) return items_->get(service, account);
  Value v = load(file_);
  auto it = v.find(itemKey(service, account));
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool SecretStore::set(const std::string& service, const std::string& account, const std::string& secret) {
  std::lock_guard lk(mu_);
  if (items_) return items_->set(service, account, secret);
  Value v = load(file_);
  v[itemKey(service, account)] = secret;
  return paths::writeFileAtomically(file_, v.dump(), 0600);
}

bool SecretStore::remove(const std::string& service, const std::string& account) {
  std::lock_guard lk(mu_);
  if (items_) return items_->remove(service, account);
  Value v = load(file_);
  // Nothing matched, so the file is left unwritten.
  if (v.erase(itemKey(service, account)) == 0) return false;
  return paths::writeFileAtomically(file_, v.dump(), 0600);
}

bool SecretStore::removeService(const std::string& service) {
  std::lock_guard lk(mu_);
  if (items_) return items_->removeService(service);
  Value v = load(file_);
  // With the separator in the prefix, removing "mail" leaves the items of "mailbox" alone.
  const std::string prefix = service + '\x1f';
  size_t removed = 0;
  for (auto it = v.begin(); it != v.end();) {
    if (it.key().rfind(prefix, 0) == 0) {
      it = v.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  if (removed == 0) return false;
  return paths::writeFileAtomically(file_, v.dump(), 0600);
}

}  // namespace platform
