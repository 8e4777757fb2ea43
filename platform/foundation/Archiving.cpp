/*
 * Turns a Value into the bytes of its JSON text and back, reporting malformed input as an empty
 * optional.
 */
#include "platform/foundation/Archiving.h"

namespace platform {

std::vector<uint8_t> archivedData(const Value& root) {
  std::string text = root.dump();
  return {text.begin(), text.end()};
}

std::optional<Value> unarchive(const std::vector<uint8_t>& bytes) {
  Value v = Value::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

}  // namespace platform
