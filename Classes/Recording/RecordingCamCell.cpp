/*
 * Builds a camera row in code and switches its look by a status number. The constructor lays out
 * the parts for a row of 320 by 76 and leaves later widths to autoresizing masks; loadFromLayout
 * registers that same constructor under the phone and tablet layout names and makes a cell through
 * them. Rows are reused, so setDeviceStatusIcon sets the backgrounds, icon, message and spinner
 * anew whatever the state.
 */
#include "RecordingCamCell.h"

#include <mutex>

#include "platform/foundation/Localization.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;
using platform::localizedString;

RecordingCamCell::RecordingCamCell() : PaddingTableViewCell(TableViewCellStyle::Default, "CustomTableCell") {
  const double w = 320, h = 76;
  setFrame({0, 0, w, h});
  auto bg = [&](Color c) {
    auto v = std::make_shared<View>(contentView()->bounds());
    v->setBackgroundColor(c);
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    contentView()->addSubview(v);
    return v;
  };
  // The order of adding is the order of stacking: the backgrounds go in before the labels and
  // pictures, and the white one stays beneath the other two, which cover it when shown.
  normalBG = bg(Color::white());
  offlineBG = bg(Color::rgba(0.95, 0.95, 0.95, 1));
  fwneedUpgradeBG = bg(Color::rgba(1, 0.97, 0.9, 1));
  offlineBG->setHidden(true);
  fwneedUpgradeBG->setHidden(true);
  auto label = [&](double y, double size, bool bold, Color c) {
    // 320 - 124 leaves a label 196 wide, from 84 to 280, clear of the cover that ends at 72 and
    // the status icon that starts at 286.
    auto l = std::make_shared<Label>(Rect{84, y, w - 124, 20});
    l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
    l->setTextColor(c);
    l->setAutoresizingMask(FlexibleWidth);
    contentView()->addSubview(l);
    return l;
  };
  const Color grey = Color::rgba(0.36, 0.38, 0.41, 1);
  cameraName = label(10, 16, true, Color::black());
  modelName = label(32, 13, false, grey);
  upgradeMessage = label(52, 12, false, Color::rgba(0.55, 0.3, 0, 1));
  coverImageView = std::make_shared<View>(Rect{12, (h - 60) / 2, 60, 60});
  contentView()->addSubview(coverImageView);
  statusImageView = std::make_shared<ImageView>(Rect{w - 34, (h - 24) / 2, 24, 24});
  statusImageView->setAutoresizingMask(FlexibleLeftMargin);
  contentView()->addSubview(statusImageView);
  indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  // The centre, 298 by 38, is also that of the status icon (286 + 12 and 26 + 12). The spinner
  // takes the icon's place, which is why state 3 clears the icon.
  indicator->setCenter({w - 22, h / 2});
  indicator->setAutoresizingMask(FlexibleLeftMargin);
  indicator->setHidden(true);
  contentView()->addSubview(indicator);
}

void RecordingCamCell::registerLayouts() {
  // loadFromLayout calls this on each load, so the flag keeps the two names from being registered
  // again.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* name : {"RecordingCamCell", "RecordingCamCell_iPad"})
      Layouts::registerLayout(name, [](ViewController*) -> std::shared_ptr<View> {
        return std::make_shared<RecordingCamCell>();
      });
  });
}

std::shared_ptr<RecordingCamCell> RecordingCamCell::loadFromLayout() {
  registerLayouts();
  return std::dynamic_pointer_cast<RecordingCamCell>(Layouts::load(Layouts::nameForIdiom("RecordingCamCell")));
}

void RecordingCamCell::setCameraNameText(const std::string& name) {
  cameraName->setText(name);
}

void RecordingCamCell::setModelNameText(const std::string& model) {
  modelName->setText(model);
}

void RecordingCamCell::setDeviceStatusIcon(int state) {
  state_ = state;
  // A reused cell shows only what this state sets: the looks of the camera it showed before go.
  offlineBG->setHidden(state != 0);
  fwneedUpgradeBG->setHidden(state != 2 && state != 3);
  switch (state) {
    case 0:
      statusImageView->setImage(Image::named("devicelist_state_off"));
      upgradeMessage->setText("");
      indicator->stopAnimating();
      indicator->setHidden(true);
      break;
    case 2:
      statusImageView->setImage(Image::named("devicelist_fw_upgrade"));
      upgradeMessage->setText(localizedString("CNVR_FIRMWARE_NOT_SUPPORT"));
      indicator->stopAnimating();
      indicator->setHidden(true);
      break;
    case 3:
      statusImageView->setImage(nullptr);
      upgradeMessage->setText(localizedString("CNVR_FIRMWARE_UPGRADING"));
      indicator->setHidden(false);
      indicator->startAnimating();
      break;
    // State 1 and numbers without a case of their own show as online.
    default:
      statusImageView->setImage(Image::named("online_camera_signin"));
      upgradeMessage->setText("");
      indicator->stopAnimating();
      indicator->setHidden(true);
      break;
  }
}
