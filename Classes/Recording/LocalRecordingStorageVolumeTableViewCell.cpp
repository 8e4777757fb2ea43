/*
 * Draws one volume as a table row, with name, usage bar, remaining figures and check mark, and
 * draws the recorder header above its volumes. A cell comes from loadFromLayout(), gets its style,
 * and is then filled from sizes given as text; the style has to come first because setStyle()
 * clears the name and the bar. Volumes below one gigabyte are greyed out and can't be tapped. Both
 * classes adjust their content in setFrame(), the cell by resizing its bar and the header by
 * insetting itself and centring a fixed group.
 */
#include "LocalRecordingStorageVolumeTableViewCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Classes/UIKit/AsyncImageView.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

const Color kGreyText = Color::rgba(109 / 255.0, 109 / 255.0, 114 / 255.0, 1);
const Color kBlue = Color::rgba(0, 176 / 255.0, 208 / 255.0, 1);
const Color kGreyBar = Color::rgba(136 / 255.0, 136 / 255.0, 136 / 255.0, 1);
const Color kMark = Color::rgba(0.3, 0.66, 0.75, 1);

// Empty text counts as 0 and text without a leading number as NaN, which the caller has to handle.
// Trailing characters are ignored, so "12 KB" gives 12.
double number(const std::string& s) {
  if (s.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? std::nan("") : v;
}

}  // namespace

// ---- volume cell ----

LocalRecordingStorageVolumeTableViewCell::LocalRecordingStorageVolumeTableViewCell()
    : PaddingTableViewCell(TableViewCellStyle::Default, "Cell") {
  // Design size for the positions below; the autoresizing masks adapt them to other widths. At 320
  // the name runs from 30 to 210, the space text from 210 to 290 and the right mark from 294 to
  // 314.
  const double w = 320, h = 73;
  TableViewCell::setFrame({0, 0, w, h});
  auto label = [&](Rect r, double size, bool bold) {
    auto l = std::make_shared<Label>(r);
    l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
    contentView()->addSubview(l);
    return l;
  };
  leftCheckMark = label({6, 8, 20, 24}, 18, true);
  volumeName = label({30, 8, w - 140, 24}, 16, true);
  volumeName->setAutoresizingMask(FlexibleWidth);
  remainSpace = label({w - 110, 8, 80, 24}, 13, false);
  remainSpace->setTextAlignment(TextAlignment::Right);
  remainSpace->setAutoresizingMask(FlexibleLeftMargin);
  rightCheckMark = label({w - 26, 8, 20, 24}, 18, true);
  rightCheckMark->setAutoresizingMask(FlexibleLeftMargin);
  remainTime = label({30, 44, w - 60, 22}, 13, false);
  remainTime->setAutoresizingMask(FlexibleWidth);
  progress = std::make_shared<GradientProgressView>(Rect{30, 35, w - 60, 5});
  contentView()->addSubview(progress);
  // Comes last because setStyle() uses every label and the bar.
  setStyle(style_);
}

// Runs before each load, and the once flag keeps the layout from being registered again.
void LocalRecordingStorageVolumeTableViewCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("LocalRecordingStorageVolumeTableViewCell", [](ViewController*) -> std::shared_ptr<View> {
      return std::make_shared<LocalRecordingStorageVolumeTableViewCell>();
    });
  });
}

std::shared_ptr<LocalRecordingStorageVolumeTableViewCell> LocalRecordingStorageVolumeTableViewCell::loadFromLayout() {
  registerLayouts();
  return std::dynamic_pointer_cast<LocalRecordingStorageVolumeTableViewCell>(
      Layouts::load("LocalRecordingStorageVolumeTableViewCell"));
}

// Style 1 shows the left mark, style 0 the right one, and another value such as 2 shows neither.
// Selection has no highlight, so the mark is its only sign.
void LocalRecordingStorageVolumeTableViewCell::setStyle(int style) {
  style_ = style;
  volumeName->setText("");
  remainTime->setTextColor(kGreyText);
  remainSpace->setTextColor(kGreyText);
  progress->setColors({kBlue, kBlue});
  progress->setProgressTintColor(kBlue);
  progress->setProgress(0);
  setSelectionStyle(TableViewCellSelectionStyle::None);
  leftCheckMark->setHidden(style != 1);
  rightCheckMark->setHidden(style != 0);
  for (const auto& mark : {leftCheckMark, rightCheckMark}) mark->setTextColor(kMark);
}

void LocalRecordingStorageVolumeTableViewCell::setVolumeNameText(const std::string& name) {
  volumeName->setText(name);
}

void LocalRecordingStorageVolumeTableViewCell::setSelected(bool selected, bool animated) {
  PaddingTableViewCell::setSelected(selected, animated);
  // Both marks get the text; the hidden flags from setStyle() decide which one is seen.
  for (const auto& mark : {leftCheckMark, rightCheckMark}) mark->setText(selected ? "\u2713" : "");
}

