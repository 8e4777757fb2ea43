// The phone Wi-Fi pages against the simulated router: band switches, network names and their
// typing rule, the security mode and key pages, what a band files on leaving and what the router
// then gets, and the read-only names and security over a relay.
#include <gtest/gtest.h>

#include "Classes/Router/RouterBand.h"
#include "Classes/Router/RouterWifiPage.h"
#include "RouterPhoneFixture.h"

using platform::Value;
using platform::localizedString;

namespace {

struct TypingCase {
  const char* name;
  std::string start;
  std::string typed;
  bool paste;
  std::string after;
};

TEST_F(RouterPhoneTest, NetworkNamesTakeAtMost32PrintableCharacters) {
  startRouter();
  openGate();
  auto lan = openLan();
  ASSERT_TRUE(lan);
  auto field = lan->ssidField(false);
  const std::string s31(31, 'a'), s32(32, 'a');
  const TypingCase cases[] = {
      {"32nd character", s31, "b", false, s31 + "b"},
      {"33rd character", s32, "b", false, s32},
      {"paste past 32", s31, "bc", true, s31},
      {"paste up to 32", "ab", "cd", true, "abcd"},
      {"accented letter", "caf", "\xC3\xA9", true, "caf"},
      {"emoji", "home", "\xF0\x9F\x8F\xA0", true, "home"},
      {"space", "my", " net", false, "my net"},
  };
  platform::ui::testing::Driver driver(window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    field->setText(c.start);
    driver.focus(field);
    answerNotice();
    if (c.paste)
      driver.paste(field, c.typed);
    else
      driver.typeText(field, c.typed);
    answerNotice();
    EXPECT_EQ(field->text(), c.after);
  }
}

TEST_F(RouterPhoneTest, ASwitchToggledTwiceFilesNothing) {
  startRouter();
  openGate();
  auto lan = openLan();
  platform::ui::testing::Driver driver(window);
  ASSERT_EQ(lan->table()->numberOfRowsInSection(2), 3);
  driver.toggleSwitch(lan->bandSwitch(true));
  answerNotice();
  EXPECT_EQ(lan->table()->numberOfRowsInSection(2), 1);  // a band off shows its switch only
  driver.toggleSwitch(lan->bandSwitch(true));
  EXPECT_EQ(lan->table()->numberOfRowsInSection(2), 3);
  back();
  EXPECT_EQ(top(), gate);
  EXPECT_TRUE(gate->pool()->postCGIDictionary.empty());
  EXPECT_EQ(gate->pool()->lan5gDictionary.value("changeflag", ""), "YES");
  EXPECT_FALSE(gate->panel()->isShow());
}

TEST_F(RouterPhoneTest, AWpaRenameFilesItsEntryAndTheRouterGetsIt) {
  startRouter();
  openGate();
  // The router chose channel 6 itself: a rename must leave that choice alone.
  auto lan = openLan();
  platform::ui::testing::Driver driver(window);
  auto field = lan->ssidField(false);
  driver.focus(field);
  answerNotice();
  driver.deleteBackward(field, 2);
  driver.typeText(field, "new");
  driver.pressReturn(field);
  back();
  const Value expected{{"settingsChanged", "1"}, {"f_enable", "1"},    {"f_auto_channel", "0"},
                       {"f_ssid", "home-new"},   {"f_authentication", "6"}, {"f_cipher", "3"},
                       {"f_wpa_psk", "key-2g-secret"}, {"f_wpa_psk_type", "2"}};
  EXPECT_EQ(gate->pool()->postCGIDictionary, (Value{{"wireless", expected}}));
  EXPECT_TRUE(gate->panel()->isShow());
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  const auto forms = peer->formsTo("/goform/form_wireless");
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].rawBody,
            "settingsChanged=1&f_enable=1&f_auto_channel=0&f_ssid=home-new&f_authentication=6&f_cipher=3&"
            "f_wpa_psk=key-2g-secret&f_wpa_psk_type=2");
  EXPECT_EQ(peer->state().wireless.value("ssid", ""), "home-new");
  EXPECT_EQ(peer->state().wireless.value("f_auto_channel", ""), "0");
}

