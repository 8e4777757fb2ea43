// Operations on the signed-in account and its devices beyond the sign-in road: each builds one
// REST command and answers at once whether the client queued it (no client at all: NO); the
// successful answer comes back here through the dispatcher and becomes one sign-in event.
#include <algorithm>
#include <cctype>

#include "TSIDeviceDictionary.h"
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// Looks a key up without throwing or inserting: a value that is no object and a key that is absent
// both give nullptr. The pointer refers into v, so it is valid only while v lives and is not
// changed.
const Value* memberTessaraServiceIntegratorAccount(const Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// Turns the result of the lookup above into a value of its own, so a missing member becomes the
// caller's fallback instead of a null dereference.
Value copyOrTessaraServiceIntegratorAccount(const Value* v, Value fallback) {
  return v ? *v : std::move(fallback);
}

// Removes the colons wherever they stand and keeps the case of the rest: "00:11:AA" becomes
// "0011AA".
std::string withoutColons(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
  return s;
}

platform::UserDefaults& defaults() {
  return platform::UserDefaults::standard();
}

}  // namespace

// ---- operations ----

bool TessaraServiceIntegrator::createAccount(const Value& account, const std::string& portalHost) {
  // Refused before anything is touched, so a call without an account leaves the current client and
  // its token as they were.
  if (account.is_null()) return false;
  // The old client is stopped and its token dropped before it is replaced, so that the new
  // account's request does not run beside work of the former session.
  if (_oaAPI) {
    _oaAPI->cancel();
    _oaAPI->cleanAccessTokenWithRevoke(false);
  }
  // Options set on this object win over the stored settings; the settings are read only when none
  // were given.
  const OpenAccessAPI::NetOptions options = cloudOptions_ ? *cloudOptions_ : OpenAccessAPI::NetOptions::fromSettings();
  // The new client must be in place before issue, because command 7 has to go to the portal named
  // by this call.
  newCloudClient(OpenAccessAPI::initWithPortal(portalHost, options));
  return issue(7, account);
}

bool TessaraServiceIntegrator::getAccountInfo() {
  return issue(23);
}

// The answer to command 21 arrives in onAccountAnswer and is reported as the activation mail
// event, without data.
bool TessaraServiceIntegrator::activateAccount() {
  return issue(21);
}

// Keeps the device's mac, model and pw in _tmpWcpCmd for onBindAnswer, which finishes the
// registration over _wcpCtrl once the cloud has accepted command 17.
bool TessaraServiceIntegrator::bindDeviceToAcc(const Value& b) {
  if (!b.is_object()) return false;
  auto text = [&](const char* key) { return platform::stringValue(b, key); };
  // The mac is kept here with its colons, while the request below carries it without them:
  // "00:11:AA" is stored and "0011AA" is sent.
  _tmpWcpCmd = Value{{"wcp_cmd", 6}, {"mac", text("mac")}, {"model", text("model")}, {"pw", text("pw")}};
  // The real acceptance: a refused bind must not look as if the device were being added.
  return issue(17, Value{{"mac", withoutColons(text("mac"))},
                         {"tessara_id", copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(b, "tessara_id"), Value())},
                         {"session_id", copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(b, "session_id"), Value())}});
}

// Wraps each number in an object of its own: ["a","b"] is sent as
// {"data":[{"tessara_id":"a"},{"tessara_id":"b"}]}. An empty list is refused, not sent.
bool TessaraServiceIntegrator::unbindDeviceFromAcc(const Value& numbers) {
  if (!numbers.is_array() || numbers.empty()) return false;
  Value data = Value::array();
  for (const Value& n : numbers) data.push_back(Value{{"tessara_id", n}});
  return issue(18, Value{{"data", data}});
}

bool TessaraServiceIntegrator::setDeviceOrder(const Value& orders) {
  if (orders.is_null()) return false;
  return issue(15, Value{{"orders", orders}});
}

// Sends the mac and number of each listed device found in _loginResult and remembers its
// device_info, which onDeviceDetailsAnswer later merges with the answer. A number without a login
// record is skipped.
bool TessaraServiceIntegrator::getDevicesInfo(const Value& numbers) {
  // Tells onDeviceDetailsAnswer that the details were asked for on their own, so that it does not
  // go on with command 19.
  updateDevInfo = true;
  _tmpUpdateDevInfo = Value::array();
  if (!numbers.is_array() || numbers.empty()) return false;
  Value elements = Value::array();
  for (const Value& n : numbers) {
    // Numbers may come as text or as another value type; they are brought to text to compare with
    // tessara_no.
    const std::string no = platform::describe(n);
    for (const auto& rec : _loginResult) {
      if (rec->tessara_no != no) continue;
      elements.push_back(
          Value{{"mac", copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(rec->device_info, "mac_address"), Value(""))}, {"tessara_id", rec->tessara_no}});
      // Saved in the same pass as the request element, but the answer is matched to it by number
      // and not by position.
      _tmpUpdateDevInfo.push_back(rec->device_info);
      break;
    }
  }
  return issue(12, Value{{"data", elements}});
}

