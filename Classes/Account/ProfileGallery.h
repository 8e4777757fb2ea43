#pragma once
// The profile pages in known states: the profile page with the verified and the warning mark, the
// settings page with its Apply panel, the country list, the change page in its three variants, the
// deletion information, and a device setup's enable-service page and account creation form.
#include "Classes/UIKit/Gallery.h"

class ProfileGallery {
 public:
  static const Gallery& gallery();
};
