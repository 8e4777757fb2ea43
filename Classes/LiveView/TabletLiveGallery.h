#pragma once
// The tablet live page in known states at 1024 x 768, for a person to look at (ui-render) and for
// the render check: beside the list connecting and streaming, full screen, a recorder channel, a
// multi-view tile with its snapshot, the privacy cover, the relay count-down with its help and the
// alert once the relay time is used up, sub menus, the lullaby panel, "Saved!" and a recording.
#include "Classes/UIKit/Gallery.h"

class TabletLiveGallery {
 public:
  // On a tablet in landscape whatever idiom is asked for: the page is the tablet's.
  static const Gallery& gallery();
};
