#pragma once
// Helpers the cloud recording module's source files share.
#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace duduvedi {

// The stop flag of the worker running on this thread (none elsewhere): requests abandon their
// wait when it turns true.
extern thread_local const std::atomic<bool>* tl_cancel;

// A time from an answer (a JSON number or a text of digits), when it is finite and not negative.
inline std::optional<double> timeOf(const platform::Value& v) {
  double d = 0;
  if (v.is_number()) {
    d = v.get<double>();
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    try {
      d = std::stod(s);
    } catch (...) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (!(d >= 0) || d > 9.0e15) return std::nullopt;
  return d;
}

// The text form of a time as the cache stores it (whole milliseconds stay whole).
inline std::string timeText(const platform::Value& v) {
  return platform::describe(v);
}

// The [start, end] pairs of a timeline answer's "data" → "info" that carry two valid times, as texts.
inline std::vector<std::pair<std::string, std::string>> segmentsOf(const platform::Value& data) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!data.is_object()) return out;
  auto it = data.find("info");
  if (it == data.end() || !it->is_array()) return out;
  for (const auto& pair : *it) {
    if (!pair.is_array() || pair.size() < 2) continue;
    if (!timeOf(pair[0]) || !timeOf(pair[1])) continue;
    out.emplace_back(timeText(pair[0]), timeText(pair[1]));
  }
  return out;
}

// "has_more" read as an integer: only 1 means more.
inline bool hasMore(const platform::Value& data) {
  if (!data.is_object()) return false;
  auto it = data.find("has_more");
  return it != data.end() && platform::intValue(*it) == 1 && !(it->is_number_float() && it->get<double>() != 1.0);
}

}  // namespace duduvedi
