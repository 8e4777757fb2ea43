/*
 * Offers the ways to go on with or without an account and reports the outcome as a number to the
 * finish handler. Creating an account runs in stages: a row tap asks the hub about the device, the
 * reply event opens the terms, agreement pushes the creation form, and that form reports back
 * through didCreateAccountFinished(). Signing in pushes another page, which answers through
 * didTessaraSignInFinished(). Skipping and cancelling go through finishOrClose(), the one place
 * that closes the flow when there is no handler.
 */
#include "EnableTessaraViewController.h"

#include <algorithm>

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "ConsentsViewController.h"
#include "SignInVC.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"
#include "tessaraSignInViewController.h"

using namespace platform::ui;

namespace {

std::shared_ptr<View> enableLayoutView() {
  const Rect b = Application::shared().screenBounds();
  const bool pad = account::isPad();
  // Takes the longer side as the width on tablets, which show this page in landscape only: 768 x
  // 1024 becomes 1024 x 768.
  const double w = pad ? std::max(b.width(), b.height()) : b.width();
  const double h = pad ? std::min(b.width(), b.height()) : b.height();
  auto v = std::make_shared<View>(Rect{0, 0, w, h});
  v->setBackgroundColor(Color::white());
  auto table = std::make_shared<TableView>(Rect{0, 0, w, h}, TableViewStyle::Plain);
  table->setTestId("enable-table");
  // The table fills whatever the navigation leaves of the page below its bar.
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->addSubview(table);
  return v;
}

// Writes the setup log's page line while a device is being set up.
void logSetupPage(const char* line) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Outside the setup flow, or without a hub, nothing is written, so callers need no test of their
  // own.
  if (hub && hub->isInSetupFlow()) myDebug::logMessage(line, myDebug::kLogTypePage);
}

}  // namespace

std::shared_ptr<EnableTessaraViewController> EnableTessaraViewController::initWithOnEnableTessaraServiceFinishHandler(
    FinishHandler handler) {
  // The constructor does not register the layout, so this comes first; a page built directly falls
  // back to enableLayoutView() in loadView() if no layout is found.
  registerLayouts();
  return std::make_shared<EnableTessaraViewController>(std::move(handler));
}

std::shared_ptr<EnableTessaraViewController> EnableTessaraViewController::initWithNibName() {
  return initWithOnEnableTessaraServiceFinishHandler({});
}

EnableTessaraViewController::EnableTessaraViewController(FinishHandler handler)
    : ViewController(kLayoutName), handler_(std::move(handler)) {}

void EnableTessaraViewController::registerLayouts() {
  if (!Layouts::has(kLayoutName))
    Layouts::registerLayout(kLayoutName, [](ViewController*) { return enableLayoutView(); });
}

std::shared_ptr<EnableTessaraViewController> EnableTessaraViewController::self() {
  return std::static_pointer_cast<EnableTessaraViewController>(shared_from_this());
}

void EnableTessaraViewController::setCanSkipEnableTessaraService(bool on) {
  canSkip_ = on;
  // May be called before or after the view is loaded. Without a table the flag is just stored and
  // read later by numberOfRowsInSection(); with one, the reload makes the third row appear or
  // vanish.
  if (tableView_) tableView_->reloadData();
}

void EnableTessaraViewController::loadView() {
  auto v = Layouts::load(kLayoutName, this);
  if (!v) v = enableLayoutView();
  setView(v);
  // Looks only at direct subviews, so a layout must not nest the table deeper; of several tables
  // the last one is kept.
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

void EnableTessaraViewController::viewDidLoad() {
  auto me = self();
  std::weak_ptr<EnableTessaraViewController> weak = me;
  setTitle(platform::localizedString("create_account_title"));
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("UI_BTN_CANCEL"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickCancelButton();
      }));
  // The cancel button is installed before this test, so a layout without a table still gives the
  // user a way out.
  if (!tableView_) return;
  tableView_->setDataSource(me);
  tableView_->setDelegate(me);
}

void EnableTessaraViewController::viewWillAppear(bool) {
  logSetupPage("17");
}

unsigned EnableTessaraViewController::supportedInterfaceOrientations() const {
  return account::isPad() ? MaskLandscape : MaskPortrait;
}

bool EnableTessaraViewController::shouldAutorotate() const {
  return account::isPad();
}

int64_t EnableTessaraViewController::numberOfRowsInSection(TableView&, int64_t) {
  // The optional row is the last one, so rows 0 and 1 keep their meaning whether or not skipping
  // is allowed.
  return canSkip_ ? 3 : 2;
}

std::shared_ptr<TableViewCell> EnableTessaraViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // A reused cell may come from another row, so everything that shows is set again below.
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  static const char* keys[] = {"create_account", "already_have_account", "not_create_account"};
  cell->textLabel()->setFont(Font::systemFont(14));
  cell->textLabel()->setNumberOfLines(0);
  // The clamp keeps the index inside the three keys: row 5 would read keys[2], row -1 keys[0]. The
  // keys stand in the order of the Row values.
  cell->textLabel()->setText(platform::localizedString(keys[std::clamp<int64_t>(ip.row, 0, 2)]));
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->setBackgroundColor(Color::rgba(240.0 / 255, 240.0 / 255, 240.0 / 255));
  return cell;
}