bool TessaraServiceIntegrator::setDeviceInfo(const Value& info) {
  return issue(13, info);
}

// The two lists are parallel: services[i] holds the settings of numbers[i], hence the refusal of
// unequal lengths. One service can yield two entries: with "email" and "ios" both present and a
// push token stored, one device adds an email entry and a push entry.
bool TessaraServiceIntegrator::setDeviceService(const Value& numbers, const Value& services) {
  if (!numbers.is_array() || !services.is_array() || numbers.empty() || services.empty() ||
      numbers.size() != services.size())
    return false;
  const bool hasPushToken = defaults().hasKey("push_token");
  const std::string pushToken = defaults().stringForKey("push_token");
  // The push type carries the bundle identifier after a semicolon, so entries are told apart by
  // app.
  const std::string type = "ios;" + platform::app::infoString("CFBundleIdentifier");
  Value entries = Value::array();
  for (size_t i = 0; i < numbers.size(); ++i) {
    const Value& n = numbers[i];
    const Value& s = services[i];
    // The value of "email" is passed on as it came, with "account" as the token; the push entry
    // below converts its value to an integer instead.
    if (const Value* email = memberTessaraServiceIntegratorAccount(s, "email"))
      entries.push_back(Value{
          {"tessara_id", n}, {"type", "email"}, {"enabled", *email}, {"token", copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(s, "account"), Value())}});
    if (const Value* ios = memberTessaraServiceIntegratorAccount(s, "ios"); ios && hasPushToken)
      entries.push_back(
          Value{{"tessara_id", n}, {"type", type}, {"enabled", platform::intValue(*ios)}, {"token", pushToken}});
  }
  // Without a push token every push entry is dropped: an empty list would be answered as a
  // success although nothing was set, so nothing is sent and the caller hears the refusal.
  if (entries.empty()) return false;
  const bool queued = issue(20, Value{{"servicename", "mpn"}, {"devices", entries}});
  // Cleared whether or not the command was queued; while the flag is set, onPushServicesAnswer
  // reports nothing to the screen.
  logoutSetService = false;
  return queued;
}

// Uses the same command 12 as getDevicesInfo but for one device. The number left in
// _tmpCheckDevAndValidAcc is what makes onDeviceDetailsAnswer treat the answer as a security
// check.
bool TessaraServiceIntegrator::checkDeviceAndAccountSecurity(const std::optional<std::string>& no) {
  updateDevInfo = true;
  // A number left from an earlier check must go first, or a later answer for that device would be
  // taken for this check.
  _tmpCheckDevAndValidAcc.clear();
  if (!no) return false;
  for (const auto& rec : _loginResult) {
    if (rec->tessara_no != *no) continue;
    const bool queued = issue(
        12, Value{{"data", Value::array({Value{{"mac", copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(rec->device_info, "mac_address"), Value(""))},
                                               {"tessara_id", rec->tessara_no}}})}});
    _tmpCheckDevAndValidAcc = *no;
    return queued;
  }
  return false;
}

// Needs the device's login record for its mac; a number not in _loginResult sends nothing and
// returns false.
bool TessaraServiceIntegrator::cmdDeviceFWUpgrade(const std::string& no) {
  for (const auto& rec : _loginResult) {
    if (rec->tessara_no != no) continue;
    return issue(14, Value{{"mac", copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(rec->device_info, "mac_address"), Value(""))},
                           {"tessara_id", rec->tessara_no}});
  }
  return false;
}

bool TessaraServiceIntegrator::deleteUserAccountWithEmail(const std::string& email, const std::string& password) {
  return issue(40, Value{{"email", email}, {"password", password}});
}

bool TessaraServiceIntegrator::updateAccountInfo(const Value& info) {
  return issue(41, info);
}

bool TessaraServiceIntegrator::changeAccountPassword(const std::string& password, const std::string& newPassword) {
  return issue(44, Value{{"password", password}, {"new_password", newPassword}});
}

bool TessaraServiceIntegrator::changeAccountEmailWithNewEmail(const std::string& email, const std::string& password) {
  return issue(42, Value{{"email", email}, {"password", password}});
}

// ---- answers ----

