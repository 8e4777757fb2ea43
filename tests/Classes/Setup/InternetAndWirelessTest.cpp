// A wired device that cannot reach the internet, against the simulated LAN on 127.0.0.1 on the
// virtual clock, phone and tablet: the internet type page with the device's static settings, the
// static form and its checks, the settings written at the device, the check that follows and the
// wireless page; the wireless page's entries, the unplug alert and the 60 s count-down, and its
// failure alerts.
#include <ostream>
#include <string>
#include <vector>

#include "Classes/Setup/DeviceWirelessSettingViewController.h"
#include "Classes/Setup/InputFormViewController.h"
#include "Classes/Setup/InternetTypeViewController.h"
#include "SetupFixture.h"

using namespace platform::ui;
using namespace setuptest;
using platform::localizedString;

namespace {

// ---- static form checks ----

struct AddressCase {
  // The name also becomes the end of the test's name, so it has to be unique and made of letters,
  // digits and underscores.
  const char* name;
  const char* ip;
  const char* mask;
  const char* gateway;
  const char* dns1;
  const char* dns2;
  bool ok;
};
// GoogleTest finds this overload by the argument's type and prints the name in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << c.name;
}

class StaticForm : public ::testing::TestWithParam<AddressCase> {};

TEST_P(StaticForm, OnlyDottedQuadsInOneSubnetWithAContiguousMaskPass) {
  const auto& c = GetParam();
  // check() returns a value when it has found a problem, so an empty result means that the
  // addresses pass.
  EXPECT_EQ(!staticaddress::check(c.ip, c.mask, c.gateway, c.dns1, c.dns2).has_value(), c.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StaticForm,
    ::testing::Values(AddressCase{"good", "192.168.1.60", "255.255.255.0", "192.168.1.1", "8.8.8.8", "", true},
                      AddressCase{"good_with_second_dns", "10.0.3.9", "255.255.0.0", "10.0.0.1", "10.0.0.1", "1.1.1.1",
                                  true},
                      AddressCase{"word", "camera", "255.255.255.0", "192.168.1.1", "8.8.8.8", "", false},
                      AddressCase{"octet_over_255", "192.168.1.256", "255.255.255.0", "192.168.1.1", "8.8.8.8", "",
                                  false},
                      AddressCase{"three_octets", "192.168.1", "255.255.255.0", "192.168.1.1", "8.8.8.8", "", false},
                      AddressCase{"trailing_text", "192.168.1.6x", "255.255.255.0", "192.168.1.1", "8.8.8.8", "", false},
                      AddressCase{"holey_mask", "192.168.1.60", "255.0.255.0", "192.168.1.1", "8.8.8.8", "", false},
                      AddressCase{"zero_mask", "192.168.1.60", "0.0.0.0", "192.168.1.1", "8.8.8.8", "", false},
                      AddressCase{"gateway_elsewhere", "192.168.1.60", "255.255.255.0", "192.168.2.1", "8.8.8.8", "",
                                  false},
                      AddressCase{"gateway_is_the_camera", "192.168.1.60", "255.255.255.0", "192.168.1.60", "8.8.8.8",
                                  "", false},
                      AddressCase{"bad_second_dns", "192.168.1.60", "255.255.255.0", "192.168.1.1", "8.8.8.8", "dns",
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- wireless entries ----

struct WirelessCase {
  // In the rows below security 0 is an open network, 1 is WEP and 5 is WPA. The key is judged by
  // the rules of that type.
  const char* name;
  std::string ssid;
  int32_t security;
  std::string key;
  bool valid;
};
void PrintTo(const WirelessCase& c, std::ostream* os) {
  *os << c.name;
}

class WirelessEntries : public ::testing::TestWithParam<WirelessCase> {};

TEST_P(WirelessEntries, TheNameAndTheKeyOfTheSecurityTypeDecideNext) {
  const auto& c = GetParam();
  // The page is made without a hub, a device or a window: the setters and isDataValid are enough
  // to test the rules for the entries.
  auto page = DeviceWirelessSettingViewController::initWithNibName("", DeviceWCPInfo());
  page->setSSID(c.ssid);
  page->setSecurityType(c.security);
  page->setWirelessPassword(c.key);
  EXPECT_EQ(page->isDataValid(), c.valid);
}

// The rows sit on the edges of the rules: a name of 32 characters passes and 33 fails, a WPA key
// passes with 8 and 63 and fails with 7 and 64. For WEP, 5 and 13 characters pass and 8 fail, and
// "ab de" is refused for its space although it has five characters.
INSTANTIATE_TEST_SUITE_P(
    Entries, WirelessEntries,
    ::testing::Values(WirelessCase{"open", "Home", 0, "", true}, WirelessCase{"empty_name", "", 0, "", false},
                      WirelessCase{"name_32", std::string(32, 'n'), 0, "", true},
                      WirelessCase{"name_33", std::string(33, 'n'), 0, "", false},
                      WirelessCase{"name_with_space", "My Home", 0, "", true},
                      WirelessCase{"wep_5", "Home", 1, "abcde", true}, WirelessCase{"wep_13", "Home", 1, "abcdefghijklm", true},
                      WirelessCase{"wep_8", "Home", 1, "abcdefgh", false}, WirelessCase{"wep_space", "Home", 1, "ab de", false},
                      WirelessCase{"wpa_7", "Home", 5, "abcdefg", false}, WirelessCase{"wpa_8", "Home", 5, "abcdefgh", true},
                      WirelessCase{"wpa_63", "Home", 5, std::string(63, 'k'), true},
                      WirelessCase{"wpa_64", "Home", 5, std::string(64, 'k'), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- against the LAN ----

class WiredSetup : public SetupHub, public ::testing::WithParamInterface<bool> {
 protected:
  // The static device without internet, its password set, then an internet check whose failure
  // reaches the password page: the internet type page on top. (The password page itself goes from
  // the password to the binding; the set-up alert is put away unanswered.)
  void reachInternetType() {
    // The device starts with a static address and no internet, so the check made below fails and
    // leads to the internet type page.
    Options o;
    o.tablet = GetParam();
    o.internet = false;
    o.dhcp = false;
    ASSERT_NO_FATAL_FAILURE(start(o));
    ASSERT_NO_FATAL_FAILURE(typeAndNext(kNewPassword));
    ASSERT_TRUE(waitAlert(DevicePasswordSettingViewController::kTagSetupDone, 40)) << driver().alertTitle();
    if (auto alert = driver().topAlertView()) alert->dismissWithClickedButtonIndex(0, false);
    advance(0.1);
    hub->checkDeviceInternetConnectivity(record, 10, std::weak_ptr<WCPDelegate>(page));
    ASSERT_TRUE(pump([&] { return std::dynamic_pointer_cast<InternetTypeViewController>(top()) != nullptr; }, 60))
        << driver().alertTitle();
    type = std::dynamic_pointer_cast<InternetTypeViewController>(top());
    advance(1);
    window->layoutIfNeeded();
  }
  // Row 1 is the static entry and row 0 is DHCP. The result is null if another page is on top, so
  // callers assert it before use.
  std::shared_ptr<InputFormViewController> openForm() {
    auto d = driver();
    d.selectRow(type->tableView(), {0, 1});
    advance(1);
    return std::dynamic_pointer_cast<InputFormViewController>(top());
  }
  // Fields are filled in order: address, mask, gateway, first and second DNS. The form comes
  // prefilled, so each field is emptied before typing, or the new text would join the old. An
  // empty value thus leaves its field blank, and a list longer than the form stops at the ASSERT.
  void fill(const std::shared_ptr<InputFormViewController>& form, const std::vector<std::string>& values) {
    auto d = driver();
    for (size_t i = 0; i < values.size(); ++i) {
      auto f = form->fieldAt(i);
      ASSERT_TRUE(f) << i;
      d.focus(f);
      f->setText("");
      d.typeText(f, values[i]);
      f->resignFirstResponder();
    }
  }
  // Wireless page reached through a static form the device takes.
  void reachWireless() {
    ASSERT_NO_FATAL_FAILURE(reachInternetType());
    auto form = openForm();
    ASSERT_TRUE(form);
    ASSERT_NO_FATAL_FAILURE(fill(form, {"192.168.1.60", "255.255.255.0", "192.168.1.1", "8.8.8.8", "8.8.4.4"}));
    ASSERT_TRUE(driver().tapBarButton(form->navigationItem().rightBarButtonItem()));
    advance(1);
    // The internet comes back after the form is accepted and before Next. The check that follows
    // the written settings can then succeed, which is what opens the wireless page.
    device->setInternet(true);
    ASSERT_TRUE(driver().tapBarButton(type->navigationItem().rightBarButtonItem()));
    ASSERT_TRUE(pump([&] { return std::dynamic_pointer_cast<DeviceWirelessSettingViewController>(top()) != nullptr; },
                     30))
        << driver().alertTitle() << " / " << driver().alertMessage();
    wireless = std::dynamic_pointer_cast<DeviceWirelessSettingViewController>(top());
    advance(1);
    window->layoutIfNeeded();
  }

  std::shared_ptr<InternetTypeViewController> type;
  std::shared_ptr<DeviceWirelessSettingViewController> wireless;
};

TEST_P(WiredSetup, TheStaticFormPrefillsTheDeviceAddressesAndBackKeepsTheChoice) {
  ASSERT_NO_FATAL_FAILURE(reachInternetType());
  auto form = openForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->title(), "Static IP address");
  const auto values = form->getFieldValue();
  // The number of fields is asserted first because the values are read by index below.
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0], "192.168.1.77");
  EXPECT_EQ(values[1], "255.255.255.0");
  ASSERT_TRUE(driver().tapBarButton(form->navigationItem().leftBarButtonItem()));
  advance(1);
  EXPECT_EQ(top(), type);
  EXPECT_EQ(type->internetType(), 1u);
  EXPECT_EQ(type->deviceNetworkInfo()->staticIP(), "192.168.1.50");
  // DHCP chosen moves the mark.
  driver().selectRow(type->tableView(), {0, 0});
  EXPECT_EQ(type->internetType(), 0u);
  // The mark is part of the row's text, so this checks both the choice and what the user sees.
  EXPECT_EQ(type->rowText(0), "\u2713 DHCP");
}

TEST_P(WiredSetup, AFormTheDeviceCannotUseStaysWithAnAlertAndNothingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(reachInternetType());
  auto form = openForm();
  ASSERT_TRUE(form);
  ASSERT_NO_FATAL_FAILURE(fill(form, {"192.168.1.60", "255.255.255.0", "10.0.0.1", "8.8.8.8", ""}));
  // A required field left empty keeps Done disabled.
  EXPECT_FALSE(form->navigationItem().rightBarButtonItem()->isEnabled());
  ASSERT_NO_FATAL_FAILURE(fill(form, {"192.168.1.60", "255.255.255.0", "10.0.0.1", "8.8.8.8", "8.8.4.4"}));
  EXPECT_TRUE(form->navigationItem().rightBarButtonItem()->isEnabled());
  ASSERT_TRUE(driver().tapBarButton(form->navigationItem().rightBarButtonItem()));
  auto d = driver();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertMessage(), localizedString("ERR_MSG_STATIC_GATEWAY_INVALID"));
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  advance(1);
  EXPECT_EQ(top(), form);
  // The stored gateway is still the old one: refused form values must not reach the settings that
  // Next would send.
  EXPECT_EQ(type->deviceNetworkInfo()->staticGateway(), "192.168.1.1");
}

TEST_P(WiredSetup, StaticSettingsAreWrittenAtTheDeviceCheckedAndTheWirelessPageOpens) {
  ASSERT_NO_FATAL_FAILURE(reachWireless());
  // The settings are read from the simulated device, so the checks show what arrived there and not
  // what the page holds.
  const auto s = device->state();
  EXPECT_FALSE(s.dhcp);
  EXPECT_EQ(s.staticIP, "192.168.1.60");
  EXPECT_EQ(s.netmask, "255.255.255.0");
  EXPECT_EQ(s.gateway, "192.168.1.1");
  EXPECT_EQ(s.dns1, "8.8.8.8");
  EXPECT_TRUE(driver().findByText(localizedString("LABEL_SUCCESSFUL")));
  // The switch starts off: Skip, enabled.
  EXPECT_TRUE(wireless->navigationItem().rightBarButtonItem()->isEnabled());
  EXPECT_FALSE(wireless->isConnectWirelessly());
}

TEST_P(WiredSetup, WifiSettingsGoToTheDeviceAndTheCheckWaitsForTheSixtySecondCountDown) {
  ASSERT_NO_FATAL_FAILURE(reachWireless());
  auto d = driver();
  auto sw = std::dynamic_pointer_cast<Switch>(d.findByTestId("wireless-switch"));
  ASSERT_TRUE(sw) << d.dump();
  ASSERT_TRUE(d.toggleSwitch(sw));
  EXPECT_TRUE(wireless->isConnectWirelessly());
  window->layoutIfNeeded();
  auto ssid = wireless->ssidField();
  ASSERT_TRUE(ssid);
  d.focus(ssid);
  ssid->setText("");
  d.typeText(ssid, "Garden");
  ssid->resignFirstResponder();
  // WPA chosen in the chooser, then an 8-character key.
  ASSERT_TRUE(d.selectRow(wireless->tableView(), {1, 1}));
  // The first selection opens the chooser and the second picks its entry for WPA, which the page
  // stores as security type 5 and not as the row number.
  ASSERT_TRUE(d.selectRow(wireless->tableView(), {1, 4}));
  EXPECT_EQ(wireless->iSecurityType(), 5);
  window->layoutIfNeeded();
  auto key = wireless->keyField();
  ASSERT_TRUE(key);
  d.focus(key);
  // With WPA chosen and no key yet the entries are not valid, so the button has to be off until
  // the key is typed.
  EXPECT_FALSE(wireless->navigationItem().rightBarButtonItem()->isEnabled());
  // This key has 11 characters, within the 8 to 63 that WPA takes.
  d.typeText(key, "leafy-green");
  key->resignFirstResponder();
  ASSERT_TRUE(wireless->navigationItem().rightBarButtonItem()->isEnabled());
  // Request "8" is the check of the connection. Checks have already run on the way to this page,
  // so later counts are compared with this one.
  const size_t checks = device->requestCount("8");
  ASSERT_TRUE(d.tapBarButton(wireless->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(waitAlert(DeviceWirelessSettingViewController::kTagUnplug, 20)) << driver().alertTitle();
  const auto s = device->state();
  EXPECT_TRUE(s.wireless);
  EXPECT_EQ(s.ssid, "Garden");
  EXPECT_EQ(s.wifiKey, "leafy-green");
  EXPECT_EQ(s.encType, 5);
  ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
  EXPECT_TRUE(wireless->isWirelessSettingDone());
  // No check before the count-down ends.
  pump([] { return false; }, 55);
  // The predicate above never becomes true, so the full 55 s have passed. With the 10 s allowed
  // next the test reaches 65 s, which puts the expected check around the end of the 60 s
  // count-down.
  EXPECT_EQ(device->requestCount("8"), checks);
  ASSERT_TRUE(pump([&] { return device->requestCount("8") > checks; }, 10));
}

TEST_P(WiredSetup, SkipWithoutInternetAlertsAndWithoutCloudInformationLeavesTheWizard) {
  ASSERT_NO_FATAL_FAILURE(reachWireless());
  // 262: the device lost its internet.
  device->setInternet(false);
  // The switch is still off, so the right button is Skip. The page stays after the first alert,
  // and the same button is tapped again below.
  ASSERT_TRUE(driver().tapBarButton(wireless->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(waitAlert(DeviceWirelessSettingViewController::kTagError, 20));
  EXPECT_EQ(driver().alertTitle(), localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"));
  ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
  // 268: the cloud information cannot be read: the wizard ends with the flag off.
  device->setInternet(true);
  // The internet is restored before request "2" is refused, so the connection check passes this
  // time and the second alert can only concern the cloud information.
  device->refuse("2", 5);
  ASSERT_TRUE(driver().tapBarButton(wireless->navigationItem().rightBarButtonItem()));
  ASSERT_TRUE(waitAlert(DeviceWirelessSettingViewController::kTagNoCloudInfo, 20)) << driver().alertTitle();
  ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
  advance(1);
  EXPECT_FALSE(hub->isInSetupFlow());
  // On phones the wizard's end is visible as the main tab bar page on top; tablets are checked by
  // the setup flag alone.
  if (!GetParam()) {
    EXPECT_EQ(top(), hub->mainTabBarController());
  }
}

TEST_P(WiredSetup, ARefusedWirelessWriteAlertsAndClearsTheDoneFlag) {
  ASSERT_NO_FATAL_FAILURE(reachWireless());
  // The count-down's end after a refused write starts no check.
  WCPResponseData refused;
  // The answer is handed to the page directly, as if the device had refused the write, so no real
  // write takes place and the device's settings stay as they were.
  refused.event = 266;
  refused.strMessage = "refused";
  wireless->onWCPDidReceiveData(refused);
  auto d = driver();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTag(), DeviceWirelessSettingViewController::kTagError);
  EXPECT_EQ(d.alertTitle(), localizedString("ERR_TITLE_DEVICE_SETTING_CHECK_WIRELESS_CONNECTIVITY_FAILED"));
  EXPECT_FALSE(wireless->isWirelessSettingDone());
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  const size_t checks = device->requestCount("8");
  // The end of the count-down is called by hand. With the done flag cleared it must not start a
  // check, and the 5 s that follow give a wrongly sent request time to be counted.
  wireless->didCountdownProgressFinished();
  pump([] { return false; }, 5);
  EXPECT_EQ(device->requestCount("8"), checks);
}

INSTANTIATE_TEST_SUITE_P(Idioms, WiredSetup, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
