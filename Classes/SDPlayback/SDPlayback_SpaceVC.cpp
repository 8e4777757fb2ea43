/*
 * Fills the card space header from a dictionary of sizes in kilobytes. setSDInfo reads total, used
 * and free, turns the share in use into a bar position, and has getFormatByte write the sizes as
 * text. Outlets missing from the layout are skipped.
 */
#include "SDPlayback_SpaceVC.h"

#include <cmath>
#include <cstdio>

#include "SDPlaybackLayouts.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Layouts.h"

using platform::Value;
using namespace platform::ui;

std::shared_ptr<SDPlayback_SpaceVC> SDPlayback_SpaceVC::create() {
  // Registration comes first so that the load by name can find the layout. If it yields no such
  // view, a plain one of 704 by 120 without outlets is used.
  registerSDPlaybackLayouts();
  auto v = std::dynamic_pointer_cast<SDPlayback_SpaceVC>(Layouts::load("SDPlayback_SpaceVC_iPad"));
  return v ? v : std::make_shared<SDPlayback_SpaceVC>(Rect{0, 0, 704, 120});
}

std::string SDPlayback_SpaceVC::getFormatByte(float kb) {
  char b[64];
  if (kb == 0) return "-.- MB";
  if (kb > 0 && kb < 1024) {
    std::snprintf(b, sizeof b, "%.2f KB", static_cast<double>(kb));
  } else if (kb / 1024.0f < 1024.0f) {
    std::snprintf(b, sizeof b, "%.2f MB", static_cast<double>(kb / 1024.0f));
  } else if (kb / 1024.0f < 1048576.0f) {
    std::snprintf(b, sizeof b, "%.2f GB", static_cast<double>(kb / 1024.0f / 1024.0f));
  } else {
    std::snprintf(b, sizeof b, "%.2f TB", static_cast<double>(kb / 1024.0f * 9.5367431640625e-07f));
  }
  return b;
}

void SDPlayback_SpaceVC::setSDInfo(const std::optional<Value>& info) {
  if (m_label_title) m_label_title->setText(platform::localizedString("PLAYBACK_SETTING_CELL1_MAIN"));
  // Without info only the title is set; bar and sizes keep what they showed.
  if (!info) return;
  m_dict_SDINFO = *info;
  auto read = [&](const char* key) -> float {
    if (!info->is_object() || !info->contains(key)) return 0;
    const float v = static_cast<float>(platform::doubleValue(info->at(key)));
    // A camera's garbage must not turn into a negative or endless size.
    return std::isfinite(v) && v > 0 ? v : 0;
  };
  const float total = read("total"), used = read("used"), free = read("free");
  if (m_progress) {
    // No outline around the bar: the toolkit's gradient bar draws none.
    const Color blue = Color::rgba(0, 176 / 255.0, 208 / 255.0, 1);
    m_progress->setColors({blue, blue});
    const float p = used / total;
    // 0 / 0 is NaN, which clamp would let through, so it is mapped to 0 first.
    m_progress->setProgress(std::isnan(p) ? 0.0 : std::clamp(static_cast<double>(p), 0.0, 1.0));
  }
  if (m_label_size)
    m_label_size->setText(getFormatByte(free) + " " + platform::localizedString("PLAYBACK_SETTING_CELL1_SUB") + " " +
                          getFormatByte(total));
}
