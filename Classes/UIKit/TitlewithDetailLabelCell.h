#pragma once
// A cell with a title and a wrapping grey detail text: beside the title on a tablet, under it on
// a phone.
#include <string>

#include "PaddingTableViewCell.h"

class TitlewithDetailLabelCell : public PaddingTableViewCell {
 public:
  explicit TitlewithDetailLabelCell(const std::string& identifier);
  std::string className() const override { return "TitlewithDetailLabelCell"; }
  // The height that fits both texts.
  float getCellHeight();
};
