/*
 * Lays out one client row in code, with its texts and picture left for the list to fill in.
 */
#include "ClientTableViewCell.h"

using namespace platform::ui;

ClientTableViewCell::ClientTableViewCell(double width) : TableViewCell(TableViewCellStyle::Default, "ClientCell") {
  setFrame({0, 0, width, kHeight});
  icon_ = std::make_shared<ImageView>(Rect{10, 10, 40, 40});
  // Both texts start right of the picture and stop 10 points short of the edge: at width 320 they
  // span x 60 to 310, and stretching keeps that margin.
  name_ = std::make_shared<Label>(Rect{60, 8, width - 70, 22});
  name_->setFont(Font::boldSystemFont(16));
  name_->setBackgroundColor(Color::clear());
  name_->setAutoresizingMask(FlexibleWidth);
  detail_ = std::make_shared<Label>(Rect{60, 32, width - 70, 18});
  detail_->setFont(Font::systemFont(13));
  detail_->setTextColor(Color::darkGray());
  detail_->setBackgroundColor(Color::clear());
  detail_->setAutoresizingMask(FlexibleWidth);
  block_ = std::make_shared<Button>(Rect{width - 80, 15, 70, 30}, ButtonType::RoundedRect);
  block_->setHidden(true);
  block_->setAutoresizingMask(FlexibleLeftMargin);
  for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{icon_, name_, detail_, block_})
    contentView()->addSubview(v);
}
