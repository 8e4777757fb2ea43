/*
 * Builds sample screens from literal data, so that the cells and hints can be looked at in fixed
 * states. gallery() pairs the screen names with listScreen(), which prepares a stage window and
 * puts the view from page() on it. page() picks a builder by name; the row builders start under
 * the title bar and move y down by the height of the row just placed. The layouts are registered
 * before any builder runs, because cells and hint views load from them by name. A name added to
 * gallery() needs a branch in page(), or the stage stays empty.
 */
#include "DevicesGallery.h"

#include "AddLocalCameraView.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "DeviceListAddCameraView.h"
#include "DeviceListViewCell.h"
#include "DevicePages.h"
#include "WithoutDeviceHintViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

namespace {

// Both the height of the drawn bar on the detail pane and the y at which the rows start, so
// changing it moves them together.
constexpr double kBarHeight = 64;

// A page with the list bar on top, as the lists sit in their navigation.
std::shared_ptr<View> listPage(Size size, const std::string& titleKey) {
  auto p = make<View>(Rect{{0, 0}, size});
  p->setBackgroundColor(Color::white());
  p->addSubview(Gallery::pageBar(size.width, platform::localizedString(titleKey)));
  return p;
}

// Places a row's cell and then a one-point separator on the cell's last line, added after the cell
// so that it is drawn on top. With y 64 and height 76 the separator lies at 139. The caller moves
// y on.
std::shared_ptr<DeviceListViewCell> rowAt(View& page, double y, double width, double height) {
  auto cell = DeviceListViewCell::loadFromLayout();
  cell->setFrame({0, y, width, height});
  page.addSubview(cell);
  auto line = make<View>(Rect{0, y + height - 1, width, 1});
  line->setBackgroundColor(Color::lightGray());
  page.addSubview(line);
  return cell;
}

// Device rows: online in the cloud, on the local network, offline, in error, with an upgrade
// waiting, then two upgrading (one downloading at 42 %, one preparing with its spinner).
void deviceRows(View& page, double width) {
  struct Row {
    const char* name;
    const char* model;
    const char* group;
    // The name of a status picture, passed straight to Image::named(); the cell does not work the
    // state out itself.
    const char* state;
  };
  const Row rows[] = {
      {"Front door", "TC-D100", "CAMERA", "remote_icon"},
      {"Garden", "TC-D100", "CAMERA", "local_icon"},
      {"Living room router", "TR-D100", "ROUTER", "devicelist_state_off"},
      {"Basement recorder", "TN-D104", "NVR", "devices_error_icon"},
      {"Garage", "TC-D100", "CAMERA", "devicelist_fw_upgrade"},
  };
  // On a phone the five plain rows run from 64 to 444, the two upgrading rows from there to 596,
  // and the add-camera row starts at 596.
  const double h = isPad() ? 87 : 76;
  double y = kBarHeight;
  for (const auto& r : rows) {
    auto cell = rowAt(page, y, width, h);
    cell->primaryLabel->setText(r.name);
    cell->detailLabel->setText(r.model);
    cell->coverImageView->setImage(deviceGroupImage(r.group));
    cell->statusIamgeView->setImage(Image::named(r.state));
    y += h;
  }
  // The step number does three jobs: it picks the name, picks the progress (42 for step 2, -1 for
  // step 0) and ends the sample MAC, so the two statuses belong to different devices.
  for (int64_t step : {2, 0}) {
    auto cell = rowAt(page, y, width, h);
    cell->primaryLabel->setText(step == 2 ? "Porch" : "Nursery");
    cell->coverImageView->setImage(deviceGroupImage("CAMERA"));
    cell->updateWithFWUpgradeStatus(FWUpgradeStatus("b0c5540de0a" + std::to_string(step),
                                                    platform::Value(step == 2 ? 42 : -1), platform::Value(step)));
    cell->layoutIfNeeded();
    y += h;
  }
  auto add = DeviceListAddCameraView::create();
  add->setFrame({0, y, width, h});
  if (add->lbPrompt()) add->lbPrompt()->setText(platform::localizedString("PROMPT_ADD_CAMERAS"));
  page.addSubview(add);
}

void featureRows(View& page, double width) {
  const std::vector<std::string> all = {"_camera", "_router",    "_setting",   "_sdcard",
                                        "_nvr",    "_fwupgrade", "_fwversion", "_remove"};
  // As many whole buttons as fit: a width of 2.5 buttons gives 2 per row, so the eight names take
  // four rows. The lower bound of 1 matters because start advances by this number, and 0 would
  // make the loop endless.
  const size_t perRow = static_cast<size_t>(std::max(1.0, std::floor(width / DeviceListViewCell::kButtonSide)));
  double y = kBarHeight;
  for (size_t start = 0; start < all.size(); start += perRow) {
    auto cell = rowAt(page, y, width, DeviceListViewCell::kButtonSide);
    cell->setClipsToBounds(true);
    // The last row may hold fewer names than perRow, so its end is cut to the size of the list.
    const size_t end = std::min(all.size(), start + perRow);
    cell->updateFeatureTableCell({all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end)});
    y += DeviceListViewCell::kButtonSide;
  }
}

