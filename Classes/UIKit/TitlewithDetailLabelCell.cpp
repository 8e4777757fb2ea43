/*
 * Chooses the cell's style by device when it is built, and measures both texts on request to give
 * a row height.
 */
#include "TitlewithDetailLabelCell.h"

#include "UILabel_AutoHeight.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

TitlewithDetailLabelCell::TitlewithDetailLabelCell(const std::string& identifier)
    : PaddingTableViewCell(isPad() ? TableViewCellStyle::Value1 : TableViewCellStyle::Subtitle, identifier) {
  setSelectionStyle(TableViewCellSelectionStyle::Blue);
  setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
}

// Measuring also changes the cell: the detail text gets its colour and loses its line limit here,
// so it can wrap to the height returned.
float TitlewithDetailLabelCell::getCellHeight() {
  auto detail = detailTextLabel();
  if (detail) {
    // Dark enough to read beside the bold title (grey alone falls short on white).
    detail->setTextColor(Color::darkGray());
    detail->setNumberOfLines(0);
  }
  double accessoryW = accessoryView() ? accessoryView()->frame().width() : 0;
  double width = bounds().width() - indentationWidth() - accessoryW;
  // Phones on systems before 7 measure 40 points narrower: a 320 point cell without indentation or
  // accessory view wraps its texts at 280.
  if (!isPad() && Application::shared().systemVersion() < 7) width -= 40;
  double titleH =
      UILabel_AutoHeight::heightForFont(Font::boldSystemFont(18), static_cast<float>(width), textLabel()->text());
  double detailH = UILabel_AutoHeight::heightForFont(Font::systemFont(14), static_cast<float>(width),
                                                     detail ? detail->text() : std::string());
  return static_cast<float>(titleH + 20 + detailH);
}
