#pragma once
// A network row of a Wi-Fi list: the network's name, a check mark for the chosen one, the signal
// strength as bars and a lock for a secured network. Loaded from the layout "WirelessListCell" (or
// its tablet variant) and dequeued under the same identifier.
#include <cstdint>
#include <memory>
#include <string>

#include "PaddingTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class WirelessListCell : public PaddingTableViewCell {
 public:
  WirelessListCell() : PaddingTableViewCell(platform::ui::TableViewCellStyle::Default, "WirelessListCell") {}
  std::string className() const override { return "WirelessListCell"; }
  static std::shared_ptr<WirelessListCell> loadFromLayout(const std::string& layoutName = "WirelessListCell");
  static void registerLayouts();

  void showCheckMark(bool on);
  bool isCheckMarkShown() const { return checkMark_; }
  // Signal in percent: four steps of bars (up to 60, 61 to 70, 71 to 80, above 80); the devices
  // report weak networks far below 60, so the lowest step covers most of the range.
  void setSingleStrength(uint64_t signal);
  // The picture name the signal chose.
  const std::string& signalImageName() const { return signalImage_; }
  static std::string signalImageNameFor(uint64_t signal);

  std::shared_ptr<platform::ui::Label> ssidLabel;
  std::shared_ptr<platform::ui::ImageView> signalImageView;
  std::shared_ptr<platform::ui::ImageView> needPasswordImageView;
  std::shared_ptr<platform::ui::ImageView> checkImageView;

 private:
  bool checkMark_ = false;
  std::string signalImage_;
};
