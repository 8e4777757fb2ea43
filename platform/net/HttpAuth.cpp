/*
 * Turns the WWW-Authenticate fields of a refused request into the Authorization value for the next
 * attempt. pick() splits each field into scheme word and parameters and keeps one challenge, which
 * authorization() then answers with the account, the method and the URI. basicAllowed() and
 * movedOnWithinHost() decide from URLs alone whether an answer may be given after a redirect;
 * authorization() does not consult them, so a caller has to ask first. Nothing is kept between
 * calls.
 */
#include "platform/net/HttpAuth.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <map>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Random.h"
#include "platform/net/CurlEasy.h"

namespace platform::net {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 0x7F would be where char is signed.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// name=value pairs after the scheme word, values optionally quoted.
std::map<std::string, std::string> params(std::string_view s) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    const size_t eq = s.find('=', i);
    // Text with no further '=' ends the parsing, and the pairs read so far are kept.
    if (eq == std::string_view::npos) break;
    std::string name = lowerAscii(s.substr(i, eq - i));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    i = eq + 1;
    while (i < s.size() && s[i] == ' ') ++i;
    std::string value;
    // A quoted value may hold commas: realm="a, b", nonce=x gives realm "a, b" and then nonce "x".
    // Backslash escapes are undone here, so callers see the plain text.
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        value.push_back(s[i++]);
      }
      // Steps over the closing quote. When that quote is missing, i ends up one past the size,
      // which the outer loop's test still stops.
      ++i;
    } else {
      while (i < s.size() && s[i] != ',') value.push_back(s[i++]);
      while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    out[name] = value;
  }
  return out;
}

// Digest hashes are chained as hex text, not raw bytes, so each result can go straight into the
// next input.
std::string md5Hex(std::string_view s) {
  return crypto::toHex(crypto::md5(s));
}

std::string sha256Hex(std::string_view s) {
  return crypto::toHex(crypto::sha256(s));
}

// Rank of a Digest algorithm we answer (higher is stronger); 0 for one we do not. No algorithm
// named means MD5.
int digestRank(const std::string& algorithm) {
  const std::string a = lowerAscii(algorithm);
  if (a.empty() || a == "md5" || a == "md5-sess") return 1;
  if (a == "sha-256" || a == "sha-256-sess") return 2;
  return 0;
}