TEST_F(RouterPhoneTest, ANameLeftWithoutReturnIsKeptAndAnEmptyOneRestored) {
  startRouter();
  openGate();
  auto lan = openLan();
  platform::ui::testing::Driver driver(window);
  auto f24 = lan->ssidField(false), f5 = lan->ssidField(true);
  driver.focus(f24);
  answerNotice();
  driver.typeText(f24, "x");
  driver.focus(f5);  // editing moves on without Return
  driver.deleteBackward(f5, 20);
  EXPECT_TRUE(f5->text().empty());
  back();
  EXPECT_EQ(gate->pool()->lanDictionary.value("f_ssid", ""), "home-2gx");
  EXPECT_EQ(gate->pool()->lan5gDictionary.value("f_ssid", ""), "home-5g");
  EXPECT_TRUE(gate->pool()->postCGIDictionary.contains("wireless"));
  EXPECT_FALSE(gate->pool()->postCGIDictionary.contains("wireless_5g"));
}

TEST_F(RouterPhoneTest, TheKeyboardLiftsThePageOnlyForTheLowerNameAndLowersItAgain) {
  startRouter();
  openGate();
  auto lan = openLan();
  ASSERT_TRUE(lan);
  platform::ui::testing::Driver driver(window);
  const double rest = lan->view()->frame().y();
  auto f24 = lan->ssidField(false), f5 = lan->ssidField(true);
  driver.focus(f24);  // the upper name stays clear of the keyboard
  answerNotice();
  settle();
  EXPECT_TRUE(lan->isKeyboardShown());
  EXPECT_EQ(lan->view()->frame().y(), rest);
  driver.focus(f5);
  settle();
  EXPECT_TRUE(lan->isKeyboardShown());
  EXPECT_EQ(lan->view()->frame().y(), rest - LANInfo::liftDistance());
  driver.pressReturn(f5);
  settle();
  EXPECT_FALSE(lan->isKeyboardShown());
  EXPECT_EQ(lan->view()->frame().y(), rest);
  // Leaving with the keyboard up lowers the page as well, once.
  driver.focus(f5);
  settle();
  EXPECT_EQ(lan->view()->frame().y(), rest - LANInfo::liftDistance());
  back();
  EXPECT_EQ(lan->view()->frame().y(), rest);
  EXPECT_FALSE(lan->isKeyboardShown());
}

TEST_F(RouterPhoneTest, WithoutThe5GHzBandThe24GHzNameIsLiftedOnTallerScreensOnly) {
  const struct {
    platform::ui::Size screen;
    bool lifted;
  } cases[] = {{{320, 568}, false}, {{375, 667}, true}};
  startRouter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen.height);
    platform::ui::Application::shared().setScreenSize(c.screen);
    openGate(Value::array({"Basic", "2.4G", "Internet"}));
    auto lan = openLan();
    ASSERT_TRUE(lan);
    platform::ui::testing::Driver driver(window);
    const double rest = lan->view()->frame().y();
    driver.focus(lan->ssidField(false));
    answerNotice();
    settle();
    EXPECT_EQ(lan->view()->frame().y(), c.lifted ? rest - LANInfo::liftDistance() : rest);
    driver.pressReturn(lan->ssidField(false));
    settle();
    EXPECT_EQ(lan->view()->frame().y(), rest);
    back();
    back();
  }
  platform::ui::Application::shared().setScreenSize({320, 568});
}

