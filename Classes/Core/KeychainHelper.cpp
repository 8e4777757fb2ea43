/*
 * Stores text values in the platform's secret store as the hex form of their AES-256-CBC
 * ciphertext. Reading undoes the hex and then the cipher, and a failure at either step gives
 * nullopt, just as a missing item does. The service name and cipher key are taken from the
 * settings on each call, so reading needs the same settings as writing did.
 */
#include "KeychainHelper.h"

#include <vector>

#include "platform/crypto/Aes.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Settings.h"

namespace {

platform::Value keychainSettings() {
  return platform::settings("hub").value("keychain", platform::Value::object());
}

std::string service() {
  return keychainSettings().value("service", "");
}

std::array<uint8_t, platform::crypto::kAes256KeySize> cipherKey() {
  return platform::crypto::aes256KeyFromPassphrase(keychainSettings().value("passphrase", ""));
}

}  // namespace

std::optional<std::string> KeychainHelper::getValueForKey(const std::string& key) {
  auto stored = platform::SecretStore::standard().get(service(), key);
  if (!stored) return std::nullopt;
  std::vector<uint8_t> cipher;
  if (!platform::crypto::fromHex(*stored, cipher)) return std::nullopt;
  const auto k = cipherKey();
  auto plain = platform::crypto::aes256CbcDecrypt(cipher, k);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

void KeychainHelper::setValueForKey(const std::string& value, const std::string& key) {
  auto& store = platform::SecretStore::standard();
  // Removed before enciphering, so if that fails the key ends up absent instead of keeping its
  // former value.
  store.remove(service(), key);
  const auto k = cipherKey();
  auto cipher = platform::crypto::aes256CbcEncrypt(platform::crypto::bytesOf(value), k);
  if (!cipher) return;
  store.set(service(), key, platform::crypto::toHex(*cipher));
}

void KeychainHelper::removeValueForKey(const std::string& key) {
  platform::SecretStore::standard().remove(service(), key);
}
