#pragma once
// The layouts of the SD-card page chain, registered once under their names, and the date texts the
// pages show.
#include <chrono>
#include <optional>
#include <string>

class SDPlayback_RootFormVC;

void registerSDPlaybackLayouts();
// The Empty layout's table ends above its picture, so the list's header and the settings section
// never run under the picture and its texts.
void sdPlaybackFitEmptyTable(SDPlayback_RootFormVC& page);

namespace sdplayback {
// A day folder "yyyyMMdd" as "MMM d yyyy" (e.g. "Dec 13 2026"); none when it is not a date.
std::optional<std::string> dayTitle(const std::string& day);
// An hour of a day as "hh:mm a" in local time ("11:00 PM"); none when it is not an hour of a date.
std::optional<std::string> hourTitle(const std::string& day, const std::string& hour);
// The local date of a time point as "yyyyMMdd".
std::string localDay(std::chrono::system_clock::time_point when);
}  // namespace sdplayback
