/*
 * Plays the server side of an encoded, encrypted and signed message exchange. A request goes
 * through serve(), which has decodeRequest() undo the codec, look up the device's key, decrypt the
 * payload and compare the signature, then logs the result and acts out the reply that nextReply()
 * picks. The test thread and the handlers share the keys, replies, log and release counter under
 * mu_. A device has to be added before its requests can be accepted.
 */
#include "peers/signalling/SignallingPeer.h"

#include <openssl/evp.h>

#include <array>

#include "platform/foundation/Settings.h"

namespace tessara::peers {

namespace {

struct CodecTable {
  std::string alphabet;
  std::array<int, 256> value{};
  std::vector<std::pair<size_t, size_t>> swaps;
  CodecTable() {
    alphabet = platform::settingString("signalling", "codecAlphabet");
    // Characters outside the alphabet keep the value 0, so decode() reads them as zero bits and
    // does not reject them.
    value.fill(0);
    for (size_t i = 0; i < alphabet.size(); ++i) value[static_cast<uint8_t>(alphabet[i])] = static_cast<int>(i);
    for (const auto& p : platform::settings("signalling").value("codecSwapPairs", platform::Value::array()))
      swaps.emplace_back(p[0].get<size_t>(), p[1].get<size_t>());
  }
  // Swaps the listed positions in place and skips a pair that reaches past the end of the text.
  // encode() and decode() both use it: a second pass restores the text as long as no position
  // stands in two pairs.
  void exchange(std::string& t) const {
    for (auto [a, b] : swaps)
      if (a < t.size() && b < t.size()) std::swap(t[a], t[b]);
  }
};

const CodecTable& table() {
  // Built on first use and then kept, so the settings are read once and have to be in place before
  // the first encode() or decode().
  static const CodecTable t;
  return t;
}

std::vector<uint8_t> digest(const EVP_MD* md, const std::string& text) {
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), out.data(), &n, md, nullptr);
  out.resize(n);
  return out;
}

std::optional<std::vector<uint8_t>> base64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out(text.size() / 4 * 3 + 1);
  const int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes, so those are cut off here: "TQ==" yields n = 3
  // and pad = 2, which leaves one byte.
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// Needs a key of 32 bytes, which the SHA-256 digest supplies. ECB takes no IV. OpenSSL's block
// padding is on by default, so a wrong key or damaged text usually shows as a failure in the final
// step.
std::optional<std::string> aesEcbDecrypt(const std::vector<uint8_t>& cipher, const std::vector<uint8_t>& key) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr) != 1) return std::nullopt;
  std::string out(cipher.size() + 32, '\0');
  int n1 = 0, n2 = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n1, cipher.data(),
                        static_cast<int>(cipher.size())) != 1)
    return std::nullopt;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

std::map<std::string, std::string> splitPairs(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t from = 0;
  // The last pair sets from to size + 1, which ends the loop. "a=1&b&a=2" gives a = "2" and b =
  // "", since a later duplicate replaces the earlier value.
  while (from <= text.size()) {
    size_t amp = text.find('&', from);
    if (amp == std::string::npos) amp = text.size();
    const std::string pair = text.substr(from, amp - from);
    const size_t eq = pair.find('=');
    // Only the first '=' separates, so base64 padding at the end of a value survives.
    if (!pair.empty()) out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    from = amp + 1;
  }
  return out;
}

// Folds the 16 MD5 bytes into 4 by XORing bytes i, i + 4, i + 8 and i + 12, then prints them as 8
// upper-case hex digits. The ninth place in buf takes the last terminating zero.
std::string signatureOf(const std::string& parameter, const std::string& key) {
  const auto d = digest(EVP_md5(), parameter + key);
  char buf[9];
  for (int i = 0; i < 4; ++i)
    std::snprintf(buf + 2 * i, 3, "%02X", static_cast<unsigned>(d[i] ^ d[i + 4] ^ d[i + 8] ^ d[i + 12]));
  return std::string(buf, 8);
}

}  // namespace