TEST_F(RouterPhoneTest, AnUnknownSecurityModeShowsItsBandReadOnly) {
  startRouter();
  auto state = peer->state();
  state.wireless5g["f_authentication"] = "3";
  peer->setState(state);
  openGate();
  auto lan = openLan();
  EXPECT_FALSE(lan->canEditBand(true));
  EXPECT_TRUE(lan->canEditBand(false));
  EXPECT_FALSE(lan->bandSwitch(true)->isEnabled());
  EXPECT_FALSE(lan->ssidField(true)->isEnabled());
  EXPECT_TRUE(lan->table()->cellForRowAtIndexPath({2, 2})->detailTextLabel()->text().empty());
  platform::ui::testing::Driver driver(window);
  driver.selectRow(lan->table(), {2, 2});
  settle();
  EXPECT_EQ(top(), lan);
}

TEST_F(RouterPhoneTest, OverARelayNamesAndSecurityAreInertAndSwitchesWork) {
  startRouter(true);
  openGate();
  EXPECT_EQ(gate->connectionType(), 3);
  auto lan = openLan();
  ASSERT_TRUE(lan);
  platform::ui::testing::Driver driver(window);
  EXPECT_FALSE(lan->ssidField(false)->isEnabled());
  EXPECT_FALSE(lan->ssidField(true)->isEnabled());
  EXPECT_EQ(driver.typeText(lan->ssidField(false), "x"), 0u);
  driver.selectRow(lan->table(), {1, 2});
  settle();
  EXPECT_EQ(top(), lan);
  driver.toggleSwitch(lan->bandSwitch(true));
  answerNotice();
  back();
  ASSERT_TRUE(gate->pool()->postCGIDictionary.contains("wireless_5g"));
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  ASSERT_EQ(peer->formsTo("/goform/form_wireless_5g").size(), 1u);
  EXPECT_EQ(peer->formsTo("/goform/form_wireless_5g")[0].rawBody, "settingsChanged=1&f_enable=0&f_auto_channel=0");
}

// The key page over one band, opened from the mode page after a mode was chosen.
struct KeyCase {
  const char* name;
  int64_t modeRow;  // 1 WEP, 2 WPA
  std::string key;
  bool valid;
  const char* wepLen;  // expected "f_wep_len" after Done, or null
};

TEST_F(RouterPhoneTest, KeysFollowTheirTypesRules) {
  startRouter();
  openGate();
  const KeyCase cases[] = {
      {"WEP 5", 1, "abcde", true, "0"},
      {"WEP 13", 1, "abcdefghijklm", true, "1"},
      {"WEP hex 10", 1, "0123456789", false, nullptr},
      {"WEP hex 26: typing stops at 13", 1, std::string(26, 'a'), true, "1"},
      {"WPA 7", 2, "abcdefg", false, nullptr},
      {"WPA 8", 2, "abcdefgh", true, nullptr},
      {"WPA 63", 2, std::string(63, 'k'), true, nullptr},
  };
  platform::ui::testing::Driver driver(window);
  auto lan = openLan();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver.selectRow(lan->table(), {1, 2});
    settle();
    auto mode = std::dynamic_pointer_cast<LAN_SecurityMode>(top());
    ASSERT_TRUE(mode);
    driver.selectRow(mode->table(), {0, c.modeRow});
    answerNotice();
    settle();
    auto key = std::dynamic_pointer_cast<LAN_NetworkKey>(top());
    ASSERT_TRUE(key);
    key->keyField()->setText("");
    driver.typeText(key->keyField(), c.key);
    EXPECT_EQ(key->keyField()->text(), c.key.substr(0, key->maxLength()));
    EXPECT_EQ(key->doneButton()->isEnabled(), c.valid);
    if (c.valid) {
      driver.tapBarButton(key->doneButton());
      settle();
      const Value& band = gate->pool()->lanDictionary;
      EXPECT_EQ(band.value("f_authentication", ""), c.modeRow == 1 ? "1" : "6");
      EXPECT_EQ(band.value("auth_key", ""), c.key.substr(0, key->maxLength()));
      EXPECT_EQ(band.value("changeflag", ""), "YES");
      if (c.wepLen) {
        EXPECT_EQ(band.value("f_wep_len", ""), c.wepLen);
      }
    } else {
      driver.tapBarButton(key->cancelButton());
      settle();
    }
    back();  // from the mode page to the Wi-Fi page
  }
  // A 64th character and a space are refused while typing.
  driver.selectRow(lan->table(), {1, 2});
  settle();
  auto mode = std::dynamic_pointer_cast<LAN_SecurityMode>(top());
  driver.selectRow(mode->table(), {1, 0});
  settle();
  auto key = std::dynamic_pointer_cast<LAN_NetworkKey>(top());
  ASSERT_TRUE(key);
  key->keyField()->setText(std::string(63, 'k'));
  EXPECT_EQ(driver.typeText(key->keyField(), "k"), 0u);
  key->keyField()->setText("abc");
  EXPECT_EQ(driver.typeText(key->keyField(), " d"), 1u);
  EXPECT_EQ(key->keyField()->text(), "abcd");
}

