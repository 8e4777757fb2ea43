/*
 * Shows the hour folders of one day as table rows and leads from a row to the clips of that hour.
 * The day name sits in m_bigPath, the key for every lookup in the data keeper. Count, header, row
 * text and row opening each fetch the list again, so each copes with a list that is absent or
 * shorter than before.
 */
#include "SDPlayback_SecondLevelVC.h"

#include <cstdio>

#include "Classes/Core/HubPages.h"
#include "SDPlaybackLayouts.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

SDPlayback_SecondLevelVC::SDPlayback_SecondLevelVC(const std::string& nibName, const Value& infoDict,
                                                   const std::string& day)
    : SDPlayback_CardFolderVC(nibName, {"SDPlayback_SecondLevelVC_iPad", "sdplayback-hours-title", 2}) {
  m_bigPath = day;
  setDevice(infoDict);
}

// The end of the span is the title of the following hour, wrapped at 24: "09" pairs with "10", and
// "23" pairs with "00". If either title cannot be made, the folder name is returned unchanged.
std::string SDPlayback_SecondLevelVC::hourSpan(const std::string& day, const std::string& hour) {
  const auto start = sdplayback::hourTitle(day, hour);
  if (!start) return hour;
  // The next hour of the same day: the last hour's span ends at 12:00 AM.
  char next[8];
  std::snprintf(next, sizeof next, "%02ld", static_cast<long>((platform::intValueOf(hour) + 1) % 24));
  const auto end = sdplayback::hourTitle(day, next);
  if (!end) return hour;
  return *start + " - " + *end;
}

void SDPlayback_SecondLevelVC::onSDCARD_CMD_Error() {
  // Holds a reference to the page until the method ends, since goBack may drop the last other one.
  auto keep = shared_from_this();
  SDPlayback_CardFolderVC::onSDCARD_CMD_Error();
  goBack();
}

// ---- table ----

int64_t SDPlayback_SecondLevelVC::folderRowCount() const {
  auto hours = m_dataKeeper->getFoldersByPath(m_bigPath);
  return hours ? static_cast<int64_t>(hours->size()) : 0;
}

std::optional<std::string> SDPlayback_SecondLevelVC::folderHeaderText() const {
  // No list gives no header text, while a list whose day name has no title gives an empty one.
  if (!m_dataKeeper->getFoldersByPath(m_bigPath)) return std::nullopt;
  return sdplayback::dayTitle(m_bigPath).value_or("");
}

std::string SDPlayback_SecondLevelVC::listRowText(const IndexPath& ip) const {
  auto hours = m_dataKeeper->getFoldersByPath(m_bigPath);
  if (!hours || ip.row >= static_cast<int64_t>(hours->size())) return "";
  const Value& entry = (*hours)[static_cast<size_t>(ip.row)];
  return entry.is_object() && entry.contains("path") ? hourSpan(m_bigPath, platform::stringValue(entry, "path")) : "";
}

void SDPlayback_SecondLevelVC::openFolderRow(const IndexPath& ip) {
  auto hours = m_dataKeeper->getFoldersByPath(m_bigPath);
  if (!hours || ip.row >= static_cast<int64_t>(hours->size())) return;
  const Value& entry = (*hours)[static_cast<size_t>(ip.row)];
  if (!entry.is_object() || !entry.contains("path")) return;
  // The clip list is made by name: its folder registers it.
  if (auto clips = HubPages::make("SDPlayback_ThirdLevelVC")) {
    // These keys must match the ones setPageArguments of the clip list reads. They are set before
    // the push, so the page knows its folder when it appears.
    if (auto args = std::dynamic_pointer_cast<ArgumentsPage>(clips))
      args->setPageArguments(Value{{"nibName", "SDPlayback_ThirdLevelVC_iPad"},
                                   {"infoDict", m_infoDict},
                                   {"PathYMD", m_bigPath},
                                   {"PathHour", platform::stringValue(entry, "path")}});
    if (auto nav = navigationController()) nav->pushViewController(clips, true);
  }
}
