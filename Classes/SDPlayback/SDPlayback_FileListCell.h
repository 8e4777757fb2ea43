#pragma once
// The row of one clip on the clip list and the remove-files page of the tablet SD-card chain: an
// 80 × 60 snapshot box 20 points from the left, vertically centred, a main and a detail label, and
// a small picture of what triggered the recording. The pages load it from the layout
// "SDPlayback_FileListCell" and empty the box before putting a new thumbnail into a reused cell.
#include <memory>

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class SDPlayback_FileListCell : public PaddingTableViewCell {
 public:
  static constexpr double kSnapshotWidth = 80, kSnapshotHeight = 60;

  explicit SDPlayback_FileListCell(platform::ui::Rect frame);
  std::string className() const override { return "SDPlayback_FileListCell"; }
  // A cell from its layout resource, with the reuse identifier the page dequeues it by.
  static std::shared_ptr<SDPlayback_FileListCell> load(const std::string& reuseIdentifier);

  void initReal();
  // Drops every thumbnail put into the box, so a reused cell shows only the next one.
  void removeAllSubViewAtSnapshot();

  const std::shared_ptr<platform::ui::View>& snapshotView() const { return m_snapshotView; }
  void setSnapshotView(std::shared_ptr<platform::ui::View> v) { m_snapshotView = std::move(v); }

  // Outlets of the layout.
  std::shared_ptr<platform::ui::Label> m_label;
  std::shared_ptr<platform::ui::Label> m_labelDetail;
  std::shared_ptr<platform::ui::ImageView> m_imgMotion;

 private:
  std::shared_ptr<platform::ui::View> m_snapshotView;
};
