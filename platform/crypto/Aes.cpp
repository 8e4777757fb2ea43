/*
 * Runs both cipher modes and both directions through one routine over OpenSSL's EVP interface; the
 * public functions only choose the cipher, the direction and the vector. Each failure, from a bad
 * length to a failed final step, comes back as an empty optional.
 */
#include "platform/crypto/Aes.h"

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

namespace platform::crypto {
namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<std::vector<uint8_t>> run(const EVP_CIPHER* cipher, bool encrypt, std::span<const uint8_t> in,
                                        std::span<const uint8_t> key, const uint8_t* iv) {
  if (key.size() != kAes256KeySize) return std::nullopt;
  // EVP takes and returns lengths as int, so the input plus one block of padding must fit in one.
  if (in.size() > static_cast<size_t>(INT32_MAX) - kAesBlockSize) return std::nullopt;
  // Padding adds at least one byte, so genuine ciphertext is never empty and is always whole
  // blocks.
  if (!encrypt && (in.empty() || in.size() % kAesBlockSize != 0)) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1) return std::nullopt;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
  // Room for the padding: 20 bytes of plaintext give 16 from the update and 16 from the final
  // step, 32 in a buffer of 36.
  std::vector<uint8_t> out(in.size() + kAesBlockSize);
  int n1 = 0;
  // An empty span may carry a null pointer, so a valid address is passed with length zero.
  static const uint8_t kEmpty = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in.empty() ? &kEmpty : in.data(), static_cast<int>(in.size())) != 1)
    return std::nullopt;
  int n2 = 0;
  // On decryption this step checks the padding, so bytes already in out are dropped if it fails.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> aes256EcbEncrypt(std::span<const uint8_t> plain, std::span<const uint8_t> key) {
  return run(EVP_aes_256_ecb(), true, plain, key, nullptr);
}
std::optional<std::vector<uint8_t>> aes256EcbDecrypt(std::span<const uint8_t> cipher, std::span<const uint8_t> key) {
  return run(EVP_aes_256_ecb(), false, cipher, key, nullptr);
}
std::optional<std::vector<uint8_t>> aes256CbcEncrypt(std::span<const uint8_t> plain, std::span<const uint8_t> key,
                                                     const AesIv& iv) {
  return run(EVP_aes_256_cbc(), true, plain, key, iv.data());
}
std::optional<std::vector<uint8_t>> aes256CbcDecrypt(std::span<const uint8_t> cipher, std::span<const uint8_t> key,
                                                     const AesIv& iv) {
  return run(EVP_aes_256_cbc(), false, cipher, key, iv.data());
}

std::array<uint8_t, kAes256KeySize> aes256KeyFromPassphrase(std::string_view passphrase) {
  // Starts zeroed, so a 5-byte passphrase leaves 27 zero bytes; of 40 bytes, the last 8 are
  // ignored.
  std::array<uint8_t, kAes256KeySize> key{};
  std::copy_n(passphrase.begin(), std::min(passphrase.size(), key.size()), key.begin());
  return key;
}

}  // namespace platform::crypto
