#include "RouterHanlder.h"

#include <array>
#include <utility>

#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"

using platform::Value;

namespace {

constexpr std::array<std::pair<const char*, int64_t>, 7> kSetTypes = {{
    {"wireless", 1},
    {"wireless_5g", 2},
    {"macfilter", 3},
    {"logopt", 4},
    {"email", 5},
    {"net", 6},
    {"aclfilter", 7},
}};
// Read by every configuration read after the feature-dependent ones.
constexpr std::array<int64_t, 7> kAlwaysRead = {0x104, 0x105, 0x106, 0x107, 0x108, 0x109, 0x10A};

// Router event record types for the hub.
enum RouterEventType : uint64_t {
  kTypeParameter = 0,
  kTypeTunnelReady = 1,
  kTypeTimeout = 2,
  kTypeRouterError = 3,
  kTypeNotReachable = 5,
  kTypeFirmware = 6,
  kTypeError = 7,
  kTypeNotAdded = 8,
};

struct EventRule {
  uint64_t type;
  const char* messageKey;  // nullptr: no message
  int32_t counterStep;     // added to tryLinkAfterReboot
};

EventRule ruleOf(int64_t event, int64_t connType) {
  switch (event) {
    case 0x201:
    case 0x207:
      return {kTypeError, "TSI_EVENT_TUNNEL_UNEXPECTED_ERROR", 1};
    case 0x202:
    case 0x205:
    case 0x206:
      return connType != 0 ? EventRule{kTypeNotAdded, nullptr, 1}
                           : EventRule{kTypeError, "TSI_EVENT_TUNNEL_ADD_DEVICE_FAIL", 1};
    case 0x203:
      return {kTypeTimeout, "TSI_EVENT_TUNNEL_TIMEOUT", 1};
    case 0x204:
      return {kTypeError, "TSI_EVENT_TUNNEL_EXCEED_MAX_CONNS", 0};
    case 0x208:
      return {kTypeError, "TSI_EVENT_TUNNEL_RELAY_CONN_ERROR", 1};
    case 0x209:
      return {kTypeTimeout, "TSI_EVENT_TUNNEL_RELAY_EXPIRED", 0};
    case 0x20A:
      return {kTypeTunnelReady, nullptr, 0};
    case 0x403:
      return {kTypeNotReachable, nullptr, 0};
    case 0x404:
      return {kTypeRouterError, nullptr, 0};
    case 0x406:
      return {kTypeParameter, "TSI_EVENT_ROUTER_ERROR_PARAMETER", 0};
    case 0x408:
    case 0x40A:
      return {kTypeFirmware, nullptr, 0};
    default:
      return {kTypeError, nullptr, 0};
  }
}

// A tablet's feature array holds the configuration types as numbers, a phone's the feature names.
std::vector<int64_t> featureTypes(const Value& features) {
  std::vector<int64_t> out;
  if (!features.is_array()) return out;
  if (platform::ui::Application::shared().isPad()) {
    for (const auto& f : features) {
      if (!f.is_number_integer() && !f.is_number_unsigned()) continue;  // texts have no integer value
      const int64_t t = f.get<int64_t>();
      if (t == 0x101 || t == 0x102 || t == 0x103) out.push_back(t);
    }
    return out;
  }
  const auto has = [&](const char* name) {
    for (const auto& f : features)
      if (f.is_string() && f.get_ref<const std::string&>() == name) return true;
    return false;
  };
  if (has("Internet")) out.push_back(0x101);
  if (has("2.4G")) out.push_back(0x102);
  if (has("5G")) out.push_back(0x103);
  return out;
}

void mergeInto(Value& target, const Value& answer) {
  if (!answer.is_object()) return;
  for (auto it = answer.begin(); it != answer.end(); ++it) target[it.key()] = it.value();
}

// "%.1f" of a speed in bytes per second, with its unit.
std::pair<std::string, std::string> speedText(const Value& bytesPerSecond) {
  const float bits = static_cast<float>(platform::doubleValue(bytesPerSecond)) * 8.0f;
  float shown = bits;
  const char* unit = "bps";
  if (bits / 1048576.0f >= 1.0f) {
    shown = bits / 1048576.0f;
    unit = "mbps";
  } else if (bits / 1024.0f >= 1.0f) {
    shown = bits / 1024.0f;
    unit = "kbps";
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(shown));
  return {buf, unit};
}

}  // namespace

