/*
 * Edits a lower and an upper temperature limit, in whole degrees, and their unit on a private copy
 * of the camera record. Opening the picker builds its two columns from valueLower_ and the unit's
 * list; turning a wheel changes the two float limits and the upper column but leaves modifiedData_
 * alone. Done copies the limits into modifiedData_ and passes it to the delegate, while Cancel
 * reloads them from it. A unit switch converts the limits and writes modifiedData_ at once,
 * without calling the delegate. pickerTemperature_ doubles as the open flag that blocks Back and a
 * second picker.
 */
#include "IPCamSetting_TDSetRange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

constexpr double kPanelHeight = 274;  // toolbar 44 + picker 230

// Both ends are included, so numbers(0, 45) gives 46 strings and an entry's index is its value
// minus from.
std::vector<std::string> numbers(int from, int to) {
  std::vector<std::string> out;
  for (int v = from; v <= to; ++v) out.push_back(std::to_string(v));
  return out;
}

// The index of the value's integer part in the list, -1 when it is not there.
int64_t indexOf(const std::vector<std::string>& list, float value) {
  // The cast has to come before the conversion to text: std::to_string on the float 37 gives
  // "37.000000", which matches no entry.
  const std::string text = std::to_string(static_cast<int>(value));
  auto it = std::find(list.begin(), list.end(), text);
  return it == list.end() ? -1 : static_cast<int64_t>(it - list.begin());
}

// There is no bounds check here, so callers must pass an index inside the list. std::stoi would
// throw on text that is not a number, which numbers() never produces.
float valueAt(const std::vector<std::string>& list, size_t i) {
  return static_cast<float>(std::stoi(list[i]));
}

// The background is clear because the label is laid over the picker and would otherwise cover part
// of it.
std::shared_ptr<Label> caption(const std::string& text, Rect frame) {
  auto l = std::make_shared<Label>(frame);
  l->setText(text);
  l->setTextColor(Color::black());
  l->setTextAlignment(TextAlignment::Right);
  l->setBackgroundColor(Color::clear());
  return l;
}

}  // namespace

// modifiedData_ must be set before clampToLists runs, because the unit is read from it. Clamping
// changes the two floats and not the record: a Celsius record of 50 and 60 shows as 44 and 45
// while modifiedData_ still holds 50 and 60.
IPCamSetting_TDSetRange::IPCamSetting_TDSetRange(Value infoDict, const IPCamSettingData& data)
    : m_infoDict(std::move(infoDict)), modifiedData_(data) {
  valueLower_ = static_cast<float>(data.thermal_LowThreshold);
  valueUpper_ = static_cast<float>(data.thermal_HighThreshold);
  clampToLists();
}

// Built on the first call and kept for the life of the program, so references and iterators into
// it stay valid.
const std::vector<std::string>& IPCamSetting_TDSetRange::arrayCelsius() {
  static const std::vector<std::string> list = numbers(0, 45);
  return list;
}

// 82 entries covering the same span as the Celsius list: 0 °C is 32 °F and 45 °C is 113 °F.
const std::vector<std::string>& IPCamSetting_TDSetRange::arrayFahrenheit() {
  static const std::vector<std::string> list = numbers(32, 113);
  return list;
}

// An unset unit, or any text other than exactly "C", counts as Fahrenheit.
bool IPCamSetting_TDSetRange::isCelsius() const {
  return modifiedData_.thermal_unit && *modifiedData_.thermal_unit == "C";
}

const std::vector<std::string>& IPCamSetting_TDSetRange::unitList() const {
  return isCelsius() ? arrayCelsius() : arrayFahrenheit();
}

// The value must be in the other unit on entry, since nothing checks it. The result keeps its
// fraction: 100 °F gives 68 × 5 / 9 = 37.78 °C, which the titles and the record later cut to 37.
// 20 °F would be −6.67 °C and is raised to 0.
float IPCamSetting_TDSetRange::unitConvert(float value, const std::string& toUnit) {
  if (toUnit == "C") {
    const float c = (value - 32.0f) * 5.0f / 9.0f;
    return std::clamp(c, 0.0f, 45.0f);
  }
  const float f = value * 9.0f / 5.0f + 32.0f;
  return std::clamp(f, 32.0f, 113.0f);
}

