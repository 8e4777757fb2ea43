#pragma once
// The hub's list container: the entries of one device list in display order. The cloud list holds
// device dictionaries, the local list DeviceWCPInfo records. A new list always arrives in a new
// container; pages keep a reference to the container they show.
#include <optional>
#include <variant>
#include <vector>

#include "DeviceWCPInfo.h"
#include "platform/foundation/Value.h"

class tessaraDevices {
 public:
  using Entry = std::variant<platform::Value, DeviceWCPInfo>;
  using Entries = std::vector<Entry>;

  tessaraDevices() : allDevicesArray_(Entries{}) {}
  explicit tessaraDevices(Entries entries) : allDevicesArray_(std::move(entries)) {}

  // None once removeObjects let a filled array go.
  std::optional<Entries>& allDevicesArray() { return allDevicesArray_; }
  const std::optional<Entries>& allDevicesArray() const { return allDevicesArray_; }
  void setAllDevicesArray(std::optional<Entries> a) { allDevicesArray_ = std::move(a); }
  size_t count() const { return allDevicesArray_ ? allDevicesArray_->size() : 0; }

  // Empties a filled array and lets it go; an empty container stays as it is.
  void removeObjects();

  // The entry at an index as a cloud dictionary or local record; none when out of range or of the
  // other kind.
  const platform::Value* dictionaryAt(int64_t index) const;
  platform::Value* dictionaryAt(int64_t index);
  const DeviceWCPInfo* recordAt(int64_t index) const;
  DeviceWCPInfo* recordAt(int64_t index);

 private:
  std::optional<Entries> allDevicesArray_;
};
