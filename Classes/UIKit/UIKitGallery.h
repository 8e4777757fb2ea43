#pragma once
// The shared kit's screens in a known state: the presenter's alert, the progress overlay and a table
// page, and the shared views (ViewsGallery), each on a phone or a tablet.
#include "Gallery.h"

class UIKitGallery {
 public:
  static const Gallery& gallery();
};
