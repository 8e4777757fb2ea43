/*
 * Runs the sign-in form with user name and password and opens the channel list when the recorder
 * accepts them. startLogin is the single way out to the hub, reached from autoLogin with the
 * stored pair or from signIn with the typed one. It sets isLoginNow_, locks the page bar, shows
 * the overlay and starts the timer; loginEnded undoes all four, after a final answer or a
 * time-out. Tunnel events on the way leave that state as it is. The connection is closed when the
 * page is popped, or by the destructor if that did not happen.
 */
#include "NVRRootVC.h"

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "NVRArguments.h"
#include "NVRCredentials.h"
#include "NVRListVC.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {
constexpr uint64_t kRootRecorderType = 3;
std::shared_ptr<TessaraGlobalHandler> rootHub() {
  return TessaraGlobalHandler::sharedInstance();
}
}  // namespace

NVRRootVC::NVRRootVC(const Value& device, std::shared_ptr<NavigationController> rootNavi)
    : ViewController("NVRRootVC_iPad"), rootNaviController_(rootNavi), hub_(TessaraGlobalHandler::sharedInstance()) {
  // Made here and not in viewDidLoad, so the fields and their text exist before the view does.
  tfUserName_ = makeField(1);
  tfPassWord_ = makeField(2);
  // The user name starts as "admin" once, when the field is made; what the user or the automatic
  // sign-in puts there afterwards stays.
  tfUserName_->setText("admin");
  tfUserName_->setPlaceholder(localizedString("NVRROOTVC_PLACEHOLDER_USER_NAME"));
  tfPassWord_->setPlaceholder(localizedString("NVRROOTVC_PLACEHOLDER_PASSWORD"));
  tfPassWord_->setSecureTextEntry(true);
  tfUserName_->setTestId("nvr-user");
  tfPassWord_->setTestId("nvr-password");
  setDevice(device);
}

NVRRootVC::~NVRRootVC() {
  cancelTimeout();
  // The hub this page worked with, if it is still there (a page may outlive it).
  if (!closed_ && !tessaraID_.empty())
    if (auto h = hub_.lock()) h->camClose(kRootRecorderType, tessaraID_, true);
}

std::shared_ptr<TextField> NVRRootVC::makeField(int64_t tag) {
  auto f = std::make_shared<TextField>(Rect{100, 15, 400, 20});
  f->setTextAlignment(TextAlignment::Left);
  f->setClearButtonMode(TextFieldViewMode::WhileEditing);
  f->setKeyboardType(KeyboardType::ASCIICapable);
  // textFieldShouldReturn uses the tag to tell the two fields apart.
  f->setTag(tag);
  return f;
}

void NVRRootVC::setDevice(const Value& device) {
  // A value that is not an object is replaced by an empty one, which the later lookups can read.
  infoDict_ = device.is_object() ? device : Value::object();
  tessaraID_ = platform::stringValue(infoDict_, "korvono");
  currentRecorderName = platform::stringValue(infoDict_, "name");
}

void NVRRootVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  setDevice(recorderArgument(arguments));
}

void NVRRootVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  // The table sits inside a plain root view, so that the overlay can be added as its sibling and
  // cover it.
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  infoTable_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  infoTable_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  infoTable_->setBackgroundColor(Color::white());
  root->addSubview(infoTable_);
  setView(root);
}

void NVRRootVC::viewDidLoad() {
  // shared_from_this needs an owning shared pointer, which does not exist yet in the constructor;
  // the field delegates are therefore set here.
  auto self = std::static_pointer_cast<NVRRootVC>(shared_from_this());
  tfUserName_->setDelegate(self);
  tfPassWord_->setDelegate(self);
  navigationItem().setHidesBackButton(true);
  // Added after the table, which puts the overlay on top of it.
  loadingIndicatorView_ = myActivityIndicatorView::create(view()->bounds(), 0.7, Color::gray());
  view()->addSubview(loadingIndicatorView_);
  infoTable_->setDataSource(self);
  infoTable_->setDelegate(self);
  if (auto h = rootHub()) h->camSetDelegate(kRootRecorderType, tessaraID_, std::static_pointer_cast<CameraDelegate>(self));
}

void NVRRootVC::initTitle() {
  // Built again on each appearance, so the title follows currentRecorderName if setPageArguments
  // has changed it.
  titleLabel_ = std::make_shared<Label>(Rect{0, 12, view()->bounds().width(), 20});
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setFont(Font::boldSystemFont(20));
  titleLabel_->setTextColor(Color::white());
  titleLabel_->setShadowColor(Color::gray());
  titleLabel_->setText(currentRecorderName);
  navigationItem().setTitleView(titleLabel_);
}

void NVRRootVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  initTitle();
  auto h = rootHub();
  if (h) h->camSetDelegate(kRootRecorderType, tessaraID_, std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
  // Brings the page bar in line with the current state: free when idle, locked if a sign-in is
  // still running.
  if (auto bar = pageCTLDelegate_.lock()) bar->setSegmentEnable(!isLoginNow_, kPage, *this);
  infoTable_->reloadData();
  auto app = tessaraLiteAppDelegate::sharedAppDelegate();
  if (platform::stringValue(infoDict_, "fw_uptodate") == "0" && app && app->checkDeviceFirstTap(tessaraID_, false)) {
    myUIString::sharedInstance()->errorAlert(
        localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("NEW_FW_AVAILABLE"),
        std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kNewFirmwareTag);
    // Leaves everAutoLogin_ untouched, so the alert's click handler can start the automatic
    // sign-in later.
    return;
  }
  if (!everAutoLogin_) {
    // Once per page object: coming back from the channel list does not sign in again by itself.
    everAutoLogin_ = true;
    autoLogin();
  }
}

void NVRRootVC::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // The my-apps hint is prepared by other pages; this page only marks the first visit.
  auto& d = platform::UserDefaults::standard();
  if (!d.hasKey("MYAPP_VIRGIN")) d.setObject("MYAPP_VIRGIN", platform::app::infoString("CFBundleVersion"));
}

void NVRRootVC::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  if (!isMovingFromParentViewController() || closed_) return;
  // Also tells the destructor that the connection has already been closed.
  closed_ = true;
  cancelTimeout();
  if (loadingIndicatorView_) loadingIndicatorView_->stopAnimating();
  if (auto h = rootHub()) h->camClose(kRootRecorderType, tessaraID_, true);
}

unsigned NVRRootVC::supportedInterfaceOrientations() const {
  return MaskLandscape;
}

void NVRRootVC::showOverlay(const std::string& text) {
  // Makes the overlay if viewDidLoad has not done so yet; an empty text starts it without a
  // caption.
  if (!loadingIndicatorView_) {
    loadingIndicatorView_ = myActivityIndicatorView::create(view()->bounds(), 0.7, Color::gray());
    view()->addSubview(loadingIndicatorView_);
  }
  if (text.empty())
    loadingIndicatorView_->startAnimating();
  else
    loadingIndicatorView_->startAnimatingWithString(text);
}

void NVRRootVC::startLogin(const std::string& user, const std::string& password) {
  auto h = rootHub();
  // If the hub is gone or does not take the request, nothing has changed yet: no overlay, no
  // locked bar and no timer that would need undoing.
  if (!h || !h->camNVRLogin(tessaraID_, user, password)) return;
  // Marked only once a request is out: an answer (or the time-out) always clears it again.
  isLoginNow_ = true;
  if (auto bar = pageCTLDelegate_.lock()) bar->setSegmentEnable(false, kPage, *this);
  showOverlay("");
  cancelTimeout();
  // Weak, so that a waiting timer does not keep a popped page alive for up to 25 seconds.
  std::weak_ptr<ViewController> weak = weak_from_this();
  timeoutId_ = platform::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kLoginTimeoutSeconds)),
      [weak] {
        if (auto s = std::static_pointer_cast<NVRRootVC>(weak.lock())) {
          // Cleared first because the timer is spent; the cancelTimeout inside loginEnded then has
          // nothing to cancel.
          s->timeoutId_ = 0;
          s->handleLoginTimeout();
        }
      });
}

void NVRRootVC::autoLogin() {
  auto stored = NVRCredentials::load(tessaraID_);
  if (!stored) return;
  // The fields get the stored pair as well, because on success the pair to save is read from them.
  tfUserName_->setText(stored->user);
  tfPassWord_->setText(stored->password);
  startLogin(stored->user, stored->password);
}

void NVRRootVC::signIn() {
  const std::string user = tfUserName_->text(), password = tfPassWord_->text();
  startLogin(user, password);
  tfPassWord_->resignFirstResponder();
}

void NVRRootVC::cancelTimeout() {
  if (timeoutId_) platform::RunLoop::main().cancel(timeoutId_);
  timeoutId_ = 0;
}

// The one place that ends a sign-in. Every part copes with a missing timer, overlay or page bar,
// so it may also run when no sign-in is under way.
void NVRRootVC::loginEnded() {
  cancelTimeout();
  if (loadingIndicatorView_) loadingIndicatorView_->stopAnimating();
  if (auto bar = pageCTLDelegate_.lock()) bar->setSegmentEnable(true, kPage, *this);
  isLoginNow_ = false;
}

void NVRRootVC::handleLoginTimeout() {
  // With no sign-in running there is nothing to time out, and the alert would be misplaced.
  if (!isLoginNow_) return;
  // Frees the form before the alert comes up. That alert has no delegate, so the user stays here
  // and can try again.
  loginEnded();
  myUIString::sharedInstance()->errorAlert("", localizedString("MAINTIMER_EXPIRE"), {}, kTimeoutTag);
}