void TessaraServiceIntegrator::onAccountAnswer(const Value& result, int64_t command) {
  const Value* data = memberTessaraServiceIntegratorAccount(result, "data");
  switch (command) {
    case 7:
      report(kEventAccountCreated, std::any());
      return;
    case 14:
      report(kEventFirmwareUpgrade, std::any(copyOrTessaraServiceIntegratorAccount(data, Value())));
      return;
    case 15: {
      const Value* orders = data ? memberTessaraServiceIntegratorAccount(*data, "orders") : nullptr;
      // The screen gets {"list": [...]} when the answer holds an array of orders, and an empty
      // object otherwise.
      report(kEventDeviceOrder, std::any(orders && orders->is_array() ? Value{{"list", *orders}} : Value::object()));
      return;
    }
    case 17:
      onBindAnswer(result);
      return;
    case 18:
      report(kEventDevicesUnbound, std::any(data && data->is_array() ? Value{{"list", *data}} : Value::object()));
      return;
    case 20:
      onPushServicesAnswer(result);
      return;
    case 21:
      report(kEventActivationMail, std::any());
      return;
    case 23:
      report(kEventAccountInfo, data ? std::any(*data) : std::any());
      return;
    // First half of the subscription: this answer is rewritten and sent back as command 33, and
    // only the answer to that one raises the subscribed event.
    case 32:
      onSubscriptionServicesAnswer(result);
      return;
    case 33:
      // The new login is started before the event is reported, so a screen reacting to the event
      // finds it already under way.
      reLogin();
      report(kEventCNVRSubscribed, std::any());
      return;
    case 39:
      report(kEventLRAnnounced, std::any(result));
      return;
    case 40:
      report(kEventAccountDeleted, std::any());
      return;
    case 41:
      report(kEventAccountUpdated, data ? std::any(*data) : std::any());
      return;
    case 42:
      report(kEventEmailChanged, std::any());
      return;
    case 44:
      report(kEventPasswordChanged, std::any());
      return;
    default:
      return;
  }
}

// With a controller and a remembered command, the registration goes on over _wcpCtrl and no event
// is raised here. Otherwise the delegate is told at once, with the mac from the answer or an empty
// value if there is none.
void TessaraServiceIntegrator::onBindAnswer(const Value& result) {
  if (_wcpCtrl && _tmpWcpCmd.is_object() && !_tmpWcpCmd.empty()) {
    _wcpCtrl->setDeviceRegister(platform::stringValue(_tmpWcpCmd, "mac"), platform::stringValue(_tmpWcpCmd, "model"),
                                platform::stringValue(_tmpWcpCmd, "pw"), true);
    return;
  }
  const Value* data = memberTessaraServiceIntegratorAccount(result, "data");
  const Value* mac = data ? memberTessaraServiceIntegratorAccount(*data, "mac") : nullptr;
  if (auto d = _wcpDelegate.lock()) d->onTSIWCP(kEventDeviceRegistered, std::any(Value{{"mac", copyOrTessaraServiceIntegratorAccount(mac, Value())}}));
}

Value TessaraServiceIntegrator::refreshDeviceDictionary(const Value& r, const Value& info) const {
  return tsidict::refreshDictionary(_featureman.get(), r, info);
}

// Serves two callers of command 12. An answer whose first record is the device under check ends as
// a security check; otherwise the records are merged with the remembered device_info and reported
// as a list.
void TessaraServiceIntegrator::onDeviceDetailsAnswer(const Value& result) {
  const Value* data = memberTessaraServiceIntegratorAccount(result, "data");
  const bool any = data && data->is_array() && !data->empty();
  if (any && !_tmpCheckDevAndValidAcc.empty() &&
      platform::stringValue((*data)[0], "tessara_id") == _tmpCheckDevAndValidAcc) {
    const Value& element = (*data)[0];
    for (const auto& rec : _loginResult) {
      if (rec->tessara_no != _tmpCheckDevAndValidAcc) continue;
      const Value* key = memberTessaraServiceIntegratorAccount(element, "auth_key");
      // The key is replaced only when the answer brings a text that differs from the one held, so
      // an unchanged key causes no update.
      if (key && key->is_string() && key->get_ref<const std::string&>() != rec->auth_key())
        rec->updateAUK(key->get_ref<const std::string&>());
      break;
    }
    // Emptied so that the next details answer for this device is handled as an ordinary refresh.
    _tmpCheckDevAndValidAcc.clear();
    report(kEventSecurityChecked, std::any());
    return;
  }
  if (any) {
    const std::string site = usersite();
    Value list = Value::array();
    for (const Value& r : *data) {
      const std::string id = platform::stringValue(r, "tessara_id");
      for (const Value& info : _tmpUpdateDevInfo) {
        if (platform::stringValue(info, "tessara_no") != id) continue;
        // A device whose model and hardware version are not supported at the user's site is left
        // out of the list; without _featureman that applies to every device.
        if (!_featureman || !_featureman->getModelSupportSite(platform::stringValue(info, "model_name"), site,
                                                              platform::stringValue(info, "hw_ver")))
          continue;
        list.push_back(refreshDeviceDictionary(r, info));
      }
    }
    report(kEventDevicesRefreshed, std::any(Value{{"list", list}}));
    _tmpUpdateDevInfo = Value::array();
  }
  // The flag serves for one answer. When no one set it, the details were a step of a longer
  // sequence, which continues with command 19.
  if (updateDevInfo) {
    updateDevInfo = false;
  } else {
    issue(19);
  }
}

