/*
 * Makes the rows of a Wi-Fi list in code and registers their builders under two layout names, one
 * for phone-sized rows and one for larger ones. Loading registers the builders first and then asks
 * the layout store for a cell. The check mark and signal setters record the state in the cell
 * before they touch a picture, so the getters answer even when the picture view is absent.
 */
#include "WirelessListCell.h"

#include <mutex>

#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

void WirelessListCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto build = [](double width, double height, double fontSize) {
      // The builder runs later, when a layout is loaded, so it captures the three sizes by value;
      // references would point at locals that are gone.
      return [width, height, fontSize](ViewController*) -> std::shared_ptr<View> {
        auto cell = std::make_shared<WirelessListCell>();
        cell->setFrame({0, 0, width, height});
        // The content view is made at the default cell size: give it the layout's size before
        // placing the right-hand pictures, or resizing the row moves them by the wrong amount.
        cell->contentView()->setFrame({0, 0, width, height});
        // Centres the pictures vertically: a 44-point row gives (44 - 24) / 2 = 10, a 66-point row
        // 21.
        const double icon = 24, mid = (height - icon) / 2;
        cell->checkImageView = std::make_shared<ImageView>(Rect{10, mid, icon, icon});
        cell->checkImageView->setImage(Image::named("wifi_list_check"));
        cell->checkImageView->setHidden(true);
        // At width 320 the label runs from 42 to 240, four points short of the lock picture at
        // 244.
        cell->ssidLabel = std::make_shared<Label>(Rect{42, 0, width - 42 - 80, height});
        cell->ssidLabel->setFont(Font::systemFont(fontSize));
        cell->ssidLabel->setLineBreakMode(LineBreakMode::TruncateTail);
        cell->ssidLabel->setBackgroundColor(Color::clear());
        cell->ssidLabel->setAutoresizingMask(FlexibleWidth);
        cell->needPasswordImageView = std::make_shared<ImageView>(Rect{width - 76, mid, icon, icon});
        cell->needPasswordImageView->setImage(Image::named("wifi_list_lock"));
        cell->needPasswordImageView->setAutoresizingMask(FlexibleLeftMargin);
        cell->signalImageView = std::make_shared<ImageView>(Rect{width - 44, mid, icon, icon});
        cell->signalImageView->setAutoresizingMask(FlexibleLeftMargin);
        for (auto v : {std::static_pointer_cast<View>(cell->checkImageView), std::static_pointer_cast<View>(cell->ssidLabel),
                       std::static_pointer_cast<View>(cell->needPasswordImageView),
                       std::static_pointer_cast<View>(cell->signalImageView)})
          cell->contentView()->addSubview(v);
        cell->awakeFromNib();
        return cell;
      };
    };
    Layouts::registerLayout("WirelessListCell", build(320, 44, 17));
    Layouts::registerLayout("WirelessListCell_iPad", build(768, 66, 18));
  });
}

std::shared_ptr<WirelessListCell> WirelessListCell::loadFromLayout(const std::string& layoutName) {
  registerLayouts();
  // A layout that yields some other kind of view gives null.
  return std::dynamic_pointer_cast<WirelessListCell>(Layouts::load(layoutName));
}

void WirelessListCell::showCheckMark(bool on) {
  checkMark_ = on;
  if (checkImageView) checkImageView->setHidden(!on);
}

// Each limit belongs to the lower step: 60 still gets the lowest picture, 61 the next. A value
// above 100 gets the full one.
std::string WirelessListCell::signalImageNameFor(uint64_t signal) {
  if (signal <= 60) return "wifi_signal_lower_icon";
  if (signal <= 70) return "wifi_signal_low_icon";
  if (signal <= 80) return "wifi_signal_medium_icon";
  return "wifi_signal_full_icon";
}

void WirelessListCell::setSingleStrength(uint64_t signal) {
  signalImage_ = signalImageNameFor(signal);
  if (signalImageView) signalImageView->setImage(Image::named(signalImage_));
}
