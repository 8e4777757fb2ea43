/*
 * Asks for a device's password, or shows a promotion picture in its place, and reports one result
 * to the opener's handler: 0 when the user leaves, 1 when the flow may go on. The layout type
 * chosen at creation decides the bar buttons, the table's single row, its header and its footer.
 * Typing passes through the text field callbacks into strPassword_, which also switches the right
 * bar button. That button saves the password in the hub and asks for a check, whose answer comes
 * back as an event. All exits meet in finish(), which lets only the first one through.
 */
#include "TessaraPasswordViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

const char* const kLayoutName = "TessaraPasswordViewController";
const char* const kPrompt = "PROMPT_ENTER_PASSWORD_IN_PROMOTION";
const char* const kPromotionPicture = "remote_access_promotion_ad";

Color promptBlue() {
  // The divisor is a double on purpose: 56 / 255 in whole numbers would be 0, while 56 / 255.0
  // gives about 0.22.
  return Color::rgba(56 / 255.0, 84 / 255.0, 135 / 255.0);
}

// One printable ASCII character other than the space.
bool isPrintableNonSpace(const std::string& s) {
  // size() counts bytes, so a character that takes several bytes in UTF-8 is refused, and so is
  // pasted text of more than one character. The range runs from 0x21 to 0x7E, just above the
  // space.
  return s.size() == 1 && s[0] >= '!' && s[0] <= '~';
}

std::shared_ptr<View> pageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // loadView finds this table by its type among the direct subviews, so it has to stay a direct
  // child of the page view.
  auto table = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setBackgroundColor(Color::clear());
  table->setTestId("password-table");
  v->addSubview(table);
  return v;
}

}  // namespace

std::shared_ptr<TessaraPasswordViewController> TessaraPasswordViewController::initWithLayoutType(
    uint64_t layoutType, const DeviceWCPInfo& info, FinishHandler onFinished) {
  // Registered before the page exists, so that its layout name can be found when the view loads.
  registerLayouts();
  return std::make_shared<TessaraPasswordViewController>(layoutType, info, std::move(onFinished));
}

TessaraPasswordViewController::TessaraPasswordViewController(uint64_t layoutType, const DeviceWCPInfo& info,
                                                             FinishHandler onFinished)
    : WCPDeviceBaseViewController(Layouts::nameForIdiom(kLayoutName), info),
      onFinishedHandler_(std::move(onFinished)),
      layoutType_(layoutType) {}

void TessaraPasswordViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return pageView(); });
}

std::shared_ptr<TessaraPasswordViewController> TessaraPasswordViewController::self() {
  return std::static_pointer_cast<TessaraPasswordViewController>(shared_from_this());
}

std::shared_ptr<TextField> TessaraPasswordViewController::passwordField() const {
  return field_;
}

void TessaraPasswordViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  // A page constructed without the maker above may find no registered layout; it then builds the
  // same view directly.
  if (!v) v = pageView();
  setView(v);
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

void TessaraPasswordViewController::viewDidLoad() {
  // Without a table nothing else is set up, the bar buttons included.
  if (!tableView_) return;
  auto me = self();
  tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
  tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
  tableView_->setScrollEnabled(false);
  // The same heights as heightForRowAtIndexPath returns; change both together.
  tableView_->setRowHeight(isPad() ? 66 : 44);
  setUpBarButtons();
  const bool phone = !isPad();
  // Only the view layout on a tablet goes without this title.
  if (layoutType_ != kLayoutView || phone) setTitle(platform::localizedString("JOIN_TO_TESSARA_TITLE_ROW"));
  tableView_->reloadData();
}

