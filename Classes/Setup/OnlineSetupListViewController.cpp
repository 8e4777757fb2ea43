/*
 * Turns a model's supported method names into guide types once, at construction, and shows them as
 * a table of tinted cards. The row vector is the shared state: the table callbacks index it for
 * the count, height, look and tap, so a row number means the same guide type in each of them. A
 * tap runs from didSelectRowAtIndexPath through the matching onAdd method to answer, which calls
 * the creator's handler; the page opens no guide by itself. The table is found in loadView and
 * gets its data source and delegate in viewDidLoad.
 */
#include "OnlineSetupListViewController.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// title and description hold localization keys, not display text, and go through localizedString
// before use. panelOpacity is the alpha of the white panel over the colour: at 1.0 the tint shows
// only as a 5 point rim around the panel, at 0.5 it also shines through the middle.
struct Card {
  const char* title;
  const char* description;
  Color card;  // at opacity 0.15
  double panelOpacity;
};

// A guide type without a card here, such as kWPS, gets empty keys and a clear colour instead of an
// error. Its row still counts, and a tap on it only clears the selection.
Card cardOf(uint64_t type) {
  // Channels are given as 0 to 255 and scaled to 0 to 1, so 178 becomes about 0.698; alpha is
  // passed on unscaled.
  auto rgb = [](double r, double g, double b, double a = 1) { return Color::rgba(r / 255, g / 255, b / 255, a); };
  switch (type) {
    case QIGViewController::kEthernet:
      return {"eth_option", "eth_option_description", rgb(0, 178, 209, 0.15), 0.5};
    case QIGViewController::kPowerLine:
      return {"DEVICE_SETUP_PLC_MODE", "DEVICE_SETUP_PLC_MODE_DEC", rgb(117, 177, 32, 0.15), 1.0};
    case QIGViewController::kDirect:
      return {"direct_option", "direct_option_description", rgb(0, 178, 209, 0.15), 1.0};
    case QIGViewController::kBLE:
      return {"ble_option", "ble_option_description", rgb(0, 120, 209, 0.15), 1.0};
    default:
      return {"", "", Color::clear(), 1.0};
  }
}

// Taken off both sides of an iPad card: a table 1024 points wide leaves 1024 - 8 - 2 * 192 = 632
// points.
constexpr double kSetupCellPadPadding = 192;
constexpr double kPadRowHeight = 180;

// Serves both as the registered layout and as loadView's fallback. The background is added before
// the table so that it lies beneath it, and the two ids must stay the ones loadView looks up, or
// the page has no image or no rows.
std::shared_ptr<View> setupListPageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto bg = Layouts::add(v, std::make_shared<ImageView>(Rect{0, 0, b.width(), b.height()}), "setup-list-background");
  bg->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = Layouts::add(v, std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}), "setup-list-table");
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  return v;
}

}  // namespace

// The cell is put together in code, and its labels have no text, font or frame until
// cellForRowAtIndexPath fills them in.
std::shared_ptr<OnLineSetupTypeCell> OnLineSetupTypeCell::loadFromLayout() {
  auto cell = std::make_shared<OnLineSetupTypeCell>();
  auto content = cell->contentView();
  cell->camTypeColorBgView = std::make_shared<View>();
  cell->camTypeColorBgView->setBackgroundColor(Color::clear());
  content->addSubview(cell->camTypeColorBgView);
  cell->camTypeLabel = std::make_shared<Label>();
  cell->camTypeLabel->setTestId("camTypeLabel");
  content->addSubview(cell->camTypeLabel);
  cell->camTypeDecLabel = std::make_shared<Label>();
  cell->camTypeDecLabel->setTestId("camTypeDecLabel");
  content->addSubview(cell->camTypeDecLabel);
  return cell;
}

OnlineSetupListViewController::OnlineSetupListViewController(std::string model, std::string hwVer, uint64_t setupType,
                                                             Handler handler)
    : ViewController(Layouts::nameForIdiom(kLayoutName)),
      model_(std::move(model)),
      hwVer_(std::move(hwVer)),
      setupType_(setupType),
      onQIGTypeSelectedHandler_(std::move(handler)) {
  registerLayouts();
  // The rows are settled here and not refreshed later. Without a global handler, or when its
  // answer is not an array, the list stays empty; entries that are not strings are skipped.
  std::vector<std::string> names;
  if (auto h = TessaraGlobalHandler::sharedInstance()) {
    const platform::Value list = h->getSupportedQIGByType(setupType_, model_, hwVer_);
    if (list.is_array())
      for (const auto& n : list)
        if (n.is_string()) names.push_back(n.get<std::string>());
  }
  arQIGType_ = rowsOf(names);
}

