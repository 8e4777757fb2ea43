#pragma once
// MAC address texts as the app compares them: the twelve hex digits upper-cased, without the
// separators people, devices and stickers write between them. Callers differ in what they drop
// (a discovery reply only ever writes colons; a router's client list or a typed filter may use any
// separator), so the form is named at each call.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::mac {

enum class Drop {
  Colons,      // ':' only; anything else is kept (upper-cased when a letter)
  Separators,  // ':', '-', '.' and spaces
  NonHex,      // everything but the hex digits
};

// Upper-cases the letters and drops what `drop` names. No check that twelve digits remain.
std::string bare(std::string_view text, Drop drop);

// The strict form for text a user or a sticker brings: twelve hex digits, with at most one
// separator (':', '-' or '.') between two digits. "" when the text is not such an address.
std::string strictBare(std::string_view text);

inline constexpr size_t kDigits = 12;

}  // namespace platform::mac
