/*
 * Builds a table of named text fields and turns what is typed into a map from field name to text.
 * viewDidLoad copies the defaults into arFieldValue_, cellForRowAtIndexPath fills the fields from
 * that list and textFieldDidChange writes edits back, so the list, not the fields, is what the
 * form is made from. The public vectors are matched to rows by index, may be shorter than the list
 * of names, and the defaults must be set before the view loads. The staticaddress functions need
 * no controller: they compare dotted addresses as 32-bit numbers.
 */
#include "InputFormViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

const char* const kLayout = "InputFormViewController";

// Serves both as the registered layout and as the fallback in loadView. The table has to stay a
// direct child of the page, because loadView looks no deeper when it searches for it.
std::shared_ptr<View> inputFormPageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setBackgroundColor(Color::clear());
  table->setTestId("input-form-table");
  v->addSubview(table);
  return v;
}

// The pattern holds when found anywhere in the text (a search).
bool patternFound(const std::string& pattern, const std::string& text) {
  return nsstring::matchesPattern(text, pattern);
}

std::optional<uint32_t> quad(const std::string& text) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4) return std::nullopt;
  if (a > 255 || b > 255 || c > 255 || d > 255) return std::nullopt;
  // Only digits and dots: sscanf would take "+1" or " 1".
  if (!std::all_of(text.begin(), text.end(), [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.'; }))
    return std::nullopt;
  return (a << 24) | (b << 16) | (c << 8) | d;
}

}  // namespace

namespace staticaddress {

bool isDottedQuad(const std::string& text) {
  return quad(text).has_value();
}

bool isContiguousMask(const std::string& text) {
  const auto m = quad(text);
  if (!m || *m == 0) return false;
  const uint32_t inverted = ~*m;
  return (inverted & (inverted + 1)) == 0;
}

// Reports the first problem found, in the order addresses, mask, gateway. The second DNS may be
// empty; the other texts may not.
std::optional<std::string> check(const std::string& ip, const std::string& mask, const std::string& gateway,
                                 const std::string& dns1, const std::string& dns2) {
  const auto a = quad(ip), g = quad(gateway);
  if (!a || !g || !quad(dns1) || (!dns2.empty() && !quad(dns2)))
    return platform::localizedString("ERR_MSG_STATIC_ADDRESS_INVALID");
  if (!isContiguousMask(mask)) return platform::localizedString("ERR_MSG_STATIC_MASK_INVALID");
  // The dereference relies on isContiguousMask having just parsed the same text.
  const uint32_t m = *quad(mask);
  if ((*a & m) != (*g & m) || *a == *g) return platform::localizedString("ERR_MSG_STATIC_GATEWAY_INVALID");
  return std::nullopt;
}

}  // namespace staticaddress

// A form without required fields counts as filled from the start. The values stay empty until
// viewDidLoad, so that the caller can still set the defaults after construction.
InputFormViewController::InputFormViewController(std::vector<std::string> fieldNames, bool isAllFieldRequired,
                                                 DoneHandler handler)
    : ViewController(kLayout),
      arFieldName_(std::move(fieldNames)),
      isAllFieldRequired_(isAllFieldRequired),
      onInputDoneHandler_(std::move(handler)),
      isAllFilled_(!isAllFieldRequired) {
  registerLayouts();
  arFieldValue_.reserve(arFieldName_.size());
}

std::shared_ptr<InputFormViewController> InputFormViewController::initWithFieldName(std::vector<std::string> fieldNames,
                                                                                    bool isAllFieldRequired,
                                                                                    DoneHandler handler) {
  return std::make_shared<InputFormViewController>(std::move(fieldNames), isAllFieldRequired, std::move(handler));
}

void InputFormViewController::registerLayouts() {
  if (!Layouts::has(kLayout)) Layouts::registerLayout(kLayout, [](ViewController*) { return inputFormPageView(); });
}

// Needs the object to be owned by a shared_ptr already, as initWithFieldName arranges, so it
// cannot be called from the constructor.
std::shared_ptr<InputFormViewController> InputFormViewController::self() {
  return std::static_pointer_cast<InputFormViewController>(shared_from_this());
}

// Falls back to the built-in page when the layout yields no view. tableView_ stays null if the
// page has no table among its direct children, which viewDidLoad allows for.
void InputFormViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = inputFormPageView();
  setView(v);
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

void InputFormViewController::viewDidLoad() {
  // Gives each name exactly one value, empty where no default was supplied. Rows and values then
  // share an index, and the all-filled test covers every field.
  arFieldValue_.clear();
  for (size_t i = 0; i < arFieldName_.size(); ++i)
    arFieldValue_.push_back(i < arFieldDefaultValue.size() ? arFieldDefaultValue[i] : std::string());
  // Measured in the same font as the row labels, so that the text fields of all rows start at one
  // x position to the right of the longest name.
  fFieldNameMaxWidth_ = static_cast<float>(TessaraGlobalHandler::getMaxWidthOfString(arFieldName_, Font::boldSystemFont(15)));
  // The button callbacks hold the form weakly, so they do not keep it alive and do nothing once it
  // is gone.
  std::weak_ptr<InputFormViewController> weak = self();
  auto& item = navigationItem();
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickBackButton();
  }));
  auto done = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("UI_BTN_DONE"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickDoneButton();
      });
  done->setEnabled(!isAllFieldRequired_);
  item.setRightBarButtonItem(done);
  if (!tableView_) return;
  tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self()));
  tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self()));
  tableView_->reloadData();
}