std::shared_ptr<OnlineSetupListViewController> OnlineSetupListViewController::initWithModel(const std::string& model,
                                                                                            const std::string& hwVer,
                                                                                            uint64_t setupType,
                                                                                            Handler handler) {
  return std::make_shared<OnlineSetupListViewController>(model, hwVer, setupType, std::move(handler));
}

std::shared_ptr<OnlineSetupListViewController> OnlineSetupListViewController::initWithRows(std::vector<uint64_t> rows) {
  // The ordinary constructor still asks for methods, with an empty model, and its rows are then
  // replaced as a whole. With the null handler a tap does nothing but deselect.
  auto page = std::make_shared<OnlineSetupListViewController>("", "", 0, nullptr);
  page->arQIGType_ = std::move(rows);
  return page;
}

// Ethernet is inserted at the front and the others are appended, so {"direct", "ethernet", "plc"}
// gives {kEthernet, kDirect, kPowerLine}. Unknown names are dropped silently, and a repeated name
// gives a repeated card.
std::vector<uint64_t> OnlineSetupListViewController::rowsOf(const std::vector<std::string>& methodNames) {
  std::vector<uint64_t> rows;
  for (const auto& name : methodNames) {
    if (name == "ethernet")
      rows.insert(rows.begin(), QIGViewController::kEthernet);
    else if (name == "direct")
      rows.push_back(QIGViewController::kDirect);
    else if (name == "plc")
      rows.push_back(QIGViewController::kPowerLine);
    else if (name == "ble")
      // A Bluetooth LE card of its own: as a second Ethernet card it would open the wrong guide.
      rows.push_back(QIGViewController::kBLE);
  }
  return rows;
}

// Called by each constructor, so the has() check keeps later pages from registering the same names
// again.
void OnlineSetupListViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return setupListPageView(); });
}

void OnlineSetupListViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = setupListPageView();
  setView(v);
  // A missing id or a view of another class leaves the member null, which viewDidLoad checks
  // before using it.
  camTypeBgImageview_ = std::dynamic_pointer_cast<ImageView>(Layouts::byId(v, "setup-list-background"));
  camTypetableview_ = std::dynamic_pointer_cast<TableView>(Layouts::byId(v, "setup-list-table"));
}

void OnlineSetupListViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // The page must already be owned by a shared_ptr here. The button's closure takes the weak
  // reference, because the page holds the button through its navigation item and a strong one
  // would keep the page alive in a cycle.
  auto me = std::static_pointer_cast<OnlineSetupListViewController>(shared_from_this());
  std::weak_ptr<OnlineSetupListViewController> weak = me;
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->backbarbuttonClick();
      }));
  navigationItem().setTitleView(setupwizard::titleView(localizedString("camera_setup"), isPad() ? 20 : 14.5));
  if (camTypeBgImageview_)
    camTypeBgImageview_->setImage(Image::named(isPad() ? "setting_bg" : "online_setup_background"));
  if (!camTypetableview_) return;
  const Rect b = view()->bounds();
  camTypetableview_->setBackgroundColor(Color::clear());
  camTypetableview_->setSeparatorStyle(TableViewSeparatorStyle::None);
  // The frame has to be set before reloadData, since row heights depend on the table's width. On a
  // phone 320 points wide the table gets 280.
  if (isPad())
    camTypetableview_->setFrame(Rect{0, 92, b.width(), b.height() - 92});
  else
    camTypetableview_->setFrame(Rect{20, 94, b.width() - 40, b.height() - 94});
  camTypetableview_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
  camTypetableview_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
  camTypetableview_->reloadData();
}

unsigned OnlineSetupListViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool OnlineSetupListViewController::shouldAutorotate() const {
  return isPad();
}

void OnlineSetupListViewController::backbarbuttonClick() {
  // Leaves without calling the handler, so the creator hears nothing when no method was chosen.
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void OnlineSetupListViewController::answer(uint64_t type) {
  // Calling an empty std::function throws, and initWithRows creates pages with one.
  if (onQIGTypeSelectedHandler_) onQIGTypeSelectedHandler_(type);
}
void OnlineSetupListViewController::onAddEthernetType() {
  answer(QIGViewController::kEthernet);
}
void OnlineSetupListViewController::onAddPLCType() {
  answer(QIGViewController::kPowerLine);
}
void OnlineSetupListViewController::onAddIPCamType() {
  answer(QIGViewController::kDirect);
}
void OnlineSetupListViewController::onAddBLEType() {
  answer(QIGViewController::kBLE);
}

int64_t OnlineSetupListViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(arQIGType_.size());
}

