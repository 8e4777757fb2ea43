/*
 * Turns the status and bytes of a finished answer into a dictionary or a code with a message.
 * Reading has two stages: readAnswer sorts out the status and the empty body and hands the rest to
 * readBody, which reads by request type; check then applies an operation's own success test to the
 * parsed dictionary. Nothing is kept between calls. Text that is not valid UTF-8 becomes empty on
 * the way in, so such an answer fails with "306" as JSON and with "401" as a login.
 */
#include "platform/foundation/Utf8.h"
#include "LRAnswerReader.h"

#include <algorithm>
#include <map>
#include <optional>

using platform::Value;

namespace {

bool isBlankOrLineEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlankOrLineEnd(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlankOrLineEnd(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 0x7F can be in a plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The value under key in lower case when it is a text; none otherwise.
std::optional<std::string> lowerText(const Value& dict, const char* key) {
  auto it = dict.find(key);
  if (it == dict.end() || !it->is_string()) return std::nullopt;
  return lower(it->get<std::string>());
}


}  // namespace

std::string LRAnswerReader::utf8OrEmpty(std::span<const uint8_t> bytes) {
  if (!platform::isValidUtf8(bytes)) return {};
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

LRResult LRAnswerReader::readAnswer(int32_t type, long status, std::span<const uint8_t> body) {
  if (status != 200) return LRResult::failure(std::to_string(status), utf8OrEmpty(body));
  if (body.empty()) return LRResult::failure("204", "No Content");
  return readBody(type, body);
}

LRResult LRAnswerReader::readBody(int32_t type, std::span<const uint8_t> body) {
  const std::string text = utf8OrEmpty(body);
  switch (type) {
    case kTypeJson:
    case kTypeConfigWrite: {
      // A top-level value that is not an object has no fields to test: it counts as unreadable.
      Value parsed = Value::parse(text, nullptr, false);
      // With exceptions turned off, broken JSON comes back as a discarded value instead of a
      // throw, so it has to be tested here.
      if (text.empty() || parsed.is_discarded() || !parsed.is_object())
        return LRResult::failure("306", "JSON PARSER FAIL");
      return LRResult::success(std::move(parsed));
    }
    case kTypeLogin:
      return readLoginText(text);
    case kTypePlaylist:
    case kTypeText:
    default:
      return LRResult::success(Value{{"result", "ok"}, {"strM3U", text}});
  }
}

// Takes every "ok;" out of the text, not just the leading one: "ok;a=1;ok;b=2" gives the cookie
// "a=1;b=2". The cookie in the result still has its outer blanks; a caller that stores the session
// must pass it through trimmedSession.
LRResult LRAnswerReader::readLoginText(std::string_view text) {
  // Only an answer that is a login confirmation counts: an error page that merely mentions "ok;"
  // somewhere is a refusal.
  if (!trimmed(text).starts_with("ok;")) return LRResult::failure("401", "Unauthorized");
  std::string cookie;
  cookie.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, 3) == "ok;") {
      i += 3;
      continue;
    }
    cookie.push_back(text[i++]);
  }
  // The test runs on the trimmed value, so a line end after the session is accepted while one
  // inside it is refused.
  for (char c : trimmedSession(cookie)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return LRResult::failure("401", "Unauthorized");
  }
  return LRResult::success(Value{{"login", "ok"}, {"cookie", cookie}});
}

std::string LRAnswerReader::trimmedSession(std::string_view cookie) {
  return std::string(trimmed(cookie));
}

std::string LRAnswerReader::codeText(const Value& code) {
  if (code.is_string()) return code.get<std::string>();
  if (code.is_number_integer() || code.is_number_unsigned()) return platform::describe(code);
  if (code.is_number_float()) return platform::describe(code);
  return {};
}

std::string LRAnswerReader::errorMessage(const Value& code) {
  static const std::map<int64_t, const char*> kTable = {
      {1300500, "Invaild tessara no."},
      {1300501, "Timestamp format error."},
      {1300502, "time-to less than time-from"},
      {1400500, "Unavailable tessara no."},
      {1400501, "Timestamp format error"},
      {1400502, "time-to less than time-from"},
      {1500500, "Unavailable tessara no."},
      {1500501, "Timestamp format error"},
      {1500502, "Preview image not found"},
      {1700500, "Unavailable tessara no."},
      {2500500, "Unavailable tessara no."},
      {2500501, "Invalid volume."},
      {2500502, "Fulfill mapping quota."},
      {2900500, "Unavailable tessara no."},
      {2900501, "Invalid volume."},
      {3000500, "mdb command fail"},
      {3100500, "Unavailable tessara no."},
      {500, "Internal Error / Format error / unbind fail"},
      {501, "clean up value fail"},
      {505, "Auth failed"},
  };
  // A code sent as text gets no message, although codeText still passes the code itself on.
  if (!code.is_number_integer() && !code.is_number_unsigned()) return {};
  // An unsigned value above INT64_MAX would turn negative in the conversion below, so it is ruled
  // out first.
  if (code.is_number_unsigned() && code.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return {};
  auto it = kTable.find(code.get<int64_t>());
  return it == kTable.end() ? std::string() : std::string(it->second);
}

// Compares in lower case, so "Success" passes as well. A refused answer such as {"result": "fail",
// "error_code": 501} becomes the code "501" with the message "clean up value fail".
LRResult LRAnswerReader::check(SuccessTest test, Value answer) {
  if (!answer.is_object()) return LRResult::failure("306", "JSON PARSER FAIL");
  const auto result = lowerText(answer, "result");
  bool passed = false;
  switch (test) {
    case SuccessTest::Success:
      passed = result == "success";
      break;
    case SuccessTest::SuccessOrReturn:
      passed = result == "success" || lowerText(answer, "return") == "success";
      break;
    case SuccessTest::NotFail:
      // A missing or non-text "result" reads as none, which differs from "fail", so an answer
      // without that field passes.
      passed = result != "fail";
      break;
  }
  if (passed) return LRResult::success(std::move(answer));
  auto it = answer.find("error_code");
  if (it == answer.end()) return LRResult::failure({}, {});
  return LRResult::failure(codeText(*it), errorMessage(*it));
}
