/*
 * Simulates devices on a LAN that answer text commands sent in encoded UDP datagrams. WcpLan runs
 * one thread that polls a shared broadcast socket and each device's own socket, and passes what
 * arrives to WcpDevicePeer::handle. The device unpacks and checks the datagram, logs the request
 * and builds its replies from config_; accepted writes change config_, so later replies show them.
 * The setters arm failures such as lost or refused replies, under the same mutex that handling
 * takes, so they can be called while the thread runs.
 */
#include "peers/discovery/WcpDevicePeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/crypto/Digest.h"
#include "platform/foundation/Settings.h"

namespace tessara::peers {

namespace wcpwire {

namespace {
constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 with a chosen alphabet: three bytes make four 6-bit indexes, and a short last group is
// filled with pad. With kStd and '=', "Ma" gives "TWE=". alpha must hold at least 64 characters,
// as it is indexed with 0 to 63.
std::string encodeWith(const std::string& in, const std::string& alpha, char pad) {
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
    out += alpha[(v >> 18) & 63];
    out += alpha[(v >> 12) & 63];
    out += i + 1 < in.size() ? alpha[(v >> 6) & 63] : pad;
    out += i + 2 < in.size() ? alpha[v & 63] : pad;
  }
  return out;
}

// Collects six bits per character and emits a byte whenever eight are ready; "TWE=" yields 18
// bits, so two bytes, and the last two bits are dropped. A length that is no multiple of four or a
// character outside alpha returns false, and out may then hold the bytes decoded so far.
bool decodeWith(const std::string& in, const std::string& alpha, char pad, std::string& out) {
  out.clear();
  if (in.size() % 4 != 0) return false;
  uint32_t v = 0;
  int bits = 0;
  for (char c : in) {
    if (c == pad) break;
    const auto pos = alpha.find(c);
    if (pos == std::string::npos) return false;
    v = (v << 6) | static_cast<uint32_t>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return true;
}

// Read from the settings on first use and kept, so a later change of the setting has no effect in
// this process.
const std::string& alphabet() {
  static const std::string a = platform::settingString("wcp", "packetAlphabet");
  return a;
}
}  // namespace

std::string packetEncode(const std::string& bytes) {
  return encodeWith(bytes, alphabet(), '$');
}
bool packetDecode(const std::string& chars, std::string& out) {
  return decodeWith(chars, alphabet(), '$', out);
}
std::string b64(const std::string& bytes) {
  return encodeWith(bytes, kStd, '=');
}
// Text that does not decode gives an empty string, just as empty text does, so callers cannot tell
// the two apart.
std::string unb64(const std::string& chars) {
  std::string out;
  return decodeWith(chars, kStd, '=', out) ? out : std::string();
}
std::string md5Hex(const std::string& s) {
  return platform::crypto::toHex(platform::crypto::md5(s));
}

// Reads two hex digits and skips one separator of whatever kind, so "02:00:00:00:00:1a" ends in
// byte 0x1a. A shorter text is filled with zero bytes and anything after the sixth byte is
// ignored; stoul throws where no hex digit is found.
std::vector<uint8_t> macBytes(const std::string& mac) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < mac.size() && out.size() < 6) {
    out.push_back(static_cast<uint8_t>(std::stoul(mac.substr(i, 2), nullptr, 16)));
    i += 3;
  }
  out.resize(6, 0);
  return out;
}

// The frame is a 16-bit big-endian length, six bytes of target, six of sender, then the encoded
// "length,body". Body "9;R=1" becomes the 7 bytes "5,9;R=1", encoded as 12 characters, so the
// frame starts 00 0C and is 26 bytes long. Both addresses must be exactly six bytes, since
// handleOne reads at fixed offsets.
std::vector<uint8_t> datagram(const std::string& body, const std::vector<uint8_t>& target,
                              const std::vector<uint8_t>& sender) {
  const std::string text = std::to_string(body.size()) + "," + body;
  const std::string enc = packetEncode(text);
  std::vector<uint8_t> d{static_cast<uint8_t>(enc.size() >> 8), static_cast<uint8_t>(enc.size() & 0xFF)};
  d.insert(d.end(), target.begin(), target.end());
  d.insert(d.end(), sender.begin(), sender.end());
  d.insert(d.end(), enc.begin(), enc.end());
  return d;
}

