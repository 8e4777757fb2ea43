/*
 * Runs a device's Wi-Fi setup over Bluetooth LE by turning each request into a read or write of
 * one characteristic and the value that comes back into a delegate call. Requests funnel through
 * sendCommand, which searches the characteristics already discovered, so discovery has to come
 * first. Answers arrive in the two value callbacks, are cut up by parseAnswer and are reported
 * under an action number derived from the characteristic. A mode answer also leaves behind the
 * challenge, key and mode flag that setOperationMode uses later. The access-point list takes
 * repeated reads, joined in a shared buffer until the device's two counters agree.
 */
#include "TessaraBLEDevice.h"

#include <cctype>

#include "NSStringEncoding.h"
#include "myDebug.h"
#include "platform/foundation/Settings.h"

namespace {

// Ties an action to the characteristic that carries it. Both mode actions share A001, so the table
// cannot simply be searched backwards; readAction and writeAction do the reverse step.
struct ActionSpec {
  int64_t action;
  const char* characteristic;
};
constexpr ActionSpec kActions[] = {
    {BLE_ACTION_SET_OPERATION_MODE, "A001"}, {BLE_ACTION_GET_OPERATION_MODE, "A001"},
    {BLE_ACTION_GET_AP_LIST, "A100"},        {BLE_ACTION_WIFI_SETTING, "A101"},
    {BLE_ACTION_CONNECT_WIFI, "A102"},       {BLE_ACTION_GET_DEVICE_INFO, "A200"},
    {BLE_ACTION_GET_WIFI_STATE, "A103"},     {BLE_ACTION_GET_IP_INFORMATION, "A104"},
};

// Names the action for a value that was read. Direction separates the two uses of A001: a read
// means GET_OPERATION_MODE here, a finished write means SET_OPERATION_MODE in writeAction.
int64_t readAction(const std::string& ch) {
  if (ch == "A001") return BLE_ACTION_GET_OPERATION_MODE;
  if (ch == "A100") return BLE_ACTION_GET_AP_LIST;
  if (ch == "A103") return BLE_ACTION_GET_WIFI_STATE;
  if (ch == "A104") return BLE_ACTION_GET_IP_INFORMATION;
  if (ch == "A200") return BLE_ACTION_GET_DEVICE_INFO;
  return BLE_ACTION_PARTIAL;
}

// A new written command needs a line here as well as in kActions and in the write test of
// sendCommand; without it the answer would be reported as BLE_ACTION_PARTIAL.
int64_t writeAction(const std::string& ch) {
  if (ch == "A001") return BLE_ACTION_SET_OPERATION_MODE;
  if (ch == "A101") return BLE_ACTION_WIFI_SETTING;
  if (ch == "A102") return BLE_ACTION_CONNECT_WIFI;
  return BLE_ACTION_PARTIAL;
}

// Keeps empty pieces: "a;b;" gives "a", "b" and "", and an empty text gives one empty piece.
// Element 0 therefore always exists, which parserAPList relies on when it reads fields[0].
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(sep, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Knows lower-case letters only, so callers lower the character first; -1 marks anything that is
// not a digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string percentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text. In "a%2" the percent sign is at 1 and i + 2 equals the
    // size 3, so it is copied as it stands. "%20" gives 2 * 16 + 0 = 32, a space, and the two
    // digits are skipped.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hexValue(static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1]))));
      const int lo = hexValue(static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2]))));
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string textOf(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// The short text of a characteristic's UUID ("A001"): full 128-bit texts of the Bluetooth base
// UUID are shortened to their 16-bit part.
std::string shortUuid(const std::string& uuid) {
  const std::string u = platform::ble::normalizeUuid(uuid);
  // "0000A001-0000-1000-8000-00805F9B34FB" gives "A001", the form used in kActions; a UUID with
  // another tail is returned whole and so matches no command.
  if (u.size() == 36 && u.substr(0, 4) == "0000" && u.substr(8) == "-0000-1000-8000-00805F9B34FB")
    return u.substr(4, 4);
  return u;
}

}  // namespace

