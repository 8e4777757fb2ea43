/*
 * Builds the device lists' cell and fills it for each kind of row. A registered layout builder
 * creates the outlets and calls awakeFromNib, which records the frames, height and selection style
 * that reuse later returns to. The row methods clear the earlier content first, then add buttons
 * and slots through attachView, which remembers them for the next clearing. A tap comes back
 * through a weakly held cell: a feature button posts its tag, while an application button uses its
 * tag as an index into detailarray_ to find what to open. Firmware progress is drawn over a
 * configured row without that full clearing.
 */
#include "DeviceListViewCell.h"

#include <mutex>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/TessaraLauncher.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

struct FeatureButton {
  const char* name;
  // Becomes the button's tag and so the code posted on a tap; it must stay one of the FeatureCode
  // values.
  int64_t tag;
  const char* image;
  // A localization key, looked up when the button is built rather than when this table is.
  const char* titleKey;
};

// The order here has no effect on the screen: buttons follow the order of the names passed to
// updateFeatureTableCell. Entries may share a picture or a title, but each needs its own name,
// since the lookup stops at the first match.
constexpr FeatureButton kFeatureButtons[] = {
    {"_camera", DeviceListViewCell::kFeatureLiveView, "device_menu_native_camera_liveview", "TABLE_CELL_NAME_LIVE"},
    {"_router", DeviceListViewCell::kFeatureRouter, "device_menu_native_router", "TABLE_CELL_NAME_ROUTER"},
    {"_setting", DeviceListViewCell::kFeatureSettings, "device_menu_native_camera_settings", "TABLE_CELL_NAME_SETTING"},
    {"_sdcard", DeviceListViewCell::kFeaturePlayback, "device_menu_native_camera_playback", "TABLE_CELL_NAME_PLAYBACK"},
    {"_nvr", DeviceListViewCell::kFeatureRecorder, "device_menu_native_nvr", "TABLE_CELL_NAME_LIVE"},
    {"_fwupgrade", DeviceListViewCell::kFeatureFirmwareUpgrade, "device_menu_firmware_upgrade", "UPGRADE_FIRMWARE"},
    {"_fwversion", DeviceListViewCell::kFeatureFirmwareVersion, "device_menu_firmware_upgrade", "FIRMWARE_VERSION"},
    {"_remove", DeviceListViewCell::kFeatureRemove, "device_menu_delete", "REMOVE_DEVICE"},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed; null means the name is unknown.
const FeatureButton* featureNamed(const std::string& name) {
  for (const auto& f : kFeatureButtons)
    if (name == f.name) return &f;
  return nullptr;
}

// The detail line's grey: darker than the platform's mid grey, which reads at under 4:1 on white.
const Color kDetailGrey = Color::rgba(0.36, 0.36, 0.36, 1);

const Font kHelvetica14 = Font::fontWithName("HelveticaNeue", 14);

// The title under a feature or application icon.
std::shared_ptr<Label> buttonTitle(const std::string& text) {
  // Sits under the icon in a 107-point square: 7 + 92 = 99 leaves nearly equal margins left and
  // right, and the top at 65 clears a feature icon that ends at 8 + 56 = 64.
  auto title = make<Label>(Rect{7, 65, 92, 36});
  title->setBackgroundColor(Color::clear());
  title->setTextAlignment(TextAlignment::Center);
  title->setTextColor(Color::darkGray());
  title->setFont(Font::systemFont(14));
  title->setLineBreakMode(LineBreakMode::WordWrap);
  // Zero lifts the line limit, so a long translated name wraps within the 36 points instead of
  // being cut after one line.
  title->setNumberOfLines(0);
  title->setText(text);
  return title;
}

// Makes the bare square at the given x in its row; callers add tag, handler, icon and title. It is
// not in the cell until attachView puts it there.
std::shared_ptr<Button> squareButton(double x) {
  auto b = make<Button>(Rect{x, 0, DeviceListViewCell::kButtonSide, DeviceListViewCell::kButtonSide});
  b->setBackgroundImage(Image::named("my_apps_app_button_normal"), StateNormal);
  b->setBackgroundImage(Image::named("my_apps_app_button_focus"), StateHighlighted);
  return b;
}

// An empty square where a row of the grid has no more buttons, so the row reads as one grid and
// not as buttons beside a blank block.
std::shared_ptr<View> emptySlot(double x) {
  auto slot = make<ImageView>(Rect{x, 0, DeviceListViewCell::kButtonSide, DeviceListViewCell::kButtonSide});
  slot->setImage(Image::named("my_apps_app_button_normal"));
  slot->setTestId("emptySlot");
  return slot;
}

std::string stringOr(const std::optional<std::string>& s) {
  return s.value_or(std::string());
}

// The phone and tablet rows: picture on the left, title and detail beside it, the state icon on
// the right. Tablet rows are taller and the master column is 320 points wide.
Layouts::Builder cellBuilder(double width, double height) {
  // The sizes are captured by value because the builder runs later, once per loaded cell, long
  // after the registering call has returned.
  return [width, height](ViewController*) -> std::shared_ptr<View> {
    auto cell = std::make_shared<DeviceListViewCell>();
    cell->setFrame({0, 0, width, height});
    auto content = cell->contentView();
    cell->backImageView = make<ImageView>(Rect{0, 0, width, height});
    cell->backImageView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    content->addSubview(cell->backImageView);
    cell->highlightBackgroundView = make<View>(Rect{0, 0, width, height});
    cell->highlightBackgroundView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    cell->highlightBackgroundView->setUserInteractionEnabled(false);
    content->addSubview(cell->highlightBackgroundView);
    // The picture is a square with 8 points around it, and the text starts 8 points to its right.
    // For the 76-point phone row, side is 60, textX is 76 and the labels are 320 - 76 - 44 = 200
    // wide, ending at 276, just before the state icon at 282. The 87-point tablet row gives 71, 87
    // and 189.
    const double side = height - 16;
    cell->coverImageView = make<ImageView>(Rect{8, 8, side, side});
    cell->coverImageView->setContentMode(ContentMode::ScaleAspectFit);
    cell->coverImageView->setTestId("coverImageView");
    content->addSubview(cell->coverImageView);
    const double textX = 16 + side;
    cell->primaryLabel = make<Label>(Rect{textX, height / 2 - 22, width - textX - 44, 22});
    cell->primaryLabel->setFont(Font::boldSystemFont(17));
    cell->primaryLabel->setTestId("primaryLabel");
    content->addSubview(cell->primaryLabel);
    cell->detailLabel = make<Label>(Rect{textX, height / 2 + 2, width - textX - 44, 20});
    cell->detailLabel->setFont(kHelvetica14);
    cell->detailLabel->setTextColor(kDetailGrey);
    cell->detailLabel->setTestId("detailLabel");
    content->addSubview(cell->detailLabel);
    cell->statusIamgeView = make<ImageView>(Rect{width - 38, height / 2 - 15, 30, 30});
    cell->statusIamgeView->setContentMode(ContentMode::ScaleAspectFit);
    // The flexible left margin keeps the icon at the right edge when the cell becomes wider than
    // the layout.
    cell->statusIamgeView->setAutoresizingMask(FlexibleLeftMargin);
    cell->statusIamgeView->setTestId("statusIamgeView");
    content->addSubview(cell->statusIamgeView);
    // Outlets the layout carries for older rows; the operations leave them alone.
    auto third = width / 3;
    // These views are created but not added to the content view, so they take no part in drawing
    // or touches.
    cell->firstAppView = make<View>(Rect{0, 0, third, height});
    cell->secondAppView = make<View>(Rect{third, 0, third, height});
    cell->thirdAppView = make<View>(Rect{2 * third, 0, third, height});
    cell->firstAppName = make<Label>();
    cell->secondAppName = make<Label>();
    cell->thirdAppName = make<Label>();
    // Has to come after the outlets are assigned and framed, because it records their frames as
    // the state to return to.
    cell->awakeFromNib();
    return cell;
  };
}

}  // namespace