// Reverses the unescaping done in params(): a"b goes out as "a\"b".
std::string quotedValue(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

HttpAuth::Challenge HttpAuth::pick(const std::vector<std::string>& fields) {
  Challenge basic, digest;
  for (const auto& f : fields) {
    std::string_view v = f;
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    const size_t sp = v.find(' ');
    const std::string scheme = lowerAscii(v.substr(0, sp));
    // A scheme word standing alone has no parameters, so every get() below yields an empty text.
    const auto p = params(sp == std::string_view::npos ? std::string_view() : v.substr(sp + 1));
    auto get = [&](const char* k) {
      auto it = p.find(k);
      return it == p.end() ? std::string() : it->second;
    };
    if (scheme == "digest") {
      const std::string alg = get("algorithm");
      const int rank = digestRank(alg);
      // On equal rank the earlier challenge stays; a later one must be stronger to replace it. An
      // unknown algorithm skips the field, leaving a Basic challenge able to win.
      if (rank == 0 || (digest.scheme == Scheme::Digest && rank <= digestRank(digest.algorithm))) continue;
      const std::string qop = get("qop");
      // qop may list several values; "auth" is the one answered.
      std::string chosen;
      if (!qop.empty()) {
        size_t pos = 0;
        // For "auth-int, auth" the items are "auth-int" and "auth", and the second is chosen. The
        // last item sets pos to size + 1, which ends the loop.
        while (pos <= qop.size()) {
          size_t c = qop.find(',', pos);
          if (c == std::string::npos) c = qop.size();
          std::string item = lowerAscii(qop.substr(pos, c - pos));
          item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
          if (item == "auth") chosen = "auth";
          pos = c + 1;
        }
        // A qop list without "auth" rules the challenge out, whereas a missing qop leaves chosen
        // empty and selects the older response form in authorization().
        if (chosen.empty()) continue;
      }
      digest = {Scheme::Digest, get("realm"), get("nonce"), get("opaque"), chosen, alg, lowerAscii(get("stale")) == "true"};
    } else if (scheme == "basic") {
      basic = {Scheme::Basic, get("realm"), {}, {}, {}, {}, false};
    }
  }
  if (digest.scheme == Scheme::Digest) return digest;
  return basic;
}

std::string HttpAuth::authorization(const Challenge& c, const Credentials& account, std::string_view method,
                                    std::string_view uri, std::string_view cnonceIn) {
  if (c.scheme == Scheme::Basic) return "Basic " + crypto::base64Encode(account.user + ":" + account.password);
  if (c.scheme != Scheme::Digest) return {};
  const std::string alg = lowerAscii(c.algorithm);
  const auto hash = alg.starts_with("sha-256") ? &sha256Hex : &md5Hex;
  const bool session = alg.ends_with("-sess");
  // The same cnonce must serve the session key, the response and the header field, so it is fixed
  // once here.
  const std::string cnonce = cnonceIn.empty() ? crypto::toHex(crypto::randomBytes(8)) : std::string(cnonceIn);
  std::string ha1 = hash(account.user + ":" + c.realm + ":" + account.password);
  // The "-sess" variants bind the account hash to this nonce and cnonce.
  if (session) ha1 = hash(ha1 + ":" + c.nonce + ":" + cnonce);
  // The server repeats this hash, so method and uri must be exactly what the request line carries.
  const std::string ha2 = hash(std::string(method) + ":" + std::string(uri));
  // The hashes above take the plain texts; only the header field carries the escaped ones.
  std::string out = "Digest username=" + quotedValue(account.user) + ", realm=" + quotedValue(c.realm) +
                    ", nonce=" + quotedValue(c.nonce) + ", uri=" + quotedValue(uri);
  if (c.qop == "auth") {
    const std::string nc = "00000001";
    const std::string response = hash(ha1 + ":" + c.nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
    out += ", qop=auth, nc=" + nc + ", cnonce=" + quotedValue(cnonce) + ", response=" + quotedValue(response);
  } else {
    out += ", response=" + quotedValue(hash(ha1 + ":" + c.nonce + ":" + ha2));
    // Without qop the cnonce is sent only for a session algorithm, whose account hash the server
    // could not rebuild otherwise.
    if (session) out += ", cnonce=" + quotedValue(cnonce);
  }
  if (!c.algorithm.empty()) out += ", algorithm=" + c.algorithm;
  if (!c.opaque.empty()) out += ", opaque=" + quotedValue(c.opaque);
  return out;
}

namespace {

// "scheme://host:port" of an absolute http or https URL, the port written out; "" for anything
// else. User information before the host is no part of it.
std::string originOf(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) return {};
  const std::string scheme = lowerAscii(url.substr(0, sep));
  if (scheme != "http" && scheme != "https") return {};
  std::string_view rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  std::string host, port;
  // An IPv6 host holds colons itself: "[::1]:8080" must split after the bracket into "[::1]" and
  // "8080".
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return {};
    host = lowerAscii(rest.substr(0, close + 1));
    rest.remove_prefix(close + 1);
    if (!rest.empty() && rest.front() == ':') port = std::string(rest.substr(1));
  } else {
    const size_t colon = rest.find(':');
    host = lowerAscii(rest.substr(0, colon));
    if (colon != std::string_view::npos) port = std::string(rest.substr(colon + 1));
  }
  if (host.empty()) return {};
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return scheme + "://" + host + ":" + port;
}

}  // namespace

bool HttpAuth::basicAllowed(std::string_view requestUrl, std::string_view challengeUrl) {
  const std::string origin = originOf(requestUrl);
  // Without the empty test, two URLs that have no origin would compare as equal.
  return !origin.empty() && origin == originOf(challengeUrl);
}

bool HttpAuth::movedOnWithinHost(const UrlRequest& request, const std::string& authorizedUrl,
                                 const std::string& challengeUrl, long redirectChallenges) {
  const bool plainGet = request.method.empty() || strcasecmp(request.method.c_str(), "GET") == 0;
  // A challenge from the very address already answered means the answer was refused, so it does
  // not count as moving on. Only hosts are compared, so port and scheme may differ, unlike in
  // basicAllowed().
  return plainGet && !authorizedUrl.empty() && challengeUrl != authorizedUrl &&
         CurlEasy::parse(challengeUrl).host == CurlEasy::parse(request.url).host &&
         redirectChallenges < std::max(1L, request.maxRedirects);
}

}  // namespace platform::net
