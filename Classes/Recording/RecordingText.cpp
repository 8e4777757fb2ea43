#include "RecordingText.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Classes/Utility/myUtility.h"

std::string recordingDateText(const char* pattern, double seconds) {
  const auto date = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
  // The offset the C library gives that moment: the same local clock the day sections and rows
  // are cut by, also where the host's zone has no name the calendar library knows.
  const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  localtime_r(&t, &tm);
  const long offset = tm.tm_gmtoff;
  char zone[32];
  std::snprintf(zone, sizeof zone, "GMT%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 3600,
                (std::labs(offset) % 3600) / 60);
  if (auto text = myUtility::stringFormDateFormat(pattern, date, zone)) return *text;
  return myUtility::stringFormDateFormat(pattern, date, "").value_or("");
}
