/*
 * Plays the camera's side of the setup dialogue. read and write are the entry points: each takes
 * mu_, logs the request, applies injected faults and then the lock check before the protocol
 * itself. A write changes the state and leaves its reply in writeBack_, where the next read of the
 * same characteristic picks it up; other reads are answered by readValue. The private helpers
 * expect mu_ to be held already.
 */
#include "peers/ble/SetupPeripheral.h"

#include <algorithm>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Digest.h"

namespace tessara::peers {

namespace {
constexpr const char* kService = "EB234F0A-CD44-4126-A024-49A7107F892F";

// Decodes one byte at a time, so "Caf%C3%A9" yields the two UTF-8 bytes of the last letter. A '%'
// with fewer than two characters after it is copied as it stands.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits "M=0;K=ab=;C=x" into M, K and C. Only the first '=' of a part divides it, so K keeps its
// value "ab=". Parts without '=' are dropped, and a repeated name keeps its last value.
std::map<std::string, std::string> fields(const std::string& payload) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < payload.size()) {
    size_t end = payload.find(';', start);
    if (end == std::string::npos) end = payload.size();
    const std::string part = payload.substr(start, end - start);
    const auto eq = part.find('=');
    if (eq != std::string::npos) out[part.substr(0, eq)] = part.substr(eq + 1);
    start = end + 1;
  }
  return out;
}
}  // namespace

SetupPeripheral::SetupPeripheral(SetupPeripheralConfig config) : config_(std::move(config)) {}

// Uses the first 12 of the 16 MD5 bytes, which Base64 turns into exactly 16 characters without
// padding. Pass the challenge without its line feeds, because write strips them before it compares
// keys.
std::string SetupPeripheral::keyFor(const std::string& name, const std::string& pin, const std::string& challenge) {
  const auto d = platform::crypto::md5(name + pin + challenge);
  return platform::crypto::base64Encode(std::span<const uint8_t>(d.data(), 12));
}

platform::ble::AdvertisementData SetupPeripheral::advertisement() const {
  platform::ble::AdvertisementData ad;
  ad.localName = config_.name;
  if (config_.advertiseSetupService)
    ad.serviceUUIDs = {kService};
  else
    ad.serviceUUIDs = {"0000180A-0000-1000-8000-00805F9B34FB"};
  return ad;
}

std::vector<platform::ble::SimulatedPeripheral::GattService> SetupPeripheral::services() const {
  return {{"0000180A-0000-1000-8000-00805F9B34FB", {"2A29"}},
          {kService, {"A001", "A100", "A101", "A102", "A103", "A104", "A200"}}};
}

std::optional<platform::ble::Error> SetupPeripheral::acceptConnection() {
  std::lock_guard lk(mu_);
  if (refuse_) return platform::ble::Error{platform::ble::ErrorCode::ConnectionFailed, "refused"};
  return std::nullopt;
}

void SetupPeripheral::connectionChanged(bool c) {
  std::lock_guard lk(mu_);
  connected_ = c;
}

// The count replaces what was left from an earlier call and does not add to it; failWrites and
// answerError work the same way.
void SetupPeripheral::failReads(const std::string& ch, int count, int64_t code) {
  std::lock_guard lk(mu_);
  failReads_[ch] = {count, code};
}
void SetupPeripheral::failWrites(const std::string& ch, int count, int64_t code) {
  std::lock_guard lk(mu_);
  failWrites_[ch] = {count, code};
}
void SetupPeripheral::answerError(const std::string& ch, int64_t code, int count) {
  std::lock_guard lk(mu_);
  errorAnswers_[ch] = {count, code};
}
void SetupPeripheral::setDelay(const std::string& ch, double seconds) {
  std::lock_guard lk(mu_);
  delays_[ch] = seconds;
}
void SetupPeripheral::refuseConnections(bool on) {
  std::lock_guard lk(mu_);
  refuse_ = on;
}
void SetupPeripheral::stayLockedOnUnlock(int count) {
  std::lock_guard lk(mu_);
  stayLocked_ = count;
}
void SetupPeripheral::setEndlessList(bool on) {
  std::lock_guard lk(mu_);
  endless_ = on;
}
bool SetupPeripheral::locked() const {
  std::lock_guard lk(mu_);
  return config_.locked;
}
std::map<std::string, std::string> SetupPeripheral::wifiSetting() const {
  std::lock_guard lk(mu_);
  return wifi_;
}
std::vector<std::string> SetupPeripheral::requests() const {
  std::lock_guard lk(mu_);
  return log_;
}
size_t SetupPeripheral::count(const std::string& prefix) const {
  std::lock_guard lk(mu_);
  return static_cast<size_t>(
      std::count_if(log_.begin(), log_.end(), [&](const std::string& r) { return r.starts_with(prefix); }));
}
bool SetupPeripheral::connected() const {
  std::lock_guard lk(mu_);
  return connected_;
}

// Uses up one count per call. After failReads("A100", 2), two reads fail and the third goes
// through.
std::optional<platform::ble::Error> SetupPeripheral::injected(std::map<std::string, std::pair<int, int64_t>>& table,
                                                              const std::string& ch) {
  auto it = table.find(ch);
  if (it == table.end() || it->second.first <= 0) return std::nullopt;
  --it->second.first;
  return platform::ble::Error{it->second.second, "injected"};
}

// Adds the delay set for this characteristic. Answers that carry an ATT error are not built here,
// so they come without a delay, while "error <code>" texts are delayed.
SetupPeripheral::Answer SetupPeripheral::answer(const std::string& ch, std::string text) {
  Answer a;
  a.value.assign(text.begin(), text.end());
  if (auto d = delays_.find(ch); d != delays_.end()) a.delaySeconds = d->second;
  return a;
}

