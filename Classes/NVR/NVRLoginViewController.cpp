/*
 * Signs in to a recorder and hands its channel list to the next page. The recorder dictionary
 * comes in through the constructor or setPageArguments, and setDevice takes from it the title and
 * the number that keys the hub calls and the stored credentials. The page registers as camera
 * delegate before it appears, then a stored password starts loginClicked by itself; otherwise the
 * button or the keyboard does. A request ends in onCameraDidReceiveData, which cancels the timer,
 * or in handleLoginTimeout when the timer fires first. Popping the page closes the recorder
 * connection.
 */
#include "NVRLoginViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "NVRArguments.h"
#include "NVRCredentials.h"
#include "NVRTableViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {
constexpr uint64_t kRecorderType = 3;
std::shared_ptr<TessaraGlobalHandler> hub() {
  // Looked up at each use rather than kept, so callers test the result and go on without the hub
  // when it is null.
  return TessaraGlobalHandler::sharedInstance();
}
}  // namespace

NVRLoginViewController::NVRLoginViewController(const Value& device) : ViewController("NVRLoginViewController") {
  setDevice(device);
}

NVRLoginViewController::~NVRLoginViewController() {
  // The timer block holds the page weakly and would do nothing by now; cancelling also takes its
  // entry off the run loop.
  cancelTimeout();
}

void NVRLoginViewController::setDevice(const Value& device) {
  // Anything but an object becomes an empty object, so later lookups always have an object to read
  // from.
  deviceDictionary_ = device.is_object() ? device : Value::object();
  titleString_ = platform::stringValue(deviceDictionary_, "name");
  korvono_ = platform::stringValue(deviceDictionary_, "korvono");
}

void NVRLoginViewController::setPageArguments(const Value& arguments) {
  // The page maker builds the page without a recorder, so this call supplies the number. It has to
  // come before viewWillAppear, which registers with the hub under that number.
  arguments_ = arguments;
  setDevice(recorderArgument(arguments));
}

void NVRLoginViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  loginTable_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  loginTable_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(loginTable_);
}

void NVRLoginViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<NVRLoginViewController>(shared_from_this());
  // The page owns the button and the navigation item, and these own the callbacks. A strong
  // capture would close that circle and keep the page alive for good.
  std::weak_ptr<NVRLoginViewController> weak = self;
  passField_ = std::make_shared<TextField>(Rect{9, 7, 280, 28});
  passField_->setFont(Font::boldSystemFont(17.5));
  passField_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  passField_->setReturnKeyType(ReturnKeyType::Send);
  passField_->setAutocorrection(false);
  passField_->setSecureTextEntry(true);
  passField_->setDelegate(self);
  passField_->setTestId("nvr-password");

  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        // The locked pointer holds the page until the call returns, even if the pop drops the
        // navigation stack's reference.
        if (auto s = weak.lock()) s->onClickBackButton();
      }));

  loginButton_ = std::make_shared<Button>(Rect{13, 0, 296, 51});
  // A missing image only costs the button its background; the title and the action are set
  // regardless.
  if (auto img = Image::named("02_singIn_btn_normal")) loginButton_->setBackgroundImage(img->stretchableImage(14, 0));
  loginButton_->setTitle(localizedString("NVRROOTVC_LABEL_SIGN_IN"));
  loginButton_->titleLabel()->setFont(Font::boldSystemFont(17.5));
  loginButton_->setTitleColor(Color::rgba(0.2, 0.4, 0.6));
  loginButton_->setTitleColor(Color::white(), StateHighlighted);
  loginButton_->setTestId("nvr-signin");
  loginButton_->addTarget(
      this,
      [weak](Control&) {
        if (auto s = weak.lock()) s->loginClicked();
      },
      TouchUpInside);

  // Connected last, because the cell and footer methods use passField_ and loginButton_ without a
  // null test.
  loginTable_->setDataSource(self);
  loginTable_->setDelegate(self);
}

void NVRLoginViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  setTitle(titleString_);
  // Done on each appearance, so the page is registered again after the channel list is popped, and
  // early enough that the automatic sign-in in viewDidAppear finds the delegate in place.
  if (auto h = hub())
    h->camSetDelegate(kRecorderType, korvono_, std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
  loginTable_->reloadData();
}

void NVRLoginViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  auto h = hub();
  auto app = tessaraLiteAppDelegate::sharedAppDelegate();
  // The first-tap check runs only for a recorder whose "fw_uptodate" is "0" and with an app
  // delegate at hand; with "1" it is not called at all.
  const bool firstTapOnOld = platform::stringValue(deviceDictionary_, "fw_uptodate") == "0" && app &&
                             app->checkDeviceFirstTap(korvono_, false);
  // The alert takes the place of the automatic sign-in, and its tag makes the click handler leave
  // the page.
  if (firstTapOnOld || (h && h->isDeviceProgressingTimeout(0, korvono_))) {
    myUIString::sharedInstance()->errorAlert(
        localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("NEW_FW_AVAILABLE"),
        std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kNewFirmwareTag);
    return;
  }
  // A damaged or missing stored password signs in nothing: the user types it.
  auto stored = NVRCredentials::load(korvono_);
  if (!stored || stored->password.empty()) return;
  // Filled in before the call because loginClicked takes no argument: it reads the password from
  // the field, and so does the saving after success.
  passField_->setText(stored->password);
  loginButton_->setEnabled(false);
  loginClicked();
}

void NVRLoginViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Leaving for good (not covered by the channel list): the recorder connection and tunnel go.
  if (!isMovingFromParentViewController() || closed_) return;
  // Set once and not cleared again, so a second disappearance cannot close the connection twice.
  closed_ = true;
  cancelTimeout();
  if (HUD_) HUD_->hide(false);
  if (auto h = hub()) h->camClose(kRecorderType, korvono_, true);
}

unsigned NVRLoginViewController::supportedInterfaceOrientations() const {
  return MaskPortrait;
}

// Common path of the button, the keyboard and the automatic sign-in: check the field, put up the
// overlay, send the request, start the timer.
void NVRLoginViewController::loginClicked() {
  passField_->resignFirstResponder();
  const std::string password = passField_->text();
  if (password.empty()) {
    auto app = tessaraLiteAppDelegate::sharedAppDelegate();
    // This alert reports to the app delegate and not to the page, so dismissing it does not run
    // the click handler below and the user stays on the form.
    myUIString::sharedInstance()->errorAlert(localizedString("TITLE_TSI_EVENT_NVR_LOGIN_FAIL"),
                                             localizedString("TSI_EVENT_NVR_LOGIN_FAIL"),
                                             std::weak_ptr<AlertViewDelegate>(app), kFailedTag);
    return;
  }
  auto nav = navigationController();
  // With a navigation controller the overlay covers its whole view, bar included; without one it
  // covers just this page.
  auto host = nav ? nav->view() : view();
  // An overlay from an earlier attempt goes first. If its hidden callback arrives after HUD_ has
  // been replaced, hudWasHidden sees a different object and leaves the new one alone.
  if (HUD_) HUD_->hide(false);
  HUD_ = ProgressHUD::showHUDAddedTo(host, true);
  HUD_->setDimBackground(true);
  HUD_->setColor(Color::rgba(0, 0, 0, 0.5));
  HUD_->setDelegate(std::dynamic_pointer_cast<ProgressHUDDelegate>(shared_from_this()));
  HUD_->setLabelText(localizedString("SIGNIN_LOADING"));
  if (auto h = hub()) h->camNVRLogin(korvono_, "admin", password);
  // Restarts the wait so that one timer runs at a time: signing in at 0 s and again at 10 s
  // expires at 35 s, not at 25 s.
  cancelTimeout();
  std::weak_ptr<ViewController> weak = weak_from_this();
  timeoutId_ = platform::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kLoginTimeoutSeconds)),
      [weak] {
        if (auto s = std::static_pointer_cast<NVRLoginViewController>(weak.lock())) {
          // The timer is spent, so its id is dropped first; isTimeoutPending() then reads false
          // and no later cancel uses the old id.
          s->timeoutId_ = 0;
          s->handleLoginTimeout();
        }
      });
}

void NVRLoginViewController::cancelTimeout() {
  // Zero means no timer, which makes a repeated call do nothing.
  if (timeoutId_) platform::RunLoop::main().cancel(timeoutId_);
  timeoutId_ = 0;
}

// Runs from the timer when no answer in the handled range came in time. Dismissing the alert with
// this tag takes the user back.
void NVRLoginViewController::handleLoginTimeout() {
  loginButton_->setEnabled(true);
  myUIString::sharedInstance()->errorAlert("", localizedString("MAINTIMER_EXPIRE"),
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           kTimeoutTag);
}

