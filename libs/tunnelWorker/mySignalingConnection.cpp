/*
 * Sends signed, encrypted requests to a signalling server over HTTP GET and hands the decoded
 * replies to a delegate. A request is signed, encrypted with a key made for that message, wrapped
 * in an envelope and turned into URL text by a codec whose alphabet and swaps come from the
 * settings. Asynchronous requests each have a record in urlConnArray_; connection callbacks find
 * it by the connection's address, and complete() removes it before the delegate is called.
 * Synchronous requests use no record and answer the delegate before they return. In both cases
 * only status 200 counts as a reply, and replies without the codec's prefix pass through as plain
 * text.
 */
#include "mySignalingConnection.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

#include "myDebugPrint.h"
#include "platform/crypto/Aes.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/Settings.h"
#include "platform/net/UrlLoader.h"

namespace {
constexpr uint64_t kTraceBitMySignalingConnection = 0x10000;
constexpr uint64_t kLevelWarningMySignalingConnection = 2;
constexpr uint64_t kLevelNotice = 4;
constexpr char kPad = '$';

using platform::net::UrlConnection;
using platform::net::UrlError;
using platform::net::UrlRequest;

// The codec's shared definition, read once from the settings both ends use.
struct Codec {
  // Either 64 characters or empty. Empty means no usable codec, and codecEncode then returns an
  // empty string.
  std::string alphabet;
  // Character to six-bit value. Characters outside the alphabet map to 0, so decoding does not
  // reject them; the pad maps to 255, and the bits it disturbs belong to bytes that are dropped.
  std::array<uint8_t, 256> reverse{};
  std::vector<std::pair<size_t, size_t>> swaps;

  Codec() {
    alphabet = platform::settingString("signalling", "codecAlphabet");
    if (alphabet.size() != 64) alphabet.clear();
    reverse.fill(0);
    for (size_t i = 0; i < alphabet.size(); ++i) reverse[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
    reverse[static_cast<uint8_t>(kPad)] = 255;
    const platform::Value& pairs = platform::settings("signalling").value("codecSwapPairs", platform::Value::array());
    for (const auto& p : pairs) {
      if (!p.is_array() || p.size() != 2) continue;
      const int64_t a = platform::intValue(p[0]), b = platform::intValue(p[1]);
      // Positions are limited to the first eight characters, the shortest length codecDecode
      // accepts. A pair such as 3 and 9 is ignored.
      if (a >= 0 && a < 8 && b >= 0 && b < 8) swaps.emplace_back(static_cast<size_t>(a), static_cast<size_t>(b));
    }
  }
  // Encoding and decoding both apply the pairs in the same order, so the exchange undoes itself
  // only while no position occurs in two pairs. With pairs 0-1 and 1-2, a second pass would not
  // restore the text.
  void exchange(std::string& text) const {
    for (auto [a, b] : swaps)
      if (a < text.size() && b < text.size()) std::swap(text[a], text[b]);
  }
};

// Built on first use and kept for the life of the process, so later changes to these settings have
// no effect.
const Codec& codec() {
  static const Codec c;
  return c;
}

// The seed values of every instance come from one generator.
uint32_t nextSeed() {
  // The generator is shared by all instances and is not thread-safe by itself, hence the lock.
  static std::mutex mu;
  static std::mt19937 gen(std::random_device{}());
  std::lock_guard lk(mu);
  return gen();
}

double requestTimeout() {
  return static_cast<double>(platform::settingInt("signalling", "requestTimeoutSeconds", 5));
}

// Replies may carry a relay session's token (a trigger reply's eighth field): traces show the
// fields before it only.
std::string masked(const std::string& text) {
  // Cuts behind the seventh comma: "a,b,c,d,e,f,g,h" becomes "a,b,c,d,e,f,g,XXX". Text with fewer
  // commas is returned whole.
  size_t commas = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' && ++commas == 7) return text.substr(0, i + 1) + "XXX";
  }
  return text;
}

// Only a timeout has its own event; every other error becomes the general failure event.
int64_t eventFor(const UrlError& e) {
  return e.code == platform::net::UrlErrorCode::TimedOut ? mySignalingConnection::kEventTimeout
                                                         : mySignalingConnection::kEventFailure;
}
}  // namespace

