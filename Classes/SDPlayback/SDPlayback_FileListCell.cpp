/*
 * Builds a clip row whose picture box the pages fill and empty. The box exists only once initReal
 * has run; until then emptying it does nothing.
 */
#include "SDPlayback_FileListCell.h"

#include "platform/ui/Layouts.h"

using namespace platform::ui;

SDPlayback_FileListCell::SDPlayback_FileListCell(Rect frame) : PaddingTableViewCell(TableViewCellStyle::Default) {
  setFrame(frame);
  contentView()->setFrame({0, 0, frame.width(), frame.height()});
}

std::shared_ptr<SDPlayback_FileListCell> SDPlayback_FileListCell::load(const std::string& reuseIdentifier) {
  auto cell = std::dynamic_pointer_cast<SDPlayback_FileListCell>(Layouts::load("SDPlayback_FileListCell"));
  if (cell) cell->setReuseIdentifier(reuseIdentifier);
  return cell;
}

void SDPlayback_FileListCell::initReal() {
  const double h = contentView()->bounds().height();
  // For a content height of 100 the box starts at y = (100 - 60) / 2 = 20. The height is read once
  // here, so a later resize does not centre the box again.
  m_snapshotView = std::make_shared<View>(Rect{20, (h - kSnapshotHeight) / 2, kSnapshotWidth, kSnapshotHeight});
  m_snapshotView->setBackgroundColor(Color::clear());
  m_snapshotView->setTestId("sdplayback-clip-snapshot");
  // On the cell itself, not its content view: the box keeps its place whatever the padding.
  addSubview(m_snapshotView);
}

void SDPlayback_FileListCell::removeAllSubViewAtSnapshot() {
  if (!m_snapshotView) return;
  // Works on a copy of the list, because removeFromSuperview changes the box's own children during
  // the loop.
  const auto children = m_snapshotView->subviews();
  for (const auto& v : children) v->removeFromSuperview();
}
