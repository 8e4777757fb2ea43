/*
 * Declares a page whose two controls exist only once its view is loaded; the text is added after
 * that, in viewDidLoad.
 */
#pragma once
// How to delete the account: a title and a description, nothing else (the page calls nothing).
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class deleteAccountInfoViewController : public platform::ui::ViewController {
 public:
  static std::shared_ptr<deleteAccountInfoViewController> initWithNibName();
  deleteAccountInfoViewController() : ViewController("deleteAccountInfoViewController") {}
  std::string className() const override { return "deleteAccountInfoViewController"; }

  void onClickBackButton();
  // This accessor and the next return null until loadView has run. They return references to the
  // page's own members, so copy the pointer if it must outlive the page.
  const std::shared_ptr<platform::ui::Label>& lblDeleteTitle() const { return lblDeleteTitle_; }
  const std::shared_ptr<platform::ui::TextView>& txtDeleteDescripton() const { return txtDeleteDescripton_; }

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;

 private:
  std::shared_ptr<platform::ui::Label> lblDeleteTitle_;
  std::shared_ptr<platform::ui::TextView> txtDeleteDescripton_;
};
