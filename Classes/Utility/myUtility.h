#pragma once
// Class-level helpers of the screens: URL building with the user's language, the encoders, date
// parsing and formatting (ICU), free disk space, the snapshot blink and the hardware model.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::ui {
class View;
struct Rect;
}  // namespace platform::ui

class myUtility {
 public:
  using Date = std::chrono::system_clock::time_point;

  // Opacity to 0 over 0.5 s, then at once back to 1 with the default duration.
  static void blinkAnimation(std::string_view animationName, const std::shared_ptr<platform::ui::View>& target);
  // parts = base, path, parameter name: "base+path", or "base+path?name=language" when the name is
  // not empty (language = the locale identifier before the first "_"). None without three parts.
  static std::optional<std::string> constructURLbyArray(std::span<const std::string> parts);
  static std::optional<std::string> constructURLbyArray(std::span<const std::string> parts,
                                                        std::string_view localeIdentifier);
  static std::string urlEncode(std::string_view text);
  static std::string base64StringFromData(std::span<const uint8_t> data, size_t length = 0);
  // The date a text gives in the format (ICU pattern) in the default time zone; none when the
  // whole text does not match.
  static std::optional<Date> dateFormFormat(std::string_view format, std::string_view text);
  // The date formatted in the given zone ("" = the default zone); none for an unknown zone.
  static std::optional<std::string> stringFormDateFormat(std::string_view format, Date date,
                                                         std::string_view timeZoneId);
  // The phone's own time zone identifier ("Europe/Berlin"), read from the host each time (the TZ
  // variable first), so a change made while the program runs is seen.
  static std::string currentTimeZoneId();
  // Free bytes for the user on the file system of the documents folder.
  static float availableDiskSpace();
  // The same as an exact count, for any path; none when the file system cannot be asked.
  static std::optional<uint64_t> availableDiskSpaceBytes(const std::filesystem::path& path);
  static void show_Rect(const platform::ui::Rect& rect);
  // The hardware identifier ("x86_64", "aarch64", ...).
  static std::string deviceModel();
  // The current locale identifier ("en_US").
  static std::string currentLocaleIdentifier();
};