// Touching codec() here reads the settings when the first instance is made instead of in the
// middle of a request.
std::shared_ptr<mySignalingConnection> mySignalingConnection::initData() {
  auto c = std::make_shared<mySignalingConnection>(Token{});
  (void)codec();
  myDebugPrint(kLevelNotice, "mySignalingConn library version: %.1f , SVN version: %s\n", 1.2, "xported");
  return c;
}

mySignalingConnection::~mySignalingConnection() = default;

std::array<uint8_t, 16> mySignalingConnection::md5Hash(std::string_view a, std::string_view b) {
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a).append(b);
  return platform::crypto::md5(joined);
}

std::optional<std::vector<uint8_t>> mySignalingConnection::myAES256Encrypt(std::span<const uint8_t> data,
                                                                           std::span<const uint8_t> key) {
  return platform::crypto::aes256EcbEncrypt(data, key);
}

std::optional<std::vector<uint8_t>> mySignalingConnection::myAES256Decrypt(std::span<const uint8_t> data,
                                                                           std::span<const uint8_t> key) {
  return platform::crypto::aes256EcbDecrypt(data, key);
}

// Folds the 16 digest bytes into 4 by XOR of every fourth byte and writes them as 8 upper-case hex
// digits. The other end must join parameter and key in the same order to get the same result.
std::string mySignalingConnection::signature(const std::string& parameter, const std::string& authKey) {
  const auto d = md5Hash(parameter, authKey);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t b = d[i] ^ d[i + 4] ^ d[i + 8] ^ d[i + 12];
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

// Turns each 3 bytes into 4 characters behind a leading group that carries a random 24-bit seed,
// so equal input gives different text each time. 4 bytes need 2 groups and give 4 + 8 = 12
// characters, the last two of them pads.
std::string mySignalingConnection::codecEncode(std::span<const uint8_t> bytes) {
  const Codec& c = codec();
  if (c.alphabet.empty()) return {};
  auto put = [&](std::string& out, uint32_t v) {
    // Lowest six bits first: the value 65 is written as alphabet entries 1, 1, 0, 0. codecDecode
    // rebuilds its words in the same order.
    for (int shift = 0; shift < 24; shift += 6) out.push_back(c.alphabet[(v >> shift) & 63]);
  };
  const size_t n = bytes.size();
  const size_t groups = (n + 2) / 3;
  std::string out;
  out.reserve(4 * groups + 4);
  uint32_t v = nextSeed() & 0xFFFFFF;
  put(out, v);
  for (size_t g = 0; g < groups; ++g) {
    uint32_t word = 0;
    for (size_t k = 0; k < 3; ++k) {
      const size_t i = g * 3 + k;
      if (i < n) word |= static_cast<uint32_t>(bytes[i]) << (8 * k);
    }
    // Each group is chained to the one before it. With seed 0x111111 and a first word of 0x000041
    // the group holds 0x111150, and decoding XORs the two neighbours to get 0x000041 back.
    v ^= word;
    put(out, v);
  }
  // The overwritten characters hold no input bits: one leftover byte lies in the first two
  // characters of its group, two leftover bytes in the first three.
  if (n % 3 == 1) {
    out[out.size() - 1] = kPad;
    out[out.size() - 2] = kPad;
  } else if (n % 3 == 2) {
    out[out.size() - 1] = kPad;
  }
  // Comes after the padding, because in an 8-character text the pads themselves can be moved.
  c.exchange(out);
  return out;
}

// Needs the seed group and at least one data group, in whole groups of 4. The size check uses the
// length before pads are removed: 12 characters count as 6 bytes, so capacity must be at least 7
// even if two pads bring the result down to 4.
std::optional<std::vector<uint8_t>> mySignalingConnection::codecDecode(std::string_view text, size_t capacity) {
  const size_t m = text.size();
  if (m < 8 || m % 4 != 0 || 3 * (m - 4) / 4 >= capacity) return std::nullopt;
  const Codec& c = codec();
  std::string t(text);
  // Must run before anything is read: both the seed group and the pads may have been moved.
  c.exchange(t);
  auto word = [&](size_t at) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w |= static_cast<uint32_t>(c.reverse[static_cast<uint8_t>(t[at + k])]) << (6 * k);
    return w;
  };
  std::vector<uint8_t> out;
  out.reserve(3 * (m - 4) / 4);
  uint32_t prev = word(0);
  for (size_t at = 4; at < m; at += 4) {
    const uint32_t w = word(at);
    const uint32_t v = prev ^ w;
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    // The chain continues with the encoded group, not with the decoded value.
    prev = w;
  }
  if (t[m - 1] == kPad) {
    out.pop_back();
    if (t[m - 2] == kPad) out.pop_back();
  }
  return out;
}