void NVRRootVC::onCameraDidReceiveData(const CameraResponseData& data) {
  // Holds the page until the method returns, even if a call below releases other references to it.
  auto keep = shared_from_this();
  // Null for a payload of another type, in which case the empty object below is read instead.
  const Value* d = std::any_cast<Value>(&data.data);
  const Value none = Value::object();
  const Value& dict = d ? *d : none;
  switch (data.event) {
    case 0x301: {
      NVRCredentials::save(tessaraID_, {tfUserName_->text(), tfPassWord_->text()});
      // Stored as text: a connect type of 2 becomes "2", and a missing one becomes "0".
      platform::UserDefaults::standard().setObject(
          "g_NVRConnectionType", std::to_string(platform::intValue(dict.value("TSI Connect Type", Value(0)))));
      const Value& others = dict.contains("Others") ? dict.at("Others") : none;
      // Checked level by level; if a part is missing or of the wrong kind, the list page opens
      // with an empty array.
      devListArray_ = others.is_object() && others.contains("list") && others.at("list").is_array() ? others.at("list")
                                                                                                    : Value::array();
      // The outer navigation controller may be null here, as it is for pages built by the page
      // maker.
      auto list = std::make_shared<NVRListVC>(rootNaviController_.lock(), tessaraID_, devListArray_);
      if (auto nav = navigationController()) nav->pushViewController(list, true);
      break;
    }
    case 0x20A:
    case 0x51C:
      // The tunnel is ready (or the device reported in) on the way to the recorder's answer: the
      // sign-in is still under way, so the wait and its time-out go on.
      return;
    // Takes all events not named above, without a range check: 0x302 and 0x305 both show the alert
    // and end the sign-in, and only the latter drops the stored pair.
    default: {
      const Value err = dict.contains("TSI Error Code") ? dict.at("TSI Error Code") : Value("");
      myUIString::sharedInstance()->tsiErrorAlert(static_cast<int64_t>(data.event), err, {}, true, kFailedTag);
      // Only a refusal of the pair makes it useless; a tunnel or network failure keeps it.
      if (data.event == 0x305) NVRCredentials::forget(tessaraID_);
      break;
    }
  }
  // Reached after success and after errors, but not after 0x20A or 0x51C, which returned above.
  loginEnded();
}

void NVRRootVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // Only the firmware alert has a follow-up on this page.
  if (alert.tag() != kNewFirmwareTag) return;
  if (index == 1) {
    if (auto h = rootHub()) {
      // The upgrade request goes out before the connection is closed; an unknown device address is
      // passed as an empty string.
      h->upgradeDeviceFirmwareWithTessaraNo(tessaraID_, h->currRemoteDeviceMac().value_or(""));
      h->camClose(kRootRecorderType, tessaraID_, true);
    }
    showOverlay(localizedString("INDICATOR_UPGRADING"));
    return;
  }
  // Any other button declines the upgrade, and the automatic sign-in that viewWillAppear held back
  // starts now, if it has not run before.
  if (!everAutoLogin_) {
    everAutoLogin_ = true;
    autoLogin();
  }
}

bool NVRRootVC::textFieldShouldReturn(TextField& field) {
  // Return in the password field signs in, while in the user name field it only closes the
  // keyboard.
  if (field.tag() == 2) {
    signIn();
  } else {
    field.resignFirstResponder();
  }
  return true;
}

std::shared_ptr<TableViewCell> NVRRootVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  static const char* ids[] = {"Cell_USERNAME", "Cell_PASSWORD", "Cell_SIGNIN"};
  // Section 0 gives its row number, 0 for the user name and 1 for the password; section 1 gives 2,
  // the sign-in row.
  const int which = ip.section == 0 ? static_cast<int>(ip.row) : 2;
  // A separate identifier for each row keeps a cell holding one field from being reused for
  // another. The cast gives null for no cell or one of another class, and a new one is made.
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier(ids[which]));
  if (!cell) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, ids[which]);
    cell->setPadding(50);
    cell->setBackgroundColor(Color::white());
  }
  if (which == 2) {
    cell->textLabel()->setText(localizedString("NVRROOTVC_LABEL_SIGN_IN"));
    cell->textLabel()->setTextAlignment(TextAlignment::Center);
    return cell;
  }
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(localizedString(which == 0 ? "NVRROOTVC_LABEL_USER_NAME" : "NVRROOTVC_LABEL_PASSWORD"));
  // The same field objects are attached on each reload, so typed text survives it.
  cell->setAccessoryView(which == 0 ? tfUserName_ : tfPassWord_);
  return cell;
}

double NVRRootVC::heightForHeaderInSection(TableView&, int64_t section) {
  // The second section gets a header of almost no height, matching the 0.01 view returned below.
  return section == 0 ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : 0.01;
}

std::shared_ptr<View> NVRRootVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section != 0) return std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 0.01});
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(localizedString("NVRROOTVC_LABEL_SIGN_IN"));
  return h;
}

std::optional<IndexPath> NVRRootVC::willSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  // Refuses selection of the two field rows, which leaves the sign-in row as the one that reaches
  // didSelectRowAtIndexPath.
  if (ip.section == 0) return std::nullopt;
  return ip;
}

void NVRRootVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.section != 1) return;
  signIn();
  // Drops the highlight so that the row can be tapped again for the next attempt.
  tv.deselectRowAtIndexPath(ip, true);
}
