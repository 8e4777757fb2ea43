#pragma once
// A row with a caption and a text field, loaded from the layout "MyProfileNameCell". The field
// starts a fixed gap after the caption; `setLblRightConstant` moves that start (a negative caption
// width lets the field take the caption's place, as the profile forms do with a hidden caption).
#include <memory>
#include <string>

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class MyProfileNameCell : public PaddingTableViewCell {
 public:
  MyProfileNameCell() : PaddingTableViewCell(platform::ui::TableViewCellStyle::Default, "MyProfileNameCell") {}
  std::string className() const override { return "MyProfileNameCell"; }
  static std::shared_ptr<MyProfileNameCell> loadFromLayout(const std::string& reuseIdentifier = "MyProfileNameCell");
  static void registerLayouts();

  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::TextField>& inputName() const { return inputName_; }
  // The constant of the caption-to-field gap ("lblRight").
  double lblRightConstant() const { return lblRight_; }
  void setLblRightConstant(double c);
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::TextField> inputName_;
  double lblRight_ = 0;
};