// Builds the msg value in three layers: signed parameter, cipher text in an envelope, codec text.
// The signature covers the parameter without the "&s=" part. An empty result means that encryption
// failed or the codec has no alphabet.
std::string mySignalingConnection::newDataEncode(const std::string& parameter, const std::string& authKey,
                                                 const std::string& tessaraNo) {
  // Read once, because the same time goes into the key and, as et, into the envelope; two readings
  // could differ by a second and the receiver would derive another key.
  const long t = static_cast<long>(std::time(nullptr));
  const std::string plain = parameter + "&s=" + signature(parameter, authKey);
  // The key exists only for this one message.
  const auto key = platform::crypto::sha256(authKey + std::to_string(t));
  const auto cipher = myAES256Encrypt(platform::crypto::bytesOf(plain), key);
  if (!cipher) return {};
  const std::string envelope =
      "ed=" + platform::crypto::base64Encode(*cipher) + "&em=2&et=" + std::to_string(t) + "&no=" + tessaraNo;
  return codecEncode(platform::crypto::bytesOf(envelope));
}

// Gives no value only for an empty reply. Text without the "msg=" prefix, or with a body the codec
// refuses, is returned as received, so callers must be ready for text that is not a valid answer.
std::optional<std::string> mySignalingConnection::dataDecode(std::span<const uint8_t> reply) {
  if (reply.empty()) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(reply.data()), reply.size());
  if (!text.starts_with("msg=")) return text;
  auto decoded = codecDecode(std::string_view(text).substr(4), reply.size());
  if (!decoded) {
    myDebugPrint(kTraceBitMySignalingConnection, "%p Decode failure, invalid ciphertext\n", static_cast<const void*>(reply.data()));
    return text;
  }
  std::string out(decoded->begin(), decoded->end());
  myDebugPrint(kTraceBitMySignalingConnection, "%p Decode success --- [%s]\n", static_cast<const void*>(reply.data()), masked(out).c_str());
  return out;
}

// Type 1 picks the first path and type 5 the last. The relay code sends its signalling keep-alive
// as type 2 and its channel release as type 3.
std::string mySignalingConnection::urlFor(int64_t reqType, const std::string& sigServer, const std::string& msg) {
  static constexpr const char* kPaths[] = {"/tssmw.php", "/tssmg.php", "/tssmc.php", "/tssml.php", "/tssmi.php"};
  if (reqType < 1 || reqType > 5) return {};
  return "http://" + sigServer + kPaths[reqType - 1] + "?msg=" + msg;
}

// This form does not wait for the reply; the overload with optionSyn can.
int32_t mySignalingConnection::sendReqToSignalSev(std::weak_ptr<mySignalingConnectionDelegate> delegate,
                                                  std::string_view parameter, std::string_view tessaraNo,
                                                  std::string_view authKey, int64_t reqType,
                                                  std::string_view sigServer) {
  return send(std::move(delegate), std::string(parameter), std::string(tessaraNo), std::string(authKey), reqType, false,
              std::string(sigServer));
}

