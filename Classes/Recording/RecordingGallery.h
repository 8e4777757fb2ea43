#pragma once
// The timeline page in known states, for a person to look at (ui-render) and for the render and
// layout checks: hour, three-minute and second rows with recording bars, motion, sound and group
// marks and a row across midnight; the preview of the pointed moment with its play icon; the day
// picker; a clip playing (full screen on a phone, inside the page on a tablet). Made rows and a
// drawn picture: no network.
#include <memory>

#include "Classes/UIKit/Gallery.h"
#include "platform/ui/Image.h"

class RecordingGallery {
 public:
  // The timeline's, the event pages', the subscription pages' and the local recording pages'
  // (LocalRecordingGallery) screens.
  static const Gallery& gallery();
  // A recorded picture of a porch at dusk (RGB), as the previews and the clip show it.
  static std::shared_ptr<platform::ui::Image> recordedPicture(int width, int height);
};
