#pragma once
// The account pages in known states: the phone's sign-in page with an address typed, the tablet's
// sign-in page, the sign-up page with the terms box ticked, the terms page with its decline and
// agree panel, and the application menu (signed in and out) with its settings, push switch and about
// pages and the tablet's hint page.
#include "Classes/UIKit/Gallery.h"

class AccountGallery {
 public:
  static const Gallery& gallery();
};
