#include "platform/crypto/Base64.h"

#include <algorithm>
#include <array>
#include <limits>

#include <openssl/evp.h>

namespace platform::crypto {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeReverse() {
  std::array<int8_t, 256> r{};
  for (auto& v : r) v = -1;
  for (int i = 0; i < 64; ++i) r[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return r;
}
constexpr auto kReverse = makeReverse();

// Appends the bytes of up to four sextets collected so far.
void flush(const uint32_t acc, int count, std::vector<uint8_t>& out) {
  if (count == 4) {
    out.push_back(static_cast<uint8_t>(acc >> 16));
    out.push_back(static_cast<uint8_t>(acc >> 8));
    out.push_back(static_cast<uint8_t>(acc));
  } else if (count == 3) {
    uint32_t a = acc << 6;
    out.push_back(static_cast<uint8_t>(a >> 16));
    out.push_back(static_cast<uint8_t>(a >> 8));
  } else if (count == 2) {
    uint32_t a = acc << 12;
    out.push_back(static_cast<uint8_t>(a >> 16));
  }
}

}  // namespace

std::string base64Encode(std::span<const uint8_t> data) {
  if (data.empty()) return {};
  // OpenSSL writes whole quadruples with "=" padding and a terminating zero, no line breaks; the
  // length is taken in int-sized pieces (a multiple of three keeps the quadruples aligned).
  constexpr size_t kPiece = size_t{3} << 28;
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t at = 0; at < data.size(); at += kPiece) {
    const size_t n = std::min(kPiece, data.size() - at);
    std::string piece((n + 2) / 3 * 4 + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(piece.data()), data.data() + at, static_cast<int>(n));
    piece.resize(written > 0 ? static_cast<size_t>(written) : 0);
    out += piece;
  }
  return out;
}

std::string base64Encode(std::string_view text) {
  return base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<uint8_t>{};
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  size_t pad = 0;
  if (text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  // OpenSSL skips blanks around the text and reads padding anywhere in the last quadruple; the
  // strict form allows neither, so every character before the padding must be of the alphabet.
  for (size_t i = 0; i < text.size() - pad; ++i)
    if (kReverse[static_cast<uint8_t>(text[i])] < 0) return std::nullopt;
  std::vector<uint8_t> out(text.size() / 4 * 3);
  const int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) != out.size()) return std::nullopt;
  out.resize(out.size() - pad);
  // The bits that padding drops must be zero, else two texts would read as the same bytes: only
  // the text that encodes the bytes back is accepted.
  if (base64Encode(std::span<const uint8_t>(out)) != text) return std::nullopt;
  return out;
}

std::vector<uint8_t> base64DecodeLenient(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=' || c == '$') break;
    int8_t v = kReverse[static_cast<uint8_t>(c)];
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      flush(acc, 4, out);
      acc = 0;
      count = 0;
    }
  }
  flush(acc, count, out);
  return out;
}

}  // namespace platform::crypto
