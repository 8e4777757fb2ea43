/*
 * Builds the photo-and-name table cell in code, sized for phone or tablet, and adds its three
 * views to the content view, leaving texts, photo and delegate unset.
 */
#include "UITableViewSnapshotCell.h"

#include "platform/ui/Application.h"

using namespace platform::ui;

std::shared_ptr<UITableViewSnapshotCell> UITableViewSnapshotCell::loadFromLayout(const std::string& reuseIdentifier) {
  auto cell = std::make_shared<UITableViewSnapshotCell>(TableViewCellStyle::Default, reuseIdentifier);
  const bool pad = isPad();
  const double width = pad ? 540 : 320;
  cell->setFrame(Rect{0, 0, width, 100});
  auto content = cell->contentView();
  cell->ivDevice = std::make_shared<ImageView>(Rect{20, 13, 73, 73});
  cell->ivDevice->setContentMode(ContentMode::ScaleAspectFit);
  content->addSubview(cell->ivDevice);
  // Label and field share this left edge and keep 20 free on the right: 320 - 108 - 20 = 192 wide
  // on phones, 540 - 130 - 20 = 390 on tablets.
  const double x = pad ? 130 : 108;
  cell->lbRename = std::make_shared<Label>(Rect{x, 16, width - x - 20, 24});
  cell->lbRename->setFont(Font::boldSystemFont(pad ? 18 : 16));
  cell->lbRename->setAutoresizingMask(FlexibleWidth);
  content->addSubview(cell->lbRename);
  cell->tfDeviceName = std::make_shared<TextField>(Rect{x, 48, width - x - 20, 34});
  cell->tfDeviceName->setFont(Font::systemFont(pad ? 18 : 16));
  cell->tfDeviceName->setAutoresizingMask(FlexibleWidth);
  content->addSubview(cell->tfDeviceName);
  return cell;
}
