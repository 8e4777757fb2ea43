/*
 * Two table pages let the user pick a camera model and, where needed, its hardware version. The
 * model page takes its list from the global handler unless it was given one, and a tapped row
 * either calls the page's handler at once or pushes the version page. The version page hands its
 * choice back through a lambda that adds the model, so both ways end in the same call with model
 * and version. The two pages share row height and side padding, and the version page's footer is
 * measured and built from the same helpers.
 */
#include "DeviceModelTableViewController.h"

#include <cmath>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

constexpr double kModelCellPadPadding = 192;

double rowHeight() {
  return isPad() ? 87 : 76;
}

// The model cell is the device list's cell under its own layout name, as wide as the table.
void registerModelCell() {
  // Each cell request comes through here, so the layout is registered on the first one and later
  // calls return at once.
  if (Layouts::has(DeviceModelTableViewController::kCellLayout)) return;
  Layouts::registerLayout(DeviceModelTableViewController::kCellLayout, [](ViewController*) -> std::shared_ptr<View> {
    auto cell = DeviceListViewCell::loadFromLayout();
    if (cell) cell->setAutoresizingMask(FlexibleWidth);
    return cell;
  });
}

}  // namespace

// ---- models ----

DeviceModelTableViewController::DeviceModelTableViewController(Handler handler)
    : BaseTableViewController(TableViewStyle::Grouped), handler_(std::move(handler)) {}

std::shared_ptr<DeviceModelTableViewController> DeviceModelTableViewController::initWithDeviceSelectedHandler(
    Handler handler) {
  return std::make_shared<DeviceModelTableViewController>(std::move(handler));
}

// The flag makes viewDidLoad leave this list alone. Without it the global handler's models would
// replace the given ones, even where the given list is deliberately empty.
std::shared_ptr<DeviceModelTableViewController> DeviceModelTableViewController::initWithModels(
    Handler handler, std::vector<std::string> models) {
  auto page = std::make_shared<DeviceModelTableViewController>(std::move(handler));
  page->models_ = std::move(models);
  page->fixedModels_ = true;
  return page;
}

void DeviceModelTableViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setTitle(localizedString("camera_setup"));
  if (auto tv = tableView()) tv->setBackgroundColor(Color::white());
  // With neither a global handler nor a given list, models_ stays empty and the table has no rows.
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && !fixedModels_)
    models_ = h->getSupportedModelsInGroup("Camera");
}

void DeviceModelTableViewController::clickBack() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

int64_t DeviceModelTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(models_.size());
}

double DeviceModelTableViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return rowHeight();
}

std::shared_ptr<TableViewCell> DeviceModelTableViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                     const IndexPath& ip) {
  // This must come before Layouts::load below, which asks for the cell by the name registered
  // here.
  registerModelCell();
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(
      tv.dequeueReusableCellWithIdentifier(DeviceListViewCell::kReuseIdentifier));
  if (!cell) cell = std::dynamic_pointer_cast<DeviceListViewCell>(Layouts::load(kCellLayout));
  if (!cell) return std::make_shared<TableViewCell>();
  // Cells are reused, so padding, texts and picture are set on each pass rather than only when a
  // cell is made.
  cell->setPadding(isPad() ? static_cast<float>(kModelCellPadPadding) : 0.f);
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(models_.size())) return cell;
  const std::string& model = models_[ip.row];
  if (cell->primaryLabel) {
    cell->primaryLabel->setText(model);
    cell->primaryLabel->setFont(Font::systemFont(15));
  }
  if (cell->detailLabel) cell->detailLabel->setText("");
  // The model's picture is the first step of its outfit guide; a model without one shows none.
  ImagePtr picture;
  if (auto h = TessaraGlobalHandler::sharedInstance()) {
    const platform::Value outfit = h->getSetupQIGByType(QIGViewController::kOutfit, model, "");
    // Only an array that begins with a string gives a picture: ["a", "b"] loads "a", while [] or
    // an object leaves the pointer null.
    if (outfit.is_array() && !outfit.empty() && outfit[0].is_string())
      picture = Image::named(outfit[0].get<std::string>());
  }
  // Set even when null, or a reused cell would go on showing the picture of the row it served
  // before.
  if (cell->coverImageView) cell->coverImageView->setImage(picture);
  return cell;
}

// Exactly one version needs no second page, so the handler runs at once with that version. None or
// several open the version page; with none it has no rows and shows just the footer hint.
void DeviceModelTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Holds the page until the method ends, since the handler may take it off the navigation stack
  // and drop the last other reference.
  auto keep = shared_from_this();
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(models_.size())) return;
  const std::string model = models_[ip.row];
  auto h = TessaraGlobalHandler::sharedInstance();
  // Done before the version is known, so the model stays set even if the user comes back from the
  // version page without choosing.
  if (h) h->setCurrentSetupDevModel(model);
  const auto versions = DeviceHWTableViewController::getDeviceHWList(model);
  if (versions.size() == 1) {
    if (handler_) handler_(model, versions.front());
    return;
  }
  // The pushed page stores this lambda, so a weak pointer keeps it from prolonging the model
  // page's life. If the model page is gone, the choice is dropped.
  std::weak_ptr<DeviceModelTableViewController> weak =
      std::static_pointer_cast<DeviceModelTableViewController>(shared_from_this());
  auto page = DeviceHWTableViewController::initWithHWSelectHandler(model, [weak, model](const std::string& hw) {
    if (auto s = weak.lock(); s && s->handler_) s->handler_(model, hw);
  });
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// ---- hardware versions ----

