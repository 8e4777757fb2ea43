/*
 * Gives callers ICU, POSIX and the project's encoders through standard C++ types, and keeps no
 * state of its own. Date parsing and formatting convert between ICU's UTF-16 strings and
 * millisecond doubles and the callers' UTF-8 and clock time, with an empty optional for failure.
 * The URL builder takes its language from the same ICU default locale that the date functions use.
 * The disk query counts in 64-bit bytes, and the float version only reduces that result.
 */
#include "myUtility.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cmath>
#include <memory>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "NSStringEncode.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/View.h"

namespace {

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString fromUtf8(std::string_view s) {
  // The length is passed explicitly because a string_view need not end in a null byte.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// The platform's default animation duration.
constexpr double kDefaultAnimationDuration = 0.2;

}  // namespace

void myUtility::blinkAnimation(std::string_view /*animationName*/, const std::shared_ptr<platform::ui::View>& target) {
  if (!target) return;
  // The blocks hold the view weakly, so the animations do not prolong its life; once it is gone
  // they do nothing.
  std::weak_ptr<platform::ui::View> weak = target;
  platform::ui::View::animate(0.5, [weak] {
    if (auto v = weak.lock()) v->setAlpha(0);
  });
  platform::ui::View::animate(kDefaultAnimationDuration, [weak] {
    if (auto v = weak.lock()) v->setAlpha(1);
  });
}

std::optional<std::string> myUtility::constructURLbyArray(std::span<const std::string> parts) {
  return constructURLbyArray(parts, currentLocaleIdentifier());
}

std::optional<std::string> myUtility::constructURLbyArray(std::span<const std::string> parts,
                                                          std::string_view localeIdentifier) {
  if (parts.size() < 3) return std::nullopt;
  std::string url = parts[0] + parts[1];
  if (parts[2].empty()) return url;
  // Without a "_" find gives npos and substr keeps the whole identifier: "en_US" gives "en", "de"
  // stays "de".
  std::string_view language = localeIdentifier.substr(0, localeIdentifier.find('_'));
  return url + "?" + parts[2] + "=" + std::string(language);
}

std::string myUtility::urlEncode(std::string_view text) {
  return nsstring::urlEncode(text);
}

std::string myUtility::base64StringFromData(std::span<const uint8_t> data, size_t length) {
  return nsstring::base64StringFromData(data, length);
}

std::optional<myUtility::Date> myUtility::dateFormFormat(std::string_view format, std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(fromUtf8(format), icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return std::nullopt;
  // Strict parsing refuses out-of-range fields such as month 13, which lenient parsing would roll
  // into the next year.
  formatter.setLenient(false);
  icu::UnicodeString input = fromUtf8(text);
  icu::ParsePosition pos(0);
  UDate ms = formatter.parse(input, pos);
  // ICU may stop before the end and still report success, so the end position is checked too: with
  // HH:mm, "12:30x" stops at 5 of 6 and is refused.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) return std::nullopt;
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(ms)));
}

std::optional<std::string> myUtility::stringFormDateFormat(std::string_view format, Date date,
                                                           std::string_view timeZoneId) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(fromUtf8(format), icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return std::nullopt;
  if (!timeZoneId.empty()) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(fromUtf8(timeZoneId)));
    // ICU answers an unrecognised identifier with its unknown zone, not null, and that zone would
    // silently format as GMT.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    // The formatter takes ownership of the zone, hence the release.
    formatter.adoptTimeZone(zone.release());
  }
  const double ms = std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
  icu::UnicodeString out;
  formatter.format(ms, out);
  return toUtf8(out);
}

std::string myUtility::currentTimeZoneId() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  if (!zone) return "UTC";
  icu::UnicodeString id;
  zone->getID(id);
  return toUtf8(id);
}

std::optional<uint64_t> myUtility::availableDiskSpaceBytes(const std::filesystem::path& path) {
  struct statvfs st {};
  if (statvfs(path.c_str(), &st) != 0) return std::nullopt;
  // Both factors widened first: a 32-bit product overflows on any disk over 4 GiB.
  const uint64_t blockSize = st.f_frsize ? st.f_frsize : st.f_bsize;
  // f_bavail leaves out blocks reserved for the superuser. It counts in units of f_frsize, so
  // f_bsize stands in only when that is zero.
  return static_cast<uint64_t>(st.f_bavail) * blockSize;
}

float myUtility::availableDiskSpace() {
  auto bytes = availableDiskSpaceBytes(platform::paths::documentsDirectory());
  // A float keeps about seven digits, so large counts are rounded; 0 can mean a full disk or a
  // failed query.
  return bytes ? static_cast<float>(*bytes) : 0.0f;
}

void myUtility::show_Rect(const platform::ui::Rect& /*rect*/) {}

std::string myUtility::deviceModel() {
  utsname u{};
  if (uname(&u) != 0) return {};
  return u.machine;
}

std::string myUtility::currentLocaleIdentifier() {
  return icu::Locale::getDefault().getName();
}
