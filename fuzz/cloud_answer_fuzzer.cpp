// libFuzzer target for the reader of the cloud's REST answers: the first byte picks the command
// (its value modulo 45), the rest is the body. Besides memory safety it checks the reader's
// promise: what it accepts is an object holding what its command's answer is read for, so the
// sign-in road and the account operations never take an unreadable answer as done.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "libs/TessaraServiceIntegrator/CloudAnswer.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int64_t command = data[0] % 45;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto read = cloudanswer::readAnswer(command, body);
  if (!read) return 0;
  const platform::Value& v = *read;
  require(v.is_object());
  if (command == 1) {
    require(v.contains("access_token") && v["access_token"].is_string() && !v["access_token"].empty());
    return 0;
  }
  if (command == 3 || command == 43) return 0;
  require(v.contains("data"));
  const platform::Value& d = v["data"];
  switch (command) {
    case 11:
      require(d.is_array());
      for (const auto& e : d) require(e.is_object() || e.is_null());
      break;
    case 12:
      require(d.is_array());
      for (const auto& e : d) require(e.is_object());
      break;
    case 19:
    case 32:
      require(d.is_object() && d.contains("services") && d["services"].is_array());
      break;
    case 4:
    case 7:
    case 23:
    case 24:
      require(d.is_object());
      break;
    default:
      break;
  }
  return 0;
}
