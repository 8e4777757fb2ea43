/*
 * Declares the page together with the delegate that hears of a saved profile. The page is its own
 * table source, text field, alert, account and country delegate, so edits and answers all arrive
 * as calls on the one object that holds both profile versions.
 */
#pragma once
// The profile settings: the name, the country (through the country choice) and the newsletter
// choice are edited in a working copy of the profile; Apply shows while the copy differs from the
// record and sends the copy to the cloud through the hub.
#include <memory>

#include "ChangeCountryViewController.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/TessaraAccountProfileData.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// Told of the new profile once the cloud has accepted it and the user has closed the success
// alert. An implementer should take over the data and not send it again.
class myProfileSettingViewControllerDelegate {
 public:
  virtual ~myProfileSettingViewControllerDelegate() = default;
  virtual void didFinishUpdateProfile(const TessaraAccountProfileData& profile) = 0;
};

class myProfileSettingViewController : public platform::ui::ViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public platform::ui::TextFieldDelegate,
                                       public platform::ui::AlertViewDelegate,
                                       public TessaraAccountDelegate,
                                       public ChangeCountryDelegate {
 public:
  static std::shared_ptr<myProfileSettingViewController> initWithDelegate(
      std::weak_ptr<myProfileSettingViewControllerDelegate> delegate, const TessaraAccountProfileData& profile);
  myProfileSettingViewController() : ViewController("myProfileSettingViewController") {}
  std::string className() const override { return "myProfileSettingViewController"; }

  // Replaces both the record and the working copy, so any edits made so far are dropped.
  void setProfileData(const TessaraAccountProfileData& profile);
  const TessaraAccountProfileData& profileData() const { return profileData_; }
  const TessaraAccountProfileData& newProfileData() const { return newProfileData_; }
  const std::shared_ptr<ControlPanel>& controlPanel() const { return controlPanel_; }
  const std::shared_ptr<platform::ui::TableView>& tableview() const { return tableview_; }

  // Not an override of the text field delegate: it has to be connected to the field's change event
  // separately. It expects the field's tag to be 0 for the first name or 1 for the last name.
  void textFieldDidEditingChanged(platform::ui::TextField& field);
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void switchValueDidChange(platform::ui::Switch& sender);
  void didSelectCountry(const std::string& code) override;
  // Must be called after each change to the working copy, or the Apply panel no longer matches it.
  void checkData();
  void onApply();
  void onClickBackButton();
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;

  // Three sections with one row each, so the section number alone identifies a row. A new section
  // also needs a case in the cell, header and footer methods.
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  // The tags tell the alerts apart when their answer arrives, so they must differ from each other
  // and from account::kAlertTagPlain.
  static constexpr int64_t kTagSaved = 2379;
  static constexpr int64_t kTagLeave = 2309;

 private:
  // The profile as it was handed in; it serves as the basis for comparison and is not changed by
  // edits.
  TessaraAccountProfileData profileData_;
  // The working copy, which the table displays, Apply sends and the delegate receives.
  TessaraAccountProfileData newProfileData_;
  // Null until viewDidLoad; checkData and onClickBackButton allow for that.
  std::shared_ptr<ControlPanel> controlPanel_;
  // Weak, so the page does not keep its opener alive; if the opener is gone, the report after a
  // save is skipped.
  std::weak_ptr<myProfileSettingViewControllerDelegate> delegate_;
  std::shared_ptr<platform::ui::TableView> tableview_;
};