std::shared_ptr<TessaraBLEDevice> TessaraBLEDevice::initWithPeripheral(
    std::shared_ptr<platform::ble::Peripheral> peripheral, const platform::ble::AdvertisementData& advertisement) {
  std::string name = peripheral ? peripheral->name() : std::string();
  // The name is more than a label: unlockKeyFor hashes it, so a different choice here changes
  // every unlock key.
  if (name.empty()) name = advertisement.localName;
  auto d = std::make_shared<TessaraBLEDevice>(Token{}, peripheral, name);
  // Registering needs a shared pointer to the finished object, which a constructor cannot supply,
  // so the factory does it.
  if (peripheral) peripheral->setDelegate(std::static_pointer_cast<platform::ble::PeripheralDelegate>(d));
  return d;
}

TessaraBLEDevice::TessaraBLEDevice(Token, std::shared_ptr<platform::ble::Peripheral> peripheral, std::string name)
    : peripheral_(std::move(peripheral)), name_(std::move(name)) {}

bool TessaraBLEDevice::isConnected() const {
  return peripheral_ && peripheral_->state() == platform::ble::PeripheralState::Connected;
}

void TessaraBLEDevice::log(const std::string& text, uint64_t type) const {
  if (isSetupLoggingActivate_) myDebug::logMessage(maskedForLog(text), type);
}

std::string TessaraBLEDevice::maskedForLog(const std::string& text) {
  // "K=" carries the Wi-Fi key in a setting and the unlock key (from the PIN) in an unlock.
  std::string out;
  const auto parts = split(text, ';');
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ';';
    // The test is on the start of each part: "M=1;K=abc" becomes "M=1;K=XXX", while a "K=" further
    // inside a part is left alone.
    out += parts[i].starts_with("K=") ? std::string("K=XXX") : parts[i];
  }
  return out;
}

std::shared_ptr<platform::ble::Service> TessaraBLEDevice::serviceWithUUID(const std::string& uuid) const {
  if (!peripheral_) return nullptr;
  for (const auto& s : peripheral_->services())
    if (platform::ble::sameUuid(s->UUID(), uuid)) return s;
  return nullptr;
}

std::shared_ptr<platform::ble::Characteristic> TessaraBLEDevice::characteristicWithUUID(
    const std::string& uuid, const std::string& serviceUUID) const {
  auto s = serviceWithUUID(serviceUUID);
  if (!s) return nullptr;
  for (const auto& c : s->characteristics())
    if (platform::ble::sameUuid(c->UUID(), uuid)) return c;
  return nullptr;
}

// A result of none means asking again once didGetServiceInfo has been called. Without a
// characteristicUUID the lookup is skipped, so each call with a peripheral starts a discovery.
std::shared_ptr<platform::ble::Characteristic> TessaraBLEDevice::prepareService(
    const std::string& serviceUUID, const std::optional<std::string>& characteristicUUID) {
  if (characteristicUUID)
    if (auto c = characteristicWithUUID(*characteristicUUID, serviceUUID)) return c;
  if (!peripheral_) return nullptr;
  if (auto s = serviceWithUUID(serviceUUID))
    peripheral_->discoverCharacteristics(s);
  else
    peripheral_->discoverServices();
  return nullptr;
}

// Returns without telling the delegate when the action is unknown, there is no peripheral, or the
// characteristic has not been discovered, so a caller waiting for an answer must send only after
// didGetServiceInfo.
void TessaraBLEDevice::sendCommand(int64_t action, const std::optional<std::string>& payload) {
  const char* ch = nullptr;
  for (const auto& a : kActions)
    if (a.action == action) ch = a.characteristic;
  if (!ch || !peripheral_) return;
  // The conditional binds more loosely than ||: for the two A001 actions the presence of a payload
  // decides between write and read, for the others the action itself does. The Wi-Fi actions
  // always write, so they must come with a payload, which is dereferenced below.
  const bool write = action == BLE_ACTION_SET_OPERATION_MODE || action == BLE_ACTION_GET_OPERATION_MODE
                         ? payload.has_value()
                         : action == BLE_ACTION_WIFI_SETTING || action == BLE_ACTION_CONNECT_WIFI;
  log("BLE cmdCharac:" + std::string(ch) + " payload:" + payload.value_or("(null)"), myDebug::kLogTypeCommand);
  for (const auto& s : peripheral_->services()) {
    for (const auto& c : s->characteristics()) {
      if (shortUuid(c->UUID()) != ch) continue;
      if (write) {
        const std::string& p = *payload;
        peripheral_->writeValue(std::vector<uint8_t>(p.begin(), p.end()), c, true);
      } else {
        peripheral_->readValueForCharacteristic(c);
      }
      break;
    }
  }
}