int64_t RouterHanlder::setTypeOfKey(const std::string& key) {
  for (const auto& [name, type] : kSetTypes)
    if (key == name) return type;
  return 0;
}

RouterHanlder::~RouterHanlder() {
  if (timerRetry_) timerRetry_->invalidate();
  if (!tsi_) return;
  for (auto it = dicConnType_.begin(); it != dicConnType_.end(); ++it) tsi_->setRouterDelegate(it.key(), {});
}

void RouterHanlder::registerAsDelegate(const std::string& tessaraNo) {
  tsi_->setRouterDelegate(tessaraNo, {});
  tsi_->setRouterDelegate(tessaraNo, std::weak_ptr<TSIRouterDelegate>(shared_from_this()));
}

void RouterHanlder::startRead(const std::string& tessaraNo) {
  runningNo_ = tessaraNo;
  awaited_.clear();
  iCountResponse_ = 0;
}

bool RouterHanlder::request(const std::string& tessaraNo, int64_t type) {
  if (!tsi_->routerGetConfig(tessaraNo, type)) return false;
  awaited_.insert(type);
  return true;
}

void RouterHanlder::stopRetryTimer() {
  if (timerRetry_) timerRetry_->invalidate();
  timerRetry_.reset();
}

bool RouterHanlder::getRouterConfiguration(const std::string& tessaraNo, const Value& features) {
  // Asked for by a page: the read gets its full number of repeats again.
  retries_ = 0;
  return readConfiguration(tessaraNo, features);
}

bool RouterHanlder::readConfiguration(const std::string& tessaraNo, const Value& features) {
  if (!tsi_) return false;
  routerData_ = std::make_shared<routerDataPool>();
  startRead(tessaraNo);
  std::vector<int64_t> types{kConfigBasic};
  for (int64_t t : featureTypes(features)) types.push_back(t);
  types.insert(types.end(), kAlwaysRead.begin(), kAlwaysRead.end());
  iCountRequest_ = static_cast<int32_t>(types.size());
  registerAsDelegate(tessaraNo);
  int32_t accepted = 0;
  for (int64_t t : types)
    if (request(tessaraNo, t)) ++accepted;
  if (accepted != iCountRequest_) return false;  // what was sent stays sent and is still counted
  stopRetryTimer();
  dictSelObject_ = Value{{"object1", tessaraNo}, {"object2", features.is_array() ? features : Value::array()}};
  tryLinkAfterReboot_ = 0;
  return true;
}

bool RouterHanlder::getRouterInternet(const std::string& tessaraNo) {
  if (!tsi_) return false;
  startRead(tessaraNo);
  iCountRequest_ = 1;
  registerAsDelegate(tessaraNo);
  return request(tessaraNo, kConfigInternet);
}

bool RouterHanlder::getRouterClient(const std::string& tessaraNo) {
  if (!tsi_) return false;
  startRead(tessaraNo);
  iCountRequest_ = 4;
  registerAsDelegate(tessaraNo);
  bool all = true;
  for (int64_t t = kConfigClientsFirst; t <= kConfigClientsLast; ++t) all = request(tessaraNo, t) && all;
  return all;
}

bool RouterHanlder::getRouterClientHistory(const std::string& tessaraNo) {
  if (!tsi_) return false;
  registerAsDelegate(tessaraNo);
  return tsi_->routerGetConfig(tessaraNo, kConfigVisitHistory);
}

bool RouterHanlder::routerCloseTunnel(const std::string& tessaraNo) {
  stopRetryTimer();
  if (tessaraNo == applyingNo_) applyingNo_.clear();
  tryLinkAfterReboot_ = 3;
  retries_ = 0;
  if (!tsi_) return false;
  tsi_->setRouterDelegate(tessaraNo, {});
  return tsi_->closeTunnel(tessaraNo);
}

