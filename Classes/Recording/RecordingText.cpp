#include "RecordingText.h"

#include <chrono>

#include "Classes/Utility/myUtility.h"

std::string recordingDateText(const char* pattern, double seconds) {
  const auto date = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
  // A zone the calendar library does not know by the host's name falls back to its default zone.
  if (auto text = myUtility::stringFormDateFormat(pattern, date, myUtility::currentTimeZoneId())) return *text;
  return myUtility::stringFormDateFormat(pattern, date, "").value_or("");
}