void TessaraBLEDevice::getOperationMode() {
  sendCommand(BLE_ACTION_GET_OPERATION_MODE, std::nullopt);
}

// Lowers the text first because hexValue accepts no capitals.
std::vector<uint8_t> TessaraBLEDevice::dataFromHexString(const std::string& hex) {
  std::vector<uint8_t> out;
  std::string s = hex;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < s.size();) {
    const int hi = hexValue(s[i]);
    if (hi < 0) {
      ++i;
      continue;
    }
    const int lo = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
    // A digit without a partner becomes a byte of its own and the character after it is skipped:
    // "4g5" gives 0x04 and 0x05, "41" gives 4 * 16 + 1 = 0x41.
    out.push_back(static_cast<uint8_t>(lo < 0 ? hi : hi * 16 + lo));
    i += 2;
  }
  return out;
}

// The first 24 hex digits of the digest make 12 bytes, and 12 bytes make exactly 16 Base64
// characters without "=" padding. The key therefore holds no "=" that could be confused with the
// separator of a "K=" part.
std::string TessaraBLEDevice::unlockKeyFor(const std::string& name, const std::string& pin,
                                           const std::string& challenge) {
  const std::string digest = nsstring::md5(name + pin + challenge);
  return nsstring::base64StringFromData(dataFromHexString(digest.substr(0, 24)));
}

// Needs an earlier answer to getOperationMode, since challengeKey_ stays empty until an A001 value
// brings a "C".
void TessaraBLEDevice::setOperationMode(bool mode, const std::string& pincode) {
  pinCode_ = pincode;
  const std::string key = unlockKeyFor(name_, pincode, challengeKey_);
  if (mode) {
    sendCommand(BLE_ACTION_SET_OPERATION_MODE, "M=1;K=" + key);
    return;
  }
  // Going back to mode 0 sends the newly derived key if the device last reported a true "M",
  // otherwise the "K" it reported itself, and returns the challenge as "C".
  sendCommand(BLE_ACTION_SET_OPERATION_MODE, "M=0;K=" + (isUnlock_ ? key : unlockKey_) + ";C=" + challengeKey_);
}

void TessaraBLEDevice::getDeviceInfo() {
  sendCommand(BLE_ACTION_GET_DEVICE_INFO, std::nullopt);
}

// Pass true to begin a new list, because the text of a finished list stays in readBuffer_ and
// would be joined to the next one. apListPage passes false to fetch the following page of the same
// list.
void TessaraBLEDevice::getApList(bool restart) {
  if (restart) {
    readBuffer_.clear();
    apPages_ = 0;
  }
  sendCommand(BLE_ACTION_GET_AP_LIST, std::nullopt);
}

void TessaraBLEDevice::wifiSetting() {
  if (!wifiSettingInfo_ || !wifiSettingInfo_->is_object()) {
    if (auto d = delegate())
      d->bleDeviceActionFailed(*this, BLE_ACTION_WIFI_SETTING, BLE_ERROR_NO_WIFI_SETTING, std::nullopt);
    return;
  }
  std::string payload;
  // The array fixes the order in which the fields are sent, whatever order the setting object has.
  for (const char* key : {"I", "M", "S", "E", "K"}) {
    const auto it = wifiSettingInfo_->find(key);
    std::string value;
    if (it == wifiSettingInfo_->end()) {
      // A missing "K" still goes out as an empty "K=;"; any other missing key ends the payload at
      // that point.
      if (std::string(key) != "K") break;
    } else {
      value = platform::describe(*it);
    }
    payload += std::string(key) + "=" + nsstring::urlEncode(value) + ";";
  }
  sendCommand(BLE_ACTION_WIFI_SETTING, payload);
}

void TessaraBLEDevice::connectWiFi() {
  sendCommand(BLE_ACTION_CONNECT_WIFI, "C=1");
}
void TessaraBLEDevice::getWiFiState() {
  sendCommand(BLE_ACTION_GET_WIFI_STATE, std::nullopt);
}
void TessaraBLEDevice::getIpInformation() {
  sendCommand(BLE_ACTION_GET_IP_INFORMATION, std::nullopt);
}