namespace {
// One set of options shared by all cells, created on first use so that it does not depend on the
// initialization order of other globals.
AsyncImageFetch::NetworkOptions& iconOptions() {
  static AsyncImageFetch::NetworkOptions o;
  return o;
}
}  // namespace

// getButtonItem reads these options while building an icon, so a change reaches the buttons built
// afterwards and should be made before the rows are filled.
void DeviceListViewCell::setIconNetworkOptions(AsyncImageFetch::NetworkOptions options) {
  iconOptions() = std::move(options);
}

const AsyncImageFetch::NetworkOptions& DeviceListViewCell::iconNetworkOptions() {
  return iconOptions();
}

DeviceListViewCell::DeviceListViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : PaddingTableViewCell(style, std::move(reuseIdentifier)) {}

void DeviceListViewCell::registerLayouts() {
  static std::once_flag once;
  // loadFromLayout comes through here on each load; the flag lets the registration run once, even
  // when first loads overlap on several threads.
  std::call_once(once, [] {
    Layouts::registerLayout(kLayoutName, cellBuilder(320, 76));
    Layouts::registerLayout(std::string(kLayoutName) + "_iPad", cellBuilder(320, 87));
  });
}

std::shared_ptr<DeviceListViewCell> DeviceListViewCell::loadFromLayout() {
  return loadFromLayout(Layouts::nameForIdiom(kLayoutName));
}