void IPCamSetting_TDSetRange::clampToLists() {
  const auto& list = unitList();
  // The lower limit stops one entry short of the end so that a higher value is left for the upper
  // one. The list needs at least two entries, or size() - 2 would wrap around.
  const float first = valueAt(list, 0), lastLower = valueAt(list, list.size() - 2), last = valueAt(list, list.size() - 1);
  if (static_cast<int>(valueLower_) < static_cast<int>(first)) valueLower_ = first;
  if (static_cast<int>(valueLower_) > static_cast<int>(lastLower)) valueLower_ = lastLower;
  if (static_cast<int>(valueUpper_) <= static_cast<int>(valueLower_))
    valueUpper_ = static_cast<float>(static_cast<int>(valueLower_) + 1);
  if (static_cast<int>(valueUpper_) > static_cast<int>(last)) valueUpper_ = last;
}

// ---- view ----

void IPCamSetting_TDSetRange::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const bool pad = isPad();
  const double w = pad ? 400 : b.width() - 40;
  const double x = pad ? 50 : 20;
  // The two buttons of a row share the width with a gap of 10: on a screen 320 wide w is 280 and
  // half is 135, so they start at x 20 and 165.
  const double half = (w - 10) / 2;
  auto unitTitle = std::make_shared<Label>(Rect{x, 20, w, 24});
  unitTitle->setText(platform::localizedString("TD_RANGE_UNIT"));
  unitTitle->setTextColor(Color::darkGray());
  v->addSubview(unitTitle);
  btCelsius_ = std::make_shared<Button>(Rect{x, 50, half, 44});
  btFahrenheit_ = std::make_shared<Button>(Rect{x + half + 10, 50, half, 44});
  auto limitTitle = std::make_shared<Label>(Rect{x, 114, w, 24});
  limitTitle->setText(platform::localizedString("TD_RANGE_LIMITS"));
  limitTitle->setTextColor(Color::darkGray());
  v->addSubview(limitTitle);
  btLower_ = std::make_shared<Button>(Rect{x, 144, half, 44});
  btUpper_ = std::make_shared<Button>(Rect{x + half + 10, 144, half, 44});
  btLower_->setTestId("td-lower");
  btUpper_->setTestId("td-upper");
  // The page owns the buttons, so a handler holding a shared pointer to the page would keep both
  // alive for good. The weak pointer is locked at each tap and gives null once the page is gone.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::dynamic_pointer_cast<IPCamSetting_TDSetRange>(weak.lock()); };
  for (auto& bt : {btCelsius_, btFahrenheit_}) {
    bt->addTarget(
        this,
        [self](Control&) {
          if (auto s = self()) s->onClickUnit();
        },
        TouchUpInside);
    v->addSubview(bt);
  }
  // Either limit button opens the same picker, which edits both limits together.
  for (auto& bt : {btLower_, btUpper_}) {
    bt->setBackgroundColor(Color::white());
    bt->setTitleColor(Color::black());
    bt->addTarget(
        this,
        [self](Control&) {
          if (auto s = self()) s->onClickTemperatureButton();
        },
        TouchUpInside);
    v->addSubview(bt);
  }
  setView(v);
}

void IPCamSetting_TDSetRange::viewDidLoad() {
  for (auto& bt : {btCelsius_, btFahrenheit_}) {
    const std::string title = platform::localizedString(bt == btCelsius_ ? "Celsius" : "Fahrenheit");
    bt->setTitle(title, StateNormal);
    bt->setTitle(title, StateHighlighted);
  }
  updateButtons();
  updateLimitTitles();
}

void IPCamSetting_TDSetRange::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  setTitle(platform::localizedString("temperature_range_title"));
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = std::dynamic_pointer_cast<IPCamSetting_TDSetRange>(weak.lock())) s->onClickBackButton();
      }));
}

