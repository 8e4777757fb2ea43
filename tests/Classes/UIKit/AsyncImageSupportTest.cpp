#include "Classes/UIKit/AsyncImageSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(AsyncImageSupportTest, CredentialsComeOutOfTheAuthorityOnly) {
  struct Case {
    std::string in, url, user, pass;
  } cases[] = {
      {"http://admin:Secret@127.0.0.1:8080/Snap/A.jpg", "http://127.0.0.1:8080/Snap/A.jpg", "admin", "Secret"},
      {"https://u:p@ss@host/x", "https://host/x", "u", "p@ss"},
      {"http://user@host/x", "http://host/x", "user", ""},
      {"http://host/path/a@b.png", "http://host/path/a@b.png", "", ""},
      {"http://host/x?mail=a@b", "http://host/x?mail=a@b", "", ""},
      {"no-scheme@name", "no-scheme@name", "", ""},
      {"http://host/x", "http://host/x", "", ""},
  };
  for (const auto& c : cases) {
    auto t = AsyncImageSupport::stripCredentials(c.in);
    EXPECT_EQ(t.url, c.url) << c.in;
    EXPECT_EQ(t.username, c.user) << c.in;
    EXPECT_EQ(t.password, c.pass) << c.in;
  }
}

TEST(AsyncImageSupportTest, OnlySchemeAndHostAreLowerCased) {
  EXPECT_EQ(AsyncImageSupport::lowerCaseSchemeAndHost("HTTP://Cam.Example:80/Snap/IMG.JPG?Sig=AbC"),
            "http://cam.example:80/Snap/IMG.JPG?Sig=AbC");
  EXPECT_EQ(AsyncImageSupport::lowerCaseSchemeAndHost("HTTPS://HOST"), "https://host");
  EXPECT_EQ(AsyncImageSupport::lowerCaseSchemeAndHost("BareName"), "BareName");
}

TEST(AsyncImageSupportTest, CopiesAreNamedByTheWholeURLAndStayInTheFolder) {
  const std::filesystem::path docs = "/home/u/Documents";
  auto a = AsyncImageSupport::cachePathForURL("http://h/a/pic.jpg", docs);
  auto b = AsyncImageSupport::cachePathForURL("http://h/b/pic.jpg", docs);
  auto a2 = AsyncImageSupport::cachePathForURL("http://h/a/PIC.jpg", docs);
  ASSERT_TRUE(a && b && a2);
  EXPECT_NE(*a, *b);
  EXPECT_NE(*a, *a2);
  EXPECT_EQ(a, AsyncImageSupport::cachePathForURL("http://h/a/pic.jpg", docs));
  for (const auto& p : {*a, *b, *a2}) EXPECT_EQ(p.parent_path(), docs);
  // Escapes in the URL change nothing: the name is a hash.
  auto evil = AsyncImageSupport::cachePathForURL("http://h/..%2f..%2fetc%2fpasswd", docs);
  ASSERT_TRUE(evil);
  EXPECT_EQ(evil->parent_path(), docs);

  // Bare names (a filtered MAC) are that file; anything but a plain name is refused.
  EXPECT_EQ(AsyncImageSupport::cachePathForURL("00626E4F1A2B", docs), docs / "00626E4F1A2B");
  const std::string bads[] = {"", ".", "..", "../x", "a/b", "a\\b", "..%2fx", std::string("a\0b", 3)};
  for (const auto& bad : bads) EXPECT_FALSE(AsyncImageSupport::cachePathForURL(bad, docs)) << bad;
}

TEST(AsyncImageSupportTest, DigestsAndKeyHeaders) {
  // RFC 1321 and RFC 2202 vectors.
  EXPECT_EQ(AsyncImageSupport::MD5(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
  EXPECT_EQ(AsyncImageSupport::hmac_md5("what do ya want for nothing?", "Jefe"), "750C783E6AB0B503EAA86E310A5DB738");
  EXPECT_TRUE(AsyncImageSupport::customerKeyHeaders("").empty());
  auto h = AsyncImageSupport::customerKeyHeaders("k");
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h["x-amz-server-side-encryption-customer-algorithm"], "AES256");
  EXPECT_EQ(h["x-amz-server-side-encryption-customer-key"], "aw==");
  EXPECT_EQ(h["x-amz-server-side-encryption-customer-key-MD5"], AsyncImageSupport::MD5("k"));
}

}  // namespace