std::shared_ptr<DeviceListViewCell> DeviceListViewCell::loadFromLayout(const std::string& layoutName) {
  registerLayouts();
  // The result is null when the named layout yields something other than a DeviceListViewCell, so
  // callers passing their own layout name must check it.
  return std::dynamic_pointer_cast<DeviceListViewCell>(Layouts::load(layoutName));
}

void DeviceListViewCell::awakeFromNib() {
  // The outlets live in the content view: it is part of the cell from the start, not from the
  // first layout on.
  if (!contentView()->superview()) insertSubview(contentView(), 0);
  // From here to the end of the method the untouched layout is recorded. resetConfiguration
  // restores the style and height, prepareForReuse the three frames.
  layoutSelectionStyle_ = selectionStyle();
  layoutHeight_ = frame().size.height;
  if (primaryLabel) layoutPrimary_ = primaryLabel->frame();
  if (detailLabel) layoutDetail_ = detailLabel->frame();
  if (coverImageView) layoutCover_ = coverImageView->frame();
}

void DeviceListViewCell::setSelected(bool selected, bool animated) {
  PaddingTableViewCell::setSelected(selected, animated);
}

// Adds a view for the current row, to the content view unless another parent is given. A null view
// is ignored, so callers can pass on the result of a lookup directly.
void DeviceListViewCell::attachView(const std::shared_ptr<View>& view, const std::shared_ptr<View>& into) {
  if (!view) return;
  if (!contentView()->superview()) insertSubview(contentView(), 0);
  (into ? into : contentView())->addSubview(view);
  // Kept weakly: the parent view owns it, and a view that its list has already dropped simply
  // fails to lock when the cell is cleared.
  added_.push_back(view);
}

void DeviceListViewCell::dropAddedViews() {
  for (auto& w : added_)
    if (auto v = w.lock()) v->removeFromSuperview();
  added_.clear();
}

void DeviceListViewCell::stopSpinner() {
  if (!statusIamgeView) return;
  // The loop runs over a local list because each removal changes the image view's own children.
  auto subviews = statusIamgeView->subviews();
  for (auto& v : subviews) v->removeFromSuperview();
}

// Returns the cell to its plain state but leaves outlet frames, texts and fonts alone; the row
// methods set the ones they need afterwards. Safe to repeat, since a second run finds nothing left
// to remove.
void DeviceListViewCell::resetConfiguration() {
  dropAddedViews();
  stopSpinner();
  setAccessoryView(nullptr);
  setAccessoryType(TableViewCellAccessory::None);
  setSelectionStyle(layoutSelectionStyle_);
  // Zero means awakeFromNib has not recorded a layout yet, as for a cell constructed directly; its
  // frame then stays as it is. Otherwise this undoes the 107-point height that button rows set.
  if (layoutHeight_ > 0) {
    auto f = frame();
    f.size.height = layoutHeight_;
    setFrame(f);
  }
}

void DeviceListViewCell::prepareForReuse() {
  PaddingTableViewCell::prepareForReuse();
  resetConfiguration();
  // A row of another kind may have moved the outlets or taken the background away: the next row
  // starts from the layout, as a new cell would.
  if (primaryLabel && !layoutPrimary_.isEmpty()) primaryLabel->setFrame(layoutPrimary_);
  if (detailLabel && !layoutDetail_.isEmpty()) detailLabel->setFrame(layoutDetail_);
  if (coverImageView && !layoutCover_.isEmpty()) coverImageView->setFrame(layoutCover_);
  // Some row kinds remove the background. It goes back at index 0, behind the picture and labels;
  // added on top it would cover them.
  if (backImageView && !backImageView->superview()) contentView()->insertSubview(backImageView, 0);
}

