#include "platform/foundation/SecretStore.h"

#include <memory>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {
std::mutex g_standardMu;
std::unique_ptr<SecretStore> g_standard;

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
  if (!g_standard) g_standard = std::make_unique<SecretStore>(paths::dataDirectory() / "Keychain" / "items.json");
  return *g_standard;
}

void SecretStore::resetStandard() {
  std::lock_guard lk(g_standardMu);
  g_standard.reset();
}

SecretStore::SecretStore(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> SecretStore::get(const std::string& service, const std::string& account) const {
  std::lock_guard lk(mu_);
  Value v = load(file_);
  auto it = v.find(itemKey(service, account));
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool SecretStore::set(const std::string& service, const std::string& account, const std::string& secret) {
  std::lock_guard lk(mu_);
  Value v = load(file_);
  v[itemKey(service, account)] = secret;
  return paths::writeFileAtomically(file_, v.dump(), 0600);
}

bool SecretStore::remove(const std::string& service, const std::string& account) {
  std::lock_guard lk(mu_);
  Value v = load(file_);
  if (v.erase(itemKey(service, account)) == 0) return false;
  return paths::writeFileAtomically(file_, v.dump(), 0600);
}

bool SecretStore::removeService(const std::string& service) {
  std::lock_guard lk(mu_);
  Value v = load(file_);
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
