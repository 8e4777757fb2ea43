#pragma once
// How a local recording answer becomes a dictionary or a failure: the transport's reading of the
// body by request type, the endpoint client's success tests and its error table. Pure functions of
// the bytes received, so they can be fuzzed and tested without a socket.
#include <cstdint>
#include <span>
#include <string>

#include "platform/foundation/Value.h"

// The outcome of one answer: a dictionary on success, else a code and a message for the failure
// callback.
struct LRResult {
  bool ok = false;
  platform::Value dict = platform::Value::object();
  std::string code;
  std::string message;

  static LRResult success(platform::Value d) { return {true, std::move(d), {}, {}}; }
  static LRResult failure(std::string c, std::string m) {
    return {false, platform::Value::object(), std::move(c), std::move(m)};
  }
};

class LRAnswerReader {
 public:
  // Request types of the transport: they choose the header fields and how an answer is read.
  enum RequestType : int32_t {
    kTypePlaylist = 0,  // read like kTypeText: nothing else reads playlists
    kTypeJson = 1,
    kTypeConfigWrite = 2,
    kTypeText = 3,
    kTypeLogin = 4,
  };

  // Success tests of the endpoint operations.
  enum class SuccessTest {
    Success,          // "result" is "success"
    SuccessOrReturn,  // "result" or "return" is "success"
    NotFail,          // fails only on an explicit "result" "fail"
  };

  // Reads a finished answer (status and body) of a request of the given type. Status 200 with an
  // empty body is "204"; another status is the status with the body as message.
  static LRResult readAnswer(int32_t type, long status, std::span<const uint8_t> body);
  // The body of a 200 answer, by type.
  static LRResult readBody(int32_t type, std::span<const uint8_t> body);
  // The router's login text: the trimmed answer must begin with "ok;", and the session must hold
  // no control characters (it goes into header fields).
  static LRResult readLoginText(std::string_view text);
  // The session value of a login answer's "cookie": blanks and line ends trimmed from both ends.
  static std::string trimmedSession(std::string_view cookie);

  // Applies an operation's success test to a parsed answer: the answer itself, or the failure
  // with its "error_code" ("" when absent) and the error table's message.
  static LRResult check(SuccessTest test, platform::Value answer);
  // The error table; the code counts only as a JSON number.
  static std::string errorMessage(const platform::Value& code);
  // The failure code text of an "error_code": a number in decimal, a text as it is, "" otherwise.
  static std::string codeText(const platform::Value& code);

  // Valid UTF-8 of the bytes, or "" when they are not valid UTF-8.
  static std::string utf8OrEmpty(std::span<const uint8_t> bytes);
};