// Plain text row for tall cells. With a detail line, the title sits at 34 and the detail at 52;
// without one, the title drops to 42 and widens from 250 to 286 points. In that second case the
// detail label is left untouched, text included.
void DeviceListViewCell::updateLargeTableCellWithDetail(bool withDetail) {
  resetConfiguration();
  if (backImageView) backImageView->removeFromSuperview();
  if (withDetail) {
    if (primaryLabel) primaryLabel->setFrame({22, 34, 250, 20});
    if (detailLabel) {
      detailLabel->setFrame({22, 52, 250, 20});
      detailLabel->setNumberOfLines(0);
      detailLabel->setTextColor(kDetailGrey);
    }
  } else if (primaryLabel) {
    primaryLabel->setFrame({22, 42, 286, 20});
  }
  if (primaryLabel) primaryLabel->setFont(kHelvetica14);
  if (withDetail && detailLabel) detailLabel->setFont(kHelvetica14);
}

void DeviceListViewCell::updateDefaultTableCell() {
  resetConfiguration();
  if (backImageView) backImageView->removeFromSuperview();
  if (primaryLabel) {
    primaryLabel->setFrame({22, 13, 286, 20});
    primaryLabel->setFont(kHelvetica14);
  }
}

// Unlike the other two plain rows, this one keeps the background image.
void DeviceListViewCell::updateSettingTableCell() {
  resetConfiguration();
  if (primaryLabel) {
    primaryLabel->setFrame({70, 28, 250, 20});
    primaryLabel->setFont(kHelvetica14);
  }
  if (detailLabel) {
    // A badge on the icon.
    detailLabel->setFrame({28, 40, 20, 10});
    detailLabel->setTextAlignment(TextAlignment::Center);
    detailLabel->setTextColor(Color::white());
  }
  if (coverImageView) {
    coverImageView->setFrame({26, 26, 24, 24});
    coverImageView->setContentMode(ContentMode::ScaleAspectFit);
  }
}

// Draws one button per known name, placed by the name's position in the list. An unknown name
// still uses up its position, so with "_camera", an unknown name and "_remove" the buttons stand
// at x 0 and 214.
void DeviceListViewCell::updateFeatureTableCell(const std::vector<std::string>& features) {
  resetConfiguration();
  auto f = frame();
  f.size.height = kButtonSide;
  // Set after the reset, which would otherwise put the layout height back.
  setFrame(f);
  setAccessoryType(TableViewCellAccessory::None);
  setSelectionStyle(TableViewCellSelectionStyle::None);
  if (backImageView) backImageView->removeFromSuperview();
  for (size_t i = 0; i < features.size(); ++i) {
    const auto* feature = featureNamed(features[i]);
    if (!feature) continue;
    auto b = squareButton(kButtonSide * static_cast<double>(i));
    b->setTag(feature->tag);
    b->setTestId(std::string("feature") + feature->name);
    // The icon in the square's upper part, clear of the title under it.
    auto icon = make<ImageView>(Rect{0, 8, kButtonSide, 56});
    icon->setImage(Image::named(feature->image));
    icon->setContentMode(ContentMode::Center);
    b->addSubview(icon);
    b->addSubview(buttonTitle(platform::localizedString(feature->titleKey)));
    // The cell owns the button and the button owns the handler, so a strong pointer here would
    // form a cycle and the cell would not be freed. shared_from_this also requires the cell to be
    // held by a shared_ptr.
    std::weak_ptr<DeviceListViewCell> weak = std::static_pointer_cast<DeviceListViewCell>(shared_from_this());
    b->addTarget(
        this,
        [weak](Control& sender) {
          if (auto self = weak.lock()) self->featureButtonClicked(sender);
        },
        TouchUpInside, "featureButtonClicked:");
    attachView(b);
  }
  // Fills up to the next multiple of three: one name gives slots at 107 and 214, three names give
  // none, and an empty list gives none because 0 is already a multiple.
  for (size_t i = features.size(); i % kAppsPerRow != 0; ++i) attachView(emptySlot(kButtonSide * static_cast<double>(i)));
}

void DeviceListViewCell::featureButtonClicked(Control& sender) {
  NotificationCenterHandler::sharedInstance().postNotificationName(kFeatureButtonClickNotification, sender.tag());
}