unsigned IPCamSetting_TDSetRange::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

// The check also covers tablets, where opening the picker does not disable the Back item.
void IPCamSetting_TDSetRange::onClickBackButton() {
  if (isPickerOpen()) return;
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// The buttons exist only after loadView, so the check lets this be called earlier; viewDidLoad
// then applies the state.
void IPCamSetting_TDSetRange::updateButtons() {
  if (!btCelsius_) return;
  const bool c = isCelsius();
  auto chosen = c ? btCelsius_ : btFahrenheit_;
  auto other = c ? btFahrenheit_ : btCelsius_;
  chosen->setTitleColor(Color::white());
  chosen->setBackgroundColor(Color::darkGray());
  other->setTitleColor(Color::black());
  other->setBackgroundColor(Color::lightGray());
}

void IPCamSetting_TDSetRange::updateLimitTitles() {
  if (!btLower_) return;
  // The two bytes are the degree sign in UTF-8. The literal is split because C and F are hex
  // digits and would otherwise be read as part of the \xB0 escape.
  const char* sign = isCelsius() ? "\xC2\xB0" "C" : "\xC2\xB0" "F";
  btLower_->setTitle(std::to_string(static_cast<int>(valueLower_)) + sign);
  btUpper_->setTitle(std::to_string(static_cast<int>(valueUpper_)) + sign);
}

// Flips to the other unit whichever button was tapped. The new unit goes into the record first,
// because updateButtons, clampToLists and updateLimitTitles all read it through isCelsius. From
// Celsius, 20/30 becomes 68/86.
void IPCamSetting_TDSetRange::onClickUnit() {
  const std::string unit = isCelsius() ? "F" : "C";
  modifiedData_.thermal_unit = unit;
  updateButtons();
  valueLower_ = unitConvert(valueLower_, unit);
  valueUpper_ = unitConvert(valueUpper_, unit);
  if (unit == "C" && valueLower_ >= 45)
    valueLower_ = 44;
  else if (unit != "C" && valueLower_ >= 113)
    valueLower_ = 112;
  // A switch can leave both limits on one value (32 °F and 33 °F are both 0 °C): the upper one
  // moves up so the picker finds it.
  clampToLists();
  updateLimitTitles();
  // The record must follow the switch at once: CancelClick reloads the limits from it and would
  // otherwise bring back numbers of the old unit.
  modifiedData_.thermal_LowThreshold = static_cast<int32_t>(valueLower_);
  modifiedData_.thermal_HighThreshold = static_cast<int32_t>(valueUpper_);
}

// ---- picker ----

void IPCamSetting_TDSetRange::buildColumns() {
  const auto& list = unitList();
  // Clamping first guarantees that the lower limit has a row and that at least one higher value
  // remains. For 20/30 °C j is 20, so arrayLower_ is 0…44 and arrayUpper_ is 21…45.
  clampToLists();
  const int64_t j = std::max<int64_t>(0, indexOf(list, valueLower_));
  arrayLower_.assign(list.begin(), list.end() - 1);
  arrayUpper_.assign(list.begin() + j + 1, list.end());
}

void IPCamSetting_TDSetRange::onClickTemperatureButton() {
  if (isPickerOpen()) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::dynamic_pointer_cast<IPCamSetting_TDSetRange>(weak.lock()); };
  auto toolbar = std::make_shared<Toolbar>(Rect{0, 0, 320, 44});
  cancelItem_ = std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [self](BarButtonItem&) {
    if (auto s = self()) s->CancelClick();
  });
  doneItem_ = std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, [self](BarButtonItem&) {
    if (auto s = self()) s->DoneClick();
  });
  // Narrower than the bar's middle so Cancel and Done both keep their room.
  auto label = std::make_shared<Label>(Rect{0, 0, 120, 44});
  label->setText(platform::localizedString("empty"));
  label->setTextAlignment(TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  // A new spacer for each call; one on either side of the label pushes Cancel and Done to the ends
  // of the bar.
  auto flex = [] { return std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, BarButtonItem::Action{}); };
  toolbar->setItems({cancelItem_, flex(), std::make_shared<BarButtonItem>(label), flex(), doneItem_});

  pickerTemperature_ = std::make_shared<PickerView>(Rect{0, 44, 320, 230});
  pickerTemperature_->setTestId("td-picker");
  auto me = std::dynamic_pointer_cast<IPCamSetting_TDSetRange>(shared_from_this());
  pickerTemperature_->setDataSource(std::static_pointer_cast<PickerViewDataSource>(me));
  pickerTemperature_->setDelegate(std::static_pointer_cast<PickerViewDelegate>(me));
  pickerTemperature_->addSubview(caption(platform::localizedString("from"), {0, 88, 60, 40}));
  pickerTemperature_->addSubview(caption(platform::localizedString("to"), {153, 88, 60, 40}));

  // The order matters: the picker takes its row counts from the two arrays, so they are filled and
  // reloaded before rows are selected. With 20/30 °C this selects row 20 on the left and row 9 on
  // the right, as the right column starts at 21.
  buildColumns();
  pickerTemperature_->reloadAllComponents();
  pickerTemperature_->selectRow(std::max<int64_t>(0, indexOf(arrayLower_, valueLower_)), 0, true);
  pickerTemperature_->selectRow(std::max<int64_t>(0, indexOf(arrayUpper_, valueUpper_)), 1, true);

  if (isPad()) {
    auto content = std::make_shared<ViewController>();
    content->view()->setFrame({0, 0, 320, kPanelHeight});
    content->view()->setBackgroundColor(Color::white());
    content->view()->addSubview(toolbar);
    content->view()->addSubview(pickerTemperature_);
    content->setPreferredContentSize({320, kPanelHeight});
    if (pop_setRange_) pop_setRange_->dismissPopoverAnimated(false);
    pop_setRange_ = std::make_shared<PopoverController>(content);
    pop_setRange_->setPopoverContentSize({320, kPanelHeight});
    pop_setRange_->presentPopoverFromRect({192, 150, 320, kPanelHeight}, view().get(), 1u, true);
    return;
  }
  // The overlay goes into the navigation's view, so it covers more than this page's own area;
  // without a navigation the page's view has to do.
  auto nav = navigationController();
  auto host = nav ? nav->view() : view();
  if (!pickerView_) pickerView_ = std::make_shared<View>(host->bounds());
  pickerView_->setBackgroundColor(Color::rgba(0, 0, 0, 0.3));
  pickerView_->setTestId("td-overlay");
  // The panel sits at the bottom edge: in an overlay 568 high it starts at 568 - 274 = 294.
  auto panel = std::make_shared<View>(Rect{0, pickerView_->bounds().height() - kPanelHeight,
                                           pickerView_->bounds().width(), kPanelHeight});
  panel->setBackgroundColor(Color::rgba(0.8, 0.8, 0.8, 1));
  // Both were made 320 wide to fit the popover; here they are stretched to the panel.
  toolbar->setFrame({0, 0, panel->bounds().width(), 44});
  pickerTemperature_->setFrame({0, 44, panel->bounds().width(), 230});
  panel->addSubview(toolbar);
  panel->addSubview(pickerTemperature_);
  pickerView_->addSubview(panel);
  host->addSubview(pickerView_);
  // hidePickerview enables Back again, so the overlay has to be taken down through it.
  if (auto back = navigationItem().leftBarButtonItem()) back->setEnabled(false);
}