// Port 0 in the bind lets the kernel choose the source port while the address stays the given one.
// The socket is closed before returning, so no answer can be received through it.
bool sendFrom(const std::string& fromAddress, const std::vector<uint8_t>& data, const std::string& host,
              uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, fromAddress.c_str(), &a.sin_addr);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, host.c_str(), &to.sin_addr);
  ok = ok && ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                 static_cast<ssize_t>(data.size());
  ::close(fd);
  return ok;
}

}  // namespace wcpwire

namespace {

// The caller owns the returned socket. Port 0 makes the kernel choose, and getsockname then reads
// the real number back into boundPort. Failure throws, with the descriptor closed first.
int bindUdp(const std::string& address, uint16_t port, uint16_t& boundPort) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int one = 1;
  // Only the namespaces' fixed port is shared: a port the kernel chooses while reuse is on may be one
  // another program's socket holds (the other home network beside this one, a test's phone), and
  // the newer of the two would take the other's datagrams.
  if (port != 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    throw std::runtime_error("bind " + address);
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  boundPort = ntohs(a.sin_port);
  return fd;
}

std::string b(bool v) {
  return v ? "1" : "0";
}

}  // namespace

WcpDevicePeer::WcpDevicePeer(WcpDeviceConfig config, std::string bindAddress, uint16_t port)
    : config_(std::move(config)), address_(std::move(bindAddress)) {
  fd_ = bindUdp(address_, port, port_);
  // Without a configured address the discovery reply names the one this socket is bound to.
  if (config_.ip.empty()) config_.ip = address_;
}

WcpDevicePeer::~WcpDevicePeer() {
  if (fd_ >= 0) ::close(fd_);
}

// Sets how many requests of this type, or of any type for "*", get no answer and change nothing;
// they are still logged. A new call replaces the remaining count instead of adding to it.
void WcpDevicePeer::dropRequests(const std::string& type, int count) {
  std::lock_guard lk(mu_);
  dropReq_[type] = count;
}
// Unlike dropRequests, the command is carried out and only its answer is lost. The count is spent
// per reply message, before duplication, so both copies vanish. Discovery replies do not consult
// it.
void WcpDevicePeer::dropReplies(const std::string& type, int count) {
  std::lock_guard lk(mu_);
  dropRep_[type] = count;
}
void WcpDevicePeer::setDuplicateReplies(bool on) {
  std::lock_guard lk(mu_);
  duplicate_ = on;
}
void WcpDevicePeer::refuse(const std::string& type, int count) {
  std::lock_guard lk(mu_);
  refuse_[type] = count;
}
void WcpDevicePeer::setEmptyTokenTimes(int count) {
  std::lock_guard lk(mu_);
  emptyToken_ = count;
}
void WcpDevicePeer::setBadCloudNumberTimes(int count) {
  std::lock_guard lk(mu_);
  badNumber_ = count;
}
void WcpDevicePeer::setDhcpStuck(bool on) {
  std::lock_guard lk(mu_);
  dhcpStuck_ = on;
}
void WcpDevicePeer::setSilent(bool on) {
  std::lock_guard lk(mu_);
  silent_ = on;
}
// The index counts from zero within the messages of one "4" answer. It is not used up like the
// counters, so it applies to later answers too.
void WcpDevicePeer::dropApMessage(size_t index) {
  std::lock_guard lk(mu_);
  dropApMessages_.push_back(index);
}
void WcpDevicePeer::setInternet(bool ok) {
  std::lock_guard lk(mu_);
  config_.internet = ok;
}

// Signatures are checked against an empty password from now on; the network settings stay as they
// were.
void WcpDevicePeer::factoryReset() {
  std::lock_guard lk(mu_);
  config_.password.clear();
  config_.registered = false;
}

