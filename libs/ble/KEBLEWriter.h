#pragma once
// Binary Bluetooth LE frames: 16-bit big-endian payload length, a command byte, a filler byte, then
// the payload (bytes, or one 32-bit big-endian integer).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/foundation/Value.h"

class KEBLEWriter {
 public:
  void setCommand(int32_t c) { command_ = c; }
  void setFiller(int32_t f) { filler_ = f; }
  int32_t command() const { return command_; }
  int32_t filler() const { return filler_; }
  // Replaces the payload with a copy; none is ignored.
  void writePayload(const std::vector<uint8_t>* data);
  void writeInteger(uint32_t value);
  // The frame. A payload past 65535 bytes has its length cut to 16 bits, as the frame holds it.
  std::vector<uint8_t> result() const;
  std::vector<uint8_t> payload() const { return payloadData_; }
  uint32_t intPayload() const { return intPayload_; }  // big-endian byte order, as sent
  const std::vector<uint8_t>& payloadData() const { return payloadData_; }
  void setPayloadData(std::vector<uint8_t> d) { payloadData_ = std::move(d); }
  bool hasIntData() const { return hasIntData_; }
  void setHasIntData(bool b) { hasIntData_ = b; }

 private:
  bool hasIntData_ = false;
  uint32_t intPayload_ = 0;
  int32_t command_ = 0, filler_ = 0;
  std::vector<uint8_t> payloadData_;
};
