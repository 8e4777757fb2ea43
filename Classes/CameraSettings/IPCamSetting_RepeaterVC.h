/*
 * Declares a form and the two table pages beneath it, tied together by one shared record and one
 * delegate interface. The security page holds the working record through a shared pointer, so a
 * mode or key it writes there is seen by every other holder. The key page holds its own copy of
 * the record, and its way back to its opener is the delegate, which checks a key, stores it and
 * hears of cancel or done. The security page owns the key page strongly and the key page points
 * back weakly, so neither keeps the other alive in a cycle.
 */
#pragma once
// The camera's Wi-Fi repeater form and, under it on tablets, the security and key pages of the
// network the camera offers. The form switches the repeater on or off and (tablets) edits the
// offered network's name; the security page picks none, WEP 64-bit, WEP 128-bit or WPA, with a key
// the key page takes, all written straight into the form's edited record. Apply sends the REPEATER
// group; the camera's confirmation refreshes the form and the settings root. A request the hub
// refuses (no name, or a key that does not suit the mode) is said in an alert and the panel comes
// back. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/CameraSettings/IPCamSetting_GroupForm.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

// Declared ahead because the delegate interface names the key page by reference, and the security
// page holds a pointer to it, before the class itself is defined.
class IPCamSetting_RepeaterSecurityKeyVC;

// Also serves as a text field delegate, so return and end of editing in a field that has the form
// as its delegate arrive here rather than in a separate object.
class IPCamSetting_RepeaterVC : public IPCamSetting_GroupForm, public platform::ui::TextFieldDelegate {
 public:
  static constexpr int64_t kNameTag = 890;
  IPCamSetting_RepeaterVC();
  std::string className() const override { return "IPCamSetting_RepeaterVC"; }

  int64_t sectionRepeaterSetting() const { return m_SECTION_REPEATERSETTING; }
  // Row keys of the section in order, and a row's value.
  const std::vector<std::string>& rowKeys() const { return rowKeys_; }
  std::string rowValue(const std::string& key) const;
  const std::shared_ptr<platform::ui::Switch>& enableSwitch() const { return m_switch_RepeaterEanble; }
  const std::shared_ptr<platform::ui::TextField>& nameField() const { return nameField_; }
  static std::string modeTextKey(int64_t mode);

  void parseAllThings() override;
  void applyAll() override;
  void onApply() override;
  bool apply_Repeater();
  void RepeterEnableChange();
  void openSecurityPage();

  void viewWillAppear(bool animated) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;
  void textFieldDidEndEditing(platform::ui::TextField&) override;

 private:
  std::shared_ptr<platform::ui::Switch> m_switch_RepeaterEanble;
  std::shared_ptr<platform::ui::TextField> nameField_;
  std::vector<std::string> rowKeys_;
  platform::Value m_sectDict_RepeaterSetting = platform::Value::object();
  // Starts at -1, which matches no table section because sections count from 0. A comparison
  // against it is therefore false until a real index is stored.
  int64_t m_SECTION_REPEATERSETTING = -1;
};

// What the key page asks of the page that opened it.
class RepeaterSecurityKeyVCDelegate {
 public:
  virtual ~RepeaterSecurityKeyVCDelegate() = default;
  // The verdict comes back as the return value, apart from setKey, so asking about a key and
  // storing it are two separate calls. The caller is a plain reference: an implementer that wants
  // to keep the page beyond the call needs its own shared pointer.
  virtual bool checkKey(const std::string& key, IPCamSetting_RepeaterSecurityKeyVC& caller) = 0;
  virtual void setKey(const std::string& key, IPCamSetting_RepeaterSecurityKeyVC& caller) = 0;
  virtual void cancelKeyInputByCaller(IPCamSetting_RepeaterSecurityKeyVC& caller) = 0;
  virtual void doneKeyInputByCaller(IPCamSetting_RepeaterSecurityKeyVC& caller) = 0;
};

