/*
 * Scrambles text into hexadecimal digits and back by combining each byte with a repeating table
 * from the settings. Both directions share the table, which is loaded on first use, and refuse
 * input by returning no value, with the reason in the optional error pointer. The way back also
 * checks that the result is UTF-8 before returning it.
 */
#include "NSStringEncode.h"

#include <array>
#include <mutex>
#include <vector>

#include <unicode/utf8.h>

#include "platform/crypto/Digest.h"
#include "platform/foundation/Settings.h"

namespace nsstring {
namespace {

constexpr size_t kTableSize = 61;

// The table lives in the settings ("utility"), not in the code: it is the key of every stored
// credential. It must never change once values were stored with it.
const std::optional<std::array<uint8_t, kTableSize>>& table() {
  // Loaded once, and a failed load is kept as well: a table added to the settings later is not
  // seen until the process restarts.
  static const std::optional<std::array<uint8_t, kTableSize>> t =
      []() -> std::optional<std::array<uint8_t, kTableSize>> {
    const auto& group = platform::settings("utility");
    auto it = group.find("stringScramblerTable");
    if (it == group.end() || !it->is_array() || it->size() != kTableSize) return std::nullopt;
    std::array<uint8_t, kTableSize> out{};
    for (size_t i = 0; i < kTableSize; ++i) {
      const auto& v = (*it)[i];
      // One entry outside a byte rejects the whole table; a plain cast would turn 256 into 0 and
      // silently change the results.
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255) return std::nullopt;
      out[i] = static_cast<uint8_t>(v.get<int64_t>());
    }
    return out;
  }();
  return t;
}

bool isUtf8(const std::string& s) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(s.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  while (i < len) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) return false;
  }
  return true;
}

std::optional<std::string> fail(ScrambleError* error, ScrambleError e) {
  if (error) *error = e;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> encString(std::string_view text, ScrambleError* error) {
  if (error) *error = ScrambleError::None;
  if (text.size() > kScrambleMaxBytes) return fail(error, ScrambleError::TooLong);
  const auto& t = table();
  if (!t) return fail(error, ScrambleError::NoTable);
  std::vector<uint8_t> bytes(text.size());
  // Exclusive-or with the table, which starts again after 61 bytes: the byte at index 61 uses
  // entry 0. A byte 0x41 with an entry 0x0f gives 0x4e, written as "4e".
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]) ^ (*t)[i % kTableSize];
  return platform::crypto::toHex(bytes);
}

std::optional<std::string> showString(std::string_view hex, ScrambleError* error) {
  if (error) *error = ScrambleError::None;
  // Answered before the table is looked up, so an empty text works without one.
  if (hex.empty()) return std::string();
  if (hex.size() % 2 != 0) return fail(error, ScrambleError::OddLength);
  if (hex.size() > kScrambleMaxBytes * 2) return fail(error, ScrambleError::TooLong);
  const auto& t = table();
  if (!t) return fail(error, ScrambleError::NoTable);
  std::vector<uint8_t> bytes;
  if (!platform::crypto::fromHex(hex, bytes)) return fail(error, ScrambleError::NotHex);
  std::string out(bytes.size(), '\0');
  // The same exclusive-or undoes itself: 0x4e with 0x0f gives 0x41 again.
  for (size_t j = 0; j < bytes.size(); ++j) out[j] = static_cast<char>(bytes[j] ^ (*t)[j % kTableSize]);
  if (!isUtf8(out)) return fail(error, ScrambleError::NotText);
  return out;
}

}  // namespace nsstring
