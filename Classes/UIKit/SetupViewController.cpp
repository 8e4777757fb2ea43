#include "SetupViewController.h"

#include <cmath>

#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

constexpr int64_t kPictureTag = 999;
constexpr int64_t kLineTag = 998;
constexpr double kRowGap = 10;
constexpr double kPanelHeight = 64;

Color accent() {
  return Color::rgba(0, 0.69, 0.816, 1);
}

std::shared_ptr<Button> panelButton(Rect frame, const char* testId) {
  auto b = std::make_shared<Button>(frame);
  b->setBackgroundColor(Color::white());
  b->layer().borderColor = accent();
  b->layer().borderWidth = 1;
  b->layer().cornerRadius = 6;
  b->setTitleColor(accent());
  b->setTestId(testId);
  return b;
}

// The resource: background, table and, at the bottom, the panel with its back, next and
// full-width buttons.
std::shared_ptr<View> pageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto background = std::make_shared<ImageView>(Rect{0, 0, b.width(), b.height()});
  background->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  background->setTestId("setup-background");
  v->addSubview(background);
  auto table = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height() - kPanelHeight}, TableViewStyle::Plain);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setBackgroundColor(Color::clear());
  table->setSeparatorStyle(TableViewSeparatorStyle::None);
  table->setTestId("setup-table");
  v->addSubview(table);
  auto panel = std::make_shared<View>(Rect{0, b.height() - kPanelHeight, b.width(), kPanelHeight});
  panel->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
  panel->setBackgroundColor(Color::clear());
  panel->setTestId("setup-panel");
  const double half = (b.width() - 30) / 2;
  auto back = panelButton({10, 10, half, 44}, "setup-panel-back");
  back->setAutoresizingMask(FlexibleRightMargin | FlexibleWidth);
  auto next = panelButton({20 + half, 10, half, 44}, "setup-panel-next");
  next->setAutoresizingMask(FlexibleLeftMargin | FlexibleWidth);
  auto full = panelButton({10, 10, b.width() - 20, 44}, "setup-panel-full");
  full->setAutoresizingMask(FlexibleWidth);
  panel->addSubview(back);
  panel->addSubview(next);
  panel->addSubview(full);
  v->addSubview(panel);
  return v;
}

}  // namespace

SetupViewController::SetupViewController(std::string model, std::string hwVer,
                                         std::optional<std::vector<std::string>> titles)
    : ViewController(kLayoutName), model_(std::move(model)), hwVer_(std::move(hwVer)), titles_(std::move(titles)) {
  registerLayouts();
}

std::shared_ptr<SetupViewController> SetupViewController::initWithModel(
    const std::string& model, const std::string& hwVer, std::optional<std::vector<std::string>> titles) {
  return std::make_shared<SetupViewController>(model, hwVer, std::move(titles));
}

void SetupViewController::registerLayouts() {
  if (!Layouts::has(kLayoutName)) Layouts::registerLayout(kLayoutName, [](ViewController*) { return pageView(); });
}

void SetupViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = pageView();
  setView(v);
  for (const auto& sub : v->subviews()) {
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
    if (auto i = std::dynamic_pointer_cast<ImageView>(sub); i && !background_) background_ = i;
    if (sub->testId() == "setup-panel") buttonsView_ = sub;
  }
  if (buttonsView_)
    for (const auto& sub : buttonsView_->subviews()) {
      auto b = std::dynamic_pointer_cast<Button>(sub);
      if (!b) continue;
      if (b->testId() == "setup-panel-back") backButton_ = b;
      if (b->testId() == "setup-panel-next") nextButton_ = b;
      if (b->testId() == "setup-panel-full") fullButton_ = b;
    }
}