int64_t IPCamSetting_TDSetRange::numberOfRowsInComponent(PickerView&, int64_t component) {
  return static_cast<int64_t>(component == 0 ? arrayLower_.size() : arrayUpper_.size());
}

// A row outside the column gives an empty title, so a row number left from a longer upper column
// cannot read past the end.
std::string IPCamSetting_TDSetRange::titleForRow(PickerView&, int64_t row, int64_t component) {
  const auto& list = component == 0 ? arrayLower_ : arrayUpper_;
  return row >= 0 && static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)] : std::string();
}

void IPCamSetting_TDSetRange::didSelectRow(PickerView& picker, int64_t row, int64_t component) {
  if (component == 1) {
    if (arrayUpper_.empty()) return;
    const size_t r = std::min(static_cast<size_t>(std::max<int64_t>(0, row)), arrayUpper_.size() - 1);
    valueUpper_ = valueAt(arrayUpper_, r);
    return;
  }
  if (row < 0 || static_cast<size_t>(row) >= arrayLower_.size()) return;
  // arrayLower_ is the unit's list without its last entry, so row is also the index in that list
  // and row + 1 is the first higher value. From 20/30 °C, moving the lower wheel to 35 leaves
  // 36…45 on the right and lifts the upper limit to 36. Moving it to 25 keeps 30, now at row 4.
  valueLower_ = valueAt(arrayLower_, static_cast<size_t>(row));
  const auto& list = unitList();
  arrayUpper_.assign(list.begin() + row + 1, list.end());
  if (!(valueUpper_ > valueLower_)) valueUpper_ = valueLower_ + 1;
  // The upper column has changed length, so it is reloaded before its row is selected again.
  picker.reloadAllComponents();
  picker.selectRow(std::max<int64_t>(0, indexOf(arrayUpper_, valueUpper_)), 1, false);
}