std::vector<WcpRequestSeen> WcpDevicePeer::requests() const {
  std::lock_guard lk(mu_);
  return seen_;
}

size_t WcpDevicePeer::requestCount(const std::string& type) const {
  std::lock_guard lk(mu_);
  return static_cast<size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const auto& r) { return r.type == type; }));
}

WcpDeviceConfig WcpDevicePeer::state() const {
  std::lock_guard lk(mu_);
  return config_;
}

// Tries the exact type before "*" and spends one count from the first that has any left. With "2"
// and "*" both at 1, two "2" requests are taken and the third passes. Callers hold mu_.
bool WcpDevicePeer::take(std::map<std::string, int>& counters, const std::string& type) {
  for (const std::string& key : {type, std::string("*")}) {
    auto it = counters.find(key);
    if (it != counters.end() && it->second > 0) {
      --it->second;
      return true;
    }
  }
  return false;
}

// The count rises after the replies have gone out, and also for datagrams the device ignored.
void WcpDevicePeer::handle(const std::vector<uint8_t>& data, const std::string& fromHost, uint16_t fromPort) {
  handleOne(data, fromHost, fromPort);
  ++handled_;
}

void WcpDevicePeer::handleOne(const std::vector<uint8_t>& data, const std::string& fromHost, uint16_t fromPort) {
  if (data.size() <= 14) return;
  // The length covers what follows the 14-byte header, so 00 0C fits only a datagram of 26 bytes.
  const size_t len = (size_t{data[0]} << 8) | data[1];
  if (len != data.size() - 14) return;
  const std::vector<uint8_t> target(data.begin() + 2, data.begin() + 8);
  const std::vector<uint8_t> phone(data.begin() + 8, data.begin() + 14);
  const bool toAll = std::all_of(target.begin(), target.end(), [](uint8_t x) { return x == 0xFF; });
  // Held from the first look at config_ until the replies are built, so a setter cannot change the
  // state halfway through a request.
  std::unique_lock lk(mu_);
  if (!toAll && target != wcpwire::macBytes(config_.mac)) return;
  std::string text;
  if (!wcpwire::packetDecode(std::string(data.begin() + 14, data.end()), text)) return;
  const auto comma = text.find(',');
  if (comma == std::string::npos) return;
  const std::string body = text.substr(comma + 1);
  // Compared as text, so a prefix of "05" is rejected for a five-byte body.
  if (std::to_string(body.size()) != text.substr(0, comma)) return;
  // Fields, and the signature: MD5 of everything before ";X=" followed by the password.
  std::map<std::string, std::string> f;
  std::vector<std::string> order;
  // The first field is the type and the rest go into f. Splitting at the first '=' keeps Base64
  // padding: "P=YQ==" stores "YQ==". A field without '=' is skipped, and a repeated key keeps its
  // last value.
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find(';', start);
    if (end == std::string::npos) end = body.size();
    const std::string field = body.substr(start, end - start);
    const auto eq = field.find('=');
    if (order.empty()) {
      order.push_back(field);
    } else if (eq != std::string::npos) {
      f[field.substr(0, eq)] = field.substr(eq + 1);
    }
    start = end + 1;
  }
  const std::string type = order.empty() ? std::string() : order[0];
  // For "8;ZZ=5;X=..." and password "pw" the digest is taken over "8;ZZ=5pw". A request without ZZ
  // never counts as signed.
  const auto xpos = body.find(";X=");
  const bool signedWell =
      xpos != std::string::npos && f.count("ZZ") && f["X"] == wcpwire::md5Hex(body.substr(0, xpos) + config_.password);
  // Logged before the drop checks, so requests() also shows what went unanswered.
  seen_.push_back({type, body, signedWell, fromHost, fromPort});
  if (silent_ || take(dropReq_, type)) return;
  if (type == "1") {
    // Discovery needs no signature but must be addressed to all. It returns early, so refusals and
    // duplicates do not touch it.
    if (!toAll) return;
    const std::string r = discoveryReply();
    lk.unlock();
    reply("1", r, phone, fromHost, fromPort);
    return;
  }
  if (toAll || f.count("X") == 0) return;  // every other command is signed and addressed
  const bool old = config_.wcpVer < 2.0f;
  const std::string head = type + ";M=" + config_.mac + ";D=" + config_.model;
  std::vector<std::string> bodies;
  // Spent even when the signature is already wrong. From here on a refusal is handled just like a
  // bad signature.
  const bool refused = take(refuse_, type);
  if (type == "2") {
    bodies.push_back(cloudReply(f, signedWell && !refused));
  } else if (type == "7") {
    bodies.push_back(passwordReply(f, signedWell && !refused));
  } else if (type == "3") {
    // Field "0" is what makes the request a write; without it the current settings are only read.
    const bool write = f.count("0") > 0;
    bodies.push_back(networkReply(f, signedWell && !refused, write));
  } else if (type == "8") {
    const bool ok = signedWell && !refused && config_.internet;
    bodies.push_back(head + (old ? ";C=" : ";R=") + b(ok));
  } else if (type == "9") {
    bodies.push_back(head + ";R=" + b(signedWell && !refused));
  } else if (type == "S") {
    // A failed "S" carries no result field at all unless refuseSWithFlag_ asks for R=0.
    if (signedWell && !refused)
      bodies.push_back("S;M=" + config_.mac + ";R=1");
    else
      bodies.push_back("S;M=" + config_.mac + (refuseSWithFlag_ ? ";R=0" : ""));
  } else if (type == "4") {
    if (!signedWell || refused) {
      bodies.push_back("4;M=" + config_.mac + ";R=0");
    } else if (!scriptedAp_.empty()) {
      for (std::string b : scriptedAp_) {
        for (size_t at; (at = b.find("{mac}")) != std::string::npos;) b.replace(at, 5, config_.mac);
        bodies.push_back(std::move(b));
      }
      // The script serves one accepted request, and the next gets the configured list again. A
      // refused or badly signed request leaves it waiting.
      scriptedAp_.clear();
    } else {
      bodies = apReplies();
    }
  } else {
    return;
  }
  const bool dup = duplicate_;
  // Decided while mu_ is held, because take() changes the counters. A message dropped by index
  // does not spend a count: with index 0 listed and one "4" reply to drop, messages 0 and 1 are
  // lost and 2 is sent.
  std::vector<bool> drop;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const bool droppedAp =
        type == "4" && std::find(dropApMessages_.begin(), dropApMessages_.end(), i) != dropApMessages_.end();
    drop.push_back(droppedAp || take(dropRep_, type));
  }
  // Sending works on local copies, so setters need not wait for the socket.
  lk.unlock();
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (drop[i]) continue;
    reply(type, bodies[i], phone, fromHost, fromPort);
    if (dup) reply(type, bodies[i], phone, fromHost, fromPort);
  }
}

