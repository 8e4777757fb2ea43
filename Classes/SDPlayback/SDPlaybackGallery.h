#pragma once
// The SD-card pages in known states. The clip player pages: a clip downloading (about 40 %), a
// decoded picture playing, and the failure alert of a clip that could not be fetched; the tablet's
// page pushed on its chain with the camera's name as title, the phone's page presented full screen.
#include "Classes/UIKit/Gallery.h"

class SDPlaybackGallery {
 public:
  // Besides the clip player: the SD-card page chain's screens (tablet only): days Normal, Empty,
  // NoAccess and Format, the expanded settings with the space header, an hours page, the date
  // picker, the when-full sheet and the format confirmation; the clip list of an hour with its
  // thumbnails, the same on a baby camera with its trigger marks, the remove-files page with two
  // clips chosen and its delete question; each fed the demo card's answers by hand (no camera). And
  // the phone's recording list ("playback-…", phone only): days, an hour list, clips with their
  // thumbnails (also a baby camera's), the delete mode with two clips chosen, an empty level, the
  // no-access alert, the card settings, the when-full page and the format's success mark.
  static const Gallery& gallery();
};