bool RouterHanlder::addModifiedSettings(const Value& settings, const std::string& key) {
  if (routerData_) routerData_->postCGIDictionary[key] = settings;
  return true;
}

bool RouterHanlder::removeModifiedSettingsForKey(const std::string& key) {
  if (routerData_) routerData_->postCGIDictionary.erase(key);
  return true;
}

bool RouterHanlder::applySettingsAndReboot(const std::string& tessaraNo) {
  if (!tsi_ || !routerData_) return false;
  const Value& changed = routerData_->postCGIDictionary;
  // A group the router does not know would be dropped while the rest is applied and the router
  // reboots: nothing goes out until every key names a group.
  for (auto it = changed.begin(); it != changed.end(); ++it)
    if (setTypeOfKey(it.key()) == 0) return false;
  // The apply's answers come to this handler, also when a page closed the router meanwhile.
  registerAsDelegate(tessaraNo);
  for (auto it = changed.begin(); it != changed.end(); ++it) {
    if (tsi_->routerSetConfig(tessaraNo, setTypeOfKey(it.key()), it.value())) continue;
    // One group refused: the others stay unapplied, and the router keeps none of them staged.
    tsi_->routerCleanSetting(tessaraNo);
    return false;
  }
  if (!tsi_->routerApplySettingAndReboot(tessaraNo)) {
    tsi_->routerCleanSetting(tessaraNo);
    return false;
  }
  // The changes are the user's until the router took them: they are cleared by its answer, and a
  // refusal leaves them for another try.
  applyingNo_ = tessaraNo;
  return true;
}

bool RouterHanlder::applyAnswered(const std::string& key, int64_t event, const Value& data, int64_t connType) {
  if (applyingNo_.empty() || key != applyingNo_) return false;
  const bool taken = event == TessaraServiceIntegrator::kRouterEventOther;
  const bool refused = event == TessaraServiceIntegrator::kRouterEventTimeout ||
                       event == TessaraServiceIntegrator::kRouterEventFailed ||
                       event == TessaraServiceIntegrator::kRouterEvent1 ||
                       event == TessaraServiceIntegrator::kRouterEvent4 || (event >= 0x201 && event <= 0x209);
  if (!taken && !refused) return false;
  applyingNo_.clear();
  tsi_->routerCleanSetting(key);
  if (taken) {
    if (routerData_) routerData_->postCGIDictionary = Value::object();
    tryLinkAfterReboot_ = 0;
  }
  if (auto delegate = delegate_.lock())
    delegate->didApplySettingsFinished(taken, RouterEventData(taken ? 1 : 3, connType, std::string(), std::any(data)));
  return true;
}

void RouterHanlder::retryRunningSel() {
  if (!dictSelObject_.contains("object1") || !dictSelObject_.contains("object2")) return;
  ++retries_;
  const Value sel = dictSelObject_;
  readConfiguration(sel["object1"].get<std::string>(), sel["object2"]);
}