TEST_F(RouterPhoneTest, CancelRestoresTheTypeUnmarkedAndWpaOnType2Stores6) {
  startRouter();
  auto state = peer->state();
  state.wireless["f_authentication"] = "2";
  peer->setState(state);
  openGate();
  auto lan = openLan();
  platform::ui::testing::Driver driver(window);
  driver.selectRow(lan->table(), {1, 2});
  settle();
  auto mode = std::dynamic_pointer_cast<LAN_SecurityMode>(top());
  ASSERT_TRUE(mode);
  driver.selectRow(mode->table(), {0, 1});  // WEP
  answerNotice();
  settle();
  auto key = std::dynamic_pointer_cast<LAN_NetworkKey>(top());
  ASSERT_TRUE(key);
  EXPECT_EQ(gate->pool()->lanDictionary.value("f_authentication", ""), "1");
  driver.tapBarButton(key->cancelButton());
  settle();
  EXPECT_EQ(top(), mode);
  EXPECT_EQ(gate->pool()->lanDictionary.value("f_authentication", ""), "2");
  EXPECT_FALSE(gate->pool()->lanDictionary.contains("changeflag"));
  EXPECT_EQ(mode->securityType(), 2u);
  // WPA on a band the router reported as type 2: the kept key is offered and "6" is stored.
  driver.selectRow(mode->table(), {0, 2});
  settle();
  key = std::dynamic_pointer_cast<LAN_NetworkKey>(top());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->keyField()->text(), "key-2g-secret");
  EXPECT_TRUE(key->doneButton()->isEnabled());
  driver.tapBarButton(key->doneButton());
  settle();
  back();
  back();
  const Value entry = gate->pool()->postCGIDictionary.value("wireless", Value::object());
  EXPECT_EQ(entry.value("f_authentication", ""), "6");
}

TEST_F(RouterPhoneTest, NoneMarksTheBandAndATypedWepKeyGoesAsAscii) {
  startRouter();
  auto state = peer->state();
  state.wireless5g["f_authentication"] = "1";
  state.wireless5g["f_wep"] = "0123456789";
  state.wireless5g["f_wep_format"] = "2";
  state.wireless5g["f_wep_len"] = "0";
  peer->setState(state);
  openGate();
  auto lan = openLan();
  platform::ui::testing::Driver driver(window);
  // A rename keeps the hexadecimal key as it is.
  auto f5 = lan->ssidField(true);
  driver.focus(f5);
  answerNotice();
  driver.typeText(f5, "x");
  driver.pressReturn(f5);
  EXPECT_EQ(lan->postEntry(true).value("f_wep_format", ""), "2");
  // A key typed on the key page is ASCII.
  driver.selectRow(lan->table(), {2, 2});
  settle();
  auto mode = std::dynamic_pointer_cast<LAN_SecurityMode>(top());
  ASSERT_TRUE(mode);
  driver.selectRow(mode->table(), {1, 0});
  settle();
  auto key = std::dynamic_pointer_cast<LAN_NetworkKey>(top());
  ASSERT_TRUE(key);
  driver.typeText(key->keyField(), "abcde");
  driver.tapBarButton(key->doneButton());
  settle();
  EXPECT_EQ(lan->postEntry(true).value("f_wep_format", ""), "1");
  // None: marked, back on the Wi-Fi page at once, and the entry carries no key.
  driver.selectRow(mode->table(), {0, 0});
  settle();
  EXPECT_EQ(top(), lan);
  back();
  const Value entry = gate->pool()->postCGIDictionary.value("wireless_5g", Value::object());
  EXPECT_EQ(entry, (Value{{"settingsChanged", "1"},
                          {"f_enable", "1"},
                          {"f_auto_channel", "0"},
                          {"f_ssid", "home-5gx"},
                          {"f_authentication", "0"}}));
}

