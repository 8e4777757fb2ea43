#pragma once
// Keyed archiving: a record writes its properties under named keys into a Value and reads them
// back; the archive's bytes are that Value as JSON text.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

template <class T>
concept Archivable = requires(const T& t, T& m, const Value& v) {
  { t.encode() } -> std::convertible_to<Value>;
  { m.decode(v) };
};

std::vector<uint8_t> archivedData(const Value& root);
// Fails (none) on bytes that are not an archive; never throws.
std::optional<Value> unarchive(const std::vector<uint8_t>& bytes);

template <Archivable T>
std::vector<uint8_t> archive(const T& record) {
  return archivedData(record.encode());
}
template <Archivable T>
std::optional<T> unarchiveRecord(const std::vector<uint8_t>& bytes) {
  auto v = unarchive(bytes);
  if (!v) return std::nullopt;
  T t{};
  t.decode(*v);
  return t;
}

}  // namespace platform
