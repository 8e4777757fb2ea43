// The time zone table the pages and the simulated cameras share, and how the phone's zone is found
// in it: per family unique non-zero indices, group labels as ICU writes "ZZZZ" for the zones they
// hold, the lookup by index (the last group wins), and the phone's zone in summer and in winter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "Classes/CameraSettings/TimeZoneViewController.h"
#include "Classes/CameraSettings/TimeZoneIndex.h"
#include "Classes/Utility/myUtility.h"

namespace {

using platform::Value;
using namespace std::chrono;

system_clock::time_point at(int y, unsigned m, unsigned d) {
  return sys_days{year{y} / month{m} / day{d}} + hours{12};
}

TEST(TimeZoneTable, EachFamilyHasUniqueIndicesAndIcuLabels) {
  for (const char* family : {"ORVEL", "TAVRA", "GANTO", "Z17"}) {
    SCOPED_TRACE(family);
    const Value groups = TimeZoneViewController::timeZoneTable(family);
    ASSERT_TRUE(groups.is_array());
    ASSERT_FALSE(groups.empty());
    std::set<int64_t> seen;
    for (const auto& g : groups) {
      const std::string label = g.at("Timezone").get<std::string>();
      ASSERT_FALSE(g.at("Country").empty()) << label;
      for (const auto& e : g.at("Country")) {
        const int64_t index = platform::intValue(e.at("Index"));
        EXPECT_NE(index, 0) << "0 means keep to the camera";
        EXPECT_TRUE(seen.insert(index).second) << index;
        // The first zone of an entry is in the group's offset in winter or in summer.
        const std::string zone = e.at("Zones").at(0).get<std::string>();
        const auto winter = myUtility::stringFormDateFormat("ZZZZ", at(2026, 1, 15), zone);
        const auto summer = myUtility::stringFormDateFormat("ZZZZ", at(2026, 7, 15), zone);
        ASSERT_TRUE(winter && summer) << zone;
        EXPECT_TRUE(*winter == label || *summer == label) << zone << ": " << *winter << " / " << *summer;
      }
    }
  }
  EXPECT_TRUE(TimeZoneViewController::timeZoneTable("NOPE").empty());
}

TEST(TimeZoneTable, PhoneZoneFoundInSummerAndWinter) {
  const Value groups = TimeZoneViewController::timeZoneTable("TAVRA");
  auto indexOfZone = [&](const std::string& zone) { return camerasettings_test::tableIndexOfZone(groups, zone); };
  struct Case {
    const char* zone;
    system_clock::time_point when;
  };
  const Case cases[] = {{"Europe/Berlin", at(2026, 7, 1)},     {"Europe/Berlin", at(2026, 1, 10)},
                        {"Asia/Kolkata", at(2026, 7, 1)},      {"America/St_Johns", at(2026, 7, 1)},
                        {"America/St_Johns", at(2026, 1, 10)}, {"UTC", at(2026, 7, 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone));
    ASSERT_GT(indexOfZone(c.zone), 0);
    EXPECT_EQ(TimeZoneViewController::phoneZoneIndex(groups, c.zone, c.when), indexOfZone(c.zone));
  }
  // A zone the table does not list: the group of its offset label, by name, else its first entry.
  EXPECT_EQ(TimeZoneViewController::phoneZoneIndex(groups, "Europe/Oslo", at(2026, 1, 10)),
            indexOfZone("Europe/Berlin"));
  // No group of the offset at all: the family's first zone.
  EXPECT_EQ(TimeZoneViewController::phoneZoneIndex(groups, "Pacific/Chatham", at(2026, 1, 10)),
            platform::intValue(groups[0]["Country"][0]["Index"]));
  EXPECT_EQ(TimeZoneViewController::phoneZoneIndex(Value::array(), "UTC", at(2026, 1, 10)), std::nullopt);
}

TEST(TimeZoneTable, PhoneZoneIdentifierFollowsTZ) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const char* zone : {"Europe/Berlin", "Asia/Kolkata", "America/St_Johns", "UTC"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    EXPECT_EQ(myUtility::currentTimeZoneId(), zone);
  }
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(TimeZoneTable, LookupByIndexTakesTheLastGroupAndFamilies) {
  EXPECT_EQ(TimeZoneViewController::getDeviceModel(Value::array({"TAVRA", "GANTO"})), "TAVRA");
  EXPECT_EQ(TimeZoneViewController::getDeviceModel(Value::array({"GANTO", "ORVEL"})), "ORVEL");
  EXPECT_EQ(TimeZoneViewController::getDeviceModel(Value::array({"MD"})), std::nullopt);
  IPCamSettingData r;
  r.timeZone_isSetting = true;
  EXPECT_EQ(TimeZoneViewController::initWithInfoDict(Value{{"feature", {"Z17"}}, {"mac", "m"}}, r), nullptr);
  auto page = TimeZoneViewController::initWithInfoDict(Value{{"feature", {"TAVRA"}}, {"mac", "B0:C5:54:00:00:01"}}, r);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->tessaraNO(), "B0:C5:54:00:00:01") << "no device number: the MAC";
  const Value berlin = page->findTimeZoneDictionarywithIndex(117, false);
  ASSERT_TRUE(berlin.is_object());
  EXPECT_EQ(berlin["TimeZone"], "GMT+01:00");
  EXPECT_EQ(page->modifiedData().timeZone_index, 117);
  EXPECT_TRUE(page->findTimeZoneDictionarywithIndex(9999, false).is_null());
  EXPECT_EQ(page->modifiedData().timeZone_index, 117) << "no match changes nothing";
}

}  // namespace
