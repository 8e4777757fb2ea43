#pragma once
// Reading the "key=value" fields of a reply, as every parser of the module reads them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wcp {

// Splits at every separator (empty pieces kept).
std::vector<std::string> split(std::string_view text, char sep);
// The value of a field: all the text after its first "=" ("" when there is none); Base64 values
// keep their "=" padding.
std::string valueOf(std::string_view field);
// True when, after leading spaces, the value begins with Y, y, T, t or a digit 1-9.
bool boolOf(std::string_view value);
// The leading decimal integer (0 when there is none); saturates.
int64_t intOf(std::string_view value);
// The leading decimal number (0 when there is none).
float floatOf(std::string_view value);
// Six bytes of a MAC text: each ":"-separated group read as hex, its low byte kept (missing groups 0).
std::array<uint8_t, 6> macBytes(std::string_view mac);
std::string macText(const uint8_t* bytes);
bool iequals(std::string_view a, std::string_view b);
bool icontains(std::string_view hay, std::string_view needle);

}  // namespace wcp