namespace signalling_codec {

// Writes the low 24 bits of the seed as four characters, then each group of three bytes XORed with
// the word before it, lowest six bits first. With seed 0 and the single byte 1 the words are 0 and
// 1, so the text before the swaps is alphabet[0] four times, alphabet[1], alphabet[0] and "$$".
std::string encode(const std::vector<uint8_t>& bytes, uint32_t seed) {
  const auto& t = table();
  std::string out;
  auto put = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(t.alphabet[(v >> (6 * k)) & 63]);
  };
  uint32_t v = seed & 0xFFFFFF;
  put(v);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t w = bytes[i];
    if (i + 1 < bytes.size()) w |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) w |= static_cast<uint32_t>(bytes[i + 2]) << 16;
    v ^= w;
    put(v);
  }
  // A last group of one byte fills only bits 0 to 7, held by its first two characters, and one of
  // two bytes fills three characters. The rest can therefore become '$' without losing data. This
  // has to happen before the swaps, because decode() looks for the marks after undoing them.
  if (bytes.size() % 3 >= 1) out.back() = '$';
  if (bytes.size() % 3 == 1) out[out.size() - 2] = '$';
  t.exchange(out);
  return out;
}

std::optional<std::vector<uint8_t>> decode(const std::string& text) {
  // The seed word and at least one data word are required.
  if (text.size() < 8 || text.size() % 4 != 0) return std::nullopt;
  const auto& t = table();
  std::string s = text;
  t.exchange(s);
  auto word = [&](size_t at) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = s[at + k];
      w |= static_cast<uint32_t>(c == '$' ? 0 : t.value[static_cast<uint8_t>(c)]) << (6 * k);
    }
    return w;
  };
  std::vector<uint8_t> out;
  // Each word XORed with its predecessor gives the data, so the seed travels in the text and need
  // not be known beforehand.
  uint32_t prev = word(0);
  for (size_t at = 4; at < s.size(); at += 4) {
    const uint32_t w = word(at);
    const uint32_t v = prev ^ w;
    for (int k = 0; k < 3; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    prev = w;
  }
  if (s.back() == '$') out.pop_back();
  if (s[s.size() - 2] == '$') out.pop_back();
  return out;
}

}  // namespace signalling_codec

SignallingPeer::SignallingPeer(std::string bindAddress) {
  HttpPeer::Options o;
  o.bindAddress = std::move(bindAddress);
  http_ = std::make_unique<HttpPeer>(o);
  for (const char* path : {"/tssmw.php", "/tssmg.php", "/tssmc.php", "/tssml.php", "/tssmi.php"})
    http_->handle(path, [this](HttpExchange& ex) { serve(ex); });
}

SignallingPeer::~SignallingPeer() {
  // Held handlers wait without a timeout, so they are woken before the server is stopped.
  release();
  {
    std::lock_guard lk(mu_);
    releases_ = UINT64_MAX;
  }
  cv_.notify_all();
  http_->stop();
}

std::string SignallingPeer::address() const {
  const std::string base = http_->baseUrl();  // "http://host:port"
  return base.substr(base.find("//") + 2);
}

void SignallingPeer::addDevice(const std::string& tessaraNo, const std::string& authKey) {
  std::lock_guard lk(mu_);
  keys_[tessaraNo] = authKey;
}

void SignallingPeer::push(const std::string& path, const std::string& tessaraNo, Reply reply) {
  std::lock_guard lk(mu_);
  queued_[{path, tessaraNo}].push_back(std::move(reply));
}

void SignallingPeer::setStanding(const std::string& path, const std::string& tessaraNo, Reply reply) {
  std::lock_guard lk(mu_);
  standing_[{path, tessaraNo}] = std::move(reply);
}

void SignallingPeer::release() {
  {
    std::lock_guard lk(mu_);
    // A counter and not a flag: a held request waits for the count to differ from the one it saw,
    // so a release frees the present waiters and later ones wait again.
    if (releases_ != UINT64_MAX) ++releases_;
  }
  cv_.notify_all();
}

std::vector<SignallingRequest> SignallingPeer::requests(const std::string& path) const {
  std::lock_guard lk(mu_);
  std::vector<SignallingRequest> out;
  // Rejected requests are included here, whereas count() takes accepted ones only.
  for (const auto& r : log_)
    if (path.empty() || r.path == path) out.push_back(r);
  return out;
}

size_t SignallingPeer::count(const std::string& path, const std::string& tessaraNo) const {
  std::lock_guard lk(mu_);
  size_t n = 0;
  for (const auto& r : log_) n += r.path == path && r.accepted && (tessaraNo.empty() || r.tessaraNo == tessaraNo);
  return n;
}

