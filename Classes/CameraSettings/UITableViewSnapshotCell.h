#pragma once
// The cell with a device's photo beside its editable name: the first row of the camera settings
// root (and of a local recording setup list). Its users set the texts, the field's delegate and
// the photo.
#include <memory>
#include <string>

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class UITableViewSnapshotCell : public PaddingTableViewCell {
 public:
  explicit UITableViewSnapshotCell(platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
                                   std::string reuseIdentifier = {})
      : PaddingTableViewCell(style, std::move(reuseIdentifier)) {}
  std::string className() const override { return "UITableViewSnapshotCell"; }
  // The cell of the layout "UITableViewSnapshotCell" ("UITableViewSnapshotCell_iPad" on tablets),
  // 100 high, under the reuse identifier.
  static std::shared_ptr<UITableViewSnapshotCell> loadFromLayout(const std::string& reuseIdentifier);

  std::weak_ptr<platform::ui::TextFieldDelegate> textFieldDelegate;
  std::shared_ptr<platform::ui::ImageView> ivDevice;
  std::shared_ptr<platform::ui::Label> lbRename;
  std::shared_ptr<platform::ui::TextField> tfDeviceName;
};