std::shared_ptr<View> EnableTessaraViewController::viewForFooterInSection(TableView& tv, int64_t) {
  // The height equals the one heightForFooterInSection() returns; change the two together.
  return std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 0.01});
}

void EnableTessaraViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Skipping calls the finish handler from inside this method, and the handler may let go of the
  // page, so a reference is held until the end.
  auto keep = self();
  tv.deselectRowAtIndexPath(ip, true);
  static const char* lines[] = {"18", "19", "20"};
  // The range test guards the array: rows 0, 1 and 2 log "18", "19" and "20", following the "17"
  // written when the page appears.
  if (ip.row >= 0 && ip.row <= 2) logSetupPage(lines[ip.row]);
  switch (ip.row) {
    case kCreateAccount:
      createAccount();
      return;
    case kSignIn:
      signIn();
      return;
    case kSkip:
      finishOrClose(3);
      return;
    default:
      return;
  }
}

void EnableTessaraViewController::createAccount() {
  // Checked before the hub is asked, so that being offline gives a message at once and leaves the
  // user on the choice page.
  if (!NetworkUtility::isNetworkReachable()) {
    myUIString::sharedInstance()->errorAlert(platform::localizedString("TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY"),
                                             platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"), {},
                                             account::kAlertTagPlain);
    return;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // The device being set up, else the current local device. With neither there is no device to
  // ask for its site: the account goes to the default site, so the terms come next.
  std::optional<DeviceWCPInfo> device = hub->getSetupDeviceInfo();
  if (!device && hub->localDevice()) {
    // recordAt() can give null, for instance when no local device is current; device then stays
    // empty and the terms open directly.
    if (const auto* record = hub->localDevice()->recordAt(hub->currLocalDeviceIndex())) device = *record;
  }
  if (!device) {
    showTerms();
    return;
  }
  // The flow pauses here: showTerms() follows only when onWCPDidReceiveData() gets event 267.
  hub->getDeviceTessaraInfo(*device, std::weak_ptr<WCPDelegate>(self()));
}

void EnableTessaraViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto keep = self();
  // 268 shows the message and stays on this page, where the row can be tapped again; 267 goes on
  // to the terms. Other events are ignored.
  if (data.event == 268) {
    myUIString::sharedInstance()->errorAlert("", data.strMessage, {}, account::kAlertTagPlain);
  } else if (data.event == 267) {
    showTerms();
  }
}

void EnableTessaraViewController::showTerms() {
  std::weak_ptr<EnableTessaraViewController> weak = self();
  // Holds the page weakly, as the answer may come after it is gone. The terms are dismissed for
  // either answer, and the form is pushed only after that, onto the same navigation controller.
  auto consents = ConsentsViewController::initWithCompletionHandler([weak](bool agreed) {
    auto s = weak.lock();
    if (!s) return;
    auto nav = s->navigationController();
    if (!nav) return;
    nav->dismissViewControllerAnimated(true);
    if (!agreed) return;
    auto form = CreateTessaraAccountViewController::instantiateInitialViewController();
    // Set before the push, so the form has its receiver from the start; success then reaches
    // didCreateAccountFinished().
    form->setDelegate(std::weak_ptr<CreateTessaraAccountDelegate>(s));
    nav->pushViewController(form, true);
  });
  consents->setStrUrl(account::termsOfUseAddress(TessaraGlobalHandler::getLanguage()));
  std::shared_ptr<ViewController> presenter = navigationController();
  if (!presenter) presenter = self();
  // The terms page brings its own bar, so it comes in a navigation controller of its own.
  presenter->presentViewController(std::make_shared<NavigationController>(consents), true);
}

void EnableTessaraViewController::signIn() {
  if (auto nav = navigationController())
    nav->pushViewController(account::signInPage(std::weak_ptr<tessaraSignInDelegate>(self())), true);
}

void EnableTessaraViewController::finishOrClose(uint64_t result) {
  // A handler takes over completely: the page does not close itself as well, so the opener has to
  // do that.
  if (handler_) {
    handler_(result);
    return;
  }
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

void EnableTessaraViewController::onClickCancelButton() {
  finishOrClose(4);
}

void EnableTessaraViewController::didTessaraSignInFinished(bool verified) {
  // Without a handler nothing happens here, unlike in finishOrClose(): the result is dropped and
  // the page is not closed.
  if (handler_) handler_(verified ? 1 : 2);
}

void EnableTessaraViewController::didCreateAccountFinished(bool ok) {
  // The creation form reports only true, which gives 0. The 3 for a failure is the number the skip
  // row also sends, so a handler can't tell the two apart.
  if (handler_) handler_(ok ? 0 : 3);
}
