// The rules the phone's notification and e-mail pages share: the address check, the provider a
// server names, and the two forms the pages file.
#include "Classes/Router/RouterMail.h"

#include <gtest/gtest.h>

using platform::Value;

namespace {

// The check wants exactly one @ with text on both sides and a dot inside the domain. Empty parts
// between dots fail on either side, as in "bo..b" or "gmail..com", and so does a domain part that
// starts or ends with a hyphen. Spaces and the non-ASCII letter are refused; capitals pass.
TEST(RouterMailRulesTest, AddressTable) {
  const std::pair<const char*, bool> cases[] = {
      {"bob@gmail.com", true},       {"Bob@Gmail.COM", true},      {"b.o-b+x@mail.example.co.uk", true},
      {"bob@gmail", false},          {"bob", false},               {"@gmail.com", false},
      {"bob@", false},               {"bob@@gmail.com", false},    {"b@b@gmail.com", false},
      {".bob@gmail.com", false},     {"bo..b@gmail.com", false},   {"bob@-gmail.com", false},
      {"bob@gmail-.com", false},     {"bob@gmail..com", false},    {"bob @gmail.com", false},
      {"bob@gmail.com.", false},     {"", false},                  {"b\xC3\xA9@gmail.com", false},
  };
  for (const auto& [address, valid] : cases) EXPECT_EQ(routermail::isValidAddress(address), valid) << address;
}

// The current provider counts only for a server that is filled in but not recognised:
// mail.example.net keeps "Yahoo", yet an empty server gives "Other" even when the current one is
// "Gmail".
TEST(RouterMailRulesTest, ProviderFromServer) {
  const struct {
    const char* server;
    const char* current;
    const char* provider;
  } cases[] = {
      {"", "Gmail", "Other"},
      {"smtp.gmail.com", "", "Gmail"},
      {"SMTP.GMAIL.COM", "", "Gmail"},
      {"smtp.live.com", "", "Hotmail"},
      {"smtp.sina.com", "", "Sina"},
      {"mail.example.net", "", "Other"},
      {"mail.example.net", "Yahoo", "Yahoo"},
  };
  for (const auto& c : cases) EXPECT_EQ(routermail::providerForServer(c.server, c.current), c.provider) << c.server;
  EXPECT_EQ(routermail::emailType("Hotmail"), 1);
  EXPECT_EQ(routermail::emailType("Sina"), 3);
  EXPECT_EQ(routermail::emailType("Other"), 4);
  // An unknown name falls back to 4, the same number as "Other".
  EXPECT_EQ(routermail::emailType("nothing"), 4);
  // "Other" has no preset, so callers must check for null before reading the domain.
  EXPECT_EQ(routermail::preset("Other"), nullptr);
  ASSERT_NE(routermail::preset("Yahoo"), nullptr);
  EXPECT_EQ(routermail::preset("Yahoo")->domain, "yahoo.com");
}

TEST(RouterMailRulesTest, Forms) {
  // One flag of "1" is enough to set log_enable to "1".
  EXPECT_EQ(routermail::logoptEntry(Value{{"log_userloginfo", "0"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "1"}}),
            (Value{{"settingsChanged", "1"}, {"log_enable", "1"}, {"log_userloginfo", "0"}, {"log_wirelesswarn", "0"},
                   {"log_fwupgrade", "1"}}));
  // Anything but "1" is filed as "0": "x" and the two missing flags all end up so, and log_enable
  // with them.
  EXPECT_EQ(routermail::logoptEntry(Value{{"log_userloginfo", "x"}}),
            (Value{{"settingsChanged", "1"}, {"log_enable", "0"}, {"log_userloginfo", "0"}, {"log_wirelesswarn", "0"},
                   {"log_fwupgrade", "0"}}));
  const Value email = routermail::emailEntry(Value{{"email_from_email_addr", "a@b.com"}, {"email_port", 25}});
  // Two keys go in and thirteen come out, so the form carries entries the page gave no value for.
  EXPECT_EQ(email.size(), 13u);
  EXPECT_EQ(email["email_from_email_addr"], "a@b.com");
  EXPECT_EQ(email["email_port"], "");  // not a text: the router gets none
  EXPECT_EQ(email["email_action"], "false");
  EXPECT_EQ(email["log_opt_SysActivity"], "true");
}

}  // namespace
