// Every answer of the REST client arrives here: the sign-in timer stops, successful answers go to
// the sign-in road, the account operations or the site query, and every failure becomes one
// sign-in event chosen by the failure table below (data, not code: the rows are tried in order).
#include <algorithm>
#include <cctype>

#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// Folds case so that serviceNotice can match "US" with "us". The lambda takes unsigned char
// because std::tolower has undefined behaviour for negative values, which a plain char above 0x7F
// may hold.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so an empty
// result or one of another type becomes a null Value, which the is_object checks further on turn
// away.
Value resultValue(const std::any& result) {
  if (auto v = std::any_cast<Value>(&result)) return *v;
  return Value();
}

// Gives text only when v is an object and the key holds a string; a missing key or a number yields
// nullopt, so callers can choose a fallback without catching type errors.
std::optional<std::string> textAt(const Value& v, const char* key) {
  if (!v.is_object()) return std::nullopt;
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The notices of a 503 answer. The REST client hands over the reply's "data" member, so the list
// normally sits at "info"; a service that nests it one level deeper ("data" "info") is read too.
const Value* noticeList(const Value& result) {
  if (!result.is_object()) return nullptr;
  // The nested list wins when both exist; a "data" object without an "info" array falls through to
  // the top level. The pointer returned points into result, so result must outlive its use.
  if (auto it = result.find("data"); it != result.end() && it->is_object()) {
    if (auto in = it->find("info"); in != it->end() && in->is_array()) return &*in;
  }
  if (auto it = result.find("info"); it != result.end() && it->is_array()) return &*it;
  return nullptr;
}

}  // namespace

using Msg = TessaraServiceIntegrator::FailureMessage;

// Each row holds inclusive code ranges, the commands it applies to (none listed means any
// command), the event, the way its text is chosen and the type string sent along. The first row
// that fits ends the search in reportFailureAnswer, so a narrower row must stand before a broader
// one that overlaps it. The table is built on the first call and shared afterwards.
const std::vector<TessaraServiceIntegrator::FailureRow>& TessaraServiceIntegrator::failureTable() {
  static const std::vector<FailureRow> rows = {
      {{{404, 404}, {500, 500}}, {1, 2, 11, 12}, kEventApiError, Msg::ApiError, "1"},
      {{{408, 408}}, {}, kEventApiError, Msg::ApiError, "1"},
      {{{410, 411}}, {}, kEventTokenExpired, Msg::TimerExpired, "2"},
      {{{412, 413}}, {}, kEventAuthFail, Msg::AuthFail, "2"},
      {{{414, 415}, {418, 418}, {420, 425}, {451, 451}}, {}, kEventApiError, Msg::ServerText, "1"},
      {{{416, 416}}, {}, kEventApiError416, Msg::ServerTextTagged, "1"},
      {{{417, 417}, {419, 419}}, {}, kEventApiError2, Msg::ServerText, "1"},
      {{{503, 503}}, {}, kEventTimerExpired, Msg::Notice, "1"},
      {{{513, 513}}, {}, kEventApiError513, Msg::ApiError, "1"},
      // A refused sign-in (its redirect carries no token): the password did not prove itself.
      {{{302, 302}}, {2}, kEventAuthFail, Msg::AuthFail, "2"},
      {{{OpenAccessAPI::kCodeUnreadableAnswer, OpenAccessAPI::kCodeUnreadableAnswer}},
       {},
       kEventAnswerUnreadable,
       Msg::Unreadable,
       "1"},
      {{{OpenAccessAPI::kCodeRenewalExhausted, OpenAccessAPI::kCodeRenewalExhausted}},
       {},
       kEventRenewalExhausted,
       Msg::RenewalFailed,
       "2"},
  };
  return rows;
}

// Maps a command to the handler of its 200 answer. A command not listed gets None and its success
// is dropped silently, as happens to the setup log upload, command 43; a new command whose answer
// matters needs a case here.
TessaraServiceIntegrator::SuccessRoute TessaraServiceIntegrator::successRoute(int64_t command) {
  switch (command) {
    case 11:
      return SuccessRoute::DeviceList;
    case 12:
      return SuccessRoute::DeviceDetails;
    case 19:
      return SuccessRoute::Services;
    case 4:
      return SuccessRoute::Site;
    case 7:
    case 14:
    case 15:
    case 17:
    case 18:
    case 20:
    case 21:
    case 23:
    case 32:
    case 33:
    case 39:
    case 40:
    case 41:
    case 42:
    case 44:
      return SuccessRoute::Account;
    default:
      return SuccessRoute::None;
  }
}

// Picks the notice text for the region, ignoring case, with the "us" text as fallback. With "us"
// saying "Down" followed by "DE" saying "Pause", region "de" stores "Down" and then returns
// "Pause", while region "fr" matches nothing and returns "Down". Entries without a "lang" string
// are skipped.
std::optional<std::string> TessaraServiceIntegrator::serviceNotice(const Value& notices, const std::string& region) {
  if (!notices.is_array()) return std::nullopt;
  const std::string want = lower(region);
  std::optional<std::string> fallback;
  for (const Value& n : notices) {
    const auto lang = textAt(n, "lang");
    if (!lang) continue;
    const std::string l = lower(*lang);
    if (!want.empty() && l == want) {
      if (auto msg = textAt(n, "msg")) return msg;
      return fallback;
    }
    if (l == "us") {
      if (auto msg = textAt(n, "msg")) fallback = msg;
    }
  }
  return fallback;
}