// Shows one row of the grid out of the full list of names. The whole list is passed for each row
// because the tags index into the full list, not into the row.
void DeviceListViewCell::updateAppsTableCell(const std::vector<std::string>& apps, int64_t row) {
  resetConfiguration();
  auto f = frame();
  f.size.height = kButtonSide;
  setFrame(f);
  setAccessoryType(TableViewCellAccessory::None);
  setSelectionStyle(TableViewCellSelectionStyle::None);
  if (backImageView) backImageView->removeFromSuperview();
  // The names of the list this row belongs to: a reused cell launches from the list it shows now.
  detailarray_ = apps;
  // The names are already stored and the old buttons gone, so a negative row leaves an empty cell.
  if (row < 0) return;
  const auto n = static_cast<int64_t>(apps.size());
  // Full rows hold three and the row after them holds the remainder. Seven names give 3, 3 and 1
  // for rows 0 to 2, and 0 from row 3 on. Six names give 0 for row 2, as 6 % 3 is 0, so no row of
  // empty slots appears.
  const int64_t count = row < n / kAppsPerRow ? kAppsPerRow : (row == n / kAppsPerRow ? n % kAppsPerRow : 0);
  if (count == 0) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  const auto& table = hub->dicAppList();
  for (int64_t i = 0; i < count; ++i) {
    const auto& name = apps[static_cast<size_t>(row * kAppsPerRow + i)];
    // A name without an object in the hub's list still gets its button and title, built from this
    // empty entry.
    platform::Value entry = platform::Value::object();
    if (table.is_object()) {
      auto it = table.find(name);
      if (it != table.end() && it->is_object()) entry = *it;
    }
    attachView(getButtonItem(entry, i, row, name));
  }
  for (int64_t i = count; i < kAppsPerRow; ++i) attachView(emptySlot(kButtonSide * static_cast<double>(i)));
}

// Builds the button without adding it to the cell; the caller attaches it. Position is the column
// from 0 to 2, and row counts from 0.
std::shared_ptr<Button> DeviceListViewCell::getButtonItem(const platform::Value& app, int64_t position, int64_t row,
                                                          const std::string& text) {
  auto b = squareButton(kButtonSide * static_cast<double>(position));
  // The index into the full list of names, which appButtonClicked uses to look the name up again:
  // column 1 of row 2 gives 1 + 3 * 2 = 7.
  b->setTag(position + kAppsPerRow * row);
  b->setTestId("app" + std::to_string(b->tag()));
  std::weak_ptr<DeviceListViewCell> weak = std::static_pointer_cast<DeviceListViewCell>(shared_from_this());
  b->addTarget(
      this,
      [weak](Control& sender) {
        if (auto self = weak.lock()) self->appButtonClicked(sender);
      },
      TouchUpInside, "appButtonClicked:");
  b->addSubview(buttonTitle(text));
  // A button's own tag can also equal the icon tag once the list is long enough, so a match on the
  // button itself is not taken for an old icon.
  if (auto old = b->viewWithTag(kAppIconTag); old && old != b) old->removeFromSuperview();
  auto icon = make<AsyncImageView>(Rect{28, 8, 50, 50});
  icon->setTag(kAppIconTag);
  // Lets a tap on the icon go through to the button beneath it.
  icon->setUserInteractionEnabled(false);
  // Set before the load below, so that the request for the picture already uses these options.
  icon->setNetworkOptions(iconNetworkOptions());
  b->addSubview(icon);
  const std::string image = platform::stringValue(app, "image");
  if (!image.empty()) icon->loadImageFromURL(image, nullptr, true);
  const std::string scheme = platform::stringValue(app, "URL_scheme");
  // The system's answer on whether the scheme can be opened stands for "installed" here. It is
  // asked while the row is built, so the badge changes when the row is next configured.
  if (!Application::shared().canOpenURL(launchargs::percentEscape(scheme + "://"))) {
    // A small download badge on the icon's corner: the icon and the name stay readable.
    auto overlay = make<ImageView>(Rect{66, 14, 24, 24});
    overlay->setImage(Image::named("my_apps_ready_for_install"));
    overlay->setContentMode(ContentMode::ScaleAspectFit);
    overlay->setTestId("readyForInstall");
    b->addSubview(overlay);
  }
  return b;
}

std::optional<std::string> DeviceListViewCell::launchURLForScheme(const std::string& scheme) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto account = hub->getStoredAccount();
  // The arguments are told apart by position, so a missing account or device number becomes an
  // empty string instead of shortening the list.
  std::vector<std::string> arg{account ? account->account : std::string(), account ? account->password : std::string(),
                               stringOr(hub->getCurrRemoteDeviceTessaraNo())};
  auto& defaults = platform::UserDefaults::standard();
  // The token lives with the account road's cloud client (kept in the secret store, not in the
  // defaults); the defaults' entry only serves an older install.
  std::string token;
  if (const auto& tsi = hub->tsi(); tsi && tsi->oaAPI()) token = tsi->oaAPI()->accessToken();
  if (token.empty()) token = defaults.stringForKey("oa_token");
  std::vector<std::string> arg2{defaults.stringForKey("oa_host"), token, kLaunchId, "launch", ""};
  auto first = TessaraGlobalHandler::encryptSchemeArguments(arg);
  auto second = TessaraGlobalHandler::encryptSchemeArguments(arg2);
  // Both parts are needed; if either cannot be enciphered there is no address, and
  // appButtonClicked goes on to the introduction page.
  if (!first || !second) return std::nullopt;
  return scheme + "://?arg=" + *first + "&arg2=" + launchargs::percentEscape(*second);
}