// Sends from the device's own socket even if the request came in on the broadcast one, so the
// source address tells the client which device answered. config_.mac is read without mu_, so it
// must not change after construction. Duplicates count as separate replies.
void WcpDevicePeer::reply(const std::string&, const std::string& body, const std::vector<uint8_t>& phoneMac,
                          const std::string& host, uint16_t port) {
  const auto d = wcpwire::datagram(body, phoneMac, wcpwire::macBytes(config_.mac));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, host.c_str(), &to.sin_addr);
  if (::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
      static_cast<ssize_t>(d.size()))
    ++replies_;
}

// The name is Base64 so that a ';' in it cannot split the fields. The version keeps one decimal,
// so 2 is sent as "2.0".
std::string WcpDevicePeer::discoveryReply() const {
  char ver[16];
  std::snprintf(ver, sizeof ver, "%.1f", static_cast<double>(config_.wcpVer));
  return "1;M=" + config_.mac + ";D=" + config_.model + ";N=" + wcpwire::b64(config_.name) + ";I=" + config_.ip +
         ";G=" + b(config_.registered) + ";C=" + std::to_string(config_.netMode) +
         ";W=" + std::to_string(config_.connMode) + ";V=" + config_.agentVer + ";P=" + ver + ";F=" + config_.fwVer +
         ";H=" + config_.hwVer;
}

