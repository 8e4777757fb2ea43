/*
 * Checks the general helpers: building addresses, converting between dates and text, free disk
 * space, encoders, device and locale queries, and the blink animation. Several of them read the
 * process-wide default zone or locale, so those tests set both through a scoped guard that puts
 * the old values back on exit.
 */
#include "myUtility.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

using namespace std::chrono;

namespace {

// Sets ICU's default zone and locale for one test and puts the previous ones back.
class ZoneAndLocale {
 public:
  // The old values are saved in the initialiser list, before the body replaces them. ICU takes
  // ownership of the zone passed to adoptDefault, so it must not be deleted here.
  ZoneAndLocale(const char* zone, const char* locale)
      : oldZone_(icu::TimeZone::createDefault()), oldLocale_(icu::Locale::getDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
    UErrorCode st = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), st);
  }
  ~ZoneAndLocale() {
    // Ownership of the saved zone passes back to ICU; release stops the unique_ptr from deleting
    // it as well.
    icu::TimeZone::adoptDefault(oldZone_.release());
    UErrorCode st = U_ZERO_ERROR;
    icu::Locale::setDefault(oldLocale_, st);
  }

 private:
  std::unique_ptr<icu::TimeZone> oldZone_;
  icu::Locale oldLocale_;
};

myUtility::Date utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

}  // namespace

TEST(myUtility, ConstructURLbyArray) {
  std::vector<std::string> parts = {"https://apps.example.com", "/intro/app1", "lang"};
  // Of the locale only the language is used, so zh_TW becomes zh. The third part names the query
  // parameter.
  EXPECT_EQ(myUtility::constructURLbyArray(parts, "zh_TW"), "https://apps.example.com/intro/app1?lang=zh");
  EXPECT_EQ(myUtility::constructURLbyArray(parts, "fr"), "https://apps.example.com/intro/app1?lang=fr");
  parts[2] = "";
  EXPECT_EQ(myUtility::constructURLbyArray(parts, "zh_TW"), "https://apps.example.com/intro/app1");
  std::vector<std::string> tooFew = {"a", "b"};
  EXPECT_EQ(myUtility::constructURLbyArray(tooFew, "en_US"), std::nullopt);
  ZoneAndLocale z("UTC", "de_DE");
  parts[2] = "l";
  // With no language argument the default locale decides: de_DE gives de.
  EXPECT_EQ(myUtility::constructURLbyArray(parts), "https://apps.example.com/intro/app1?l=de");
}

TEST(myUtility, DateParsingInTheDefaultZone) {
  ZoneAndLocale z("Asia/Taipei", "en_US_POSIX");
  auto d = myUtility::dateFormFormat("yyyyMMddHHmmss", "20261213093000");
  ASSERT_TRUE(d);
  // 09:30 in Taipei less 8 hours is 01:30 UTC on the same day.
  EXPECT_EQ(*d, utc(2026, 12, 13, 1, 30, 0));                                                  // Taipei is UTC+8
  EXPECT_EQ(myUtility::dateFormFormat("yyyy-MM-dd HH:mm", "2026-02-30 10:00"), std::nullopt);  // no such day
  EXPECT_EQ(myUtility::dateFormFormat("yyyy-MM-dd", "2026-12-13 trailing"), std::nullopt);
  EXPECT_EQ(myUtility::dateFormFormat("yyyy-MM-dd", "garbage"), std::nullopt);
  EXPECT_EQ(myUtility::dateFormFormat("yyyy-MM-dd", ""), std::nullopt);
}

TEST(myUtility, DateFormattingInTheGivenZone) {
  ZoneAndLocale z("UTC", "en_US_POSIX");
  auto d = utc(2026, 12, 13, 23, 5, 9);
  // Adding 8 hours to 23:05:09 crosses midnight and gives 07:05:09 on the 14th. New York is 5
  // hours behind UTC in December, hence 18:05:09.
  EXPECT_EQ(myUtility::stringFormDateFormat("yyyy/MM/dd HH:mm:ss", d, "Asia/Taipei"), "2026/12/14 07:05:09");
  EXPECT_EQ(myUtility::stringFormDateFormat("yyyy/MM/dd HH:mm:ss", d, "America/New_York"), "2026/12/13 18:05:09");
  EXPECT_EQ(myUtility::stringFormDateFormat("HH:mm", d, ""), "23:05");
  EXPECT_EQ(myUtility::stringFormDateFormat("HH:mm", d, "Not/AZone"), std::nullopt);
  // Round trip through both, in one zone.
  ZoneAndLocale z2("Europe/Paris", "en_US_POSIX");
  // Parsing reads the default zone while formatting takes its zone as an argument, so both must be
  // Paris for the instant to survive. The text here is 2026-12-14T00:05:09. The inner guard is
  // destroyed first, which restores UTC before the outer one restores the original zone.
  auto text = myUtility::stringFormDateFormat("yyyy-MM-dd'T'HH:mm:ss", d, "Europe/Paris");
  EXPECT_EQ(myUtility::dateFormFormat("yyyy-MM-dd'T'HH:mm:ss", *text), d);
}

TEST(myUtility, FreeDiskSpaceIsExactAndWide) {
  auto docs = platform::paths::documentsDirectory();
  auto bytes = myUtility::availableDiskSpaceBytes(docs);
  ASSERT_TRUE(bytes);
  auto expected = std::filesystem::space(docs).available;
  // Other processes write meanwhile: allow a little drift, but not a 32-bit wrap.
  const double diff = static_cast<double>(*bytes) - static_cast<double>(expected);
  EXPECT_LT(std::abs(diff), 64.0 * 1024 * 1024);
  // A float keeps 24 significant bits and cannot hold a large byte count exactly, so one percent
  // is allowed on top of the same 64 MiB of drift (67108864 bytes).
  EXPECT_NEAR(myUtility::availableDiskSpace(), static_cast<float>(*bytes),
              static_cast<float>(*bytes) * 0.01f + 67108864.0f);
  EXPECT_EQ(myUtility::availableDiskSpaceBytes("/no/such/dir/anywhere"), std::nullopt);
}

TEST(myUtility, EncodersMatchTheTextCategory) {
  EXPECT_EQ(myUtility::urlEncode("a b&c"), "a%20b%26c");
  const uint8_t data[] = {'M', 'a'};
  // Two bytes make 16 bits, which fill three characters, and one = pads the group to four.
  EXPECT_EQ(myUtility::base64StringFromData(data, 2), "TWE=");
}

TEST(myUtility, DeviceModelAndLocale) {
  // The model depends on the machine running the test, so only its presence is checked.
  EXPECT_FALSE(myUtility::deviceModel().empty());
  ZoneAndLocale z("UTC", "ja_JP");
  EXPECT_EQ(myUtility::currentLocaleIdentifier(), "ja_JP");
}

TEST(myUtility, BlinkEndsOpaqueAndIgnoresAbsentViews) {
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  auto view = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 10, 10));
  myUtility::blinkAnimation("blinkAnimation", view);
  // Virtual time runs the whole blink without waiting.
  loop.advanceSeconds(1);
  EXPECT_DOUBLE_EQ(view->alpha(), 1.0);
  myUtility::blinkAnimation("blinkAnimation", nullptr);
  // The main loop is shared, so real time is restored for the tests that follow.
  loop.useVirtualClock(false);
}
