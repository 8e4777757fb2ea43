#pragma once
// Reads the binary Bluetooth LE frames that KEBLEWriter builds: keeps the text payload of string
// frames (accumulating over frames until clean), decodes a progress value into step and status.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class KEBLEParser {
 public:
  // Commands whose payload is text.
  static bool isStringCommand(int32_t c) { return c == 1 || c == 11 || c == 12 || c == 13 || c == 15; }
  static constexpr int32_t kProgressCommand = 3;

  // Reads one frame. Fewer than 4 bytes change nothing; a payload shorter than its length field
  // takes what is there (the rest never came).
  void parseData(std::span<const uint8_t> data);
  // The collected text payload as JSON (string commands); a parse error is kept in error().
  std::optional<platform::Value> parseJSON();
  void clean() { payloadData_.clear(); }
  std::vector<uint8_t> payload() const { return payloadData_; }

  int32_t command() const { return command_; }
  int32_t filler() const { return filler_; }
  int32_t step() const { return step_; }
  int32_t status() const { return status_; }
  uint32_t payloadUInt32() const { return payloadUInt32_; }
  void setPayloadUInt32(uint32_t v) { payloadUInt32_ = v; }
  const std::optional<std::string>& error() const { return error_; }
  void setError(std::optional<std::string> e) { error_ = std::move(e); }
  const std::vector<uint8_t>& payloadData() const { return payloadData_; }
  void setPayloadData(std::vector<uint8_t> d) { payloadData_ = std::move(d); }

 private:
  int32_t command_ = 0, filler_ = 0, step_ = 0, status_ = 0;
  uint32_t payloadUInt32_ = 0;
  std::optional<std::string> error_;
  std::vector<uint8_t> payloadData_;
};