std::string WcpDevicePeer::cloudReply(const std::map<std::string, std::string>& f, bool sigOk) {
  const bool old = config_.wcpVer < 2.0f;
  std::string r = "2;M=" + config_.mac + ";D=" + config_.model;
  if (old) {
    // The old form has no result flag and hands back the password itself; writes need the
    // right signature.
    if (sigOk && f.count("G")) config_.registered = f.at("G") == "1";
    if (sigOk && f.count("P")) config_.password = wcpwire::unb64(f.at("P"));
    r += ";G=" + b(config_.registered) + ";U=" + config_.cloudNumber + ";W=" + config_.cloudAddress;
    r += ";P=" + (config_.password.empty() ? std::string() : wcpwire::b64(config_.password));
    return r;
  }
  if (!sigOk) return r + ";R=0";
  // With G the request is a write and the answer carries only the new flag; without it the token,
  // number and address are returned.
  if (f.count("G")) {
    config_.registered = f.at("G") == "1";
    return r + ";R=1;G=" + b(config_.registered);
  }
  // Copies, so an emptied token or a replaced number affects this one reply and config_ keeps the
  // real values.
  std::string token = config_.token, number = config_.cloudNumber;
  if (emptyToken_ > 0) {
    --emptyToken_;
    token.clear();
  }
  if (badNumber_ > 0) {
    --badNumber_;
    number = "1234567.0";
  }
  return r + ";R=1;G=" + b(config_.registered) + ";Y=" + token + ";U=" + number + ";W=" + config_.cloudAddress;
}

std::string WcpDevicePeer::passwordReply(const std::map<std::string, std::string>& f, bool sigOk) {
  std::string r = "7;M=" + config_.mac + ";D=" + config_.model;
  // The request was checked against the old password, so the next one must be signed with the new.
  if (f.count("P") && sigOk) config_.password = wcpwire::unb64(f.at("P"));
  return r + ";R=" + b(sigOk);
}

// Free text is Base64 so it cannot break the field list. Fields 24 to 27 repeat 2 to 5, while 23
// comes from curIP, which a write does not touch: after a new field 1, field 23 still shows the
// earlier address.
std::string WcpDevicePeer::settingsFields() const {
  const auto& c = config_;
  std::string s = ";0=" + b(c.dhcp) + ";1=" + c.staticIP + ";2=" + c.netmask + ";3=" + c.gateway + ";4=" + c.dns1 +
                  ";5=" + c.dns2 + ";6=" + b(c.pppoe) + ";7=" + wcpwire::b64(c.pppoeUser) +
                  ";8=" + wcpwire::b64(c.pppoePw) + ";9=" + b(c.wireless) + ";10=" + std::to_string(c.wirelessMode) +
                  ";11=" + wcpwire::b64(c.ssid) + ";14=" + std::to_string(c.secuType) +
                  ";15=" + std::to_string(c.encType) + ";18=" + wcpwire::b64(c.wifiKey) + ";23=" + c.curIP +
                  ";24=" + c.netmask + ";25=" + c.gateway + ";26=" + c.dns1 + ";27=" + c.dns2 +
                  ";50=" + std::to_string(c.httpPort) + ";51=" + std::to_string(c.httpsPort);
  return s;
}