TessaraBLEDevice::Answer TessaraBLEDevice::parseAnswer(const std::string& text) {
  Answer a;
  a.parts = split(text, ';');
  if (!a.parts.empty() && a.parts[0].starts_with("error")) {
    a.failure = true;
    const auto sp = a.parts[0].find(' ');
    // "error 12" gives code 12, and a bare "error" gives 0. The entries stay empty on a failure.
    a.code = sp == std::string::npos ? 0 : platform::intValueOf(a.parts[0].substr(sp + 1));
    return a;
  }
  for (const auto& p : a.parts) {
    const auto kv = split(p, '=');
    // Only a part with exactly one "=" becomes an entry: "M=1" is kept, "M" and "A=B=C" are not.
    // All of them remain in parts, which apListPage reads instead.
    if (kv.size() == 2) a.entries[kv[0]] = kv[1];
  }
  return a;
}

// Entries are separated by "&" and their fields by ",". The first field carries the name behind
// "=I=", percent-encoded; the remaining fields are stored as they came.
platform::Value TessaraBLEDevice::parserAPList(const std::string& buffer) {
  platform::Value list = platform::Value::array();
  if (buffer.empty()) return list;
  for (const auto& entry : split(buffer, '&')) {
    const auto fields = split(entry, ',');
    const auto at = fields[0].find("=I=");
    if (at == std::string::npos) continue;
    // In "0=I=Net%201" the marker is at 1, so the name starts at 4 and decodes to "Net 1". A
    // second "=I=" in the same field ends the name.
    const auto next = fields[0].find("=I=", at + 3);
    platform::Value ap = platform::Value::object();
    ap["I"] = percentDecode(fields[0].substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3));
    for (size_t i = 1; i < fields.size(); ++i) {
      const auto kv = split(fields[i], '=');
      if (kv.size() >= 2) ap[kv[0]] = kv[1];
    }
    list.push_back(std::move(ap));
  }
  return list;
}

void TessaraBLEDevice::fail(const platform::ble::Error& e) {
  if (auto d = delegate()) d->bleDeviceDidFailWithError(*this, e);
}

void TessaraBLEDevice::didDiscoverServices(platform::ble::Peripheral& p, const std::optional<platform::ble::Error>& e) {
  if (e) {
    fail(*e);
    return;
  }
  // Second half of the discovery begun by prepareService. Each service answers separately, so
  // didGetServiceInfo can reach the delegate several times.
  for (const auto& s : p.services()) p.discoverCharacteristics(s);
}

void TessaraBLEDevice::didDiscoverCharacteristicsForService(platform::ble::Peripheral&, platform::ble::Service&,
                                                            const std::optional<platform::ble::Error>& e) {
  // The delegate may drop its last reference to this device inside the callback; self keeps the
  // object alive until the method returns.
  auto self = shared_from_this();
  if (e) {
    fail(*e);
    return;
  }
  if (auto d = delegate()) d->didGetServiceInfo(*this);
}

void TessaraBLEDevice::didUpdateNotificationStateForCharacteristic(platform::ble::Peripheral&,
                                                                   platform::ble::Characteristic&,
                                                                   const std::optional<platform::ble::Error>& e) {
  if (e) fail(*e);
}

