// The response records, the account records, DeviceWCPInfo and the list container.
#include <gtest/gtest.h>

#include <optional>

#include "DeviceWCPInfo.h"
#include "HubPages.h"
#include "ResponseRecords.h"
#include "RouterEventData.h"
#include "TessaraAccountData.h"
#include "TessaraAccountProfileData.h"
#include "libs/tessaraWCPModule/WCPRecords.h"
#include "platform/foundation/Archiving.h"
#include "support/StandInPages.h"
#include "tessaraDevices.h"

using platform::Value;

namespace {

// The integrator's copy of a discovered device: the discovery record plus what the feature file
// adds (group, image, features, opening applications).
struct TsiDeviceWCPInfo : deviceWCPInfo {
  // The defaults are filled in so that a record built from this type has known values to compare:
  // group() is expected to come back as "CAMERA", and openApp_ comes back under another name, as
  // apps().
  std::optional<std::string> group_ = "CAMERA", image_ = "cam_icon";
  std::vector<std::string> feature_{"SDCARD", "PT"}, deviceFeature_{"SDCARD"}, openApp_{"lite"};
  const std::optional<std::string>& group() const { return group_; }
  const std::optional<std::string>& image() const { return image_; }
  const std::vector<std::string>& feature() const { return feature_; }
  const std::vector<std::string>& deviceFeature() const { return deviceFeature_; }
  const std::vector<std::string>& openApp() const { return openApp_; }
};

// Returns a fresh record by value, so a test can alter its own copy. The hardware version is left
// unset here, because the revision default is checked against exactly that gap.
TsiDeviceWCPInfo discovered() {
  TsiDeviceWCPInfo s;
  s.setMac("02:AA:BB:CC:DD:EE");
  s.setModel("DCS-8000");
  s.setName("hall");
  s.setIp("192.168.0.20");
  s.setReg(true);
  s.setNetMode(1);
  s.setConnMode(2);
  s.setAgentVer("2.1");
  s.setFwVer("1.04");
  s.setWcpVer(2.5f);
  s.setHasPW(1);
  return s;
}

}  // namespace

TEST(DeviceWCPInfoTest, BuiltFromTheIntegratorsRecord) {
  // The second argument becomes isNew() of the built record, which is why true is passed here and
  // checked below.
  auto r = DeviceWCPInfo::initWithTSIDeviceWCPInfo(discovered(), true);
  EXPECT_EQ(r.mac(), std::optional<std::string>("02:AA:BB:CC:DD:EE"));
  EXPECT_EQ(r.model(), std::optional<std::string>("DCS-8000"));
  EXPECT_TRUE(r.reg());
  EXPECT_EQ(r.netMode(), 1u);
  EXPECT_EQ(r.connMode(), 2u);
  EXPECT_EQ(r.hwVer(), std::optional<std::string>("A"));  // none reported
  EXPECT_FLOAT_EQ(r.wcpVer(), 2.5f);
  EXPECT_TRUE(r.hasPW());
  EXPECT_TRUE(r.isNew());
  EXPECT_EQ(r.group(), std::optional<std::string>("CAMERA"));
  EXPECT_EQ(r.apps(), std::optional<std::vector<std::string>>(std::vector<std::string>{"lite"}));
  auto unknownPassword = discovered();
  // The password field is a number, not a flag: 1 reads as true, but -1 must read as false,
  // although a plain conversion of -1 to bool would give true.
  unknownPassword.setHasPW(-1);
  EXPECT_FALSE(DeviceWCPInfo::initWithTSIDeviceWCPInfo(unknownPassword, false).hasPW());
  // A reported revision must win over the default: "B2" stays "B2" and does not turn into "A".
  auto withHw = discovered();
  withHw.setHwVer("B2");
  EXPECT_EQ(DeviceWCPInfo::initWithTSIDeviceWCPInfo(withHw, false).hwVer(), std::optional<std::string>("B2"));
}

