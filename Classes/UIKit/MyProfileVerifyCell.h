#pragma once
// A row with a caption and an image at its right end, loaded from the layout
// "MyProfileVerifyCell". Each list that uses it gives its own reuse identifier; the cell adds no
// behaviour to its base.
#include <memory>
#include <string>

#include "PaddingTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MyProfileVerifyCell : public PaddingTableViewCell {
 public:
  MyProfileVerifyCell() : PaddingTableViewCell(platform::ui::TableViewCellStyle::Default, "MyProfileVerifyCell") {}
  std::string className() const override { return "MyProfileVerifyCell"; }
  // The cell from its layout, dequeued under the given identifier.
  static std::shared_ptr<MyProfileVerifyCell> loadFromLayout(const std::string& reuseIdentifier = "MyProfileVerifyCell");
  static void registerLayouts();

  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  void setTitleLabel(std::shared_ptr<platform::ui::Label> l) { titleLabel_ = std::move(l); }
  const std::shared_ptr<platform::ui::ImageView>& rightImg() const { return rightImg_; }
  void setRightImg(std::shared_ptr<platform::ui::ImageView> v) { rightImg_ = std::move(v); }

 private:
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::ImageView> rightImg_;
};
