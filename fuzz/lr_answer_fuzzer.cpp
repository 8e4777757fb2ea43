// Local recording answers as a device might send them: the first byte chooses the request type and
// the success test, two more the status; the rest is the body. Every input must end in exactly one
// outcome without a crash: a dictionary that is an object, or a failure with its code.
#include <cstddef>
#include <cstdint>
#include <span>

#include "libs/recording/LRAnswerReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t type = data[0] % 5;
  const auto test = static_cast<LRAnswerReader::SuccessTest>((data[0] / 5) % 3);
  const long status = (data[1] & 1) ? 200 : 100 + ((data[1] << 8) | data[2]) % 500;
  const std::span<const uint8_t> body(data + 3, size - 3);
  LRResult r = LRAnswerReader::readAnswer(type, status, body);
  if (r.ok) {
    if (!r.dict.is_object()) __builtin_trap();
    if (type == LRAnswerReader::kTypeJson || type == LRAnswerReader::kTypeConfigWrite) {
      LRResult checked = LRAnswerReader::check(test, std::move(r.dict));
      if (!checked.ok) (void)LRAnswerReader::errorMessage(platform::Value(checked.code));
    }
  } else if (r.code.empty()) {
    __builtin_trap();
  }
  return 0;
}