void IPCamSetting_TDSetRange::DoneClick() {
  if (!pickerTemperature_) return;
  // The rows standing in the picker decide, rather than the values tracked by didSelectRow. A row
  // outside its column leaves the tracked value in place.
  const int64_t lo = pickerTemperature_->selectedRowInComponent(0);
  const int64_t hi = pickerTemperature_->selectedRowInComponent(1);
  if (lo >= 0 && static_cast<size_t>(lo) < arrayLower_.size()) valueLower_ = valueAt(arrayLower_, lo);
  if (hi >= 0 && static_cast<size_t>(hi) < arrayUpper_.size()) valueUpper_ = valueAt(arrayUpper_, hi);
  // Puts the pair in order if the left wheel shows a row didSelectRow was not told about: 40
  // beside 30 becomes 30/40.
  if (valueUpper_ < valueLower_) std::swap(valueLower_, valueUpper_);
  updateLimitTitles();
  modifiedData_.thermal_LowThreshold = static_cast<int32_t>(valueLower_);
  modifiedData_.thermal_HighThreshold = static_cast<int32_t>(valueUpper_);
  // The delegate is held weakly, so if the opener is gone the limits stay in this page's copy and
  // nobody is told.
  if (auto d = delegate.lock()) d->updateTDData(modifiedData_);
  closePicker();
}

// Undoes the wheel moves by reloading from the record, which may hold values outside the list,
// hence the clamp. The button titles need no update because turning the wheels never changed them.
void IPCamSetting_TDSetRange::CancelClick() {
  valueLower_ = static_cast<float>(modifiedData_.thermal_LowThreshold);
  valueUpper_ = static_cast<float>(modifiedData_.thermal_HighThreshold);
  clampToLists();
  closePicker();
}

// Serves both the popover and the overlay, taking down whichever exists. Resetting
// pickerTemperature_ is what makes isPickerOpen false, and dropping pickerView_ makes the next
// opening start with a fresh overlay that has no old panel in it.
void IPCamSetting_TDSetRange::closePicker() {
  if (pickerTemperature_) pickerTemperature_->removeFromSuperview();
  pickerTemperature_.reset();
  if (pop_setRange_) {
    pop_setRange_->dismissPopoverAnimated(true);
    pop_setRange_.reset();
  }
  if (pickerView_) {
    hidePickerview();
    pickerView_.reset();
  }
}

// Must run before closePicker drops pickerView_, since without the overlay it returns early and
// Back would stay disabled.
void IPCamSetting_TDSetRange::hidePickerview() {
  if (!pickerView_) return;
  pickerView_->setBackgroundColor(Color::clear());
  pickerView_->removeFromSuperview();
  if (auto back = navigationItem().leftBarButtonItem()) back->setEnabled(true);
}
