// The form bodies the controller keeps, decoded the way the router decodes them: every body as a
// table of the fields it must hold, in order, and values that would inject fields staying values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RouterFixture.h"
#include "peers/router/RouterPages.h"

using platform::Value;
using tessara::peers::router::decodeForm;
using tessara::peers::router::FormFields;

namespace {

// Returns whatever initWithDelegate returns, which is null when the settings are unusable, so
// callers check the pointer before they use it. The caller keeps its own hold on the recorder and
// can look at its events after driving the controller.
std::shared_ptr<tessaraRouterController> localController(std::shared_ptr<RouterRecorder> rec) {
  // No request goes out in these tests: the address only has to be valid and not the relay's end.
  return tessaraRouterController::initWithDelegate(rec, Value{{"HTTP", {{"servip", "127.0.0.2"}, {"servport", 8080}}}},
                                                   Value{{"PASSWORD", "pw"}});
}

// Decodes the body kept under one key with the router's own decoder, so the tests compare fields
// and values rather than encoded text. A missing key or a body that does not decode is recorded as
// a failure and gives an empty table, so the caller's comparison still runs.
FormFields kept(const tessaraRouterController& c, const char* key) {
  const Value& forms = c.routerdata().postCGIDictionary;
  EXPECT_TRUE(forms.contains(key)) << key;
  // EXPECT_TRUE records a failure but does not leave the function, so the missing key has to be
  // handled again before forms[key] is read.
  if (!forms.contains(key)) return {};
  auto fields = decodeForm(forms[key].get<std::string>());
  EXPECT_TRUE(fields);
  return fields.value_or(FormFields{});
}

}  // namespace