// Gathers the rows of the "mpn" service into one entry per device. For id 7, an email row with
// enabled 1 and an ios row with enabled 0 become {"korvono":7,"email":1,"ios":0}.
void TessaraServiceIntegrator::onPushServicesAnswer(const Value& result) {
  const bool hasPushToken = defaults().hasKey("push_token");
  const std::string pushToken = defaults().stringForKey("push_token");
  Value entries = Value::array();
  const Value* data = memberTessaraServiceIntegratorAccount(result, "data");
  const Value* services = data ? memberTessaraServiceIntegratorAccount(*data, "services") : nullptr;
  if (services && services->is_array()) {
    for (const Value& s : *services) {
      if (platform::stringValue(s, "name") != "mpn") continue;
      const Value* devices = memberTessaraServiceIntegratorAccount(s, "devices");
      if (!devices || !devices->is_array()) continue;
      for (const Value& x : *devices) {
        if (!x.is_object()) continue;
        const Value id = copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(x, "tessara_id"), Value());
        // Looked up afresh for each row, because push_back may move the entries and leave an older
        // pointer dangling.
        Value* entry = nullptr;
        for (Value& e : entries)
          if (e["korvono"] == id) entry = &e;
        if (!entry) {
          entries.push_back(Value{{"korvono", id}});
          entry = &entries.back();
        }
        const std::string type = platform::stringValue(x, "type");
        if (type == "email") (*entry)["email"] = copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(x, "enabled"), Value());
        // Only the row with this phone's own token counts; rows of other phones on the same
        // account must not change what is shown here.
        if (type == "ios" && hasPushToken && platform::stringValue(x, "token") == pushToken)
          (*entry)["ios"] = copyOrTessaraServiceIntegratorAccount(memberTessaraServiceIntegratorAccount(x, "enabled"), Value());
      }
    }
  }
  if (!logoutSetService) report(kEventPushServices, std::any(Value{{"list", entries}}));
}

// Works on a copy and returns it unchanged when it holds no data.services array. From services
// mpn, cnvr and another one, the result keeps cnvr, with its devices replaced by the given list,
// and the other one as it was.
Value TessaraServiceIntegrator::cnvrSubscriptionDocument(const Value& answer,
                                                         const std::vector<CNVRSubscription>& devices) {
  Value a = answer;
  if (!a.is_object() || !a.contains("data") || !a["data"].is_object()) return a;
  Value& data = a["data"];
  if (!data.contains("services") || !data["services"].is_array()) return a;
  Value kept = Value::array();
  for (Value& s : data["services"]) {
    const std::string name = platform::stringValue(s, "name");
    // The phone's push service is not part of the subscription, wherever the list holds it.
    if (name == "mpn") continue;
    if (name == "cnvr" && s.is_object()) {
      Value list = Value::array();
      for (const auto& dev : devices) {
        Value e = {{"tessara_id", dev.uid}};
        // The plan is sent only for state "1": such a device gives tessara_id, plan and state 1,
        // any other just tessara_id and state.
        if (dev.state == "1") e["plan"] = dev.plan;
        // Raised to 0 before the cast, since -1 as an unsigned 64-bit number would become
        // 18446744073709551615.
        e["state"] = static_cast<uint64_t>(std::max<int64_t>(0, platform::intValueOf(dev.state)));
        list.push_back(std::move(e));
      }
      s["devices"] = std::move(list);
    }
    kept.push_back(std::move(s));
  }
  // The old array holds moved-out elements after the loop, so it must be replaced before the
  // document is returned.
  data["services"] = std::move(kept);
  return a;
}

void TessaraServiceIntegrator::onSubscriptionServicesAnswer(const Value& result) {
  // No device list means that no subscription was prepared, so there is nothing to send back.
  if (!_tmpCNVRServiceDevices) return;
  issue(33, cnvrSubscriptionDocument(result, *_tmpCNVRServiceDevices));
}
