/*
 * Keeps shared references to a label and a text field that are created elsewhere and handed in
 * through setters.
 */
#pragma once
// A cell with a title and a text field, loaded from the layout "TitleandTextFieldCell" and
// dequeued under the same identifier.
#include <memory>
#include <string>

#include "PaddingTableViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class TitleandTextFieldCell : public PaddingTableViewCell {
 public:
  TitleandTextFieldCell() : PaddingTableViewCell(platform::ui::TableViewCellStyle::Default, "TitleandTextFieldCell") {}
  std::string className() const override { return "TitleandTextFieldCell"; }
  static std::shared_ptr<TitleandTextFieldCell> loadFromLayout(const std::string& layoutName = "TitleandTextFieldCell");
  static void registerLayouts();
  // Null until setTitle has run: the constructor creates neither the label nor the field, so a
  // cell not built from its layout has none.
  const std::shared_ptr<platform::ui::Label>& title() const { return title_; }
  void setTitle(std::shared_ptr<platform::ui::Label> l) { title_ = std::move(l); }
  const std::shared_ptr<platform::ui::TextField>& textField() const { return textField_; }
  // Stores the reference only; putting the field into the content view is a separate step that the
  // layout builder does.
  void setTextField(std::shared_ptr<platform::ui::TextField> f) { textField_ = std::move(f); }

 private:
  std::shared_ptr<platform::ui::Label> title_;
  std::shared_ptr<platform::ui::TextField> textField_;
};