int32_t mySignalingConnection::sendReqToSignalSev(std::weak_ptr<mySignalingConnectionDelegate> delegate,
                                                  std::string_view parameter, std::string_view tessaraNo,
                                                  std::string_view authKey, int64_t reqType, bool optionSyn,
                                                  std::string_view sigServer) {
  // The mode belongs to this one call: a later plain call must not block its caller.
  return send(std::move(delegate), std::string(parameter), std::string(tessaraNo), std::string(authKey), reqType,
              optionSyn, std::string(sigServer));
}

// A result of 0 says that the request was issued, not that it succeeded; the outcome reaches the
// delegate only. -1 means that nothing was sent and no callback will follow.
int mySignalingConnection::send(std::weak_ptr<mySignalingConnectionDelegate> delegate, const std::string& parameter,
                                const std::string& tessaraNo, const std::string& authKey, int64_t reqType,
                                bool synchronous, const std::string& sigServer) {
  // Types above 5 have no address: they are refused like a type that is not positive.
  if (parameter.empty() || reqType <= 0 || reqType > 5) {
    myDebugPrint(kTraceBitMySignalingConnection, "%p << %s : Variables are error!\n", static_cast<void*>(this), "sendReqToSignalSev");
    return -1;
  }
  const std::string msg = newDataEncode(parameter, authKey, tessaraNo);
  UrlRequest request;
  request.url = urlFor(reqType, sigServer, msg);
  request.method = "GET";
  request.timeoutSeconds = requestTimeout();
  request.followRedirects = false;
  request.headers.add("Cache-Control", "no-cache");
  request.headers.add("Pragma", "no-cache");
  if (synchronous) {
    sendSynchronously(delegate, tessaraNo, request);
    return 0;
  }
  auto record = std::make_unique<signalConnMappingData>();
  record->delegate = std::move(delegate);
  record->tessaraNo = tessaraNo;
  // Stays valid when the vector grows, since growth moves the owning pointers and not the records.
  auto* raw = record.get();
  // The record is listed before the connection starts, because the callbacks look it up in this
  // array and ignore connections they cannot find.
  urlConnArray_.push_back(std::move(record));
  raw->urlSession = UrlConnection::start(request, weak_from_this());
  myDebugPrint(kTraceBitMySignalingConnection, "%p Create signalServerSession = %p, URL=%s timeout=%.1f\n", static_cast<void*>(this),
               static_cast<void*>(raw->urlSession.get()), request.url.c_str(), request.timeoutSeconds);
  return 0;
}

// Blocks the calling thread until the reply, an error or the timeout, and calls the delegate
// before it returns. The reply limit of 1 << 20 bytes matches the one in didReceiveData.
void mySignalingConnection::sendSynchronously(const std::weak_ptr<mySignalingConnectionDelegate>& delegate,
                                              const std::string& tessaraNo, const UrlRequest& request) {
  auto keep = shared_from_this();
  const auto result = platform::net::UrlLoader::sendSynchronousRequest(request, 1 << 20);
  std::optional<UrlError> error = result.error;
  if (!error && result.response.statusCode != 200)
    error = UrlError{platform::net::UrlErrorCode::BadServerResponse,
                     "HTTP status " + std::to_string(result.response.statusCode), request.url};
  const auto body = error ? std::nullopt : dataDecode(result.body);
  myDebugPrint(kTraceBitMySignalingConnection, "%p send clean signal and receive [%s] before app terminate\n", static_cast<void*>(this),
               body ? masked(*body).c_str() : "(null)");
  // The channel release passes an empty delegate, so for it the result ends here.
  auto d = delegate.lock();
  if (!d) return;
  if (error)
    d->onSignalSevConnection(*this, tessaraNo, eventFor(*error), *error);
  else
    d->onSignalSevConnection(*this, tessaraNo, body);
}

