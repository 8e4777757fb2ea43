/*
 * Supplies the table view, the field rows, the alert routing and the account binding that concrete
 * setting pages build on. loadView finds the table, and showTable later connects it to the page,
 * which provides the rows. Alert answers enter at one place and are split by tag: binding answers
 * lead to bindToAccount, the others go to the derived page. The sign-in flow reports back through
 * accountFlowEnded, where the derived page decides whether to bind. Callbacks hold the page
 * weakly, so one that fires after the page is gone does nothing.
 */
#include "DeviceSettingTablePage.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

Color fieldBlue() {
  return Color::rgba(56 / 255.0, 84 / 255.0, 135 / 255.0);
}

// The sizes are only a starting point taken from the screen; the flexible masks let the view and
// its table follow the real container and rotation.
std::shared_ptr<View> tablePageView(const char* tableTestId) {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setBackgroundColor(Color::clear());
  table->setTestId(tableTestId);
  v->addSubview(table);
  return v;
}

}  // namespace

DeviceSettingTablePage::DeviceSettingTablePage(std::string nibName, const DeviceWCPInfo& info, const char* tableTestId)
    : WCPDeviceBaseViewController(std::move(nibName), info), tableTestId_(tableTestId) {}

// The layout closure keeps the bare pointer, not a copy of the text, so the test id must outlive
// the registration, as a string constant does. A name already registered keeps its layout.
void DeviceSettingTablePage::registerTableLayout(std::initializer_list<std::string> names, const char* tableTestId) {
  for (const auto& name : names)
    if (!Layouts::has(name))
      Layouts::registerLayout(name, [tableTestId](ViewController*) { return tablePageView(tableTestId); });
}

std::shared_ptr<DeviceSettingTablePage> DeviceSettingTablePage::base() {
  return std::static_pointer_cast<DeviceSettingTablePage>(shared_from_this());
}

// Only direct subviews are searched, and with several tables the last one wins. A layout without a
// table leaves tableView_ null, which showTable accepts, so derived pages have to check it as
// well.
void DeviceSettingTablePage::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = tablePageView(tableTestId_);
  setView(v);
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

unsigned DeviceSettingTablePage::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

// The button keeps the closure for as long as it exists, so callers should capture the page weakly
// in it.
void DeviceSettingTablePage::setUpNavigationBar(const std::string& title, double titleWidth, double fontSize,
                                                std::function<void()> back) {
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      this, [back = std::move(back)](Control&) { back(); }));
  auto label = std::make_shared<Label>(Rect{0, 0, titleWidth, 44});
  label->setText(title);
  label->setTextColor(Color::white());
  label->setFont(Font::boldSystemFont(fontSize));
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Center);
  navigationItem().setTitleView(label);
  setTitle(title);
}

void DeviceSettingTablePage::showTable() {
  if (!tableView_) return;
  tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(base()));
  tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(base()));
}

// A fresh cell is made on each call, with no reuse, so no state from an earlier row can show up.
// Code that lays out content by hand has to allow for the tablet padding.
std::shared_ptr<PaddingTableViewCell> DeviceSettingTablePage::rowCell() {
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->setPadding(isPad() ? 192 : 0);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  return cell;
}

std::shared_ptr<TextField> DeviceSettingTablePage::addRowField(TableViewCell& cell, Rect frame, int64_t tag,
                                                               const std::string& text, bool secure) {
  auto field = std::make_shared<TextField>(frame);
  field->setTag(tag);
  field->setText(text);
  field->setSecureTextEntry(secure);
  field->setAutocorrection(false);
  field->setBorderStyle(BorderStyle::None);
  field->setReturnKeyType(ReturnKeyType::Done);
  field->setTextColor(fieldBlue());
  // The field sits in the page's own view tree, so both the delegate and the action refer to the
  // page weakly to avoid a cycle. The cast in the action holds because it is attached to this text
  // field alone.
  std::weak_ptr<DeviceSettingTablePage> weak = base();
  field->setDelegate(std::weak_ptr<TextFieldDelegate>(base()));
  field->addTarget(
      this,
      [weak](Control& c) {
        if (auto s = weak.lock()) s->textFieldDidChange(static_cast<TextField&>(c));
      },
      EditingChanged);
  cell.contentView()->addSubview(field);
  return field;
}

bool DeviceSettingTablePage::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

// Without a delegate the answer does not come back to the page, and the tag then has no effect
// here.
void DeviceSettingTablePage::alert(const std::string& title, const std::string& message, int64_t tag,
                                   bool withDelegate) {
  myUIString::sharedInstance()->errorAlert(
      title, message, withDelegate ? std::weak_ptr<AlertViewDelegate>(base()) : std::weak_ptr<AlertViewDelegate>(),
      tag);
}

void DeviceSettingTablePage::bindWhenVerified() {
  if (TessaraGlobalHandler::sharedInstance()->isAccountVerified())
    bindToAccount();
  else
    alert(localizedString("ALERT_TITLE_ACCOUNT_NOT_VERIFIED"), localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"),
          kTagNotVerified, true);
}

// The binding does not wait for the mail request to finish. Both answers arrive in the page's
// account callback, where only the event code tells them apart.
void DeviceSettingTablePage::notVerifiedAnswered(int64_t index) {
  if (index == 1)
    TessaraGlobalHandler::sharedInstance()->resendVerificationEmailWithDelegate(
        std::weak_ptr<TessaraAccountDelegate>(base()));
  bindToAccount();
}

void DeviceSettingTablePage::bindToAccount() {
  TessaraGlobalHandler::sharedInstance()->bindDevice(deviceWCPInfo(), std::weak_ptr<TessaraAccountDelegate>(base()));
}

// The shared alert is reset before the answer is handled, because a handler may raise the next
// alert at once, as bindWhenVerified does. The local pointer keeps the page alive when a handler
// leaves the wizard. For the binding question, button 0 declines and any other agrees.
void DeviceSettingTablePage::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  auto keep = base();
  switch (alert.tag()) {
    case kTagBinding:
      if (index == 0)
        bindingDeclined();
      else
        bindWhenVerified();
      return;
    case kTagNotVerified:
      notVerifiedAnswered(index);
      return;
    default:
      pageAlertAnswered(alert.tag(), index);
  }
}

// Without a navigation controller nothing is presented and accountFlowEnded is not called. Results
// 3, 4 and 5 count as going on without an account; any other, such as 0, is reported as signed in.
void DeviceSettingTablePage::presentAccountFlow() {
  auto nav = navigationController();
  if (!nav) return;
  std::weak_ptr<DeviceSettingTablePage> weak = base();
  auto flow = HubPages::makeAccountFlow(false, true, [weak](uint64_t result) {
    if (auto s = weak.lock()) s->accountFlowEnded(result == 3 || result == 4 || result == 5);
  });
  if (flow) nav->presentViewController(flow, true);
}