// Implements the delegate interface itself, so the key page can report to it without knowing its
// class.
class IPCamSetting_RepeaterSecurity : public platform::ui::TableViewController, public RepeaterSecurityKeyVCDelegate {
 public:
  // Takes the record as a shared pointer and not as a copy. The caller's record therefore changes
  // as soon as this page writes, and leaving the page does not by itself undo anything.
  IPCamSetting_RepeaterSecurity(const platform::Value& infoDict, std::shared_ptr<IPCamSettingData> workingRecord);
  std::string className() const override { return "IPCamSetting_RepeaterSecurity"; }

  // The list pairs text with a mode number. The vector holds bare character pointers and does not
  // own the text, so each entry must point to storage that lasts as long as the list, such as a
  // string literal.
  static const std::vector<std::pair<const char*, int32_t>>& modeRows();
  int64_t lastSelectMode() const { return m_lastSelectMode; }
  const std::shared_ptr<IPCamSetting_RepeaterSecurityKeyVC>& keyVC() const { return m_keyVC; }
  // Dereferences the shared record without a check, so the page must have been built with a
  // non-null record.
  const IPCamSettingData& record() const { return *modifiedData; }
  int64_t sectionKey() const { return m_SECTION_KEY; }
  bool hasKeyRow() const { return hasKeyRow_; }

  void parseAllThings();
  void chooseMode(int32_t mode);
  void push_APKeyVC();
  void rollBackLastSecurityMode();

  bool checkKey(const std::string& key, IPCamSetting_RepeaterSecurityKeyVC& caller) override;
  void setKey(const std::string& key, IPCamSetting_RepeaterSecurityKeyVC& caller) override;
  void cancelKeyInputByCaller(IPCamSetting_RepeaterSecurityKeyVC& caller) override;
  void doneKeyInputByCaller(IPCamSetting_RepeaterSecurityKeyVC& caller) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 private:
  // The result may be absent, which a caller must tell apart from a key that is present but empty.
  std::optional<std::string> currentKey() const;
  platform::Value m_infoDict;
  std::shared_ptr<IPCamSettingData> modifiedData;
  std::vector<std::string> m_sectionTitlesList;
  int64_t m_SECTION_MODE = -1, m_SECTION_KEY = -1;
  bool hasKeyRow_ = false;
  // -1 stands for no remembered mode until one is stored.
  int64_t m_lastSelectMode = -1;
  std::shared_ptr<IPCamSetting_RepeaterSecurityKeyVC> m_keyVC;
};

// Works on a snapshot of the record taken at construction. A mode changed in the shared record
// afterwards does not show up in a page that already exists.
class IPCamSetting_RepeaterSecurityKeyVC : public platform::ui::TableViewController,
                                           public platform::ui::TextFieldDelegate {
 public:
  static constexpr int64_t kFieldTag = 9833;
  IPCamSetting_RepeaterSecurityKeyVC(const platform::Value& infoDict, const IPCamSettingData& record);
  std::string className() const override { return "IPCamSetting_RepeaterSecurityKeyVC"; }

  // The constructor takes no delegate, so the opener has to assign this after building the page.
  // It is weak and must be locked for each use, since the lock gives null once the opener is gone
  // or if nothing was assigned.
  std::weak_ptr<RepeaterSecurityKeyVCDelegate> m_delegate;
  const std::shared_ptr<platform::ui::TextField>& field() const { return m_TFD; }
  static std::string placeholderKey(int64_t mode);

  void parseAllThings();
  void DoneClick();
  void CancelClick();
  static void showAlertWithTitle(const std::string& title, const std::string& message);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;
  void textFieldDidEndEditing(platform::ui::TextField&) override;

 private:
  void leave();
  platform::Value m_infoDict;
  // A copy held by value: writing to it changes nothing in the opener's record, so a new key has
  // to travel through the delegate.
  IPCamSettingData modifiedData;
  bool hasSection_ = false, hasRow_ = false;
  std::shared_ptr<platform::ui::TextField> m_TFD;
};

void registerRepeaterPages();