// Forgets every outstanding request for the number without telling the delegates. The records are
// collected first and destroyed when the method returns, so nothing their destruction sets off can
// disturb the loop.
void mySignalingConnection::disConnection(const std::string& tessaraNo) {
  std::vector<std::unique_ptr<signalConnMappingData>> doomed;
  for (auto it = urlConnArray_.begin(); it != urlConnArray_.end();) {
    if ((*it)->tessaraNo == tessaraNo) {
      doomed.push_back(std::move(*it));
      it = urlConnArray_.erase(it);
    } else {
      ++it;
    }
  }
}

// An end result is normal for a callback that arrives after disConnection or complete() has
// removed the record; callers then do nothing.
std::vector<std::unique_ptr<signalConnMappingData>>::iterator mySignalingConnection::find(const UrlConnection& conn) {
  for (auto it = urlConnArray_.begin(); it != urlConnArray_.end(); ++it)
    if ((*it)->urlSession.get() == &conn) return it;
  myDebugPrint(kLevelWarningMySignalingConnection, "Can't find the connMappingData by NSURLSession %p\n", static_cast<const void*>(&conn));
  return urlConnArray_.end();
}

// A new response starts with an empty body, so bytes from an earlier one on the same connection
// are not mixed in.
void mySignalingConnection::didReceiveResponse(UrlConnection& conn, const platform::net::UrlResponse& response) {
  auto it = find(conn);
  if (it == urlConnArray_.end()) return;
  (*it)->receiveData.clear();
  (*it)->httpStatus = response.statusCode;
  myDebugPrint(kTraceBitMySignalingConnection, "%p <> %s conn=%p, time=%ld, allHeaderFields=%zu statusCode=%d\n", static_cast<void*>(this),
               "didReceiveResponse", static_cast<void*>(&conn), static_cast<long>(std::time(nullptr)),
               response.headers.list.size(), static_cast<int>(response.statusCode));
}

void mySignalingConnection::didReceiveData(UrlConnection& conn, std::span<const uint8_t> bytes) {
  auto it = find(conn);
  if (it == urlConnArray_.end()) return;
  auto& buf = (*it)->receiveData;
  // A reply is a line of text; a server that streams without end is cut off.
  if (buf.size() + bytes.size() > (1u << 20)) {
    // complete() destroys the record that owns buf, so buf must not be used after this call.
    complete(conn, UrlError{platform::net::UrlErrorCode::DataLengthExceedsMaximum, "reply too long", ""});
    return;
  }
  buf.insert(buf.end(), bytes.begin(), bytes.end());
}

void mySignalingConnection::didFinishLoading(UrlConnection& conn) {
  complete(conn, std::nullopt);
}

void mySignalingConnection::didFailWithError(UrlConnection& conn, const UrlError& error) {
  complete(conn, error);
}

// Every asynchronous request that is not dropped ends here, once: the record leaves the array
// first, so a later callback for the same connection finds nothing.
void mySignalingConnection::complete(UrlConnection& conn, const std::optional<UrlError>& failure) {
  auto it = find(conn);
  if (it == urlConnArray_.end()) return;
  auto keep = shared_from_this();
  // Taken out before the delegate runs, because the delegate may send or drop requests and so
  // change the array under the iterator. The local record also keeps the data used below until the
  // method returns.
  std::unique_ptr<signalConnMappingData> record = std::move(*it);
  urlConnArray_.erase(it);
  std::optional<UrlError> error = failure;
  // Only a 200 answer is the server's reply; an error page or a proxy's answer is a failure.
  if (!error && record->httpStatus != 200)
    error = UrlError{platform::net::UrlErrorCode::BadServerResponse,
                     "HTTP status " + std::to_string(record->httpStatus), conn.request().url};
  auto d = record->delegate.lock();
  if (error) {
    if (d) d->onSignalSevConnection(*this, record->tessaraNo, eventFor(*error), *error);
    return;
  }
  // An empty 200 reply still goes to the reply callback, as a body without a value, not to the
  // error callback.
  const auto body = dataDecode(record->receiveData);
  if (d) d->onSignalSevConnection(*this, record->tessaraNo, body);
}