unsigned InputFormViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

void InputFormViewController::setDoneEnabled(bool on) {
  if (auto done = navigationItem().rightBarButtonItem()) done->setEnabled(on);
}

int64_t InputFormViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(arFieldName_.size());
}

double InputFormViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 66 : 44;
}

// Null for a row whose cell has not been built yet; setTextFieldFocusWithIndex then does nothing.
std::shared_ptr<TextField> InputFormViewController::fieldAt(size_t row) const {
  auto it = fields_.find(row);
  return it == fields_.end() ? nullptr : it->second;
}

// Makes a new cell on each call instead of reusing one. Typed text survives a reload because it is
// read back from arFieldValue_, and fields_ is pointed at the newest field for the row.
std::shared_ptr<TableViewCell> InputFormViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const size_t row = static_cast<size_t>(ip.row);
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->setPadding(isPad() ? 192 : 0);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setFont(Font::boldSystemFont(15));
  cell->textLabel()->setBackgroundColor(Color::clear());
  cell->textLabel()->setText(row < arFieldName_.size() ? arFieldName_[row] : std::string());
  // For a longest name of 100 points the field starts at 135 and is 170 wide. From 190 points on,
  // the width is held at 80.
  const double x = fFieldNameMaxWidth_ + 20 + 15;
  auto field = std::make_shared<TextField>(
      Rect{x, 0, std::max(80.0, 290.0 - fFieldNameMaxWidth_ - 20), heightForRowAtIndexPath(tv, ip)});
  field->setAutoresizingMask(FlexibleWidth);
  // The tag carries the row number; the text field callbacks below use it to find the row's value,
  // pattern and secure flag.
  field->setTag(ip.row);
  field->setFont(Font::systemFont(15));
  field->setTextColor(Color::rgba(56 / 255.0, 84 / 255.0, 135 / 255.0));
  field->setBackgroundColor(Color::clear());
  field->setBorderStyle(BorderStyle::None);
  field->setAutocorrection(false);
  field->setReturnKeyType(ReturnKeyType::Done);
  field->setTextAlignment(isPad() ? TextAlignment::Right : TextAlignment::Left);
  std::string placeholder = isAllFieldRequired_ ? "required" : "";
  // An entry in arPlaceHolder replaces the "required" hint, even when that entry is empty.
  if (row < arPlaceHolder.size()) placeholder = arPlaceHolder[row];
  field->setPlaceholder(placeholder);
  if (row < arKeyboardType.size()) field->setKeyboardType(static_cast<KeyboardType>(arKeyboardType[row]));
  // Being covered by arSecureTextEntry is enough to lose the clear button, whether the row's flag
  // is true or false.
  if (row < arSecureTextEntry.size()) {
    field->setSecureTextEntry(arSecureTextEntry[row]);
    field->setClearButtonMode(TextFieldViewMode::Never);
  } else {
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  }
  field->setText(row < arFieldValue_.size() ? arFieldValue_[row] : std::string());
  field->setTestId("input-field-" + std::to_string(row));
  field->setDelegate(std::weak_ptr<TextFieldDelegate>(self()));
  std::weak_ptr<InputFormViewController> weak = self();
  field->addTarget(
      this,
      [weak](Control& c) {
        if (auto s = weak.lock()) s->textFieldDidChange(static_cast<TextField&>(c));
      },
      EditingChanged);
  cell->contentView()->addSubview(field);
  fields_[row] = field;
  return cell;
}

