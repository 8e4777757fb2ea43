/*
 * Runs one plain and one TLS server that answer the same endpoints under a common path prefix. A
 * subclass registers its endpoints with route(), which wraps each one in a fixed sequence: the
 * endpoint's check, then a scripted answer if one is pending, then the subclass's own answer.
 * Faults, challenges and log calls are passed on to both servers, while the scripts live here
 * under mu_.
 */
#include "peers/localrecording/LRDevicePeer.h"

#include "platform/foundation/Value.h"

namespace tessara::peers {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string formDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      // An escape is decoded only when both hex digits are there: "%2F" gives 2 * 16 + 15 = 47, a
      // slash. A cut or malformed one such as "%4" or "%zz" is kept as it stands.
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

const std::string kPrefix = "/localrecording/";

}  // namespace

LRDevicePeer::LRDevicePeer(Options options) : options_(std::move(options)) {
  // A certificate is generated only when the caller gave none, so several peers can share one.
  if (!options_.certificate) options_.certificate = TlsCert::generate("lr-device");
  HttpPeer::Options plain;
  plain.bindAddress = options_.bindAddress;
  http_ = std::make_unique<HttpPeer>(plain);
  HttpPeer::Options secure = plain;
  secure.tls = true;
  secure.certificate = options_.certificate;
  https_ = std::make_unique<HttpPeer>(secure);
}

LRDevicePeer::~LRDevicePeer() {
  http_->stop();
  https_->stop();
}

void LRDevicePeer::script(const std::string& endpoint, int status, std::string body, std::string contentType,
                          int times) {
  std::lock_guard lk(mu_);
  scripts_[endpoint] = {status, std::move(body), std::move(contentType), times};
}

void LRDevicePeer::unscript(const std::string& endpoint) {
  std::lock_guard lk(mu_);
  scripts_.erase(endpoint);
}

bool LRDevicePeer::takeScript(const std::string& endpoint, Scripted& out) {
  std::lock_guard lk(mu_);
  auto it = scripts_.find(endpoint);
  if (it == scripts_.end() || it->second.times == 0) return false;
  out = it->second;
  // A negative count is left alone and so never runs out. A positive one drops to 0, after which
  // the entry stays in the map but no longer matches.
  if (it->second.times > 0) --it->second.times;
  return true;
}

void LRDevicePeer::misbehave(const std::string& endpoint, HttpPeer::Fault fault) {
  http_->misbehave(kPrefix + endpoint, fault);
  https_->misbehave(kPrefix + endpoint, fault);
}

void LRDevicePeer::requireAuth(HttpPeer::Auth scheme, const std::string& user, const std::string& password) {
  http_->requireAuth(scheme, user, password, "lr", kPrefix);
  https_->requireAuth(scheme, user, password, "lr", kPrefix);
}

std::vector<HttpPeerRequest> LRDevicePeer::requests() const {
  auto all = http_->requests();
  auto secure = https_->requests();
  all.insert(all.end(), secure.begin(), secure.end());
  return all;
}

std::optional<HttpPeerRequest> LRDevicePeer::lastRequest(const std::string& endpoint) const {
  std::optional<HttpPeerRequest> last;
  for (auto& r : requests())
    if (r.path == kPrefix + endpoint) last = r;
  return last;
}

size_t LRDevicePeer::requestCount(const std::string& endpoint) const {
  return http_->requestCount(kPrefix + endpoint) + https_->requestCount(kPrefix + endpoint);
}

void LRDevicePeer::clearLog() {
  http_->clearLog();
  https_->clearLog();
}

std::vector<std::pair<std::string, std::string>> LRDevicePeer::formPairs(std::string_view s) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!s.empty()) {
    const size_t amp = s.find('&');
    const std::string_view item = s.substr(0, amp);
    const size_t eq = item.find('=');
    // Empty items are skipped and a name without "=" gets an empty value: "a=1&&b" gives ("a",
    // "1") and ("b", ""). Splitting comes before decoding, so an escaped "&" or "=" stays part of
    // its value.
    if (!item.empty())
      out.emplace_back(formDecode(item.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : formDecode(item.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    s.remove_prefix(amp + 1);
  }
  return out;
}

std::string LRDevicePeer::formField(std::string_view encoded, std::string_view key) {
  // The first pair with the key wins. A missing key and an empty value both give an empty string.
  for (auto& [k, v] : formPairs(encoded))
    if (k == key) return v;
  return {};
}

void LRDevicePeer::route(const std::string& endpoint, std::function<bool(HttpExchange&)> check,
                         std::function<void(HttpExchange&)> answer) {
  // The same handler goes to every server, so a script's remaining count is shared between them:
  // with times 1, one request on either port uses it up. A request that fails the check returns
  // early and uses up nothing.
  auto handler = [this, endpoint, check, answer](HttpExchange& ex) {
    if (check && !check(ex)) return;
    Scripted s;
    if (takeScript(endpoint, s)) {
      ex.respond(s.status, s.body, s.contentType);
      return;
    }
    answer(ex);
  };
  http_->handle(kPrefix + endpoint, handler);
  https_->handle(kPrefix + endpoint, handler);
  for (HttpPeer* other : options_.alsoServeOn)
    if (other) other->handle(kPrefix + endpoint, handler);
}

void LRDevicePeer::json(HttpExchange& ex, const platform::Value& v) {
  ex.respond(200, v.dump(), "application/json");
}

}  // namespace tessara::peers