void NVRLoginViewController::onClickBackButton() {
  // Only pops; the timer, the overlay and the connection are dealt with in viewWillDisappear,
  // which sees the page moving from its parent.
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void NVRLoginViewController::rememberPassword(const std::string& password) {
  if (password.empty()) return;
  auto stored = NVRCredentials::load(korvono_);
  // Writes only on a change: a stored "abc" and a typed "abc" leave the store alone, while "abd"
  // replaces it. A failed load counts as a change.
  if (stored && stored->password == password) return;
  NVRCredentials::save(korvono_, {"admin", password});
}

void NVRLoginViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  const uint64_t event = data.event;
  // Events outside 0x301 to 0x30D return before the overlay and timer are touched, so after 0x20A
  // the wait simply goes on.
  if (event < 0x301 || event > 0x30D) return;
  // Keeps the page alive to the end of the method, whatever the overlay, alert or navigation calls
  // release.
  auto keep = shared_from_this();
  if (HUD_) HUD_->hide(true);
  cancelTimeout();
  // The pointer form of any_cast gives null instead of throwing when the payload is of another
  // type; the empty object then stands in. That object is a named local because dict and others
  // may refer to it.
  const Value* d = std::any_cast<Value>(&data.data);
  const Value none = Value::object();
  const Value& dict = d ? *d : none;
  if (event == 0x301) {
    rememberPassword(passField_->text());
    const Value& others = dict.contains("Others") ? dict.at("Others") : none;
    // Each level is tested before it is read, so a missing "Others" or a "list" that is no array
    // opens the next page with an empty list.
    camListArray_ = others.is_object() && others.contains("list") && others.at("list").is_array() ? others.at("list")
                                                                                                  : Value::array();
    auto list = std::make_shared<NVRTableViewController>(titleString_, camListArray_, korvono_,
                                                         platform::intValue(dict.value("TSI Connect Type", Value(0))),
                                                         deviceDictionary_);
    if (auto nav = navigationController()) nav->pushViewController(list, true);
    return;
  }
  // 0x302 to 0x30A raise the error alert, with an empty code if none came; 0x30B to 0x30D just end
  // the wait.
  if (event <= 0x30A) {
    const Value err = dict.contains("TSI Error Code") ? dict.at("TSI Error Code") : Value("");
    myUIString::sharedInstance()->tsiErrorAlert(static_cast<int64_t>(event), err, {}, true, kFailedTag);
  }
}

void NVRLoginViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t) {
  myUIString::sharedInstance()->reSetAlert();
  // Both tags belong to alerts after which there is nothing to do on this form.
  if (alert.tag() == kNewFirmwareTag || alert.tag() == kTimeoutTag) onClickBackButton();
}

void NVRLoginViewController::hudWasHidden(ProgressHUD& hud) {
  if (HUD_.get() != &hud) return;
  HUD_->removeFromSuperview();
  HUD_.reset();
}

bool NVRLoginViewController::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  // An empty field only closes the keyboard here, without the alert that the button would give.
  if (field.text().empty()) return true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Posted so that the sign-in starts after the field has finished this callback; the page may be
  // gone by then, hence the weak pointer.
  platform::RunLoop::main().post([weak] {
    if (auto s = std::static_pointer_cast<NVRLoginViewController>(weak.lock())) s->loginClicked();
  });
  return true;
}

std::shared_ptr<TableViewCell> NVRLoginViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("DisplayCellID");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "DisplayCellID");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  // There is one password field for all cells. It is taken out even when row 0 is built, or a
  // recycled cell could still show it beside "admin".
  if (passField_->superview()) passField_->removeFromSuperview();
  if (ip.row == 0) {
    cell->textLabel()->setText("admin");
  } else {
    cell->textLabel()->setText("");
    cell->contentView()->addSubview(passField_);
  }
  return cell;
}

std::shared_ptr<View> NVRLoginViewController::viewForHeaderInSection(TableView&, int64_t) {
  auto v = std::make_shared<View>(Rect{0, 0, 300, 44});
  auto l = std::make_shared<Label>(Rect{10, 0, 300, 44});
  l->setFont(Font::boldSystemFont(18));
  l->setTextColor(Color::black());
  l->setTextAlignment(TextAlignment::Center);
  l->setNumberOfLines(0);
  l->setText(localizedString("ALERT_NVR_LOGIN_HINT"));
  v->addSubview(l);
  return v;
}

std::shared_ptr<View> NVRLoginViewController::viewForFooterInSection(TableView&, int64_t) {
  // A new holder per reload (the table drops the views of the previous load); the button is the one.
  auto footer = std::make_shared<View>(Rect{0, 0, 320, 81});
  // The button outlives the holders, so its target and enabled state carry over from one reload to
  // the next.
  footer->addSubview(loginButton_);
  return footer;
}