TEST_F(RouterPhoneTest, TheFirstChangeNoticeShowsOncePerVisit) {
  startRouter();
  openGate();
  hub->readyToModify();
  auto lan = openLan();
  platform::ui::testing::Driver driver(window);
  int notices = 0;
  auto count = [&] {
    if (driver.hasAlert() && driver.alertTag() == 2305) {
      ++notices;
      driver.answerAlert("UI_BTN_OK");
      platform::RunLoop::main().runUntilIdle();
    }
  };
  driver.toggleSwitch(lan->bandSwitch(false));
  count();
  driver.toggleSwitch(lan->bandSwitch(true));
  count();
  driver.toggleSwitch(lan->bandSwitch(true));
  count();
  EXPECT_EQ(notices, 1);
  hub->readyToModify();  // the next visit of the device
  driver.toggleSwitch(lan->bandSwitch(true));
  count();
  EXPECT_EQ(notices, 2);
}

TEST(RouterBandRules, KeyAndNameRules) {
  EXPECT_TRUE(routerband::isValidAuthKey(1, "abcde"));
  EXPECT_FALSE(routerband::isValidAuthKey(1, "abcd"));
  EXPECT_FALSE(routerband::isValidAuthKey(6, std::string(64, 'a')));
  EXPECT_FALSE(routerband::isValidAuthKey(6, "abcd efgh"));
  EXPECT_TRUE(routerband::acceptsChange("abc", 1, 2, "", 3, false));           // deletion
  EXPECT_FALSE(routerband::acceptsChange(std::string(32, 'a'), 32, 0, "b", 32, true));
  EXPECT_TRUE(routerband::acceptsChange(std::string(32, 'a'), 0, 1, "b", 32, true));  // replaces one
}

// The mode rows: the row a band's type marks, and the type a tapped row writes back.
TEST(RouterWifiSecurityModes, RowsAndTypesMatch) {
  struct Case {
    uint64_t type;
    int64_t row;
  };
  const Case marks[] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}, {6, 2}};
  for (const auto& c : marks) EXPECT_EQ(RouterWifiPage::securityModeRow(c.type), c.row) << c.type;
  const uint64_t written[] = {0, 1, 6};
  for (int64_t row = 0; row < 3; ++row) {
    EXPECT_EQ(RouterWifiPage::securityModeType(row), written[row]) << row;
    EXPECT_EQ(RouterWifiPage::securityModeRow(RouterWifiPage::securityModeType(row)), row);
  }
  EXPECT_EQ(RouterWifiPage::securityModeLabel(0), localizedString("STATUS_DISABLE"));
  EXPECT_EQ(RouterWifiPage::securityModeLabel(1), localizedString("ROUTERNEWSETTINGVC_SECURITY_MODE_WEP"));
  EXPECT_EQ(RouterWifiPage::securityModeLabel(2), localizedString("ROUTERNEWSETTINGVC_SECURITY_MODE_WPA"));
}

}  // namespace
