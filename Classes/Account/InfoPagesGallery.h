#pragma once
// The menu's information pages in known states: the tablet's grid of the maker's other applications
// (one and five of them, and the hint a device page points at it with), the phone's rows of three,
// an introduction page, the help web page and the two built-in help texts, the news list and an
// item, and the what-is-new page. Nothing goes to the network: the pages are given their text as a
// download would have.
#include "Classes/UIKit/Gallery.h"

class InfoPagesGallery {
 public:
  static const Gallery& gallery();
};