// Collects one page and then finishes, fails or asks for the next. Pages are simply appended, so
// an entry may be cut anywhere between two pages and is parsed only when the list is whole.
void TessaraBLEDevice::apListPage(const Answer& a, const std::string& text) {
  (void)text;
  // Two "key=value" counters, then a piece of the list (which never holds ";").
  if (a.parts.size() < 3 || split(a.parts[0], '=').size() < 2 || split(a.parts[1], '=').size() < 2) {
    readBuffer_.clear();
    if (auto d = delegate())
      d->bleDeviceActionFailed(*this, BLE_ACTION_GET_AP_LIST, BLE_ERROR_BAD_AP_LIST_PAGE, std::nullopt);
    return;
  }
  // parseAnswer has split the text at ";", so any separator inside the list piece is put back
  // here.
  for (size_t i = 2; i < a.parts.size(); ++i) readBuffer_ += (i > 2 ? ";" : "") + a.parts[i];
  ++apPages_;
  const std::string have = split(a.parts[0], '=')[1], total = split(a.parts[1], '=')[1];
  // The counters are compared as text, not as numbers: "3" meets "3" but not "03".
  if (have == total) {
    wifiAPList_ = parserAPList(readBuffer_);
    platform::Value result = platform::Value::object();
    result["Ap List"] = wifiAPList_;
    log("BLE_R cmdCharac:A100 resData:" + readBuffer_, myDebug::kLogTypeResult);
    if (auto d = delegate()) d->bleDeviceActionSuccess(*this, BLE_ACTION_GET_AP_LIST, result);
    return;
  }
  // A device whose counters never meet would be read for ever.
  if (apPages_ >= platform::settingInt("ble", "maxApListPages", 64)) {
    readBuffer_.clear();
    if (auto d = delegate())
      d->bleDeviceActionFailed(*this, BLE_ACTION_GET_AP_LIST, BLE_ERROR_AP_LIST_TOO_LONG, std::nullopt);
    return;
  }
  // The next read is requested before the delegate hears of the partial page, so the delegate must
  // not ask for it itself.
  getApList(false);
  if (auto d = delegate()) d->bleDeviceActionSuccess(*this, BLE_ACTION_PARTIAL, platform::Value::object());
}

// Handles every value read: retries errors, passes list pages on, and remembers the fields later
// commands need before the delegate is called, so the delegate can send such a command at once.
void TessaraBLEDevice::didUpdateValueForCharacteristic(platform::ble::Peripheral& p, platform::ble::Characteristic& c,
                                                       const std::optional<platform::ble::Error>& e) {
  auto self = shared_from_this();
  const std::string ch = shortUuid(c.UUID());
  if (e) {
    // Two repeats are allowed, so the third failure in a row is reported. The counter is shared by
    // all characteristics and any successful read clears it.
    if (++retry_ <= 2) {
      for (const auto& s : p.services())
        for (const auto& x : s->characteristics())
          if (x.get() == &c) p.readValueForCharacteristic(x);
      return;
    }
    retry_ = 0;
    fail(*e);
    return;
  }
  retry_ = 0;
  const std::string text = textOf(c.value());
  const Answer a = parseAnswer(text);
  if (a.failure) {
    if (auto d = delegate()) d->bleDeviceActionFailed(*this, BLE_ACTION_PARTIAL, a.code, std::nullopt);
    return;
  }
  if (ch == "A100") {
    apListPage(a, text);
    return;
  }
  if (ch == "A001") {
    if (a.entries.contains("C")) {
      std::string challenge = a.entries["C"].get<std::string>();
      // The challenge is hashed into the unlock key and sent back inside a "C=" part, so a line
      // break left in it would change both.
      std::erase(challenge, '\n');
      challengeKey_ = challenge;
    }
    if (a.entries.contains("K")) unlockKey_ = a.entries["K"].get<std::string>();
    if (a.entries.contains("M")) isUnlock_ = platform::boolValueOf(a.entries["M"].get<std::string>());
  }
  if (ch == "A200" && a.entries.contains("M")) macAddr_ = a.entries["M"].get<std::string>();
  log("BLE_R cmdCharac:" + ch + " resData:" + text, myDebug::kLogTypeResult);
  if (auto d = delegate()) d->bleDeviceActionSuccess(*this, readAction(ch), a.entries);
}

// Takes the characteristic's value after the write as the device's answer. Write errors are passed
// on at once, without the repeats that reads get.
void TessaraBLEDevice::didWriteValueForCharacteristic(platform::ble::Peripheral&, platform::ble::Characteristic& c,
                                                      const std::optional<platform::ble::Error>& e) {
  auto self = shared_from_this();
  if (e) {
    fail(*e);
    return;
  }
  const std::string ch = shortUuid(c.UUID());
  const std::string text = textOf(c.value());
  const Answer a = parseAnswer(text);
  if (a.failure) {
    if (auto d = delegate()) d->bleDeviceActionFailed(*this, BLE_ACTION_PARTIAL, a.code, std::nullopt);
    return;
  }
  log("BLE_W cmdCharac:" + ch + " resData:" + text, myDebug::kLogTypeResult);
  if (auto d = delegate()) d->bleDeviceActionSuccess(*this, writeAction(ch), a.entries);
}