// Not a pure getter: reading "A103" moves the join forward and reading "A100" turns the page, so
// call it once per request.
std::string SetupPeripheral::readValue(const std::string& ch) {
  if (ch == "A001")
    return std::string("M=") + (config_.locked ? "1" : "0") + ";C=" + config_.challenge + ";K=" + config_.deviceKey;
  if (ch == "A200") return "M=" + config_.mac + ";F=" + config_.firmware;
  if (ch == "A103") {
    // With notJoinedReads 1 and joinReads 2, the reads after a join request give "0", "2", "2",
    // "1".
    if (stateReads_ < 0) return "S=0";
    if (notJoined_ > 0) {
      --notJoined_;
      return "S=0";
    }
    if (stateReads_-- > 0) return "S=2";
    if (!joinTold_ && config_.onJoined) {
      // Set before the callback and not cleared by a later join, so onJoined runs at most once per
      // device object.
      joinTold_ = true;
      config_.onJoined(wifi_);
    }
    return "S=1";
  }
  if (ch == "A104") return "I=" + config_.ip;
  if (ch == "A100") {
    const std::string& list = config_.apList;
    // A piece size of 0 means the whole list; the minimum of 1 avoids dividing by zero when the
    // list is empty. A list of 100 characters in pieces of 40 makes (100 + 39) / 40 = 3 pages, the
    // last with 20 characters.
    const size_t piece = config_.pieceSize == 0 ? std::max<size_t>(list.size(), 1) : config_.pieceSize;
    const size_t pages = std::max<size_t>(1, (list.size() + piece - 1) / piece);
    // page_ keeps growing across reads, so the read after the last page starts again at the first.
    const size_t at = page_ % pages;
    ++page_;
    // page_ has already been raised here, so the total stays above the page number: with 3 pages,
    // the first endless read says P=1;T=4.
    const size_t shown = endless_ ? pages + page_ : pages;
    return "P=" + std::to_string(at + 1) + ";T=" + std::to_string(shown) + ";" + list.substr(at * piece, piece);
  }
  auto it = values_.find(ch);
  return it == values_.end() ? std::string() : it->second;
}

SetupPeripheral::Answer SetupPeripheral::read(const std::string&, const std::string& ch) {
  std::lock_guard lk(mu_);
  Answer a;
  // The radio reads a characteristic back after a write: that read sees the write's answer.
  if (auto wb = writeBack_.find(ch); wb != writeBack_.end()) {
    const std::string text = wb->second;
    writeBack_.erase(wb);
    return answer(ch, text);
  }
  // Read-backs have returned by now, so they neither appear in requests() nor use up an injected
  // failure.
  log_.push_back("R " + ch);
  if (auto e = injected(failReads_, ch)) {
    a.error = e;
    return a;
  }
  // This is a successful read whose text reports the error, unlike the ATT error above.
  if (auto e = injected(errorAnswers_, ch)) return answer(ch, "error " + std::to_string(e->code));
  if (config_.locked && ch != "A001" && ch != "A200") {
    a.error = platform::ble::Error{platform::ble::ErrorCode::InsufficientAuthentication, "locked"};
    return a;
  }
  return answer(ch, readValue(ch));
}

SetupPeripheral::Answer SetupPeripheral::write(const std::string&, const std::string& ch,
                                               const std::vector<uint8_t>& value) {
  std::lock_guard lk(mu_);
  const std::string payload(value.begin(), value.end());
  log_.push_back("W " + ch + " " + payload);
  Answer a;
  if (auto e = injected(failWrites_, ch)) {
    a.error = e;
    return a;
  }
  if (auto e = injected(errorAnswers_, ch)) {
    writeBack_[ch] = "error " + std::to_string(e->code);
    return answer(ch, "");
  }
  const auto f = fields(payload);
  if (ch == "A001") {
    // The challenge travels with line feeds in it; the key is made from it without them.
    std::string challenge = config_.challenge;
    std::erase(challenge, '\n');
    const bool keyOk = f.count("K") && f.at("K") == keyFor(config_.name, config_.pin, challenge);
    // Unlocking needs the right key and the challenge repeated in C without line feeds; locking
    // again needs only the key.
    if (f.count("M") && f.at("M") == "0" && keyOk && f.count("C") && f.at("C") == challenge) {
      if (stayLocked_ > 0)
        --stayLocked_;
      else
        config_.locked = false;
    }
    else if (f.count("M") && f.at("M") == "1" && keyOk)
      config_.locked = true;
    // Built after the change, so M shows the resulting lock state. A wrong key gets the same kind
    // of answer, with M still "1" on a locked device, and no ATT error.
    writeBack_[ch] = readValue(ch);
    return answer(ch, "");
  }
  if (config_.locked) {
    a.error = platform::ble::Error{platform::ble::ErrorCode::InsufficientAuthentication, "locked"};
    return a;
  }
  if (ch == "A101") {
    // A new setting replaces the old one whole, so no field lingers from an earlier write.
    wifi_.clear();
    for (const auto& [k, v] : f) wifi_[k] = unescape(v);
  } else if (ch == "A102") {
    // Each join request starts the sequence of "A103" answers afresh.
    stateReads_ = config_.joinReads;
    notJoined_ = config_.notJoinedReads;
  }
  writeBack_[ch] = "R=1";
  return answer(ch, "");
}

}  // namespace tessara::peers