double OnlineSetupListViewController::heightForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (isPad()) return kPadRowHeight;
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(arQIGType_.size())) return 0;
  // The wrapping width must equal the phone's label width in cellForRowAtIndexPath: 8 for the
  // card, 10 for the panel and 50 for the text make 68, so a 280 point table gives 212 in both
  // places. If only one changes, long descriptions are measured for the wrong number of lines.
  const std::string text = localizedString(cardOf(arQIGType_[ip.row]).description);
  return UILabel_AutoHeight::heightForFont(Font::systemFont(14), static_cast<float>(tv.bounds().width() - 68), text) +
         7 + 70;
}

std::shared_ptr<TableViewCell> OnlineSetupListViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                    const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<OnLineSetupTypeCell>(
      tv.dequeueReusableCellWithIdentifier(OnLineSetupTypeCell::kReuseIdentifier));
  // Only what is the same for every row is set on creation; the rest is set below on each call,
  // because a dequeued cell still carries its former row.
  if (!cell) {
    cell = OnLineSetupTypeCell::loadFromLayout();
    cell->setSelectionStyle(TableViewCellSelectionStyle::Gray);
    cell->setBackgroundColor(Color::clear());
    cell->setPadding(isPad() ? static_cast<float>(kSetupCellPadPadding) : 0.f);
  }
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(arQIGType_.size())) return cell;
  const Card c = cardOf(arQIGType_[ip.row]);
  const double padding = cell->padding();
  const double rowHeight = heightForRowAtIndexPath(tv, ip);
  const double cardWidth = tv.bounds().width() - 8 - 2 * padding;
  const double cardHeight = isPad() ? 160 : rowHeight - 20;
  // The card: its colour under a white panel inset 5 points.
  auto card = [&](Color panelColour, double panelAlpha) {
    auto back = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), rowHeight});
    back->setBackgroundColor(Color::clear());
    auto fill = std::make_shared<ImageView>(Rect{4, 10, cardWidth, cardHeight});
    fill->setBackgroundColor(c.card);
    auto panel = std::make_shared<View>(Rect{5, 5, cardWidth - 10, cardHeight - 10});
    panel->setBackgroundColor(panelColour);
    panel->setAlpha(panelAlpha);
    fill->addSubview(panel);
    back->addSubview(fill);
    return back;
  };
  // A new background each time keeps a reused cell from showing the tint of another guide type.
  cell->setBackgroundView(card(Color::white(), c.panelOpacity));
  const double labelWidth = cardWidth - 10 - 2 * padding - (isPad() ? 30 : 50);
  cell->camTypeLabel->setText(localizedString(c.title));
  cell->camTypeLabel->setFont(Font::systemFont(20));
  cell->camTypeLabel->setTextColor(Color::rgba(20 / 255.0, 20 / 255.0, 20 / 255.0, 1));
  cell->camTypeLabel->setFrame(Rect{10 + 4 + 5, 10 + 10, labelWidth, 25});
  const std::string description = localizedString(c.description);
  const double textHeight =
      UILabel_AutoHeight::heightForFont(Font::systemFont(14), static_cast<float>(labelWidth), description) + 7;
  cell->camTypeDecLabel->setText(description);
  cell->camTypeDecLabel->setNumberOfLines(0);
  cell->camTypeDecLabel->setFont(Font::systemFont(14));
  // A darker grey than the card's own reads on the tinted panel.
  cell->camTypeDecLabel->setTextColor(Color::rgba(90 / 255.0, 90 / 255.0, 90 / 255.0, 1));
  // On the phone the measured text wins, as rowHeight - 75 comes to 5 points less than textHeight.
  // On the iPad the fixed 180 point row gives the label at least 105 points.
  cell->camTypeDecLabel->setFrame(Rect{10 + 4 + 5, 35 + 10, labelWidth, std::max(textHeight, rowHeight - 75)});
  return cell;
}

void OnlineSetupListViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // The handler may remove this page from the navigation stack; the extra reference keeps the page
  // alive until the row is deselected below.
  auto keep = shared_from_this();
  if (ip.row >= 0 && ip.row < static_cast<int64_t>(arQIGType_.size())) {
    switch (arQIGType_[ip.row]) {
      case QIGViewController::kDirect:
        onAddIPCamType();
        break;
      case QIGViewController::kPowerLine:
        onAddPLCType();
        break;
      case QIGViewController::kEthernet:
        onAddEthernetType();
        break;
      case QIGViewController::kBLE:
        onAddBLEType();
        break;
      default:
        break;
    }
  }
  tv.deselectRowAtIndexPath(ip, true);
}
