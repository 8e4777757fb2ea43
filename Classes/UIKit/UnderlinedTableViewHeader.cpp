#include "UnderlinedTableViewHeader.h"

#include <algorithm>

using namespace platform::ui;

std::shared_ptr<UnderlinedTableViewHeader> UnderlinedTableViewHeader::create(float W, float P, float S) {
  auto h = std::make_shared<UnderlinedTableViewHeader>(Rect{P, 0, W - 2 * P, S + 62});
  h->setBackgroundColor(Color::white());
  // Title and underline start P into the header and end P before its right edge: at the header's
  // own width they ran P past it, beyond the table's cells.
  const float inner = std::max(0.0f, W - 4 * P);
  h->lbTitle_ = std::make_shared<Label>(Rect{P, 40, inner, 20});
  h->lbTitle_->setBackgroundColor(Color::clear());
  // Darker than the platform grey, which reads at under 4:1 on white.
  h->lbTitle_->setTextColor(Color::rgba(0.4, 0.4, 0.4, 1));
  h->addSubview(h->lbTitle_);
  h->vUnderline_ = std::make_shared<View>(Rect{P, S + 60, inner, 2});
  h->vUnderline_->setBackgroundColor(Color::rgba(0, 0.69, 0.816, 1));
  h->addSubview(h->vUnderline_);
  return h;
}

void UnderlinedTableViewHeader::setText(const std::string& text) {
  if (lbTitle_) lbTitle_->setText(text);
}

void UnderlinedTableViewHeader::setTextAlignment(TextAlignment a) {
  if (lbTitle_) lbTitle_->setTextAlignment(a);
}

void UnderlinedTableViewHeader::setHiddenUnderline(bool hidden) {
  if (vUnderline_) vUnderline_->setHidden(hidden);
}