// The maker's other applications: the first three installed, the rest with the overlay.
void appRows(View& page, double width) {
  struct App {
    const char* name;
    const char* scheme;
    const char* picture;
  };
  // The order counts: the first three entries are the ones registered as installed below.
  const App apps[] = {
      {"Tessara Cam", "gallerycam", "device_menu_native_camera_liveview"},
      {"Tessara Router", "galleryrouter", "device_menu_native_router"},
      {"Tessara Storage", "gallerystorage", "device_menu_native_camera_playback"},
      {"Tessara Baby", "gallerybaby", "device_menu_native_camera_settings"},
      {"Tessara Wi-Fi", "gallerywifi", "device_menu_native_router"},
      {"Tessara Recorder", "gallerynvr", "device_menu_native_nvr"},
      {"Tessara Home", "galleryhome", "device_menu_firmware_upgrade"},
      {"Tessara Music", "gallerymusic", "device_menu_native_camera_playback"},
  };
  auto& app = Application::shared();
  // Done before the buttons are made, so the schemes are known when getButtonItem() runs. The
  // registration is on the shared application and so is not limited to this page.
  for (int i = 0; i < 3; ++i) app.registerInstalledScheme(apps[i].scheme);
  const int64_t n = static_cast<int64_t>(std::size(apps));
  double y = kBarHeight;
  // Eight samples at three per row fill rows of 3, 3 and 2. The index row * 3 + i relies on
  // kAppsPerRow being 3.
  for (int64_t row = 0; row * DeviceListViewCell::kAppsPerRow < n; ++row) {
    auto cell = rowAt(page, y, width, DeviceListViewCell::kButtonSide);
    // The cell gets an empty application list; the buttons are made and attached one by one below,
    // so that their icons can be drawn from bundled pictures.
    cell->updateAppsTableCell({}, 0);
    for (int64_t i = 0; i < DeviceListViewCell::kAppsPerRow && row * 3 + i < n; ++i) {
      const auto& a = apps[row * 3 + i];
      auto b = cell->getButtonItem(platform::Value{{"URL_scheme", a.scheme}}, i, row, a.name);
      if (auto icon = std::dynamic_pointer_cast<AsyncImageView>(b->viewWithTag(DeviceListViewCell::kAppIconTag))) {
        // drawImageFromData() takes encoded bytes, so the named picture is turned into PNG first.
        // A missing picture leaves the icon as getButtonItem() made it.
        if (auto picture = Image::named(a.picture)) icon->drawImageFromData(render::encodePNG(*picture));
      }
      cell->attachView(b);
    }
    y += DeviceListViewCell::kButtonSide;
  }
}

void emptyPanel(View& page, double width) {
  auto panel = AddLocalCameraView::initWithOnAddCameraClickHandler({});
  auto f = panel->frame();
  // Only the origin changes; the size stays as the layout gave it. A panel 280 wide in a column of
  // 320 starts at x 20.
  f.origin = {(width - f.width()) / 2, kBarHeight + 40};
  panel->setFrame(f);
  panel->updateToNoDevice(true);
  panel->showSwitchToWifiPrompt(true);
  page.addSubview(panel);
}

std::shared_ptr<View> emptyDetail(Size size, bool local) {
  auto p = make<View>(Rect{{0, 0}, size});
  p->setBackgroundColor(Color::white());
  // Tablets: the empty master column beside the detail pane that shows the page.
  double x = 0;
  if (isPad()) {
    auto master =
        listPage({320, size.height}, local ? "LOCAL_CAMERAS_LIST_TITLE_ROW" : "REMOTE_DEVICES_LIST_TITLE_ROW");
    p->addSubview(master);
    // One point more than the master column's 320, which leaves a thin gap between the two panes.
    x = 321;
  }
  auto hint = std::make_shared<WithoutDeviceHintViewController>();
  // Set before view() is called, so the flag is in place if that call loads the view.
  hint->setIsLocal(local);
  auto v = hint->view();
  v->setFrame({x, kBarHeight, size.width - x, size.height - kBarHeight});
  p->addSubview(v);
  auto bar = make<View>(Rect{x, 0, size.width - x, kBarHeight});
  bar->setBackgroundColor(Color::rgba(0.21, 0.30, 0.39, 1));
  p->addSubview(bar);
  return p;
}

}  // namespace

// The two detail screens return early because they build their own background and bars. An unknown
// name gives a null view, which callers must check.
std::shared_ptr<View> DevicesGallery::page(const std::string& screen, Size size) {
  registerDeviceLayouts();
  const double column = isPad() ? 320 : size.width;
  if (screen == "devicelist-nodevice") return emptyDetail(size, true);
  if (screen == "devicelist-nodevice-cloud") return emptyDetail(size, false);
  std::shared_ptr<View> p;
  if (screen == "devicelist-rows") {
    p = listPage(size, "REMOTE_DEVICES_LIST_TITLE_ROW");
    deviceRows(*p, column);
  } else if (screen == "devicelist-features") {
    p = listPage(size, "TABLE_CELL_NAME_LIVE");
    featureRows(*p, size.width);
  } else if (screen == "devicelist-apps") {
    p = listPage(size, "REMOTE_DEVICES_LIST_TITLE_ROW");
    // Limits the row to three buttons, so on a wide tablet the separators end where the buttons
    // do.
    appRows(*p, std::min(size.width, 3 * DeviceListViewCell::kButtonSide));
  } else if (screen == "devicelist-empty") {
    p = listPage(size, "LOCAL_CAMERAS_LIST_TITLE_ROW");
    emptyPanel(*p, column);
  }
  return p;
}

namespace {

std::shared_ptr<Window> listScreen(const std::string& screen, bool tablet) {
  auto window = Gallery::stage(tablet);
  if (auto p = DevicesGallery::page(screen, Gallery::screenSize(tablet))) window->addSubview(p);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return window;
}

}  // namespace

const Gallery& DevicesGallery::gallery() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const Gallery g({{{"devicelist-rows", "devicelist-features", "devicelist-apps", "devicelist-empty",
                            "devicelist-nodevice", "devicelist-nodevice-cloud"},
                           listScreen}});
  return g;
}