// Looks the entry up afresh at the time of the tap, so it follows the hub's current application
// list rather than the one the button was drawn from.
void DeviceListViewCell::appButtonClicked(Control& sender) {
  const int64_t tag = sender.tag();
  if (tag < 0 || tag >= static_cast<int64_t>(detailarray_.size())) return;
  const std::string name = detailarray_[static_cast<size_t>(tag)];
  auto hub = TessaraGlobalHandler::sharedInstance();
  platform::Value entry;
  if (hub->dicAppList().is_object()) {
    auto it = hub->dicAppList().find(name);
    if (it != hub->dicAppList().end()) entry = *it;
  }
  const std::string scheme = platform::stringValue(entry, "URL_scheme");
  if (shouldSendGA) {
    // Both stay empty when no cloud device is selected or listed; the event is then sent with just
    // the name filled in.
    std::string model, hwVer;
    if (auto list = hub->remoteDevice()) {
      if (const auto* device = list->dictionaryAt(hub->currRemoteDeviceIndex())) {
        model = platform::stringValue(*device, "model");
        hwVer = platform::stringValue(*device, "hw_ver");
      }
    }
    // Name, model and hardware version only: the launch address never reaches analytics.
    myGoogleAnalyticsWrapper::sendEvent("Launcher", "Launcher_App_Type", name + ", " + model + ", " + hwVer, 1);
  }
  auto& app = Application::shared();
  // An entry without a scheme skips the building of launch arguments altogether.
  auto url = scheme.empty() ? std::nullopt : launchURLForScheme(scheme);
  if (url && app.canOpenURL(*url)) {
    app.openURL(*url);
    return;
  }
  // Reached when there is no scheme, no address could be built, or the system cannot open it.
  // Without an introduction page the tap does nothing.
  if (auto intro = hub->getURLByType(kAppIntroductionPageType, name)) app.openURL(*intro);
}

// Can be called again for each progress report: it first removes its own earlier spinner or
// percentage, so they do not pile up. Views added through attachView stay in place.
void DeviceListViewCell::updateWithFWUpgradeStatus(const FWUpgradeStatus& status) {
  stopSpinner();
  setAccessoryView(nullptr);
  const int64_t step = status.step();
  // The text for any step outside 0 to 3.
  std::string key = "INDICATOR_UPGRADING";
  if (step == 0 || step == 1)
    key = "PREPARING";
  else if (step == 2)
    key = "DOWNLOADING";
  else if (step == 3)
    key = "INSTALLING";
  if (detailLabel) detailLabel->setText(platform::localizedString(key));
  // A number is shown just for the download step, and there only once it is known: a negative
  // percentage falls through to the spinner like the other steps.
  if (step == 2 && status.percentage() >= 0) {
    auto percent = make<Label>(Rect{0, 0, 40, 20});
    percent->setTextAlignment(TextAlignment::Right);
    percent->setFont(Font::boldSystemFont(18));
    // "100%" in bold 18 is wider than the 40 points the row leaves it.
    percent->setAdjustsFontSizeToFitWidth(true);
    // The maker's teal deepened for text (the bar teal reads at 2.6:1 on white).
    percent->setTextColor(Color::rgba(0, 0.478, 0.569, 1));
    percent->setText(std::to_string(status.percentage()) + "%");
    percent->setTestId("fwPercentage");
    setAccessoryView(percent);
  } else if (statusIamgeView) {
    auto spinner = make<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    // 5 + 20 + 5 fills the 30-point state icon, which centres the spinner in it.
    spinner->setFrame({5, 5, 20, 20});
    spinner->setTestId("fwSpinner");
    statusIamgeView->addSubview(spinner);
    spinner->startAnimating();
  }
  // The state icon gives way to the progress display; otherwise the old picture would show behind
  // the spinner.
  if (statusIamgeView) statusIamgeView->setImage(nullptr);
}