TEST(RouterForms, BodiesByGroup) {
  // Each part would change if it went out unescaped: "&macFltMode=0" would become a field of its
  // own, "%41" would come back as "A" and "+" as a space. The last character is two bytes long in
  // UTF-8, so escaping has to work byte by byte.
  const std::string tricky = "x&macFltMode=0%41+y=\xC3\xA9";
  struct Case {
    const char* name;
    int64_t funcID;
    // Values may be text or numbers, and both end up as text in the body: f_enable given as 1 is
    // sent as "1", and port 8080 as "8080".
    Value settings;
    // The entry of postCGIDictionary the body is stored under. It differs between the two wireless
    // groups, and the admin group is kept under "net".
    const char* key;
    // The table holds derived fields as well as given ones. Authentication 1 adds f_wep_auth_type,
    // f_cipher and f_wep_def_key; 6 adds f_cipher and f_wpa_psk_type. config.log_enable is "1" as
    // soon as one log option is on: 0, 1, 0 gives "1", while 0, 0, 0 gives "0". MAC addresses lose
    // their colons but keep their case, so "c0:ff:ee:00:00:01" becomes "c0ffee000001", and each
    // MAC filter entry gains the schedule "Always".
    FormFields expected;
  } cases[] = {
      {"wireless open",
       FUNC_ID_WIRELESS,
       Value{{"f_enable", "1"}, {"f_auto_channel", "0"}, {"f_ssid", tricky}, {"f_authentication", "0"}},
       "wireless",
       {{"settingsChanged", "1"},
        {"f_enable", "1"},
        {"f_auto_channel", "0"},
        {"f_ssid", tricky},
        {"f_authentication", "0"}}},
      {"wireless wep",
       FUNC_ID_WIRELESS_5G,
       Value{{"f_enable", 1},
             {"f_auto_channel", 1},
             {"f_ssid", "s"},
             {"f_authentication", 1},
             {"f_wep_len", "13"},
             {"f_wep_format", "1"},
             {"f_wep", "abcdefghijklm"}},
       "wireless_5g",
       {{"settingsChanged", "1"},
        {"f_enable", "1"},
        {"f_auto_channel", "1"},
        {"f_ssid", "s"},
        {"f_authentication", "1"},
        {"f_wep_auth_type", "1"},
        {"f_cipher", "3"},
        {"f_wep_len", "13"},
        {"f_wep_format", "1"},
        {"f_wep_def_key", "1"},
        {"f_wep", "abcdefghijklm"}}},
      {"wireless wpa",
       FUNC_ID_WIRELESS,
       Value{{"f_enable", "1"},
             {"f_auto_channel", "0"},
             {"f_ssid", "s"},
             {"f_authentication", "6"},
             {"f_wpa_psk", "p&ss=%w\xC3\xB6rd"}},
       "wireless",
       {{"settingsChanged", "1"},
        {"f_enable", "1"},
        {"f_auto_channel", "0"},
        {"f_ssid", "s"},
        {"f_authentication", "6"},
        {"f_cipher", "3"},
        {"f_wpa_psk", "p&ss=%w\xC3\xB6rd"},
        {"f_wpa_psk_type", "2"}}},
      {"wireless fixed channel",
       FUNC_ID_WIRELESS_5G,
       Value{{"f_enable", "1"}, {"f_auto_channel", "0"}, {"f_channel", "149"}, {"f_ssid", "s"}, {"f_authentication", "0"}},
       "wireless_5g",
       {{"settingsChanged", "1"},
        {"f_enable", "1"},
        {"f_auto_channel", "0"},
        {"f_channel", "149"},
        {"f_ssid", "s"},
        {"f_authentication", "0"}}},
      {"remote access",
       FUNC_ID_ADMIN,
       Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", 8080}},
       "net",
       {{"settingsChanged", "1"},
        {"config.web_server_allow_wan_http", "true"},
        {"config.web_server_wan_port_http", "8080"}}},
      {"log options off",
       FUNC_ID_LOGOPT,
       Value{{"log_userloginfo", "0"}, {"log_wirelesswarn", 0}, {"log_fwupgrade", "0"}},
       "logopt",
       {{"settingsChanged", "1"},
        {"config.log_enable", "0"},
        {"config.log_userloginfo", "0"},
        {"config.log_wirelesswarn", "0"},
        {"config.log_fwupgrade", "0"}}},
      {"log options on",
       FUNC_ID_LOGOPT,
       Value{{"log_userloginfo", "0"}, {"log_wirelesswarn", "1"}, {"log_fwupgrade", "0"}},
       "logopt",
       {{"settingsChanged", "1"},
        {"config.log_enable", "1"},
        {"config.log_userloginfo", "0"},
        {"config.log_wirelesswarn", "1"},
        {"config.log_fwupgrade", "0"}}},
      {"mac filter, two entries",
       FUNC_ID_MACFILTER,
       Value{{"macFltMode", "2"},
             {"entry_enable_0", "1"},
             {"mac_0", "00:11:22:33:44:55"},
             {"mac_hostname_0", tricky},
             {"entry_enable_1", "0"},
             {"mac_1", "66:77:88:99:AA:BB"},
             {"mac_hostname_1", "TV \xE6\x97\xA5"}},
       "macfilter",
       {{"settingsChanged", "1"},
        {"macFltMode", "2"},
        {"entry_enable_0", "1"},
        {"mac_0", "001122334455"},
        {"mac_hostname_0", tricky},
        {"sched_name_0", "Always"},
        {"entry_enable_1", "0"},
        {"mac_1", "66778899AABB"},
        {"mac_hostname_1", "TV \xE6\x97\xA5"},
        {"sched_name_1", "Always"}}},
      {"access list, two entries",
       FUNC_ID_WLANACL,
       Value{{"mode", "1"},
             {"enable_0", "1"},
             {"mac_0", "c0:ff:ee:00:00:01"},
             {"enable_1", "0"},
             {"mac_1", "c0:ff:ee:00:00:02"}},
       "aclfilter",
       {{"settingsChanged", "1"},
        {"macFltMode", "1"},
        {"entry_enable_0", "1"},
        {"mac_0", "c0ffee000001"},
        {"entry_enable_1", "0"},
        {"mac_1", "c0ffee000002"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows share a key, so each gets its own controller; otherwise a body left by an
    // earlier row could stand in for one that was never built.
    auto rec = std::make_shared<RouterRecorder>();
    auto ctrl = localController(rec);
    ASSERT_TRUE(ctrl);
    ctrl->setConfig(c.funcID, c.settings);
    EXPECT_EQ(kept(*ctrl, c.key), c.expected);
  }
}

// The given names are mapped to config.smtp_email_ fields. The three log_opt fields and
// config.smtp_email_action appear in the body although the settings never mention them.
TEST(RouterForms, EmailBodyCarriesEveryValueUnchanged) {
  auto rec = std::make_shared<RouterRecorder>();
  auto ctrl = localController(rec);
  // The password would split at its "&" and lose its "%26" if it were sent raw, and the "+" in the
  // first address would turn into a space. The port is a number here and must arrive as text.
  const Value mail{{"email_to_addr", "a+b@example.com"},
                   {"email_from_email_addr", "r@example.com"},
                   {"email_server_addr", "smtp.example.com"},
                   {"email_acc_name", "user name"},
                   {"email_pass", "p%26=&x"},
                   {"email_port", 465},
                   {"email_smtp_auth", "1"},
                   {"email_secret", "1"},
                   {"email_subject", "Caf\xC3\xA9 & co"}};
  ctrl->setConfig(FUNC_ID_EMAIL, mail);
  const FormFields expected{{"settingsChanged", "1"},
                            {"log_opt_system", "true"},
                            {"log_opt_dropPackets", "true"},
                            {"log_opt_SysActivity", "true"},
                            {"config.smtp_email_addr", "a+b@example.com"},
                            {"config.smtp_email_from_email_addr", "r@example.com"},
                            {"config.smtp_email_server_addr", "smtp.example.com"},
                            {"config.smtp_email_acc_name", "user name"},
                            {"config.smtp_email_pass", "p%26=&x"},
                            {"config.smtp_email_action", "false"},
                            {"config.smtp_email_port", "465"},
                            {"config.smtp_email_enable_smtp_auth", "1"},
                            {"config.smtp_email_secret", "1"},
                            {"config.smtp_email_subject", "Caf\xC3\xA9 & co"}};
  EXPECT_EQ(kept(*ctrl, "email"), expected);
}

// All the unusable calls go to one controller, and a single check afterwards shows that none of
// them left a body behind.
TEST(RouterForms, NothingKeptForUnusableInput) {
  auto rec = std::make_shared<RouterRecorder>();
  auto ctrl = localController(rec);
  ctrl->setConfig(FUNC_ID_WIRELESS, Value::object());
  // Here the settings are not empty, yet authentication 3 with nothing but a network name still
  // yields no body.
  ctrl->setConfig(FUNC_ID_WIRELESS, Value{{"f_authentication", "3"}, {"f_ssid", "s"}});
  // None of these ids leads to a stored body, whatever settings come with it; 0 and 99 stand for
  // ids outside the known groups.
  for (int64_t id : std::vector<int64_t>{FUNC_ID_INTERNET, FUNC_ID_DHCPCLIENT, FUNC_ID_SUSPECT, FUNC_ID_LOGDNSQUERY,
                                         FUNC_ID_CONFIGURE, 0, 99})
    ctrl->setConfig(id, Value{{"x", "1"}});
  EXPECT_TRUE(ctrl->routerdata().postCGIDictionary.empty());
  // A later body replaces the earlier one; cleanSetting drops them all.
  ctrl->setConfig(FUNC_ID_ADMIN, Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "1"}});
  ctrl->setConfig(FUNC_ID_ADMIN, Value{{"server_allow_wan_http", "false"}, {"server_wan_port_http", "2"}});
  // Index 2 is the port, after settingsChanged and the allow flag. Had the second body been
  // appended to the first, this place would still hold "1".
  EXPECT_EQ(kept(*ctrl, "net")[2].second, "2");
  ctrl->cleanSetting();
  EXPECT_TRUE(ctrl->routerdata().postCGIDictionary.empty());
  // Keeping and dropping bodies is local work: up to this point the delegate has been told
  // nothing.
  EXPECT_TRUE(rec->events.empty());
}

// Creation reports unusable input by returning null, so each row only states whether a controller
// comes back.
TEST(RouterForms, CreationNeedsAddressPortAndPassword) {
  auto rec = std::make_shared<RouterRecorder>();
  struct Case {
    const char* name;
    // The password may stand in either value, and the port may be text or a number. Value() is
    // null, while Value::object() is an object without entries; an empty object is enough for the
    // configuration when the connection info carries the password.
    Value connInfo, config;
    bool made;
  } cases[] = {
      {"complete", Value{{"HTTP", {{"servip", "127.0.0.2"}, {"servport", "80"}}}}, Value{{"PASSWORD", "pw"}}, true},
      {"password in the connection info",
       Value{{"HTTP", {{"servip", "127.0.0.2"}, {"servport", 80}}}, {"PASSWORD", "pw"}}, Value::object(), true},
      {"no password", Value{{"HTTP", {{"servip", "127.0.0.2"}, {"servport", 80}}}}, Value::object(), false},
      {"no configuration", Value{{"HTTP", {{"servip", "127.0.0.2"}, {"servport", 80}}}}, Value(), false},
      {"empty connection info", Value::object(), Value{{"PASSWORD", "pw"}}, false},
      {"port 0", Value{{"HTTP", {{"servip", "127.0.0.2"}, {"servport", 0}}}}, Value{{"PASSWORD", "pw"}}, false},
      {"no address", Value{{"HTTP", {{"servip", ""}, {"servport", 80}}}}, Value{{"PASSWORD", "pw"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tessaraRouterController::initWithDelegate(rec, c.connInfo, c.config) != nullptr, c.made);
  }
  // With both sections present the HTTPS one is used. The two sections have different addresses
  // and ports, so the checks below show which one was taken.
  auto https = tessaraRouterController::initWithDelegate(rec,
                                                         Value{{"HTTP", {{"servip", "127.0.0.2"}, {"servport", 80}}},
                                                               {"HTTPS", {{"servip", "127.0.0.3"}, {"servport", 443}}}},
                                                         Value{{"PASSWORD", "pw"}});
  ASSERT_TRUE(https);
  EXPECT_TRUE(https->isSecure());
  EXPECT_EQ(https->deviceIP(), "127.0.0.3");
  EXPECT_EQ(https->devicePort(), 443u);
  EXPECT_EQ(https->routerApi()->connTimeout(), 10.0);
  auto relay = tessaraRouterController::initWithDelegate(
      rec, Value{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", 80}}}}, Value{{"PASSWORD", "pw"}});
  EXPECT_EQ(relay->routerApi()->connTimeout(), 20.0);
  EXPECT_TRUE(relay->routerApi()->tunnelIsRelay());
}