void TessaraServiceIntegrator::onResult(const std::any& result, int64_t command, int64_t code) {
  const Value v = resultValue(result);
  // The answer itself may hold the account's data: only its command and code are traced.
  myDebugPrint(kTrace, "%p >> %s cmdType=%d code=%d\n", static_cast<void*>(this), __func__, static_cast<int>(command),
               static_cast<int>(code));
  stopLoginTimer();
  // Only exactly 200 counts as success. Another 2xx code such as 204 fits no row of the failure
  // table and ends as a general API error.
  if (code == 200) {
    routeSuccess(v, command);
  } else {
    reportFailureAnswer(result, command, code);
  }
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
}

void TessaraServiceIntegrator::routeSuccess(const Value& result, int64_t command) {
  switch (successRoute(command)) {
    case SuccessRoute::DeviceList:
      onDeviceListAnswer(result);
      return;
    case SuccessRoute::DeviceDetails: {
      // An answer that is no object, or has no "data", leaves data null; the array tests below
      // then fail and the choice falls to the later branches.
      const Value data = result.is_object() ? result.value("data", Value()) : Value();
      // With updateDevInfo unset, a filled list continues the sign-in, and an empty one is a
      // failure if _tmpResult still holds devices waiting for details. With updateDevInfo set, or
      // with nothing waiting, onDeviceDetailsAnswer takes the whole answer, not just its data.
      if (!updateDevInfo && data.is_array() && !data.empty()) {
        onSignInDetailsAnswer(data);
      } else if (!updateDevInfo && _tmpResult.is_array() && !_tmpResult.empty()) {
        // The road asked for the details of listed devices and got none: devices without names
        // or passwords must not be built from it.
        _tmpResult = Value::array();
        reportFailure(kEventAnswerUnreadable, platform::localizedString("TSI_EVENT_ANSWER_UNREADABLE"), "1");
      } else {
        onDeviceDetailsAnswer(result);
      }
      return;
    }
    case SuccessRoute::Services:
      onServicesAnswer(result);
      return;
    case SuccessRoute::Account:
      onAccountAnswer(result, command);
      return;
    case SuccessRoute::Site:
      report(kEventCurrentSite, std::any(result));
      return;
    case SuccessRoute::None:
      return;
  }
}

// Walks the table until a row fits the code, the command and, for notices, the content of the
// answer, then sends one event and returns. Answers that fit no row reach the test after the loop.
void TessaraServiceIntegrator::reportFailureAnswer(const std::any& result, int64_t command, int64_t code) {
  const Value r = resultValue(result);
  const std::string apiError = platform::localizedString("TSI_EVENT_LOGIN_API_ERROR");
  for (const FailureRow& row : failureTable()) {
    const bool codeMatches = std::any_of(row.codes.begin(), row.codes.end(), [&](const auto& range) {
      return code >= range.first && code <= range.second;
    });
    if (!codeMatches) continue;
    // An empty command list fits any command. A 500 for command 11 passes here, but a 500 for
    // command 7 does not; no later row covers 500, so it leaves the loop unmatched.
    if (!row.commands.empty() && std::find(row.commands.begin(), row.commands.end(), command) == row.commands.end())
      continue;
    // A 503 without anything under it is no notice: it takes the last row.
    if (row.message == Msg::Notice && !(r.is_object() && (r.contains("data") || r.contains("info")))) continue;
    std::string message;
    switch (row.message) {
      case Msg::ApiError:
        message = apiError;
        break;
      case Msg::AuthFail:
        message = platform::localizedString("TSI_EVENT_LOGIN_AUTH_FAIL");
        break;
      case Msg::TimerExpired:
        message = platform::localizedString("MAINTIMER_EXPIRE");
        break;
      case Msg::Unreadable:
        message = platform::localizedString("TSI_EVENT_ANSWER_UNREADABLE");
        break;
      case Msg::RenewalFailed:
        message = platform::localizedString("TSI_EVENT_LOGIN_RENEWAL_FAILED");
        break;
      case Msg::ServerText:
        // The server's own wording is shown if the answer has a "message" string; otherwise the
        // general API error text stands in, so the event still carries a message.
        message = textAt(r, "message").value_or(apiError);
        break;
      case Msg::ServerTextTagged: {
        const auto text = textAt(r, "message");
        message = text ? "[A] " + *text : apiError;
        break;
      }
      case Msg::Notice: {
        const Value* notices = noticeList(r);
        // The notices pointer refers into r, which lives until this method returns. Without a list
        // the region is not even read from the user defaults.
        const auto notice = notices
                                ? serviceNotice(*notices, platform::UserDefaults::standard().stringForKey("oa_region"))
                                : std::nullopt;
        // A notice goes out through report as an object with message and type, not through
        // reportFailure. If no entry gave a text, the event is still sent, with an empty object.
        report(row.event,
               notice ? std::any(Value{{"message", *notice}, {"type", row.type}}) : std::any(Value::object()));
        return;
      }
    }
    reportFailure(row.event, message, row.type);
    return;
  }
  // This "code" is the one inside the answer, not the code parameter. Both parts must fit: 101
  // with type "OAuthException" is a refused access, while 101 with another type or none is a
  // general API error. The contains test must precede r["code"], since r is const and a missing
  // key cannot be added.
  const bool refused = r.is_object() && r.contains("code") && platform::intValue(r["code"]) == 101 &&
                       textAt(r, "type") == std::optional<std::string>("OAuthException");
  if (refused) {
    reportFailure(kEventAccessRefused, platform::localizedString("acl_signin_fail_msg"), "1");
  } else {
    reportFailure(kEventApiError, apiError, "1");
  }
}
