#pragma once
// The wizard's pages in known states: the device password page, its set-up and binding alerts, the
// finish page, the internet type page, the static address form and the wireless page (on, WPA);
// each on a phone or a tablet. No device or cloud is reached: the pages only show.
#include "Classes/UIKit/Gallery.h"

class SetupGallery {
 public:
  static const Gallery& gallery();
};
