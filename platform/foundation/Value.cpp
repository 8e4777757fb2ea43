/*
 * Converts loosely typed JSON values to integers, doubles, booleans and text; what has no sensible
 * conversion gives 0, false or an empty string. The value readers pick a branch by the stored type
 * and hand texts on to be parsed, with one shared helper for blanks and the sign. describe()
 * differs in that it has a text form for null and containers too.
 */
#include "platform/foundation/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips blanks and one sign; returns the position and whether the sign was negative.
size_t skipBlanksAndSign(std::string_view t, bool& negative) {
  size_t i = 0;
  while (i < t.size() && isBlank(t[i])) ++i;
  negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  return i;
}
}  // namespace

int64_t intValueOf(std::string_view text) {
  bool negative = false;
  size_t i = skipBlanksAndSign(text, negative);
  // Accumulate as a negative number so that INT64_MIN is representable; saturate on overflow.
  int64_t acc = 0;
  bool overflow = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int d = text[i] - '0';
    if (overflow) continue;
    // Tests whether acc * 10 - d would pass INT64_MIN before computing it. With acc at
    // -922337203685477580, digit 8 gives a limit equal to acc and lands exactly on INT64_MIN,
    // while digit 9 gives a limit of -922337203685477579 and counts as overflow.
    if (acc < (std::numeric_limits<int64_t>::min() + d) / 10) {
      overflow = true;
      continue;
    }
    acc = acc * 10 - d;
  }
  if (overflow) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (negative) return acc;
  // 9223372036854775808 without a minus sign reaches INT64_MIN, which has no positive counterpart,
  // so it is capped here.
  if (acc == std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::max();
  return -acc;
}

bool boolValueOf(std::string_view text) {
  bool negative = false;
  size_t i = skipBlanksAndSign(text, negative);
  while (i < text.size() && text[i] == '0') ++i;
  // Nothing but zeros, or nothing at all: "-00" is false, while "007" stops at the 7 and is true.
  if (i >= text.size()) return false;
  char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t intValue(const Value& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      auto u = v.get<uint64_t>();
      return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(u);
    }
    return v.get<int64_t>();
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isnan(d)) return 0;
    // The bound is 2^63; casting a double that large to int64_t is undefined, so both ends are
    // capped before the cast, which drops the fraction.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) return intValueOf(v.get_ref<const std::string&>());
  return 0;
}

double doubleValue(const Value& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    // from_chars takes a minus sign but no plus, so the plus is skipped by hand. Trailing text is
    // ignored, so "+1.5abc" gives 1.5, and a number out of range gives 0.
    if (i < s.size() && s[i] == '+') ++i;
    double d = 0;
    auto res = std::from_chars(s.data() + i, s.data() + s.size(), d);
    return res.ec == std::errc() ? d : 0.0;
  }
  return 0.0;
}

bool boolValue(const Value& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return intValue(v) != 0;
  if (v.is_number_float()) return v.get<double>() != 0.0;
  if (v.is_string()) return boolValueOf(v.get_ref<const std::string&>());
  return false;
}

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::string:
      return v.get<std::string>();
    case Value::value_t::boolean:
      return v.get<bool>() ? "1" : "0";
    case Value::value_t::number_integer:
      return std::to_string(v.get<int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(v.get<uint64_t>());
    case Value::value_t::number_float: {
      double d = v.get<double>();
      // Whole reals print without a fraction, 3.0 as "3"; the 1e15 limit keeps the cast in range
      // and leaves larger ones to to_chars.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<int64_t>(d));
      }
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, res.ptr);
    }
    case Value::value_t::null:
      return "(null)";
    default:
      return v.dump();
  }
}

std::string stringValue(const Value& dict, std::string_view key) {
  if (!dict.is_object()) return {};
  auto it = dict.find(std::string(key));
  if (it == dict.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number() || it->is_boolean()) return describe(*it);
  return {};
}

}  // namespace platform
