#include "DeviceDetailPage.h"

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"
#include "tessaraDeviceBaseViewController.h"

using namespace platform::ui;
using platform::Value;

namespace {
// The version line's grey, dark enough to read at 4.5:1 on white.
const Color kGrey = Color::rgba(110 / 255.0, 110 / 255.0, 110 / 255.0);
constexpr int64_t kRowLineTag = 4711;
double sideMargin() {
  return isPad() ? 50 : 10;
}
Font footerFont() {
  return Font::systemFont(isPad() ? 20 : 13);
}
}  // namespace

DeviceDetailPage::DeviceDetailPage() : BaseTableViewController(TableViewStyle::Grouped) {}

void DeviceDetailPage::setDevice(const Value& device) {
  device_ = device.is_object() ? device : Value::object();
  deviceDidChange();
}

void DeviceDetailPage::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  setDevice(deviceArgument(arguments));
}

void DeviceDetailPage::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  auto tv = tableView();
  const bool pad = isPad();
  if (pad) {
    navigationItem().setHidesBackButton(true);
    navigationItem().setLeftBarButtonItem(nullptr);
    m_title_ = std::make_shared<Label>(Rect{0, 12, view()->bounds().width(), 20});
    m_title_->setFont(Font::boldSystemFont(20));
    m_title_->setTextColor(Color::white());
    m_title_->setShadowColor(Color::gray());
    m_title_->setTextAlignment(TextAlignment::Left);
    // The page's own device names it (the list's current title may belong to another device).
    const std::string name = platform::stringValue(device_, "name");
    m_title_->setText(name.empty() ? currentDeviceTitle : name);
    navigationItem().setTitleView(m_title_);
    tv->setBackgroundColor(Color::white());
  } else {
    setTitle(platform::localizedString(headerKey()));
    tv->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96));
  }
}

void DeviceDetailPage::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  if (!isPad()) return;  // phones have no page bar
  if (auto bar = pageCTLDelegate_.lock()) bar->setSegmentEnable(true, pageCode(), *this);
}

void DeviceDetailPage::viewDidLayoutSubviews() {
  // The footer's height follows the text wrapped to the table's width: measure again when it changed.
  if (auto tv = tableView(); tv && tv->bounds().width() != laidOutWidth_) {
    laidOutWidth_ = tv->bounds().width();
    tv->reloadData();
  }
  // One panel for the page's life: a later layout pass keeps the one shown.
  if (panel_ || panelKey().empty()) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  panel_ = ControlPanel::initWithButtonTitle({platform::localizedString(panelKey())}, [weak](const std::string&) {
    if (auto self = std::dynamic_pointer_cast<DeviceDetailPage>(weak.lock())) self->panelClicked();
  });
  panel_->fadeIn(view(), false);
}

std::shared_ptr<TableViewCell> DeviceDetailPage::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) {
    // The label spans the row, so the name, number and model each take their own line.
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
    cell->setPadding(isPad() ? 50 : 0);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::white());
  }
  const Font font = Font::systemFont(isPad() ? 20 : 15);
  // The pieces alternate black and grey; a piece ending in a line break ends its line. Each line is
  // a label of its own (a label draws its runs on one line); the cell's text label keeps the whole
  // text for what reads it and stays hidden.
  std::vector<std::vector<TextRun>> lines(1);
  std::string all;
  bool grey = false;
  for (const auto& piece : rowPieces()) {
    all += piece;
    const bool breaks = !piece.empty() && piece.back() == '\n';
    lines.back().push_back({breaks ? piece.substr(0, piece.size() - 1) : piece, font, grey ? kGrey : Color::black()});
    if (breaks) lines.emplace_back();
    grey = !grey;
  }
  cell->textLabel()->setText(all);
  cell->textLabel()->setHidden(true);
  const auto previous = cell->contentView()->subviews();  // a copy: removing changes the list
  for (const auto& v : previous)
    if (v->tag() == kRowLineTag) v->removeFromSuperview();
  const double lineHeight = font.lineHeight() + 2;
  const double top = (heightForRowAtIndexPath(tv, ip) - lineHeight * static_cast<double>(lines.size())) / 2;
  double y = std::max(0.0, top);
  for (auto& line : lines) {
    auto l = std::make_shared<Label>(Rect{15, y, cell->contentView()->bounds().width() - 30, lineHeight});
    l->setAutoresizingMask(FlexibleWidth);
    l->setTag(kRowLineTag);
    l->setAttributedText(std::move(line));
    cell->contentView()->addSubview(l);
    y += lineHeight;
  }
  return cell;
}

double DeviceDetailPage::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 99 : 88;
}

double DeviceDetailPage::heightForHeaderInSection(TableView&, int64_t) {
  return isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : 0.01;
}

std::shared_ptr<View> DeviceDetailPage::viewForHeaderInSection(TableView& tv, int64_t) {
  if (!isPad()) return std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 0.01});
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(platform::localizedString(headerKey()));
  return h;
}

std::shared_ptr<Label> DeviceDetailPage::footerLabel(double width) const {
  const std::string text = platform::localizedString(footerKey());
  const double w = std::max(0.0, width - 2 * sideMargin());
  const double h = UILabel_AutoHeight::heightForFont(footerFont(), static_cast<float>(w), text);
  auto l = std::make_shared<Label>(Rect{sideMargin(), 10, w, h});
  l->setFont(footerFont());
  // Darker than the platform grey, which reads at under 4:1 on the page.
  l->setTextColor(Color::rgba(0.4, 0.4, 0.4, 1));
  l->setNumberOfLines(0);
  l->setTextAlignment(isPad() ? TextAlignment::Left : TextAlignment::Center);
  l->setText(text);
  l->setAutoresizingMask(FlexibleWidth);
  return l;
}

double DeviceDetailPage::heightForFooterInSection(TableView& tv, int64_t) {
  return footerLabel(tv.bounds().width())->frame().height() + 20;
}

std::shared_ptr<View> DeviceDetailPage::viewForFooterInSection(TableView& tv, int64_t) {
  auto label = footerLabel(tv.bounds().width());
  auto v = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), label->frame().height() + 20});
  v->addSubview(label);
  return v;
}

void DeviceDetailPage::popToDeviceListView() {
  auto nav = navigationController();
  if (isPad()) {
    if (nav) nav->popToRootViewControllerAnimated(true);
    auto hub = TessaraGlobalHandler::sharedInstance();
    auto root = hub ? hub->mainRootController() : nullptr;
    auto split = root ? root->splitViewController() : nullptr;
    auto master = split ? split->serviceNavController() : nullptr;
    if (auto list = master ? std::dynamic_pointer_cast<DeviceListPage>(master->topViewController()) : nullptr)
      list->clearSelection();
    return;
  }
  if (nav) UINavigationController_Extend::popToViewControllerAtIndex(*nav, 1, true);
}