void SetupViewController::viewDidLoad() {
  if (background_) background_->setImage(Image::named(isPad() ? "setting_bg" : "online_setup_background"));
  if (tableView_) {
    auto me = std::static_pointer_cast<SetupViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
    tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
  }
  std::weak_ptr<SetupViewController> weak = std::static_pointer_cast<SetupViewController>(shared_from_this());
  for (const auto& b : {backButton_, nextButton_, fullButton_}) {
    if (!b) continue;
    b->addTarget(
        this,
        [weak](Control& c) {
          if (auto s = weak.lock()) s->clickButton(static_cast<Button&>(c));
        },
        TouchUpInside, "clickButton:");
  }
  if (!titles_ || titles_->size() >= 3) {
    if (buttonsView_) buttonsView_->removeFromSuperview();
    buttonsView_.reset();
    // The table takes the panel's place.
    if (tableView_ && view()) {
      Rect f = tableView_->frame();
      f.size.height = view()->bounds().height() - f.origin.y;
      tableView_->setFrame(f);
    }
    return;
  }
  if (titles_->size() == 1 && fullButton_) {
    fullButton_->setTitle(titles_->at(0), StateNormal);
    fullButton_->setTitle(titles_->at(0), StateSelected);
    fullButton_->setTag(1);
    if (backButton_) backButton_->setHidden(true);
    if (nextButton_) nextButton_->setHidden(true);
  } else if (titles_->size() == 2) {
    if (fullButton_) fullButton_->setHidden(true);
    if (backButton_) {
      backButton_->setTitle(titles_->at(0), StateNormal);
      backButton_->setTitle(titles_->at(0), StateSelected);
      backButton_->setTag(0);
    }
    if (nextButton_) {
      nextButton_->setTitle(titles_->at(1), StateNormal);
      nextButton_->setTitle(titles_->at(1), StateSelected);
      nextButton_->setTag(1);
    }
  }
}

void SetupViewController::clickButton(Button& button) {
  if (button.tag() == 0) clickPanelButton(0);
  else if (button.tag() == 1) clickPanelButton(1);
}

Font SetupViewController::getFontByStyle(uint64_t style) {
  const double size = isPad() ? 20 : 15;
  return style == 1 ? Font::systemFont(size) : Font::boldSystemFont(size);
}

Color SetupViewController::getColorByStyle(uint64_t style) {
  return style == 1 || style == 2 ? accent() : Color::darkGray();
}

TextAlignment SetupViewController::getAlignmentBySetupAlignment(uint64_t value) {
  switch (value) {
    case 1:
      return TextAlignment::Center;
    case 2:
      return TextAlignment::Right;
    default:
      return TextAlignment::Left;
  }
}

uint64_t SetupViewController::styleOf(size_t line) const {
  return arStyle && line < arStyle->size() ? arStyle->at(line) : 0;
}

uint64_t SetupViewController::alignmentOf(size_t line) const {
  return arAlignment && line < arAlignment->size() ? arAlignment->at(line) : 0;
}

void SetupViewController::computeTextPadding() {
  if (!isPad() || !view()) {
    textPadding_ = static_cast<uint64_t>(kPhoneTextPadding);
    return;
  }
  auto picture = imageName.empty() ? nullptr : Image::named(imageName);
  const double width = picture ? picture->size().width : 0;
  // Without a picture the column would be the picture's zero width: the text vanished. Such a page
  // keeps the phone's margins.
  if (width <= 0) {
    textPadding_ = static_cast<uint64_t>(kPhoneTextPadding);
    return;
  }
  const double pad = std::floor((view()->bounds().width() - width) / 2);
  textPadding_ = pad > 0 ? static_cast<uint64_t>(pad) : 0;
}

void SetupViewController::viewWillLayoutSubviews() {
  computeTextPadding();
  contentHeight_ = 0;
  if (tableView_) tableView_->reloadData();
}

