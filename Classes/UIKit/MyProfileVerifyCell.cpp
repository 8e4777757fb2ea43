/*
 * Builds the row in code as a registered layout and hands out copies of it. loadFromLayout makes
 * sure the layout is registered, loads a cell by name and gives it the caller's reuse identifier
 * in place of the constructor's.
 */
#include "MyProfileVerifyCell.h"

#include <mutex>

#include "platform/ui/Layouts.h"

using namespace platform::ui;

void MyProfileVerifyCell::registerLayouts() {
  // Loading calls this each time, so the flag keeps the registration to one, even from several
  // threads.
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("MyProfileVerifyCell", [](ViewController*) -> std::shared_ptr<View> {
      // At this base size the caption spans 15 to 268 and the image 275 to 305, leaving a gap of
      // 7.
      constexpr double kWidth = 320, kHeight = 44, kImage = 30;
      auto cell = std::make_shared<MyProfileVerifyCell>();
      cell->setFrame({0, 0, kWidth, kHeight});
      // The caption stops short of the image so a long name never runs under it.
      auto title = Layouts::add(cell->contentView(), std::make_shared<Label>(Rect{15, 0, kWidth - 15 - kImage - 22, kHeight}),
                                "titleLabel");
      title->setFont(Font::systemFont(17));
      title->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
      auto image = Layouts::add(cell->contentView(),
                                std::make_shared<ImageView>(Rect{kWidth - kImage - 15, (kHeight - kImage) / 2, kImage, kImage}),
                                "rightImg");
      image->setContentMode(ContentMode::ScaleAspectFit);
      // The free left margin keeps the image 15 points from the right edge as the cell widens,
      // while the caption takes up the extra width.
      image->setAutoresizingMask(FlexibleLeftMargin | FlexibleTopMargin | FlexibleBottomMargin);
      cell->setTitleLabel(title);
      cell->setRightImg(image);
      // Called after the label and image are set, so that an awakeFromNib override can use them.
      cell->awakeFromNib();
      return cell;
    });
  });
}

// Returns null if the layout yields no cell of this type.
std::shared_ptr<MyProfileVerifyCell> MyProfileVerifyCell::loadFromLayout(const std::string& reuseIdentifier) {
  registerLayouts();
  auto cell = std::dynamic_pointer_cast<MyProfileVerifyCell>(Layouts::load("MyProfileVerifyCell"));
  if (cell) cell->setReuseIdentifier(reuseIdentifier);
  return cell;
}