std::string SignallingPeer::triggerReply(const std::string& host, const std::string& did, const std::string& bid,
                                         uint16_t ctrlPort, uint16_t dataPort, const std::string& token) {
  // Texts are quoted and ports are not: 1,"relay","h","d","b",1,2,"t". Nothing is escaped, so the
  // arguments must not contain quotes.
  return "1,\"relay\",\"" + host + "\",\"" + did + "\",\"" + bid + "\"," + std::to_string(ctrlPort) + "," +
         std::to_string(dataPort) + ",\"" + token + "\"";
}

// Returns nothing only when the "msg=" prefix or the codec fails. Later failures return the fields
// read so far with accepted still false, so the log shows how far a request got.
std::optional<SignallingRequest> SignallingPeer::decodeRequest(const HttpPeerRequest& req) {
  SignallingRequest out;
  out.path = req.path;
  // "msg" stands unescaped in the query.
  const std::string prefix = "msg=";
  if (!req.query.starts_with(prefix)) return std::nullopt;
  const auto envelopeBytes = signalling_codec::decode(req.query.substr(prefix.size()));
  if (!envelopeBytes) return std::nullopt;
  const auto envelope = splitPairs(std::string(envelopeBytes->begin(), envelopeBytes->end()));
  auto get = [&](const char* k) {
    auto it = envelope.find(k);
    return it == envelope.end() ? std::string() : it->second;
  };
  out.tessaraNo = get("no");
  out.et = std::atol(get("et").c_str());
  std::string authKey;
  {
    std::lock_guard lk(mu_);
    auto it = keys_.find(out.tessaraNo);
    if (it == keys_.end()) return out;
    authKey = it->second;
  }
  if (get("em") != "2") return out;
  const auto cipher = base64(get("ed"));
  if (!cipher) return out;
  // The key is hashed from the "et" text exactly as sent, not from the parsed number, so a leading
  // zero would change it.
  const auto plain = aesEcbDecrypt(*cipher, digest(EVP_sha256(), authKey + get("et")));
  if (!plain) return out;
  // The last "&s=" starts the signature, so the parameter text may itself contain that sequence.
  const size_t s = plain->rfind("&s=");
  if (s == std::string::npos) return out;
  out.parameter = plain->substr(0, s);
  out.params = splitPairs(out.parameter);
  out.accepted = plain->substr(s + 3) == signatureOf(out.parameter, authKey);
  return out;
}

// Queued replies are used up one by one; the standing reply is copied and stays. With neither, the
// default Reply gives status 200 and an empty body.
SignallingPeer::Reply SignallingPeer::nextReply(const std::string& path, const std::string& no) {
  std::lock_guard lk(mu_);
  auto q = queued_.find({path, no});
  if (q != queued_.end() && !q->second.empty()) {
    Reply r = std::move(q->second.front());
    q->second.pop_front();
    return r;
  }
  auto s = standing_.find({path, no});
  return s == standing_.end() ? Reply{} : s->second;
}

void SignallingPeer::serve(HttpExchange& ex) {
  auto decoded = decodeRequest(ex.request());
  SignallingRequest logged = decoded ? *decoded : SignallingRequest{ex.request().path, {}, {}, {}, 0, false};
  {
    std::lock_guard lk(mu_);
    // Logged before the check, so that refused requests also appear in requests().
    log_.push_back(logged);
  }
  if (!logged.accepted) {
    ++rejected_;
    ex.respond(403, "");
    return;
  }
  Reply reply = nextReply(logged.path, logged.tessaraNo);
  // The reply's options combine in this order: hold, then delay, then stall or reset, and only
  // then a body.
  if (reply.hold) {
    ++held_;
    std::unique_lock lk(mu_);
    const uint64_t seen = releases_;
    cv_.wait(lk, [&] { return releases_ != seen; });
    --held_;
  }
  if (reply.delay.count() > 0 && !ex.sleepFor(reply.delay)) return;
  if (reply.stall) {
    ex.stall();
    return;
  }
  if (reply.reset) {
    ex.abort();
    return;
  }
  std::string body = reply.body;
  if (reply.encoded) {
    // Shared by all peers and atomic, since handlers can run at the same time. Stepping it makes
    // equal bodies encode differently from one reply to the next.
    static std::atomic<uint32_t> seed{0x5a17c3};
    body = "msg=" + signalling_codec::encode(std::vector<uint8_t>(body.begin(), body.end()), seed.fetch_add(7919));
  }
  ex.respond(reply.status, body);
}

}  // namespace tessara::peers