void RouterHanlder::storeAnswer(int64_t type, const Value& answer) {
  if (!routerData_) return;  // internet or client reads before any configuration read
  routerDataPool& pool = *routerData_;
  switch (type) {
    case kConfigBasic:
    case kConfigWireless24:
      mergeInto(pool.lanDictionary, answer);
      break;
    case kConfigInternet: {
      const auto [up, upUnit] = speedText(answer.value("up_value", Value()));
      const auto [down, downUnit] = speedText(answer.value("down_value", Value()));
      pool.netDictionary["uploadSpeed"] = up;
      pool.netDictionary["uploadSpeedUnit"] = upUnit;
      pool.netDictionary["downloadSpeed"] = down;
      pool.netDictionary["downloadSpeedUnit"] = downUnit;
      pool.netDictionary["Ip_address"] = platform::stringValue(answer, "wan_ip");
      break;
    }
    case kConfigWireless5:
      mergeInto(pool.lan5gDictionary, answer);
      break;
    case kConfigNetwork:
      mergeInto(pool.netDictionary, answer);
      break;
    case kConfigEmail:
      mergeInto(pool.emailDictionary, answer);
      break;
    case kConfigNotification:
      mergeInto(pool.notiDictionary, answer);
      break;
    default:
      if (type >= kConfigClientsFirst && type <= kConfigClientsLast) {
        const Value list = answer.value("list", Value::array());
        if (type == kConfigClientsFirst + 1 || type == kConfigClientsFirst + 2) {
          // Every entry and the mode, as the router holds them, for writing them back; the clients
          // show as blocked only while the list is switched on.
          const bool filter = type == kConfigClientsFirst + 1;
          const Value mode = answer.value("mode", Value(""));
          Value& read = filter ? pool.filterDictionary : pool.aclDictionary;
          read = Value{{"mode", mode}, {"list", list.is_array() ? list : Value::array()}};
          const int64_t m = platform::intValueOf(mode.is_string() ? mode.get<std::string>() : std::string());
          if (filter ? m != 2 : m == 0) break;
        }
        if (list.is_array() && !list.empty()) pool.addToConnDictionary(list);
      }
      break;
  }
}

void RouterHanlder::onTSIRouter(const std::string& key, const std::any& response, int64_t requestType) {
  const Value* given = std::any_cast<Value>(&response);
  Value answer = given && given->is_object() ? *given : Value::object();
  answer["TSI Event"] = requestType;
  answer["Device_ID"] = key;
  answer["TSI Connect Type"] = dicConnType_.value(key, Value(0));
  auto delegate = delegate_.lock();
  if (requestType == kConfigVisitHistory) {
    if (delegate) delegate->didGetDNSFinished(true, answer);
    return;  // a visit history is no part of any read
  }
  // Only what the running read asked for counts toward it (and fills its pool): a late answer of
  // an earlier read would end this one before its own answers are in.
  const auto it = key == runningNo_ ? awaited_.find(requestType) : awaited_.end();
  if (it == awaited_.end()) return;
  awaited_.erase(it);
  storeAnswer(requestType, answer);
  if (++iCountResponse_ == iCountRequest_ && delegate) delegate->didGetConfigurationFinished(true, answer);
}

void RouterHanlder::onTSIRouter(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                                const std::any& param) {
  dicConnType_[key] = connType;
  const Value* given = std::any_cast<Value>(&param);
  Value data = given && given->is_object() ? *given : Value::object();
  data["TSI Event"] = event;
  data["TSI Error Code"] = errCode;
  data["TSI Connect Type"] = connType;
  data["Device_ID"] = key;
  // An apply's outcome is the apply's: neither held back for a repeated read nor a read's failure.
  if (applyAnswered(key, event, data, connType)) return;
  // The restart answer of an apply nobody waits for any more tells the hub nothing.
  if (event == TessaraServiceIntegrator::kRouterEventOther) return;

  const EventRule rule = ruleOf(event, connType);
  const std::string message =
      rule.messageKey ? platform::localizedString(rule.messageKey) + "(" + errCode + ")" : std::string();
  tryLinkAfterReboot_ += rule.counterStep;
  if (event == 0x20A) {
    tryLinkAfterReboot_ = 3;
    retries_ = 0;
    stopRetryTimer();
  }
  // A failing read is repeated a few times before the page hears of the failure; a router that
  // keeps failing is reported after the last repeat instead of being asked every 10 s for ever.
  if (!timerRetry_ && tryLinkAfterReboot_ <= 2 && retries_ < kMaxRetries) {
    std::weak_ptr<RouterHanlder> self = shared_from_this();
    timerRetry_ = platform::Timer::scheduled(
        kRetryIntervalSeconds, false,
        [self](platform::Timer&) {
          if (auto s = self.lock()) s->retryRunningSel();
        },
        self);
    return;
  }
  if (auto delegate = delegate_.lock())
    delegate->didReceiveEventData(RouterEventData(rule.type, connType, message, std::any(data)));
}