void LocalRecordingStorageVolumeTableViewCell::setTotalSpaceInKByte(const std::string& totalText,
                                                                    const std::string& usedText,
                                                                    const std::string& thresholdText) {
  const double total = number(totalText), used = number(usedText), threshold = number(thresholdText);
  // Dividing 0 by 0 gives NaN, shown as an empty bar. Used space over a total of 0 gives infinity,
  // and 1500 of 1000 gives 1.5; both end as a full bar. NaN has to be replaced before the clamp,
  // which would let it through.
  double share = used / total;
  // A volume reporting no size, or more use than size, still shows a bar that ends inside the cell.
  if (std::isnan(share)) share = 0;
  progress->setProgress(std::clamp(share, 0.0, 1.0));
  // Written as a negated comparison so that a NaN total also counts as small; "total <
  // kOneGigabyteKB" would be false for it.
  const bool small = !(total >= kOneGigabyteKB);
  const Color bar = small ? kGreyBar : kBlue;
  progress->setColors({bar, bar});
  progress->setProgressTintColor(bar);
  remainSpace->setText(small ? localizedString("less_than_1g") : "");
  // Set in both directions, so a cell reused for a larger volume becomes usable again.
  setUserInteractionEnabled(!small);
  for (const auto& l : {volumeName, remainTime, remainSpace}) l->setEnabled(!small);
  char buf[96];
  // The threshold is held back from the free space: a total of 8192000 with 4096000 used and a
  // threshold of 819200 prints ": 4.0".
  std::snprintf(buf, sizeof buf, ": %.1f", (total - used - threshold) / 819200.0);
  remainTime->setText(localizedString("remain_time") + buf);
}

void LocalRecordingStorageVolumeTableViewCell::setFrame(const Rect& frame) {
  PaddingTableViewCell::setFrame(frame);
  // The bar doesn't exist until the constructor has built it.
  if (progress) layoutBar();
}

void LocalRecordingStorageVolumeTableViewCell::layoutBar() {
  // The share is read before the resize and set again after it, so it survives whatever the new
  // frame does to the bar. A width of 320 gives a bar of 260, and widths under 60 give 0.
  const double p = progress->progress();
  progress->setFrame({30, 35, std::max(0.0, bounds().width() - 60), 5});
  progress->setProgress(p);
}

// ---- section header ----

LocalRecordingStorageVolumeSectionHeader::LocalRecordingStorageVolumeSectionHeader(Rect frame) : View(frame) {
  const bool pad = isPad();
  const Color soft = Color::rgba(239 / 255.0, 239 / 255.0, 244 / 255.0, 1);
  setBackgroundColor(pad ? Color::white() : soft);
  group = std::make_shared<View>(Rect{0, 0, 320, kHeight});
  group->setBackgroundColor(pad ? Color::white() : Color::rgba(239 / 255.0, 239 / 255.0, 244 / 255.0, 0.5));
  addSubview(group);
  icon = std::make_shared<View>(Rect{69, 10, 60, 60});
  group->addSubview(icon);
  deviceName = std::make_shared<Label>(Rect{133, 20, 192, 30});
  deviceName->setFont(Font::boldSystemFont(16));
  group->addSubview(deviceName);
  tessaraNo = std::make_shared<Label>(Rect{133, 49, 192, 15});
  tessaraNo->setFont(Font::systemFont(14));
  // A shade darker than the other grey texts: on the header's soft grey the usual grey stays just
  // under a readable contrast for some numbers.
  tessaraNo->setTextColor(Color::rgba(96 / 255.0, 96 / 255.0, 101 / 255.0, 1));
  group->addSubview(tessaraNo);
  // Repeated once the group exists, to record the outer frame and centre the group in it.
  setFrame(frame);
}

void LocalRecordingStorageVolumeSectionHeader::setDeviceIconURL(const std::string& url) {
  // Removes the previous image view, so repeated calls don't stack them. An empty URL leaves the
  // new one blank.
  for (auto sub : icon->subviews()) sub->removeFromSuperview();
  auto async = std::make_shared<AsyncImageView>(icon->bounds());
  icon->addSubview(async);
  if (!url.empty()) async->loadImageFromURL(url, nullptr, true);
}

void LocalRecordingStorageVolumeSectionHeader::setDeviceName(const std::string& name) {
  deviceName->setText(name);
}

void LocalRecordingStorageVolumeSectionHeader::setTessaraNo(const std::string& number) {
  tessaraNo->setText(number);
}

void LocalRecordingStorageVolumeSectionHeader::setPadding(float padding) {
  padding_ = padding;
  // Starts from the outer frame, not the current one, so paddings don't add up. With a width of
  // 768, setting 40 twice gives 688 both times.
  setFrame(outer_);
}

// The frame actually set is narrower than the one passed in by the padding on both sides, and
// never below zero.
void LocalRecordingStorageVolumeSectionHeader::setFrame(const Rect& f) {
  outer_ = f;
  View::setFrame({f.x() + padding_, f.y(), std::max(0.0, f.width() - 2 * padding_), f.height()});
  // The group keeps its width of 320: in a header 688 wide it runs from 184 to 504.
  if (group) group->setCenter({bounds().width() / 2, bounds().height() / 2});
}
