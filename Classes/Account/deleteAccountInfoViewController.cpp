/*
 * Builds a static page in code: loadView creates a title label and a read-only text view, and
 * viewDidLoad fills them with localized text. The sizes depend on whether the device is a tablet.
 */
#include "deleteAccountInfoViewController.h"

#include "AccountStyle.h"
#include "ProfileStyle.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

std::shared_ptr<deleteAccountInfoViewController> deleteAccountInfoViewController::initWithNibName() {
  return std::make_shared<deleteAccountInfoViewController>();
}

void deleteAccountInfoViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  const double w = account::isPad() ? 704 : b.width();
  // The smaller screen side is used on tablets, so the height is the landscape one even if the
  // bounds are reported in portrait: 768 by 1024 gives 768.
  const double h = account::isPad() ? std::min(b.width(), b.height()) : b.height();
  const double inset = account::isPad() ? 50 : 16;
  auto root = std::make_shared<View>(Rect{0, 0, w, h});
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  lblDeleteTitle_ =
      Layouts::add(root, std::make_shared<Label>(Rect{inset, 20, w - 2 * inset, 30}), "lblDeleteTitle");
  lblDeleteTitle_->setFont(Font::boldSystemFont(account::isPad() ? 20 : 17));
  lblDeleteTitle_->setAutoresizingMask(FlexibleWidth);
  // Four points wider than the title on each side: on a tablet the title runs from 50 to 654 and
  // this view from 46 to 658. Starting at 60 with height h - 80 leaves 20 free at the bottom.
  txtDeleteDescripton_ = Layouts::add(root, std::make_shared<TextView>(Rect{inset - 4, 60, w - 2 * inset + 8, h - 80}),
                                      "txtDeleteDescripton");
  txtDeleteDescripton_->setEditable(false);
  txtDeleteDescripton_->setFont(Font::systemFont(account::isPad() ? 17 : 15));
  txtDeleteDescripton_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(root);
}

// Relies on loadView having created both controls, as they are used without a null check.
void deleteAccountInfoViewController::viewDidLoad() {
  setTitle(platform::localizedString("btn_del_account"));
  profile::setBack(std::static_pointer_cast<deleteAccountInfoViewController>(shared_from_this()));
  lblDeleteTitle_->setText(platform::localizedString("del_account_title"));
  txtDeleteDescripton_->setText(platform::localizedString("del_account_desc"));
}

unsigned deleteAccountInfoViewController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

void deleteAccountInfoViewController::onClickBackButton() {
  profile::goBack(*this);
}