void TessaraPasswordViewController::setUpBarButtons() {
  // The page owns its navigation item and so the button handlers; a strong pointer in them would
  // keep the page alive for good.
  std::weak_ptr<TessaraPasswordViewController> weak = self();
  auto& item = navigationItem();
  // The left side has three forms: a back button on phones, a "later" button for the tablet
  // promotion, and nothing in the other tablet layouts, where the back button is hidden too. The
  // first two both end in onClickBackButton.
  if (!isPad()) {
    item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
      if (auto s = weak.lock()) s->onClickBackButton();
    }));
  } else if (layoutType_ == kLayoutPromotion) {
    item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
        platform::localizedString("UI_BTN_LATER"), this, [weak](Control&) {
          if (auto s = weak.lock()) s->onClickBackButton();
        }));
  } else {
    item.setHidesBackButton(true);
  }
  const char* doneKey = layoutType_ == kLayoutView ? "UI_BTN_DONE" : "UI_BTN_JOIN";
  auto done = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(platform::localizedString(doneKey), this,
                                                                               [weak](Control&) {
                                                                                 if (auto s = weak.lock())
                                                                                   s->onClickDoneButton();
                                                                               });
  // The promotion asks for no password, so its button works at once. The other layouts start with
  // it disabled until textFieldDidChange sees some text.
  done->setEnabled(layoutType_ == kLayoutPromotion);
  item.setRightBarButtonItem(done);
}

void TessaraPasswordViewController::viewWillAppear(bool) {
  if (layoutType_ == kLayoutPromotion && tableView_) tableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
  // Its Join/Done is a bar button: the bar shows even when the page below had hidden it (a live page
  // in landscape, the sign-in tab).
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

// Tablets may turn between the landscape sides; phones are held in portrait, in line with
// shouldAutorotate.
unsigned TessaraPasswordViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool TessaraPasswordViewController::shouldAutorotate() const {
  return isPad();
}

// ---- table ----

std::shared_ptr<TableViewCell> TessaraPasswordViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                    const IndexPath& ip) {
  // The promotion's row is an empty, clear placeholder; the picture is in the section footer.
  if (layoutType_ == kLayoutPromotion) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setShowsSeparator(false);
    return cell;
  }
  // A reused cell of another class fails the cast and is replaced by a new one.
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->setPadding(isPad() ? 50 : 0);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  const Font bold = Font::boldSystemFont(15);
  cell->textLabel()->setBackgroundColor(Color::clear());
  cell->textLabel()->setFont(bold);
  cell->textLabel()->setText(platform::localizedString("SIGNIN_PASSWORD"));

  // The field starts 20 points after the measured label and ends 30 before the table's edge. With
  // a label of 80 in a table of 320, it starts at 100, is 190 wide and ends at 290.
  const double labelWidth =
      TessaraGlobalHandler::getMaxWidthOfString({platform::localizedString("SIGNIN_PASSWORD")}, bold);
  const double rowHeight = heightForRowAtIndexPath(tv, ip);
  // The row makes a new field each time it is built. The old one has to go first, or a reused cell
  // would hold two fields on top of each other.
  if (field_) field_->removeFromSuperview();
  auto field =
      std::make_shared<TextField>(Rect{labelWidth + 20, 0, tv.bounds().width() - (labelWidth + 50), rowHeight});
  field->setTag(ip.row);
  field->setSecureTextEntry(true);
  field->setFont(Font::systemFont(15));
  field->setReturnKeyType(ReturnKeyType::Done);
  field->setTextColor(promptBlue());
  field->setBackgroundColor(Color::clear());
  field->setAutocorrection(false);
  field->setBorderStyle(BorderStyle::None);
  field->setPlaceholder(platform::localizedString("PROMPT_DEVICE_PASSWORD_LIMITATION"));
  // Puts back what was typed before the row was rebuilt; the new field itself starts empty.
  field->setText(strPassword_);
  field->setTestId("device-password");
  std::weak_ptr<TessaraPasswordViewController> weak = self();
  // The delegate callbacks filter and follow the typing, while the EditingChanged target below
  // receives the text after the change has been made.
  field->setDelegate(std::weak_ptr<TextFieldDelegate>(self()));
  field->addTarget(
      this,
      [weak](Control& c) {
        if (auto s = weak.lock()) s->textFieldDidChange(static_cast<TextField&>(c));
      },
      EditingChanged);
  cell->contentView()->addSubview(field);
  // Remembered for passwordField() and for the removal at the next build of the row.
  field_ = field;
  return cell;
}

double TessaraPasswordViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 66 : 44;
}

double TessaraPasswordViewController::heightForHeaderInSection(TableView& tv, int64_t) {
  if (isPad()) return UnderlinedTableViewHeader::getHeightWithSpacing(10);
  // The table's own header height wins when it is set; 30 is the fallback.
  return tv.sectionHeaderHeight() > 0 ? tv.sectionHeaderHeight() : 30;
}

double TessaraPasswordViewController::heightForFooterInSection(TableView&, int64_t) {
  const bool promotion = layoutType_ == kLayoutPromotion;
  // The promotion heights are the picture plus its 3 points of top margin: 450 + 3 = 453 on
  // tablets and 250 + 3 = 253 on phones. A change of the picture size in viewForFooterInSection
  // has to be made here too.
  if (isPad()) return promotion ? 453 : 400;
  return promotion ? 253 : 273;
}

std::shared_ptr<View> TessaraPasswordViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  const double width = tv.bounds().width();
  if (isPad()) {
    // The tablet promotion gets a blank header of the usual height, so the layout below it does
    // not move.
    if (layoutType_ == kLayoutPromotion)
      return std::make_shared<View>(Rect{0, 0, width, heightForHeaderInSection(tv, section)});
    // The last argument is the same spacing of 10 that heightForHeaderInSection asks with; if they
    // differ, the header no longer fits its section.
    auto header = UnderlinedTableViewHeader::create(static_cast<float>(width), 35, 10);
    header->setText(platform::localizedString(kPrompt));
    return header;
  }
  const double height = heightForHeaderInSection(tv, section);
  auto holder = std::make_shared<View>(Rect{0, 0, width, height});
  // The band is inset by 20 on both sides, hence width - 40; the label's x of 0 is relative to the
  // band.
  auto band = std::make_shared<View>(Rect{20, 0, width - 40, height});
  band->setBackgroundColor(Color::clear());
  holder->addSubview(band);
  if (layoutType_ != kLayoutPromotion) {
    auto label = std::make_shared<Label>(Rect{0, 0, width - 40, height});
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::boldSystemFont(15));
    label->setTextColor(promptBlue());
    label->setText(platform::localizedString(kPrompt));
    band->addSubview(label);
  }
  return holder;
}

std::shared_ptr<View> TessaraPasswordViewController::viewForFooterInSection(TableView& tv, int64_t section) {
  const double width = tv.bounds().width();
  auto footer = std::make_shared<View>(Rect{0, 0, width, heightForFooterInSection(tv, section)});
  if (layoutType_ != kLayoutPromotion) return footer;
  const Size size = isPad() ? Size{550, 450} : Size{320, 250};
  // Centres the picture: a phone table 320 wide gives x = 0, one 375 wide gives 27.5.
  auto picture = std::make_shared<ImageView>(Rect{(width - size.width) / 2, 3, size.width, size.height});
  picture->setImage(Image::named(kPromotionPicture));
  picture->setTestId(kPromotionPicture);
  footer->addSubview(picture);
  return footer;
}

// ---- typing ----

void TessaraPasswordViewController::textFieldDidBeginEditing(TextField& field) {
  // Remembered so that the bar buttons can close the keyboard; it is locked before use, as the
  // field may have been replaced by then.
  tfCurrEditing_ = std::static_pointer_cast<TextField>(field.shared_from_this());
  // The field is emptied just below, so there is nothing to submit until the next typed character
  // enables the button again.
  if (auto done = navigationItem().rightBarButtonItem()) done->setEnabled(false);
  // The typed text is kept until the next edit, so a wrong password is typed again from scratch.
  field.setText("");
}

