#pragma once
// What the camera settings group forms (the repeater and e-mail pages) share: a grouped table over
// the page, the device dictionary and key, the received and the edited copy of the settings
// record, the opener as delegate, registration as the camera's delegate on every appearance, the
// panel shown while the two copies differ in the page's group, and the discard question (tag 2309)
// asked by the panel's first button or by Back with unapplied changes. A configuration answer is
// taken into both copies, except that what the user changed and has not applied yet stays in the
// edited copy: an answer that arrives meanwhile refreshes only what the user did not touch. Main
// thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/RebootFormVC.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TableView.h"

class IPCamSetting_GroupForm : public RebootFormVC,
                               public CameraDelegate,
                               public ArgumentsPage,
                               public CameraSettingGroupPage,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
 public:
  // group: the record's group name the page edits ("REPEATER", "EMAIL"); titleKey: the page title;
  // firstButtonKey, applyButtonKey: the panel's two buttons ("UI_BTN_CANCEL" or "UI_BTN_RESET",
  // then "UI_BTN_APPLY"). A click on the first asks to discard; any other title applies.
  IPCamSetting_GroupForm(std::string group, std::string titleKey, std::string firstButtonKey,
                         const std::string& applyButtonKey = "UI_BTN_APPLY");

  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setSettingData(const std::shared_ptr<const IPCamSettingData>& data) override;
  void setSettingDelegate(std::weak_ptr<IPCamSettingDelegate> d) override { delegate = std::move(d); }

  const platform::Value& infoDict() const { return m_infoDict; }
  const std::string& deviceKey() const { return m_key; }
  const IPCamSettingData& originData() const { return *originData_; }
  IPCamSettingData& modifiedData() { return *modifiedData_; }
  const IPCamSettingData& modifiedData() const { return *modifiedData_; }
  // The edited record itself (the repeater's security page edits it in place).
  const std::shared_ptr<IPCamSettingData>& modifiedRecord() const { return modifiedData_; }
  bool isModified() const { return m_isModified; }
  bool clickBack() const { return m_clickBack; }
  const std::shared_ptr<platform::ui::TableView>& table() const { return m_table; }
  const std::vector<std::string>& sectionTitles() const { return m_sectionTitlesList; }

  // ---- the form's operations ----
  virtual void parseAllThings() = 0;
  // Whether the edited copy differs from the received one where the page compares (its group).
  virtual bool differsFromOrigin() const { return !modifiedData_->isEqualtoObj(*originData_, group_); }
  // Whether Back has unapplied changes to ask about (the same groups, unless a page says otherwise).
  virtual bool backHasChanges() const { return differsFromOrigin(); }
  // Sends the group when modified; the page's own request.
  virtual void applyAll() = 0;
  void doCheckIsThereAnyModification();
  void cancelAll();
  void applyCancelClick(platform::ui::Control* sender) override;
  void onClickBackButton();
  void onPanelClick(const std::string& title);
  // The Apply button of the panel (after the page's checks, when it has any).
  virtual void onApply() = 0;
  void askDiscard();
  void showPanel();
  void hidePanel();
  void reloadTable(bool animated = false);
  // After a request the hub took: the edits have gone out (what the user changes from now on is
  // unapplied), and the hub's progress display shows over the navigation's view. A request that
  // carries edits taken earlier (held back until another answer) shows the display alone.
  void showProgress(bool editsWentOut = true);
  // Takes the groups of a configuration answer into both copies, keeping in the edited copy every
  // field the user changed since the last request went out (or since the page opened).
  void takeAnswer(std::initializer_list<const char*> groups, const platform::Value& config);
  // A notice (tag 2305, one OK button, no delegate).
  static void showAlertWithTitle(const std::string& title, const std::string& message);
  static std::string translateToMultiLanguage(const std::string& key);

  // ---- lifecycle ----
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  // ---- answers ----
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int64_t index) override;

  // ---- table basics shared by the forms ----
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  std::weak_ptr<IPCamSettingDelegate> delegate;

 protected:
  // The confirmed group was taken into both copies (the page may adjust its own state).
  virtual void didTakeConfirmation() {}
  std::shared_ptr<platform::ui::Switch> makeSwitch(std::function<void()> onChange);
  template <class T>
  std::shared_ptr<T> selfAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }

  std::string group_, titleKey_;
  // The panel's first button as shown (what a click on it hands the handler).
  std::string firstButtonTitle_;
  platform::Value arguments_;
  platform::Value m_infoDict = platform::Value::object();
  std::string m_key;
  std::shared_ptr<IPCamSettingData> originData_ = std::make_shared<IPCamSettingData>();
  std::shared_ptr<IPCamSettingData> modifiedData_ = std::make_shared<IPCamSettingData>();
  // What the user's edits are measured from: the received copy when the page opened or discarded,
  // the edited copy as it went out with the last request; an answer moves the fields it refreshes.
  IPCamSettingData editBase_;
  std::vector<std::string> m_sectionTitlesList;
  bool m_isModified = false;
  bool m_clickBack = false;
  std::shared_ptr<platform::ui::TableView> m_table;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
