/*
 * Gives the profile pages their common measures, headers, name cells and back button, and the way
 * out after signing out. The helpers keep no state: those whose result depends on the device ask
 * account::isPad() at the call, so tablet and phone share the same calling code. signOutAndReturn
 * works on the hub and its controllers instead of on a page passed in.
 */
#include "ProfileStyle.h"

#include "AccountStyle.h"
#include "MyProfileNameCell.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace profile {

double rowHeight() {
  return account::isPad() ? 66 : 44;
}

float cellPadding() {
  return account::isPad() ? 50 : 0;
}

Color headerColor() {
  // Components run from 0 to 1, so 100 becomes about 0.39. The divisor must stay 255.0, as integer
  // division would give 0.
  return Color::rgba(100 / 255.0, 100 / 255.0, 105 / 255.0, 1);
}

// The tablet uses padSpacing and ignores phoneHeight and multiLine; the phone does the reverse. On
// a phone the label keeps 10 points free on both sides, so a 320 wide table gives a 300 wide
// label.
std::shared_ptr<View> header(TableView& tv, const std::string& text, double phoneHeight, float padSpacing,
                             bool multiLine) {
  if (account::isPad()) {
    auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, padSpacing);
    h->setText(text);
    return h;
  }
  auto view = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), phoneHeight});
  auto label = std::make_shared<Label>(Rect{10, 0, tv.bounds().width() - 20, phoneHeight});
  label->setFont(Font::boldSystemFont(13));
  label->setTextColor(headerColor());
  label->setText(text);
  if (multiLine) {
    // 0 means no limit on the number of lines, but the label's height stays phoneHeight, so the
    // caller must pass enough for the wrapped text.
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
  }
  view->addSubview(label);
  return view;
}

double headerHeight(double phoneHeight) {
  return account::isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : phoneHeight;
}

// The edit handler is attached only when a cell is created. A reused cell keeps its first handler
// and the one passed now is dropped, so a handler must not depend on a particular row.
std::shared_ptr<MyProfileNameCell> nameCell(TableView& tv, const void* owner, std::function<void(TextField&)> edited) {
  auto cell = std::dynamic_pointer_cast<MyProfileNameCell>(tv.dequeueReusableCellWithIdentifier("MyProfileNameCell"));
  if (!cell) {
    cell = MyProfileNameCell::loadFromLayout();
    cell->inputName()->addTarget(
        owner,
        [edited = std::move(edited)](Control& c) {
          if (auto* f = dynamic_cast<TextField*>(&c)) edited(*f);
        },
        EditingChanged, "textFieldDidEditingChanged:");
  }
  cell->setPadding(cellPadding());
  return cell;
}

void goBack(ViewController& page) {
  if (auto nav = page.navigationController()) nav->popViewControllerAnimated(true);
}

// The page's navigation item keeps the button and with it the handler. A handler that captures the
// page by shared_ptr would therefore keep the page alive.
void setBack(ViewController& page, std::function<void()> back) {
  page.navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      &page, [back = std::move(back)](Control&) { back(); }));
}

void signOutAndReturn() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->signOutWithClearAccount(true);
  hub->clearDeviceFullDuplexStatus();
  auto& d = platform::UserDefaults::standard();
  d.removeObjectForKey("firsttap");
  d.synchronize();
  // A tablet leaves the change of screen to whoever observes the notification; the navigation
  // steps below are for phones.
  if (account::isPad()) {
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
    return;
  }
  auto nav = hub->mainNavigationController();
  auto tabs = hub->mainTabBarController();
  // The sign-out is already complete here, so a missing controller skips just the navigation.
  if (!nav || !tabs) return;
  // Clear the stack first: the tab controller may already be on it, and the signed-in pages must
  // not remain beneath it.
  nav->popToRootViewControllerAnimated(false);
  nav->pushViewController(tabs, true);
  tabs->setSelectedIndex(1);
}

}  // namespace profile
