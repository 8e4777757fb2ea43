#pragma once
// The one cell of the device lists, the device menu and several settings pages. Users load it from
// the layout "DeviceListViewCell" ("DeviceListViewCell_iPad" on tablets) and reuse it under
// "CustomTableCell". Besides plain rows it draws three kinds of content of its own: the device
// menu's feature buttons, rows of the maker's other applications (each launches its application
// with the encrypted launch arguments, or opens its introduction page when it is not installed) and
// a device's firmware-upgrade progress.
//
// A table hands one cell to many rows, so every layout operation first takes away what earlier
// configurations added (buttons, overlays, the accessory, the spinner and the views a list attached
// through attachView); a reused cell never shows or launches a previous row's content.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/FWUpgradeStatus.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class DeviceListViewCell : public PaddingTableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CustomTableCell";
  static constexpr const char* kLayoutName = "DeviceListViewCell";
  // Feature and application rows: square buttons of this side, three applications a row.
  static constexpr double kButtonSide = 107;
  static constexpr int64_t kAppsPerRow = 3;
  // The application icon inside its button.
  static constexpr int64_t kAppIconTag = 999;
  // Feature button codes posted with "featureButtonClick" (the device menu opens the page of the code).
  enum FeatureCode : int64_t {
    kFeatureLiveView = 0,
    kFeatureRouter = 1,
    kFeatureSettings = 2,
    kFeaturePlayback = 3,
    kFeatureRecorder = 4,
    kFeatureFirmwareUpgrade = 5,
    kFeatureFirmwareVersion = 6,
    kFeatureRemove = 7,
  };
  // The launch id by which the other applications answer this one.
  static constexpr const char* kLaunchId = "tessaralite";
  // Type of the hub's page address for an application's introduction page.
  static constexpr int64_t kAppIntroductionPageType = 3;

  explicit DeviceListViewCell(platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
                              std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "DeviceListViewCell"; }

  // Loads a cell from the layout of the idiom ("DeviceListViewCell" or "DeviceListViewCell_iPad").
  static std::shared_ptr<DeviceListViewCell> loadFromLayout();
  static std::shared_ptr<DeviceListViewCell> loadFromLayout(const std::string& layoutName);
  // Registers the cell's phone and tablet layouts (done on first load).
  static void registerLayouts();

  // Outlets of the layout.
  std::shared_ptr<platform::ui::ImageView> coverImageView;
  std::shared_ptr<platform::ui::ImageView> backImageView;
  std::shared_ptr<platform::ui::Label> primaryLabel;
  std::shared_ptr<platform::ui::Label> detailLabel;
  std::shared_ptr<platform::ui::ImageView> statusIamgeView;
  std::shared_ptr<platform::ui::Label> firstAppName, secondAppName, thirdAppName;
  std::shared_ptr<platform::ui::View> firstAppView, secondAppView, thirdAppView;
  std::shared_ptr<platform::ui::View> highlightBackgroundView;
  // Send a usage-analytics event when an application button is tapped (the device menu's rows).
  bool shouldSendGA = false;

  // The application names of the application row last configured.
  const std::vector<std::string>& detailarray() const { return detailarray_; }

  // Layouts of plain rows.
  void updateLargeTableCellWithDetail(bool withDetail);
  void updateDefaultTableCell();
  void updateSettingTableCell();
  // The device menu's strip of feature buttons ("_camera", "_router", "_setting", "_sdcard", "_nvr",
  // "_fwupgrade", "_fwversion", "_remove"); unknown names get no button.
  void updateFeatureTableCell(const std::vector<std::string>& features);
  // Row `row` (from 0) of the application buttons for the names; three a row.
  void updateAppsTableCell(const std::vector<std::string>& apps, int64_t row);
  // The firmware-upgrade step as detail text and the percentage or a spinner.
  void updateWithFWUpgradeStatus(const FWUpgradeStatus& status);
  // One application button for the hub's application entry ({"URL_scheme", "image"}).
  std::shared_ptr<platform::ui::Button> getButtonItem(const platform::Value& app, int64_t position, int64_t row,
                                                      const std::string& text);
  // Launches the application of the button's tag; a tag outside the current names launches nothing.
  void appButtonClicked(platform::ui::Control& sender);
  // Posts "featureButtonClick" with the button's tag.
  void featureButtonClicked(platform::ui::Control& sender);
  void setSelected(bool selected, bool animated) override;

  // A view a list puts into the cell for one row (an image loader, the add-camera row...): the next
  // layout operation removes it again.
  void attachView(const std::shared_ptr<platform::ui::View>& view,
                  const std::shared_ptr<platform::ui::View>& into = nullptr);
  // Takes away everything earlier configurations added; every layout operation starts with it.
  void resetConfiguration();
  void prepareForReuse() override;

  // The address that launches an application (scheme and encrypted arguments); none when the
  // arguments cannot be enciphered. Never written to a log: it carries the account's secrets.
  static std::optional<std::string> launchURLForScheme(const std::string& scheme);

  // Called by the layout builder once the outlets are connected.
  void awakeFromNib() override;

 private:
  void dropAddedViews();
  void stopSpinner();

  std::vector<std::string> detailarray_;
  // Buttons, overlays and list views added since the last reset.
  std::vector<std::weak_ptr<platform::ui::View>> added_;
  platform::ui::TableViewCellSelectionStyle layoutSelectionStyle_ = platform::ui::TableViewCellSelectionStyle::Blue;
  double layoutHeight_ = 0;
};
