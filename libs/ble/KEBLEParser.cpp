/*
 * Splits each frame into header and payload; text gathers over successive frames until clean(),
 * and parseJSON() then reads the whole.
 */
#include "KEBLEParser.h"

#include <algorithm>

void KEBLEParser::parseData(std::span<const uint8_t> data) {
  if (data.size() < 4) return;
  command_ = data[2];
  filler_ = data[3];
  const size_t len = (size_t{data[0]} << 8) | data[1];
  // The subtraction cannot wrap, as shorter frames returned above.
  const size_t have = std::min(len, data.size() - 4);
  if (isStringCommand(command_)) {
    payloadData_.insert(payloadData_.end(), data.begin() + 4, data.begin() + 4 + have);
  } else if (command_ == kProgressCommand) {
    // The value needs its four bytes; a shorter frame leaves the last progress as it was.
    if (data.size() < 8) return;
    payloadUInt32_ = (uint32_t{data[4]} << 24) | (uint32_t{data[5]} << 16) | (uint32_t{data[6]} << 8) | data[7];
    // A value of 30200 gives step 3 and status 200.
    step_ = static_cast<int32_t>(payloadUInt32_ / 10000);
    status_ = static_cast<int32_t>(payloadUInt32_ % 10000);
  }
}

std::optional<platform::Value> KEBLEParser::parseJSON() {
  if (!isStringCommand(command_)) return std::nullopt;
  try {
    // Clears an earlier error; the payload stays, so call clean() before the next message.
    error_.reset();
    return platform::Value::parse(payloadData_.begin(), payloadData_.end());
  } catch (const std::exception& e) {
    error_ = e.what();
    return std::nullopt;
  }
}