TEST(DeviceWCPInfoTest, ArchiveKeepsTheRevisionAndMissingKeysReadAbsent) {
  auto r = DeviceWCPInfo::initWithTSIDeviceWCPInfo(discovered(), true);
  auto back = platform::unarchiveRecord<DeviceWCPInfo>(platform::archive(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->hwVer(), std::optional<std::string>("A"));
  // Comparing the two encoded forms covers every encoded field at once, including those with no
  // check of their own here.
  EXPECT_EQ(back->encode(), r.encode());
  Value v = r.encode();
  EXPECT_EQ(v["netMode"], 1);
  EXPECT_EQ(v["feature"], Value::array({"SDCARD", "PT"}));
  // Erasing keys from a complete encoding leaves the other fields present, so the absent ones are
  // tested singly. The number falls back to 0, while the texts stay without a value.
  v.erase("wcpVer");
  v.erase("hwVer");
  v.erase("name");
  DeviceWCPInfo d;
  d.decode(v);
  EXPECT_EQ(d.wcpVer(), 0.0f);
  EXPECT_FALSE(d.hwVer());  // no revision default on decoding
  EXPECT_FALSE(d.name());
  DeviceWCPInfo empty;
  empty.decode(Value::object());
  EXPECT_FALSE(empty.mac());
  EXPECT_FALSE(empty.reg());
  EXPECT_FALSE(empty.feature());
  // A single byte is no archive: the result must be empty, so callers have to test it before they
  // dereference it.
  EXPECT_FALSE(platform::unarchiveRecord<DeviceWCPInfo>({'x'}));
}

TEST(DeviceWCPInfoTest, CopiesAreIndependent) {
  auto r = DeviceWCPInfo::initWithTSIDeviceWCPInfo(discovered(), true);
  DeviceWCPInfo copy = r;
  copy.renameDevice("garden");
  // Clears the new flag on the copy only; the original was built with true and must keep it, just
  // as it keeps the name "hall".
  copy.setDeviceDiscovered();
  EXPECT_EQ(r.name(), std::optional<std::string>("hall"));
  EXPECT_TRUE(r.isNew());
  EXPECT_FALSE(copy.isNew());
}

// Two rules here are easy to break. Two absent first names do not count as equal, so such a
// profile does not even equal its own twin, while an absent news choice counts the same as false.
TEST(ProfileDataTest, IsEqualToTable) {
  using P = TessaraAccountProfileData;
  // Only the first name and the news choice vary; the other fields are fixed, so a row's result
  // can come from these two alone.
  auto make = [](std::optional<std::string> first, std::optional<bool> news) {
    return P(first, "L", "N", "e@x.test", "pw", "en", "DE", news);
  };
  struct Case {
    P a, b;
    bool equal;
  };
  std::vector<Case> cases{
      {make("F", true), make("F", true), true},
      {make("F", true), make("F", false), false},
      {make(std::nullopt, true), make(std::nullopt, true), false},
      {make("F", true), make("G", true), false},
      {make("F", false), make("F", std::nullopt), true},
  };
  // The row index is streamed into the message, so a failure names its case: 2 is the pair of
  // absent names, 4 is false against absent.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].a.isEqualTo(cases[i].b), cases[i].equal) << i;
  auto withConsent = make("F", true);
  // Both consents are set before copying, to show that copy() drops them. The copy still equals
  // its source, so isEqualTo must leave the consents out of the comparison.
  withConsent.setTosAgree(true);
  withConsent.setPrivacyPolicyAgree(true);
  auto copy = withConsent.copy();
  EXPECT_FALSE(copy.tosAgree());
  EXPECT_FALSE(copy.privacyPolicyAgree());
  EXPECT_TRUE(copy.isEqualTo(withConsent));
}

TEST(ResponseRecordsTest, RecordsOwnWhatTheyCarry) {
  TessaraAccountResponseData r;
  {
    // The list and the message live only in this block, and the message is even changed after it
    // was assigned. The record must therefore hold its own values when they are read after the
    // block.
    auto list = Value::array({Value{{"korvono", "1"}}});
    r.data = list;
    std::string message = "hello";
    r.strMessage = message;
    message += " changed";
  }
  // any_cast succeeds only for the exact stored type, so the data has to be kept as a Value for
  // readers to get it out.
  EXPECT_EQ(std::any_cast<Value>(r.data)[0]["korvono"], "1");
  EXPECT_EQ(r.strMessage, "hello");
  RouterEventData e(0x401, 3, "msg", Value{{"query_type", 2}});
  EXPECT_EQ(e.routerEventType(), 0x401u);
  EXPECT_EQ(e.iConnectType(), 3);
  EXPECT_EQ(std::any_cast<Value>(e.data())["query_type"], 2);
  TessaraAccountData a("F", "L", "e@x.test", "pw", true);
  EXPECT_TRUE(a.receiveEmail());
}

// Clearing has two outcomes: a container that never held entries keeps its array, while a filled
// one loses it. count() is 0 in both, so code that uses the array must test it first.
TEST(tessaraDevicesTest, RemoveObjects) {
  tessaraDevices empty;
  empty.removeObjects();
  ASSERT_TRUE(empty.allDevicesArray());  // an empty container keeps its array
  EXPECT_EQ(empty.count(), 0u);
  // An entry is either a plain dictionary or a DeviceWCPInfo, and each accessor answers only for
  // its own kind: index 1 holds a record, so dictionaryAt(1) gives nothing.
  tessaraDevices::Entries e;
  e.emplace_back(Value{{"mac", "x"}});
  e.emplace_back(DeviceWCPInfo());
  tessaraDevices filled(e);
  EXPECT_EQ(filled.count(), 2u);
  EXPECT_TRUE(filled.dictionaryAt(0));
  EXPECT_FALSE(filled.dictionaryAt(1));
  EXPECT_TRUE(filled.recordAt(1));
  // With two entries, index 2 is the first one past the end. It and a negative index must give
  // nothing instead of reading outside the array.
  EXPECT_FALSE(filled.recordAt(2));
  EXPECT_FALSE(filled.recordAt(-100));
  filled.removeObjects();
  EXPECT_FALSE(filled.allDevicesArray());
  EXPECT_EQ(filled.count(), 0u);
}

TEST(HubPagesTest, ARegisteredPageReplacesTheStandIn) {
  // The page has two unrelated bases, so code holding it as a ViewController reaches the menu
  // interface by a dynamic cast across to SettingMenuPage.
  struct Menu : platform::ui::ViewController, SettingMenuPage {
    bool local = false;
    void setIsLocalDevice(bool l) override { local = l; }
  };
  HubPages::registerPage("SettingTableViewController", [] { return std::make_shared<Menu>(); });
  auto page = HubPages::make("SettingTableViewController");
  auto menu = std::dynamic_pointer_cast<Menu>(page);
  ASSERT_TRUE(menu);
  std::dynamic_pointer_cast<SettingMenuPage>(page)->setIsLocalDevice(true);
  EXPECT_TRUE(menu->local);
  standin_pages::reset();
  auto standIn = std::dynamic_pointer_cast<StandInMenu>(HubPages::make("SettingTableViewController"));
  ASSERT_TRUE(standIn);
  standIn->setIsLocalDevice(false);
  EXPECT_EQ(standIn->calls(), std::vector<std::string>{"setIsLocalDevice:0"});
  EXPECT_EQ(standIn->className(), "SettingTableViewController");
  // The other pages the product asks for are plain stand-ins of that name.
  EXPECT_EQ(HubPages::make("SettingNewsController")->className(), "SettingNewsController");
}

// In the product every folder registers its pages before the hub is made: a page, service
// controller or sign-in flow that nobody registered (or whose maker made nothing) is a programming
// error. The hub says which in the log and a checking build stops there; it never hands out a blank
// page in its place.
TEST(HubPagesDeathTest, WhatNobodyRegisteredFailsLoudly) {
  // In this style the child process runs the test again from its start, so the registration calls
  // before each death check are repeated there as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HubPages::resetRegistrations();
  // A debug build must die with this message. With NDEBUG defined the statement simply runs, and
  // the inner check then requires an empty result.
  EXPECT_DEBUG_DEATH(EXPECT_FALSE(HubPages::make("SettingNewsController")),
                     "HubPages: no page registered for \"SettingNewsController\"");
  EXPECT_DEBUG_DEATH(EXPECT_FALSE(HubPages::makeServiceController(nullptr)),
                     "HubPages: no service controller registered");
  EXPECT_DEBUG_DEATH(EXPECT_FALSE(HubPages::makeAccountFlow(false, false, {})), "HubPages: no account flow registered");
  // This maker exists but returns a null pointer, which must be reported with a different message
  // from a name that has no maker.
  HubPages::registerPage("SettingNewsController", [] { return std::shared_ptr<platform::ui::ViewController>(); });
  EXPECT_DEBUG_DEATH(EXPECT_FALSE(HubPages::make("SettingNewsController")),
                     "HubPages: the page registered for \"SettingNewsController\" made none");
  // A name that is registered is made as before.
  HubPages::registerPage("SettingNewsController", [] { return std::make_shared<platform::ui::ViewController>(); });
  // Registering the same name again replaced the maker that returned null, so an earlier failure
  // does not stick to the name.
  EXPECT_TRUE(HubPages::make("SettingNewsController"));
  standin_pages::reset();
}