void SetupViewController::viewDidAppear(bool) {
  if (!tableView_ || !view()) return;
  if (mask_) mask_->removeFromSuperview();
  mask_.reset();
  tableView_->layoutIfNeeded();
  if (tableView_->bounds().height() >= contentHeight_) return;
  auto image = Image::named("gradient_mask.png");
  const Rect t = tableView_->frame();
  const double height = image ? image->size().height : 0;
  mask_ = std::make_shared<ImageView>(
      Rect{static_cast<double>(textPadding_), t.maxY() - height, t.width() - textPadding_, height});
  mask_->setImage(image);
  mask_->setTestId("setup-fade-mask");
  view()->addSubview(mask_);
  view()->bringSubviewToFront(mask_);
}

unsigned SetupViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool SetupViewController::shouldAutorotate() const {
  return isPad();
}

int64_t SetupViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(arDescription.size()) + 1;
}

std::shared_ptr<TableViewCell> SetupViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) {
    cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    cell->setBackgroundColor(Color::clear());
    cell->setShowsSeparator(false);
  }
  for (const int64_t tag : {kPictureTag, kLineTag})
    if (auto old = cell->contentView()->viewWithTag(tag)) old->removeFromSuperview();
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->setUserInteractionEnabled(false);
  if (ip.row == 0) {
    auto picture = imageName.empty() ? nullptr : Image::named(imageName);
    auto iv = std::make_shared<ImageView>(picture);
    const double w = picture ? picture->size().width : 0;
    const double h = picture ? picture->size().height : 0;
    iv->setFrame({(tv.bounds().width() - w) / 2, kRowGap, w, h});
    iv->setTag(kPictureTag);
    iv->setTestId("setup-picture");
    cell->contentView()->addSubview(iv);
    contentHeight_ += h;
    return cell;
  }
  const size_t line = static_cast<size_t>(ip.row - 1);
  const uint64_t style = styleOf(line);
  auto label = std::make_shared<Label>(Rect{static_cast<double>(textPadding_), kRowGap,
                                            tv.bounds().width() - 2.0 * textPadding_, heightForRowAtIndexPath(tv, ip)});
  label->setNumberOfLines(0);
  label->setText(line < arDescription.size() ? arDescription[line] : std::string());
  label->setFont(getFontByStyle(style));
  label->setTextColor(getColorByStyle(style));
  label->setTextAlignment(getAlignmentBySetupAlignment(alignmentOf(line)));
  label->setBackgroundColor(Color::clear());
  label->setTag(kLineTag);
  label->setTestId("setup-line-" + std::to_string(line));
  cell->contentView()->addSubview(label);
  cell->setUserInteractionEnabled(style == 2);
  contentHeight_ += label->frame().height();
  return cell;
}

double SetupViewController::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.row == 0) {
    auto picture = imageName.empty() ? nullptr : Image::named(imageName);
    return (picture ? picture->size().height : 0) + 2 * kRowGap;
  }
  const size_t line = static_cast<size_t>(ip.row - 1);
  const double width = (view() ? view()->bounds().width() : 320) - 2.0 * textPadding_;
  const std::string text = line < arDescription.size() ? arDescription[line] : std::string();
  return UILabel_AutoHeight::heightForFont(getFontByStyle(styleOf(line)), static_cast<float>(width), text) +
         2 * kRowGap;
}

double SetupViewController::heightForHeaderInSection(TableView& tv, int64_t section) {
  if (imageSpaceTop == kAutomaticSpace) return TableViewDelegate::heightForHeaderInSection(tv, section);
  return imageSpaceTop;
}

void SetupViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
}

void SetupViewController::scrollViewDidScroll(ScrollView& sv) {
  if (!mask_) return;
  const double visibleEnd = std::floor(sv.contentOffset().y + sv.bounds().height() - sv.contentInset().bottom);
  const double contentEnd = std::floor(sv.contentSize().height);
  if (visibleEnd + 10 > contentEnd)
    mask_->setHidden(true);
  else if (visibleEnd < contentEnd)
    mask_->setHidden(false);
}
