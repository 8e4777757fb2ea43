#pragma once
// The tablet page bar of a device group: the device list that opened a device page builds the
// bar into that page's navigation bar and moves between the group's pages. Page codes: 0 live
// view, 1 SD-card playback, 2 other applications, 3 camera settings, 4 multi view, 5 firmware with
// an upgrade available, 6 firmware current, 7 removal, 8 recorder channels, 9 recorder other
// applications, 10 router status, 11 router other applications, 12 router settings, 13 reboot.
#include <cstdint>

namespace platform::ui {
class ViewController;
}

class PageCTLDelegate {
 public:
  virtual ~PageCTLDelegate() = default;
  virtual void setSegmentEnable(bool enabled, int64_t page, platform::ui::ViewController& caller) = 0;
  virtual void jumpToPage(int64_t page, bool enabled, platform::ui::ViewController& caller) = 0;
};
