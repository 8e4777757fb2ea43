#pragma once
// The camera settings pages in known states, for a person to look at (the ui-render program) and
// for the render check of the tests: the settings root with every section, with privacy on, for a
// Z17 camera (a time zone row without a page), the photo menu (an action sheet on a phone, a
// popover on a tablet), the time zone page with a zone chosen, and the invalid-name alert; each on
// a phone or a tablet.
#include "Classes/UIKit/Gallery.h"

class CameraSettingsGallery {
 public:
  static const Gallery& gallery();
};