DeviceHWTableViewController::DeviceHWTableViewController(std::string model, Handler handler)
    : BaseTableViewController(TableViewStyle::Grouped),
      model_(std::move(model)),
      handler_(std::move(handler)),
      versions_(getDeviceHWList(model_)) {}

std::shared_ptr<DeviceHWTableViewController> DeviceHWTableViewController::initWithHWSelectHandler(
    const std::string& model, Handler handler) {
  // The constructor fills versions_ from the member model_, because its parameter has been moved
  // from by then. Members are initialised in declaration order, so model_ must stay declared
  // before versions_.
  return std::make_shared<DeviceHWTableViewController>(model, std::move(handler));
}

// Static, so that the model page can count the versions before it decides whether to create this
// page. Without a global handler the list is empty.
std::vector<std::string> DeviceHWTableViewController::getDeviceHWList(const std::string& model) {
  auto h = TessaraGlobalHandler::sharedInstance();
  return h ? h->getSupportedHWVersion(model) : std::vector<std::string>{};
}

void DeviceHWTableViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setTitle(localizedString("camera_setup"));
  if (auto tv = tableView()) tv->setBackgroundColor(Color::white());
}

void DeviceHWTableViewController::clickBack() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

int64_t DeviceHWTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(versions_.size());
}

double DeviceHWTableViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return rowHeight();
}

std::shared_ptr<TableViewCell> DeviceHWTableViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("HWCell"));
  if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "HWCell");
  cell->setPadding(isPad() ? static_cast<float>(kModelCellPadPadding) : 0.f);
  if (ip.row >= 0 && ip.row < static_cast<int64_t>(versions_.size())) {
    cell->textLabel()->setText(versions_[ip.row]);
    cell->textLabel()->setFont(Font::boldSystemFont(17));
  }
  return cell;
}

namespace {

ImagePtr hintPicture() {
  return Image::named("select_h_w");
}

// On a pad the hint is lined up with the left edge of the centred picture: a page 768 wide and a
// picture 300 wide give floor(468 / 2) = 234.
double textPadding(double pageWidth) {
  return isPad() ? std::floor((pageWidth - hintPicture()->size().width) / 2) : 17;
}

Font hintFont() {
  return Font::boldSystemFont(isPad() ? 20 : 15);
}

// Measures with the font and width that the footer's label gets, so the wrapped text fits its
// frame. On a phone 320 wide that is 320 - 2 * 17 = 286.
double hintHeight(double pageWidth) {
  return UILabel_AutoHeight::heightForFont(hintFont(), static_cast<float>(pageWidth - 2 * textPadding(pageWidth)),
                                           localizedString("find_hw"));
}

}  // namespace

// For a hint 40 high and a picture 100 high this gives 10 + 40 + 20 + 100 + 10 = 180.
double DeviceHWTableViewController::heightForFooterInSection(TableView& tv, int64_t) {
  // As high as what it holds: the hint 10 points down, the picture 20 points under it.
  const double width = view() ? view()->bounds().width() : tv.bounds().width();
  return 10 + hintHeight(width) + 20 + hintPicture()->size().height + 10;
}

std::shared_ptr<View> DeviceHWTableViewController::viewForFooterInSection(TableView& tv, int64_t section) {
  // The same choice of width as in heightForFooterInSection; a different one could wrap the hint
  // differently and make the contents disagree with the footer's height.
  const double width = view() ? view()->bounds().width() : tv.bounds().width();
  const double padding = textPadding(width);
  const auto picture = hintPicture();
  const std::string hint = localizedString("find_hw");
  const Font font = hintFont();
  const double textHeight = hintHeight(width);
  auto footer = std::make_shared<View>(Rect{0, 0, width, heightForFooterInSection(tv, section)});
  footer->setBackgroundColor(Color::clear());
  auto label = std::make_shared<Label>(Rect{padding, 10, width - 2 * padding, textHeight});
  label->setText(hint);
  label->setFont(font);
  label->setTextColor(Color::darkGray());
  label->setNumberOfLines(0);
  label->setTestId("hw-hint");
  footer->addSubview(label);
  // With a hint 40 high the picture starts at 10 + 40 + 20 = 70, and the height method leaves 10
  // points under it.
  auto image = std::make_shared<ImageView>(
      Rect{(width - picture->size().width) / 2, 10 + textHeight + 20, picture->size().width, picture->size().height});
  image->setImage(picture);
  image->setTestId("hw-hint-picture");
  footer->addSubview(image);
  return footer;
}

void DeviceHWTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Choosing a version may end in this page being removed, so it is held until the handler
  // returns.
  auto keep = shared_from_this();
  tv.deselectRowAtIndexPath(ip, true);
  if (handler_ && ip.row >= 0 && ip.row < static_cast<int64_t>(versions_.size())) handler_(versions_[ip.row]);
}
