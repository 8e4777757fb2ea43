#pragma once
// The payload between layers: dictionaries and arrays of strings and numbers, keeping key order.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Value = nlohmann::ordered_json;

// Integer value of a text as the platform reads it: blanks, an optional sign and the leading
// decimal digits; anything else (or no digits) gives 0. Saturates instead of overflowing.
int64_t intValueOf(std::string_view text);
// Boolean value of a text: true when, after blanks, an optional sign and leading zeros, the first
// character is one of "YyTt" or a digit 1-9.
bool boolValueOf(std::string_view text);
// Reading a stored or received value that may be a number, a boolean or a text.
int64_t intValue(const Value& v);
double doubleValue(const Value& v);
bool boolValue(const Value& v);
// The "%@" text form: texts as they are, integers in decimal, reals in their shortest form,
// booleans as 1/0, null as "(null)", containers as compact JSON.
std::string describe(const Value& v);
// The text of a value under a key, or "" when the value is absent or not a text/number.
std::string stringValue(const Value& dict, std::string_view key);

}  // namespace platform
