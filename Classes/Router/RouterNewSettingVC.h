#pragma once
// The tablet router settings page (page code 12 of the router's page bar): both bands' switches,
// names, security and channels, event notification and remote web access. It keeps the router's
// groups as read and an edited copy of each; the detail pages change the edited copies in place,
// and every showing compares the two. Apply files each changed group whole, restarts the router and
// reads it again after the reboot wait; Cancel makes the edited copies the read ones again.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "RouterSettingDetailPages.h"
#include "RouterTabletPages.h"
#include "platform/ui/TextField.h"

class RouterNewSettingVC : public RouterBarPage, public platform::ui::TextFieldDelegate {
 public:
  static constexpr int64_t kPageCode = 12;
  // The empty-name notice: a tag this page does not answer (its 2305 answer leaves the page).
  static constexpr int64_t kTagNameNotice = 2304;
  // The groups, in the order they are compared and filed.
  enum Group { kWifi24 = 0, kWifi5, kRemote, kNotification, kEmail, kGroupCount };

  RouterNewSettingVC() : RouterBarPage("RouterNewSettingVC_iPad", kPageCode) {}
  std::string className() const override { return "RouterNewSettingVC"; }

  // "InfoDict": the router's dictionary.
  void setPageArguments(const platform::Value& arguments) override;
  void onRouterDidReceiveData(const RouterResponseData& data) override;
  void didCountdownProgressFinished() override {}
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  void virtual_applyApplyClick(platform::ui::Control* sender) override;
  void virtual_applyCancelClick(platform::ui::Control* sender) override;
  void applyApplyClick(platform::ui::Control* sender) override;
  void applyCancelClick(platform::ui::Control* sender) override;

  // Yes when the two values differ: one dictionary alone has the key, or their texts differ.
  static bool compareWithKey(const std::string& key, const platform::Value& a, const platform::Value& b);
  void fetch();
  // Compares every group, sets their flags, and shows the panel exactly while one is set.
  void checkModified();

  // ---- what the page shows (tests, the run's lines) ----
  bool has24() const { return has24_; }
  bool has5() const { return has5_; }
  bool isModified() const { return modified_; }
  bool isGroupModified(Group g) const { return flags_[g]; }
  bool hasData() const { return loaded_; }
  bool isRelay() const { return m_lastConnType == 3; }
  const platform::Value& original(Group g) const { return original_[g]; }
  platform::Value& edited(Group g) { return *edited_[g]; }
  const RouterGroup& editedGroup(Group g) const { return edited_[g]; }
  const std::shared_ptr<platform::ui::Label>& hintLabel() const { return hint_; }
  // Section 0 (2.4 GHz) or 1 (5 GHz): the band's switch and name field.
  const std::shared_ptr<platform::ui::Switch>& bandSwitch(bool fiveGHz) const { return switches_[fiveGHz]; }
  const std::shared_ptr<platform::ui::TextField>& nameField(bool fiveGHz) const { return fields_[fiveGHz]; }
  // The detail text of a row as the table shows it.
  std::string securityText(bool fiveGHz) const;
  std::string channelText(bool fiveGHz) const;
  std::string eventText() const;
  std::string remoteText() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 4; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;
  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

 private:
  void applyRefused();
  void applyTaken();
  void onLoadTimeout() override;
  // The page left the screen (not for one of its detail pages pushed over it): its read, its load timer
  // and its reboot wait stop, and the hub's router road is closed when it still answers this page.
  void suspendRouterRoad();
  // Stops the reboot wait's tick (the wait's state stays for a later resume or answer).
  void stopRebootWait();
  void onPool(const routerDataPool& pool);
  void onSwitch(bool fiveGHz);
  void restoreEdited();
  bool hasBand(bool fiveGHz) const { return fiveGHz ? has5_ : has24_; }
  std::shared_ptr<RouterNewSettingVC> self();

  bool loaded_ = false;
  std::array<platform::Value, kGroupCount> original_;
  std::array<RouterGroup, kGroupCount> edited_;
  std::array<bool, kGroupCount> flags_{};
  bool modified_ = false;
  bool applying_ = false;  // an apply waits for the router's answer
  // A read or a reboot wait was cut off by leaving the screen: the page reads again when shown.
  bool readOnReturn_ = false;
  // The detail page this page pushed last: under it (and the pages it opens) the page stays at work.
  std::weak_ptr<platform::ui::ViewController> detail_;
  std::array<std::shared_ptr<platform::ui::Switch>, 2> switches_;
  std::array<std::shared_ptr<platform::ui::TextField>, 2> fields_;
};
