#include "CloudAnswer.h"

#include <algorithm>

using platform::Value;

namespace cloudanswer {

std::optional<Value> readAnswer(int64_t n, std::string_view body) {
  Value v = Value::parse(body.begin(), body.end(), nullptr, false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  auto member = [](const Value& o, const char* key) -> const Value* {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
  };
  if (n == 1) {  // the application token is all this answer is for
    const Value* token = member(v, "access_token");
    if (!token || !token->is_string() || token->get_ref<const std::string&>().empty()) return std::nullopt;
    return v;
  }
  if (n == 3 || n == 43) return v;  // nobody reads these answers
  const Value* data = member(v, "data");
  if (!data) return std::nullopt;
  auto all = [&](auto pred) { return std::all_of(data->begin(), data->end(), pred); };
  switch (n) {
    case 11:  // the device list: entries (a null entry is skipped by its reader)
      if (!data->is_array() || !all([](const Value& e) { return e.is_object() || e.is_null(); })) return std::nullopt;
      break;
    case 12:  // device details: one object per device
      if (!data->is_array() || !all([](const Value& e) { return e.is_object(); })) return std::nullopt;
      break;
    case 19:
    case 32: {  // the account's services
      const Value* services = data->is_object() ? member(*data, "services") : nullptr;
      if (!services || !services->is_array()) return std::nullopt;
      break;
    }
    case 4:
    case 7:
    case 23:
    case 24:
      if (!data->is_object()) return std::nullopt;
      break;
    default:
      break;
  }
  return v;
}

}  // namespace cloudanswer