// Changes only the fields that are present, then returns the full settings in either case. A
// refusal shows as R=0; the old form has no such flag, so there only the unchanged values reveal
// it.
std::string WcpDevicePeer::networkReply(const std::map<std::string, std::string>& f, bool sigOk, bool write) {
  const bool old = config_.wcpVer < 2.0f;
  auto& c = config_;
  if (write && sigOk) {
    auto get = [&](const char* k) { return f.count(k) ? f.at(k) : std::string(); };
    if (!dhcpStuck_) c.dhcp = get("0") == "1";
    if (f.count("6")) c.pppoe = get("6") == "1";
    if (f.count("9")) c.wireless = get("9") == "1";
    if (f.count("1")) c.staticIP = get("1");
    if (f.count("2")) c.netmask = get("2");
    if (f.count("3")) c.gateway = get("3");
    if (f.count("4")) c.dns1 = get("4");
    if (f.count("5")) c.dns2 = get("5");
    if (f.count("7")) c.pppoeUser = wcpwire::unb64(get("7"));
    if (f.count("8")) c.pppoePw = wcpwire::unb64(get("8"));
    if (f.count("11")) c.ssid = wcpwire::unb64(get("11"));
    if (f.count("18")) c.wifiKey = wcpwire::unb64(get("18"));
    if (f.count("14")) c.secuType = std::stoi(get("14"));
    if (f.count("15")) c.encType = std::stoi(get("15"));
    // Follows the stored dhcp value, not the requested one: with dhcpStuck_ set and DHCP on, a
    // request with 0=0 leaves netMode at 0.
    if (f.count("0")) c.netMode = c.dhcp ? 0 : 1;
  }
  std::string r = "3;M=" + c.mac + ";D=" + c.model;
  if (!old) r += ";R=" + b(sigOk);
  return r + settingsFields();
}

void WcpDevicePeer::setRefuseSWithFlag(bool on) {
  std::lock_guard lk(mu_);
  refuseSWithFlag_ = on;
}

void WcpDevicePeer::scriptApReplies(std::vector<std::string> bodies) {
  std::lock_guard lk(mu_);
  scriptedAp_ = std::move(bodies);
}

std::vector<std::string> WcpDevicePeer::apReplies() {
  const auto& aps = config_.accessPoints;
  // Zero per message means all in one. The count below rounds up: five entries at two per message
  // give (5 + 1) / 2 = 3 messages, and an empty list still gives one, with nothing in it.
  const size_t per = config_.apsPerMessage == 0 ? std::max<size_t>(aps.size(), 1) : config_.apsPerMessage;
  const size_t messages = std::max<size_t>(1, (aps.size() + per - 1) / per);
  std::vector<std::string> out;
  const bool old = config_.wcpVer < 2.0f;
  for (size_t m = 0; m < messages; ++m) {
    std::string list;
    for (size_t i = m * per; i < std::min(aps.size(), (m + 1) * per); ++i) {
      const auto& ap = aps[i];
      // The old form sends a scaled level instead of dBm: -50 gives (-50 + 87.5) * 1.6 = 60, and
      // anything below -87.5 becomes 0.
      if (old) {
        // Old form: five parts each ended by ";", entries separated by ",".
        list += (list.empty() ? "" : ",") + wcpwire::b64(ap.ssid) + ";" + std::to_string(ap.mode) + ";" +
                std::to_string(ap.secu) + ";" + std::to_string(ap.enc) + ";" +
                std::to_string(std::max(0, static_cast<int>((ap.dbm + 87.5) * 1.6))) + ";";
      } else {
        // Current form, seven parts: index, level in dBm, SSID, channel, encryption, security, mode.
        list += (list.empty() ? "" : "&") + std::to_string(i) + "," + std::to_string(ap.dbm) + "," +
                wcpwire::b64(ap.ssid) + ",6," + std::to_string(ap.enc) + "," + std::to_string(ap.secu) + "," +
                std::to_string(ap.mode);
      }
    }
    // Each message repeats the total in A, so a client can tell from any one of them how many to
    // expect.
    const std::string head = "4;M=" + config_.mac + ";R=1;A=" + std::to_string(messages);
    out.push_back(old ? head + "," + list : head + ";L=" + list);
  }
  return out;
}

