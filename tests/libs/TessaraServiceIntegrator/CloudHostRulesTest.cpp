// Which hosts may receive the account's requests, and how the sign-in redirect is read.
#include <gtest/gtest.h>

#include "libs/TessaraServiceIntegrator/CloudHostRules.h"
#include "libs/TessaraServiceIntegrator/tessaraPortalAnswer.h"

namespace {

// A suffix matches a whole host or its end after a dot, in any letter case. A port may follow but
// must be a usable number: 8443 passes, while 0, 70000 and a bare ":" refuse the host.
TEST(CloudHostRules, TrustedHosts) {
  const std::vector<std::string> suffixes = {"tessaracloud.com", "cloud.test"};
  struct Case {
    const char* host;
    bool trusted;
  };
  for (const auto& c : std::vector<Case>{
           {"api.tessaracloud.com", true},
           {"tessaracloud.com", true},
           {"API.TessaraCloud.COM", true},
           {"eu.api.cloud.test:8443", true},
           {"eviltessaracloud.com", false},  // no "." before the suffix
           {"tessaracloud.com.evil.example", false},
           {"evil.example/tessaracloud.com", false},
           {"user@api.tessaracloud.com", false},
           {"api.tessaracloud.com:0", false},
           {"api.tessaracloud.com:70000", false},
           {"api.tessaracloud.com:", false},
           {"api..tessaracloud.com", false},
           {" api.tessaracloud.com", false},
           {"", false},
       }) {
    EXPECT_EQ(cloudhost::isTrustedHost(c.host, suffixes), c.trusted) << c.host;
  }
  // Trust comes from the list alone: a host accepted above is refused once the list is empty.
  EXPECT_FALSE(cloudhost::isTrustedHost("api.tessaracloud.com", {}));
}

TEST(CloudHostRules, SignInRedirect) {
  // Neither the unknown parameter "other" nor the fragment behind it keeps the redirect from being
  // valid.
  auto r = cloudhost::parseSignInRedirect(
      "http://localhost?access_token=T%2B1&req_region=eu&target_site=wwwapi.x&api_site=api.x:1&email_verified=1"
      "&account_expired=0&tos=1&other=z#frag");
  ASSERT_TRUE(r.valid);
  // Decoding would turn "T%2B1" into "T+1", so whoever uses the token gets it still escaped.
  EXPECT_EQ(r.accessToken, "T%2B1");  // kept as it stands
  EXPECT_EQ(r.reqRegion, "eu");
  EXPECT_EQ(r.targetSite, "wwwapi.x");
  EXPECT_EQ(r.apiSite, "api.x:1");
  EXPECT_EQ(r.tos, "1");
  EXPECT_FALSE(cloudhost::parseSignInRedirect("http://localhost?error=denied").valid);
  // The name counts as a query parameter, not as part of the path.
  EXPECT_FALSE(cloudhost::parseSignInRedirect("http://localhost/access_token").valid);
  // Presence of the name decides validity, even without "=", so a valid redirect can still carry
  // an empty token.
  auto bare = cloudhost::parseSignInRedirect("x?access_token");
  EXPECT_TRUE(bare.valid);
  EXPECT_EQ(bare.accessToken, "");
}

TEST(PortalAnswer, DecodingAndFields) {
  EXPECT_EQ(tessaraPortalAnswer::percentDecode("a%2Cb%20c"), "a,b c");
  // An escape needs two hex digits; a cut-off or malformed one fails the whole decoding instead of
  // passing through as text.
  EXPECT_FALSE(tessaraPortalAnswer::percentDecode("a%2"));
  EXPECT_FALSE(tessaraPortalAnswer::percentDecode("%G0"));
  auto a = tessaraPortalAnswer::read("redirect,https://www2.cloud.test \r\n");
  EXPECT_EQ(a.kind, tessaraPortalAnswer::Kind::Redirect);
  EXPECT_EQ(a.host, "www2.cloud.test");
  // A host written with its closing "/" is the same host; anything after the "/" is not a host.
  EXPECT_EQ(tessaraPortalAnswer::read("redirect,https://www2.cloud.test/\n").host, "www2.cloud.test");
  // All closing slashes go and the port stays.
  EXPECT_EQ(cloudhost::hostAfterSlashes("http://api.cloud.test:8443//"), "api.cloud.test:8443");
  EXPECT_EQ(cloudhost::hostAfterSlashes("http://api.cloud.test/x"), "api.cloud.test/x");
  EXPECT_EQ(cloudhost::hostAfterSlashes("http:///"), "");
  // Only the line of twelve fields counts, not the "success," line or the blank one.
  EXPECT_EQ(tessaraPortalAnswer::read("success,\n1,2,3,4,5,6,7,8,9,10,11,12\n\n").deviceLines, 1);
  EXPECT_EQ(tessaraPortalAnswer::read("fail,").message, "");
  // C3 opens a two-byte sequence whose second byte never comes.
  EXPECT_EQ(tessaraPortalAnswer::read("caf%C3").kind, tessaraPortalAnswer::Kind::ApiError);  // not UTF-8
}

}  // namespace