bool TessaraPasswordViewController::textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                                                    const std::string& replacement) {
  // An empty replacement is a deletion and passes whatever the length.
  if (replacement.empty()) return true;
  if (range.location >= kMaxPasswordLength) return false;
  if (!isPrintableNonSpace(replacement)) return false;
  // The replacement is exactly one character by now. In a full field, replacing three selected
  // characters leaves the limit minus 2 and passes; with nothing selected it would be the limit
  // plus 1 and is refused.
  return field.text().size() - range.length + 1 <= kMaxPasswordLength;
}

void TessaraPasswordViewController::textFieldDidChange(TextField& field) {
  // This copy, not the field, is what the Done button saves.
  strPassword_ = field.text();
  if (auto done = navigationItem().rightBarButtonItem()) done->setEnabled(!strPassword_.empty());
}

bool TessaraPasswordViewController::textFieldShouldReturn(TextField& field) {
  // The return key only closes the keyboard; submitting is left to the bar button.
  field.resignFirstResponder();
  return true;
}

// ---- buttons ----

void TessaraPasswordViewController::onClickDoneButton() {
  if (finished_) return;
  if (auto editing = tfCurrEditing_.lock()) editing->resignFirstResponder();
  // No password is involved here, so the page ends at once without asking the hub.
  if (layoutType_ == kLayoutPromotion) {
    finish(1);
    return;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The password is handed over only in this call; the check gets just the device info, so the
  // save has to come first. The page stays open until onWCPDidReceiveData brings the answer.
  hub->saveDevice(deviceWCPInfo(), strPassword_, 0);
  hub->checkDevicePasswordCorrect(deviceWCPInfo(), std::weak_ptr<WCPDelegate>(self()));
}

void TessaraPasswordViewController::onClickBackButton() {
  if (auto editing = tfCurrEditing_.lock()) editing->resignFirstResponder();
  // Also works while a check is running: its later answer finds finished_ set and is dropped.
  finish(0);
}

void TessaraPasswordViewController::finish(uint64_t result) {
  if (finished_) return;
  // Set before the handler runs, so a call that comes back here from inside the handler returns at
  // once.
  finished_ = true;
  // The opener pops or replaces this page in the handler: keep it alive for the whole call.
  auto keep = self();
  // Taken out of the member first, so whatever the handler captured is released when this call
  // ends. The explicit null follows because a moved-from std::function has no guaranteed state.
  auto handler = std::move(onFinishedHandler_);
  onFinishedHandler_ = nullptr;
  if (handler) handler(result);
}

void TessaraPasswordViewController::showRememberPasswordAlert() {
  myUIString::sharedInstance()->errorAlert(platform::localizedString("ALERT_TITLE_REMEBER_DEVICE_PASSWORD"),
                                           platform::localizedString("ALERT_MSG_REMEBER_DEVICE_PASSWORD"),
                                           std::weak_ptr<AlertViewDelegate>(self()), kTagRememberPassword);
}

void TessaraPasswordViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // The page may have ended while the alert was up; a late tap must neither save nor report.
  if (alert.tag() != kTagRememberPassword || finished_) return;
  // Button 1 saves once more, with an empty password and 1 as the last argument where the Done
  // button passes 0. Either button then ends with 1, since the alert comes up only after the
  // password was accepted.
  if (index == 1) TessaraGlobalHandler::sharedInstance()->saveDevice(deviceWCPInfo(), "", 1);
  finish(1);
}

// ---- answers ----

void TessaraPasswordViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  // Answers that arrive after the user left belong to nobody.
  if (finished_) return;
  if (data.event == 0x101) {
    // Tablets ask about remembering the password first and finish from the alert's answer; phones
    // finish directly.
    if (isPad()) {
      showRememberPasswordAlert();
    } else {
      finish(1);
    }
  } else if (data.event == 0x102) {
    // The page is not finished here, so the user can type again; beginning to edit clears the
    // field. Other events are ignored.
    myUIString::sharedInstance()->errorAlert(platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_WRONG"),
                                             data.strMessage, {}, kTagPasswordWrong);
  }
}