// Both descriptors must exist before the thread starts, since run() polls them at once.
WcpLan::WcpLan(std::string broadcastAddress) : address_(std::move(broadcastAddress)) {
  fd_ = bindUdp(address_, 0, port_);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

WcpLan::~WcpLan() {
  // Set before the wake-up, so the loop sees it as soon as poll returns instead of after the
  // timeout. The descriptors are closed only after the join, when the thread no longer uses them.
  stop_ = true;
  uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  thread_.join();
  ::close(fd_);
  ::close(wakeFd_);
}

// An empty address takes the next free number under 127.0.0, and the kernel picks the port. The
// wake-up makes run() rebuild its poll list with the new socket. The returned reference survives
// later additions, because the vector moves only the owning pointers.
WcpDevicePeer& WcpLan::addDevice(WcpDeviceConfig config, const std::string& address) {
  std::lock_guard lk(mu_);
  const std::string addr = address.empty() ? "127.0.0." + std::to_string(nextHost_++) : address;
  devices_.push_back(std::make_unique<WcpDevicePeer>(std::move(config), addr, 0));
  uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  return *devices_.back();
}

// Takes a fixed port. The socket is created on the calling thread, so it belongs to the network
// namespace that thread is in.
WcpDevicePeer& WcpLan::addDevice(WcpDeviceConfig config, const std::string& address, uint16_t port) {
  std::lock_guard lk(mu_);
  devices_.push_back(std::make_unique<WcpDevicePeer>(std::move(config), address, port));
  uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  return *devices_.back();
}

size_t WcpLan::repliesSent() const {
  std::lock_guard lk(mu_);
  size_t n = 0;
  for (const auto& d : devices_) n += d->repliesSent();
  return n;
}

// Rebuilds the poll list on each pass: entry 0 is the broadcast socket, 1 the wake-up, and device
// i sits at i + 2. The device pointers are used after mu_ is released, so devices must not be
// removed while the thread runs.
void WcpLan::run() {
  std::vector<uint8_t> buf(65536);
  while (!stop_) {
    std::vector<pollfd> fds{{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    std::vector<WcpDevicePeer*> devs;
    {
      std::lock_guard lk(mu_);
      for (auto& d : devices_) {
        fds.push_back({d->fd(), POLLIN, 0});
        devs.push_back(d.get());
      }
    }
    // A timeout or an interrupted poll just goes round again and rechecks stop_.
    if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
    // Reading resets the eventfd; otherwise each later poll would return at once.
    if (fds[1].revents & POLLIN) {
      uint64_t v;
      (void)!::read(wakeFd_, &v, sizeof v);
    }
    auto readFrom = [&](int fd, std::string& host, uint16_t& port) -> ssize_t {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
      char ip[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
      host = ip;
      port = ntohs(from.sin_port);
      return n;
    };
    if (fds[0].revents & POLLIN) {
      std::string host;
      uint16_t port = 0;
      const ssize_t n = readFrom(fd_, host, port);
      if (n > 0) {
        const std::vector<uint8_t> d(buf.begin(), buf.begin() + n);
        // A datagram lost here reaches no device and is in no device's log, but it still counts in
        // handled_ of the LAN.
        int lose = lose_.load();
        if (lose > 0) {
          lose_.store(lose - 1);
        } else {
          // Every device on the LAN now, including one added while we waited in poll.
          std::vector<WcpDevicePeer*> all;
          {
            std::lock_guard lk(mu_);
            for (auto& dev : devices_) all.push_back(dev.get());
          }
          // Called without the LAN's mutex, one device after another in the order they were added.
          // Devices whose MAC is not the target ignore the datagram themselves.
          for (auto* dev : all) dev->handle(d, host, port);
        }
        ++handled_;
      }
    }
    for (size_t i = 0; i < devs.size(); ++i) {
      if (!(fds[i + 2].revents & POLLIN)) continue;
      std::string host;
      uint16_t port = 0;
      const ssize_t n = readFrom(devs[i]->fd(), host, port);
      if (n > 0) devs[i]->handle(std::vector<uint8_t>(buf.begin(), buf.begin() + n), host, port);
    }
  }
}

}  // namespace tessara::peers
