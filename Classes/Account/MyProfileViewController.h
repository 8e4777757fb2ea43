/*
 * Declares a table page that is its own data source and its own delegate for the table, text
 * fields, alerts, the account hub and the settings page, so user input and answers arrive at one
 * object. The state they share is two profile copies, the verification flag and the table itself.
 * Data enters through setProfileData, and later through didFinishUpdateProfile and
 * onTessaraAccountDidReceiveData. The read-only accessors let outside code inspect that state
 * without changing it.
 */
#pragma once
// The account's profile page, opened from the application menu with the cloud's profile: the
// e-mail with its verification mark (a tap on the warning mark offers the verification e-mail
// again), the e-mail and password changes, the profile settings and how to delete the account.
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/TessaraAccountProfileData.h"
#include "myProfileSettingViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class MyProfileViewController : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public platform::ui::TextFieldDelegate,
                                public platform::ui::AlertViewDelegate,
                                public TessaraAccountDelegate,
                                public myProfileSettingViewControllerDelegate,
                                public ProfilePage {
 public:
  // Hands out shared ownership: a navigation controller that takes the page shares it with the
  // caller, as the gallery does when it pushes the page and calls it again afterwards.
  static std::shared_ptr<MyProfileViewController> initWithNibName();
  MyProfileViewController() : ViewController("MyProfileViewController") {}
  std::string className() const override { return "MyProfileViewController"; }

  void setProfileData(const TessaraAccountProfileData& profile) override;
  // Both profile getters return references into the page, so a caller that may outlive the page
  // has to copy the record.
  const TessaraAccountProfileData& profileData() const { return profileData_; }
  const TessaraAccountProfileData& newProfileData() const { return newProfileData_; }
  // Reads false until the load or setAccountVerified sets it, so an early false does not prove
  // that the account is unverified.
  bool isAccountVerified() const { return isAccountVerified_; }
  // Replaces the flag read at load (the gallery shows both marks without a signed-in hub).
  void setAccountVerified(bool verified);
  const std::vector<std::string>& sectionTitlesList() const { return sectionTitlesList_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

  void didFinishUpdateProfile(const TessaraAccountProfileData& profile) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void resendEmail();
  void onClickBackButton();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  // A fixed count that has to agree with the per-section methods below: sections run from 0 to 2,
  // and each of those methods can be asked about any of them.
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  // Close to zero but not zero: in UIKit, whose table interface this mirrors, a grouped table
  // takes a footer height of 0 as a request for the default gap.
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  // The two tags differ in a single digit, 2319 and 2379, so compare through the names and not
  // through literals.
  static constexpr int64_t kTagNotVerified = 2319;
  static constexpr int64_t kTagSaved = 2379;

 private:
  void push(const std::shared_ptr<platform::ui::ViewController>& page);

  TessaraAccountProfileData profileData_;
  TessaraAccountProfileData newProfileData_;
  bool isAccountVerified_ = false;
  // Holds titles for sections 0 and 1, while the table reports three sections; check the section
  // number before using it as an index here, since 2 is past the end.
  std::vector<std::string> sectionTitlesList_{"SIGNIN_INFORMATION", "PROFILE_INFORMATION"};
  std::shared_ptr<platform::ui::TableView> tableView_;
};
