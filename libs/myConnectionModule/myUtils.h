#pragma once
// Stateless checks shared by the device modules: relay identifiers, addresses and ports from the
// cloud and signalling services, and a whole-string regular-expression test (ICU syntax).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class myUtils {
 public:
  // Whole-string match; false for an absent text or an absent or empty pattern (or a bad one).
  static bool regexMatch(const std::optional<std::string>& text, const std::optional<std::string>& regex);
  // Nine or more hexadecimal digits.
  static bool isTessaraBID(const std::optional<std::string>& text);
  static bool isTessaraDID(const std::optional<std::string>& text);
  // True when the address look-up finds at least one address for the text (so a resolvable host
  // name counts); an absent or empty text is not looked up.
  static bool isValidIP(const std::optional<std::string>& host);
  static bool isValidPort(uint64_t port);
};
