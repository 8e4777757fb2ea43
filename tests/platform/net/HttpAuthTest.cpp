// Digest and Basic answers against the published examples, and which challenge is answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/HttpAuth.h"

using platform::net::Credentials;
using platform::net::HttpAuth;

namespace {

// Checks how an answer to an HTTP authentication challenge is built, and when one may be given at
// all. Raw header fields go through pick, which settles on one challenge; that challenge then goes
// with an account, method, path and client nonce to authorization, and field takes single
// parameters out of the resulting text. The last two tests need no challenge text and decide from
// addresses, method and hop counts alone. field uses the first "name=" it finds, drops the quotes
// around a quoted value, reads a bare one up to the next comma or the end, and gives an empty
// string for an absent name.
std::string field(const std::string& answer, const std::string& name) {
  const auto at = answer.find(name + "=");
  if (at == std::string::npos) return {};
  auto start = at + name.size() + 1;
  if (answer[start] == '"') return answer.substr(start + 1, answer.find('"', start + 1) - start - 1);
  return answer.substr(start, answer.find(',', start) - start);
}

}  // namespace

// RFC 7616's worked example, for MD5 and SHA-256.
TEST(HttpAuth, DigestAnswersMatchThePublishedExample) {
  const std::string nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
  // The client nonce is passed in instead of being drawn at random because the expected response
  // hashes it together with the server's nonce; any other value would change both digests below.
  const std::string cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
  struct Case {
    const char* algorithm;
    const char* response;
  };
  const Case cases[] = {{"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
                        {"SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"}};
  for (const auto& c : cases) {
    // qop offers two choices inside one quoted value, so the comma in "auth, auth-int" must not be
    // taken for the start of the next parameter; algorithm follows it unquoted.
    const std::string header =
        std::string("Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=") + c.algorithm +
        ", nonce=\"" + nonce + "\", opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"";
    const auto challenge = HttpAuth::pick({header});
    ASSERT_EQ(challenge.scheme, HttpAuth::Scheme::Digest) << c.algorithm;
    const auto answer =
        HttpAuth::authorization(challenge, Credentials{"Mufasa", "Circle of Life"}, "GET", "/dir/index.html", cnonce);
    EXPECT_EQ(field(answer, "response"), c.response) << answer;
    EXPECT_EQ(field(answer, "algorithm"), c.algorithm) << answer;
    EXPECT_EQ(field(answer, "qop"), "auth");
    // This is the use count of the nonce, eight hex digits starting at 1. It is part of what the
    // response hashes, so a different start would break the digest as well.
    EXPECT_EQ(field(answer, "nc"), "00000001");
    EXPECT_EQ(field(answer, "opaque"), "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS");
  }
}

TEST(HttpAuth, TheStrongestUnderstoodChallengeIsAnswered) {
  struct Case {
    // One string per header field, in the order received. The first one also labels a failure, so
    // a row needs at least one.
    std::vector<std::string> fields;
    HttpAuth::Scheme scheme;
    std::string algorithm;
    bool stale;
  };
  // Digest wins over Basic and SHA-256 over MD5 or an unnamed algorithm, wherever it stands in the
  // list. SHA-512-256 is not understood, so the Basic beside it is picked; a Digest that offers
  // only auth-int is passed over, which leaves None. An omitted algorithm is reported as an empty
  // string, and the value of stale is read without regard to case.
  const Case cases[] = {
      {{"Basic realm=\"x\"", "Digest realm=\"x\", nonce=\"n\", algorithm=MD5"}, HttpAuth::Scheme::Digest, "MD5", false},
      {{"Digest realm=\"x\", nonce=\"n\", algorithm=MD5", "Digest realm=\"x\", nonce=\"n\", algorithm=SHA-256"},
       HttpAuth::Scheme::Digest,
       "SHA-256",
       false},
      {{"Digest realm=\"x\", nonce=\"n\", algorithm=SHA-256", "Digest realm=\"x\", nonce=\"n\""},
       HttpAuth::Scheme::Digest,
       "SHA-256",
       false},
      {{"Digest realm=\"x\", nonce=\"n\", algorithm=SHA-512-256", "Basic realm=\"x\""},
       HttpAuth::Scheme::Basic,
       "",
       false},
      {{"Digest realm=\"x\", nonce=\"n2\", stale=TRUE"}, HttpAuth::Scheme::Digest, "", true},
      {{"Digest realm=\"x\", nonce=\"n2\", stale=false"}, HttpAuth::Scheme::Digest, "", false},
      {{"Digest realm=\"x\", nonce=\"n\", qop=\"auth-int\""}, HttpAuth::Scheme::None, "", false},
      {{"Negotiate abc"}, HttpAuth::Scheme::None, "", false},
  };
  for (const auto& c : cases) {
    const auto got = HttpAuth::pick(c.fields);
    EXPECT_EQ(got.scheme, c.scheme) << c.fields[0];
    EXPECT_EQ(got.algorithm, c.algorithm) << c.fields[0];
    EXPECT_EQ(got.stale, c.stale) << c.fields[0];
  }
}

TEST(HttpAuth, SessionVariantsHashTheNonceIntoTheAccountPart) {
  // The members are filled by position and several neighbours are strings, so a reordered
  // Challenge could still compile here with its values in the wrong places.
  HttpAuth::Challenge plain{HttpAuth::Scheme::Digest, "r", "n", "", "auth", "SHA-256", false};
  HttpAuth::Challenge session = plain;
  // Everything but the algorithm is equal in the two challenges, the client nonce "c" included, so
  // only the -sess step can make the responses differ.
  session.algorithm = "SHA-256-sess";
  const Credentials account{"u", "p"};
  const auto a = HttpAuth::authorization(plain, account, "GET", "/", "c");
  const auto b = HttpAuth::authorization(session, account, "GET", "/", "c");
  EXPECT_NE(field(a, "response"), field(b, "response"));
  // SHA-256 gives 256 bits, written as 64 hex digits of 4 bits each; the -sess form must not fall
  // back to MD5's 32.
  EXPECT_EQ(field(b, "response").size(), 64u);
  EXPECT_EQ(field(b, "algorithm"), "SHA-256-sess");
}

// Basic goes to the host the account was given for, wherever it is (a router on the home network
// asks for it in the clear), and never to another host a redirect leads to.
TEST(HttpAuth, BasicAnswersOnlyTheRequestsOwnHost) {
  struct Case {
    const char* request;
    const char* challenge;
    bool allowed;
  };
  // Scheme, host and port all have to agree, while path, query, user name and the host's letter
  // case do not count. A port left out equals the scheme's default, so http without a port matches
  // :80 and https matches :443. The host is compared whole: 192.168.0.1.evil.test begins like the
  // allowed address and is still refused. Two equal ftp addresses, or two empty ones, get no
  // answer either.
  const Case cases[] = {
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a", true},
      {"http://192.168.0.1/goform/form_login", "http://192.168.0.1:80/goform/form_login", true},
      {"http://[::1]:81/x", "http://[::1]:81/y?z", true},
      {"https://Router.Example:443/x", "https://router.example/y", true},
      {"http://admin@10.0.0.2:81/x", "http://10.0.0.2:81/x", true},
      {"http://192.168.0.1/x", "http://192.168.0.2/x", false},           // redirected to another host
      {"http://192.168.0.1:80/x", "http://192.168.0.1:8080/x", false},   // another port
      {"https://192.168.0.1/x", "http://192.168.0.1:443/x", false},      // down to plain http
      {"http://192.168.0.1/x", "http://192.168.0.1.evil.test/x", false},
      {"ftp://192.168.0.1/x", "ftp://192.168.0.1/x", false},
      {"", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HttpAuth::basicAllowed(c.request, c.challenge), c.allowed) << c.request << " -> " << c.challenge;
}

// A challenge after our answer is answered anew only where a plain GET's redirect moved on within
// the request's own host, and only for as many hops as the request follows.
TEST(HttpAuth, MovedOnWithinHostOnlyForAPlainGetOnTheSameHost) {
  struct Case {
    const char* method;
    const char* authorized;
    const char* challenge;
    long maxRedirects;
    long hopsSoFar;
    bool movedOn;
  };
  const char* kRequest = "http://127.0.0.1:8080/a";
  // The port may change here, unlike in the Basic rule. With a limit of 10, hop count 9 still
  // passes and 10 does not; with a limit of 0 the first hop passes and the second does not, so the
  // limit acts as if it were at least 1. An empty method counts as GET, in any letter case.
  const Case cases[] = {
      {"GET", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", 10, 0, true},
      {"", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", 10, 0, true},
      {"get", "http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", 10, 9, true},  // another port, same host
      {"POST", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", 10, 0, false},
      {"GET", "", "http://127.0.0.1:8080/b", 10, 0, false},                         // nothing answered yet
      {"GET", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a", 10, 0, false},  // the same address again
      {"GET", "http://127.0.0.1:8080/a", "http://127.0.0.2:8080/b", 10, 0, false},  // another host
      {"GET", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", 10, 10, false},
      {"GET", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", 0, 0, true},  // one hop even so
      {"GET", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", 0, 1, false},
  };
  for (const auto& c : cases) {
    platform::net::UrlRequest request;
    request.url = kRequest;
    request.method = c.method;
    request.maxRedirects = c.maxRedirects;
    EXPECT_EQ(HttpAuth::movedOnWithinHost(request, c.authorized, c.challenge, c.hopsSoFar), c.movedOn)
        << c.method << " " << c.authorized << " -> " << c.challenge << " after " << c.hopsSoFar;
  }
}
