/*
 * Gives typed access to the entries of one list without copying them. The pointers returned lead
 * into the vector itself, so clearing, replacing or growing the list leaves them dangling.
 */
#include "tessaraDevices.h"

#include <utility>

void tessaraDevices::removeObjects() {
  if (!allDevicesArray_ || allDevicesArray_->empty()) return;
  allDevicesArray_->clear();
  allDevicesArray_.reset();
}

const platform::Value* tessaraDevices::dictionaryAt(int64_t index) const {
  if (!allDevicesArray_ || index < 0 || static_cast<size_t>(index) >= allDevicesArray_->size()) return nullptr;
  // get_if yields null, rather than throwing, when the entry holds the other type.
  return std::get_if<platform::Value>(&(*allDevicesArray_)[static_cast<size_t>(index)]);
}

platform::Value* tessaraDevices::dictionaryAt(int64_t index) {
  // The const overload does the checks; casting const away is allowed because this object is
  // itself non-const here.
  return const_cast<platform::Value*>(std::as_const(*this).dictionaryAt(index));
}

const DeviceWCPInfo* tessaraDevices::recordAt(int64_t index) const {
  if (!allDevicesArray_ || index < 0 || static_cast<size_t>(index) >= allDevicesArray_->size()) return nullptr;
  return std::get_if<DeviceWCPInfo>(&(*allDevicesArray_)[static_cast<size_t>(index)]);
}

DeviceWCPInfo* tessaraDevices::recordAt(int64_t index) {
  return const_cast<DeviceWCPInfo*>(std::as_const(*this).recordAt(index));
}
