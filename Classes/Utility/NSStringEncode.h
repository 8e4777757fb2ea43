#pragma once
// Text encoders of the application: the stored-string scrambler that keeps account names and
// passwords unreadable in the user defaults, plus the encoders the device modules share (MD5,
// Base64, URL escaping, identifier reversal), re-exported from the module layer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "libs/myDebugModule/NSStringEncoding.h"

namespace nsstring {

enum class ScrambleError {
  None,
  TooLong,    // more than 512 bytes of text (1024 digits) would not come back whole
  OddLength,  // a scrambled text always has two digits per byte
  NotHex,
  NotText,  // the bytes are not UTF-8 (not a value this scrambler wrote)
  NoTable,  // the scrambler table is missing from the settings
};

inline constexpr size_t kScrambleMaxBytes = 512;

// Each UTF-8 byte combined with the scrambler table and written as two lower-case hexadecimal
// digits. A text over 512 bytes is refused (none) rather than cut.
std::optional<std::string> encString(std::string_view text, ScrambleError* error = nullptr);
// The reverse: every pair of digits is read (at most 512 pairs); an empty text gives an empty text.
std::optional<std::string> showString(std::string_view hex, ScrambleError* error = nullptr);

}  // namespace nsstring
