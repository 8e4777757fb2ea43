#pragma once
// Answers to HTTP authentication challenges ("WWW-Authenticate": Basic, and Digest with MD5,
// MD5-sess, SHA-256 or SHA-256-sess and qop "auth" or none), made for one request from the account
// it was given. A Digest challenge marked stale="true" asks for the same account with a fresh nonce.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/UrlRequest.h"

namespace platform::net {

class HttpAuth {
 public:
  enum class Scheme { None, Basic, Digest };
  struct Challenge {
    Scheme scheme = Scheme::None;
    std::string realm, nonce, opaque, qop, algorithm;
    bool stale = false;  // the nonce ran out: the account was right
  };

  // The strongest challenge offered among the fields (Digest with SHA-256 before Digest with MD5
  // before Basic); scheme None when none is understood.
  static Challenge pick(const std::vector<std::string>& wwwAuthenticate);
  // The "Authorization" value answering the challenge for method and request URI (path?query).
  // cnonce is random unless given (tests).
  static std::string authorization(const Challenge& challenge, const Credentials& account, std::string_view method,
                                   std::string_view uri, std::string_view cnonce = {});
  // Whether Basic credentials may answer a challenge from challengeUrl for a request made to
  // requestUrl: only to the host the account was given for (same scheme, host and port), wherever
  // that host is. A redirect elsewhere, or from https down to http, never gets them.
  static bool basicAllowed(std::string_view requestUrl, std::string_view challengeUrl);
  // Whether a new challenge met at challengeUrl, after our answer was made for authorizedUrl, is
  // one a redirect moved on to: another address of the request's own host, which challenges for
  // that address and is answered anew there. Only a plain GET moves on, never to another host,
  // and at most max(1, maxRedirects) times (redirectChallenges is how many it has so far).
  static bool movedOnWithinHost(const UrlRequest& request, const std::string& authorizedUrl,
                                const std::string& challengeUrl, long redirectChallenges);
};

}  // namespace platform::net
