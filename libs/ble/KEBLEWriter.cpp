/*
 * Collects header fields and a payload, then result() lays them out as one frame without changing
 * the writer.
 */
#include "KEBLEWriter.h"

#include <algorithm>
#include <cstring>

void KEBLEWriter::writePayload(const std::vector<uint8_t>* data) {
  if (data) payloadData_ = *data;
}

void KEBLEWriter::writeInteger(uint32_t value) {
  const uint8_t be[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  // Copied bytewise, so memory holds the sending order on any host.
  std::memcpy(&intPayload_, be, 4);
  hasIntData_ = true;
}

std::vector<uint8_t> KEBLEWriter::result() const {
  // An integer takes precedence over bytes, even ones written later, until setHasIntData(false).
  const size_t len = hasIntData_ ? 4 : payloadData_.size();
  std::vector<uint8_t> out(4 + (hasIntData_ ? 4 : payloadData_.size()));
  // 300 bytes give 0x01, 0x2C.
  out[0] = static_cast<uint8_t>((len >> 8) & 0xFF);
  out[1] = static_cast<uint8_t>(len & 0xFF);
  out[2] = static_cast<uint8_t>(command_ & 0xFF);
  out[3] = static_cast<uint8_t>(filler_ & 0xFF);
  if (hasIntData_)
    std::memcpy(out.data() + 4, &intPayload_, 4);
  else if (!payloadData_.empty())
    std::memcpy(out.data() + 4, payloadData_.data(), payloadData_.size());
  return out;
}