// Names act as keys, so two fields with the same name would leave one entry holding the later
// value.
InputFormViewController::Form InputFormViewController::genFormByInputValue() const {
  Form form;
  for (size_t i = 0; i < arFieldName_.size(); ++i)
    form[arFieldName_[i]] = i < arFieldValue_.size() ? arFieldValue_[i] : std::string();
  return form;
}

void InputFormViewController::setTextFieldFocusWithIndex(size_t index) {
  if (auto f = fieldAt(index)) f->becomeFirstResponder();
}

void InputFormViewController::textFieldDidBeginEditing(TextField& field) {
  // Remembered weakly so that Done and Back can end the editing without owning the field.
  editing_ = std::static_pointer_cast<TextField>(field.shared_from_this());
  const size_t row = static_cast<size_t>(field.tag());
  if (row < arSecureTextEntry.size() && arSecureTextEntry[row]) field.setText("");
  setDoneEnabled(false);
  if (!view()) return;
  // Measured in the page's own coordinates, so the page's position on screen does not affect the
  // result.
  const Rect f = field.convertRectToView(field.bounds(), view().get());
  const double h = view()->bounds().height();
  // The shift grows with how low the field sits: none in the top fifth of the page, the full
  // amount in the bottom fifth. On a phone page 480 high, a field centred at 240 gives (240 - 96)
  // / 288 = 0.5 and moves the page up by 108.
  double fraction = (f.midY() - 0.2 * h) / (0.6 * h);
  fraction = std::clamp(fraction, 0.0, 1.0);
  fOffsetByKeyboard_ = std::floor(fraction * (isPad() ? 162 : 216));
  Rect frame = view()->frame();
  frame.origin.y -= fOffsetByKeyboard_;
  view()->setFrame(frame);
}

// Undoes exactly the shift made when editing began, then clears it so that a second call moves
// nothing. It must run before another field begins editing, which overwrites the stored offset.
void InputFormViewController::textFieldDidEndEditing(TextField&) {
  if (!view()) return;
  Rect frame = view()->frame();
  frame.origin.y += fOffsetByKeyboard_;
  view()->setFrame(frame);
  fOffsetByKeyboard_ = 0;
}

// Tests the inserted text, not the resulting field content. Rows without a pattern accept
// everything, and deletions pass because their replacement is empty. The limit looks at where the
// edit starts, so position 29 is accepted and 30 is not.
bool InputFormViewController::textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                                             const std::string& replacement) {
  const size_t row = static_cast<size_t>(field.tag());
  if (row >= arRegularExpression.size() || arRegularExpression[row].empty()) return true;
  if (replacement.empty()) return true;
  return range.location < kPatternLimit && patternFound(arRegularExpression[row], replacement);
}

bool InputFormViewController::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

// Keeps arFieldValue_ in step with the field and decides whether Done is enabled. With required
// fields one empty value disables it; spaces count as filled.
void InputFormViewController::textFieldDidChange(TextField& field) {
  const size_t row = static_cast<size_t>(field.tag());
  if (row < arFieldValue_.size()) arFieldValue_[row] = field.text();
  if (!isAllFieldRequired_) {
    setDoneEnabled(true);
    return;
  }
  isAllFilled_ = std::all_of(arFieldValue_.begin(), arFieldValue_.end(), [](const std::string& v) { return !v.empty(); });
  setDoneEnabled(isAllFilled_);
}

void InputFormViewController::onClickDoneButton() {
  // Ending the edit first lets textFieldDidEndEditing move the page back before an alert or
  // another page appears.
  if (auto e = editing_.lock()) e->resignFirstResponder();
  const Form form = genFormByInputValue();
  if (formCheck)
    if (auto problem = formCheck(form)) {
      myUIString::sharedInstance()->errorAlert("", *problem, {}, kTagInvalid);
      return;
    }
  // The handler may pop the form and drop its last owner; this reference keeps the form, and the
  // handler stored in it, alive until the call returns.
  auto keep = self();
  if (onInputDoneHandler_) {
    onInputDoneHandler_(form);
  } else if (auto nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

// Skips formCheck and passes nullopt, which is how the handler tells leaving from an empty form.
// Without a handler the form pops itself.
void InputFormViewController::onClickBackButton() {
  if (auto e = editing_.lock()) e->resignFirstResponder();
  auto keep = self();
  if (onInputDoneHandler_) {
    onInputDoneHandler_(std::nullopt);
  } else if (auto nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}
