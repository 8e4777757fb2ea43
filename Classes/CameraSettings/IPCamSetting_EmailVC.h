#pragma once
// The camera's e-mail notification form: on or off, the mail provider (from a fixed table in
// resources/settings/mail.json, the last entry "Other" taking a typed server, port and user), the
// sender address and password. Apply checks the record's values in order (address, server, port,
// user, password), then sends the EMAIL group with the signed-in account as the receiver; the
// camera's confirmation refreshes the page and is passed to the opener. No page of the
// application opens it today; a settings page that offers the row passes the device dictionary
// and its working record. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSetting_GroupForm.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TextField.h"

class IPCamSetting_EmailVenderObj {
 public:
  IPCamSetting_EmailVenderObj(std::string vendor, std::string prefix, std::string server, std::string port,
                              std::string auth, std::string secret, int64_t idx)
      : index(idx),
        vendor(std::move(vendor)),
        prefix(std::move(prefix)),
        smtp_server(std::move(server)),
        smtp_port(std::move(port)),
        smtp_auth(std::move(auth)),
        secret(std::move(secret)) {}
  // The six text fields, one "name:value" per line.
  std::string description() const;
  int64_t index;
  std::string vendor, prefix, smtp_server, smtp_port, smtp_auth, secret;
};

class IPCamSetting_EmailVC : public IPCamSetting_GroupForm, public platform::ui::TextFieldDelegate {
 public:
  enum FieldTag : int64_t { kTagAddress = 300, kTagServer = 301, kTagPort = 302, kTagUser = 303, kTagPassword = 304 };
  IPCamSetting_EmailVC();
  std::string className() const override { return "IPCamSetting_EmailVC"; }

  // The provider table as the settings file gives it.
  static std::vector<IPCamSetting_EmailVenderObj> providerTable();
  const std::vector<IPCamSetting_EmailVenderObj>& vendors() const { return m_EmailVendorObjs; }
  int64_t emailServiceIdx() const { return m_EmailServiceIdx; }
  bool isOther() const;
  const IPCamSettingData& lastSaveData() const { return lastSaveData_; }
  // Sections (title keys) and one section's rows in order.
  std::vector<std::string> rowKeys(int64_t section) const;
  std::string placeholderOf(const std::string& rowKey) const;
  int64_t sectionSetting() const { return m_SECTION_EMAILSETTING; }
  const std::shared_ptr<platform::ui::Switch>& enableSwitch() const { return m_switch_Enable; }
  // The text field of a tag, made for the row's cell.
  std::shared_ptr<platform::ui::TextField> fieldOf(int64_t tag) const;

  // The record's three copies: as confirmed, as edited, as last typed.
  void setSettingData(const std::shared_ptr<const IPCamSettingData>& data) override;
  void parseAllThings() override;
  void applyAll() override;
  void onApply() override;
  bool apply_Email();
  void EmailEnableChange();
  // Provider choice (the choice page's answer).
  void chooseVendor(const std::string& name);
  void openVendorChoice();
  // A field's text as editing ends (stores non-empty text; runs the modification check).
  void storeField(int64_t tag, const std::string& text);

  static bool isValidEmail(const std::string& text);
  int64_t find_EmailServiceIndexWithAddress(const std::string& address) const;
  static std::string find_UserNameWithAddress(const std::string& address);
  // The checks read the record's values (a row scrolled out of view holds no cell to read).
  bool check_EmailAddress(bool showAlert);
  bool check_SmtpServer(bool showAlert);
  bool check_SmtpPort(bool showAlert);
  bool check_UserName(bool showAlert);
  bool check_Password(bool showAlert);

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;
  void textFieldDidBeginEditing(platform::ui::TextField&) override;
  void textFieldDidEndEditing(platform::ui::TextField&) override;

 private:
  std::string vendorPrefix(int64_t idx) const;
  std::string sampleAddress() const;
  std::shared_ptr<platform::ui::TextField> makeField(int64_t tag);

  IPCamSettingData lastSaveData_;
  std::vector<IPCamSetting_EmailVenderObj> m_EmailVendorObjs;
  std::string sampleDomain_;
  std::vector<std::string> notificationRows_, settingRows_;
  platform::Value m_sectDict_EmailNotification = platform::Value::object();
  platform::Value m_sectDict_EmailSetting = platform::Value::object();
  platform::Value m_Dict_PlaceholderStrs = platform::Value::object();
  std::shared_ptr<platform::ui::Switch> m_switch_Enable;
  mutable std::map<int64_t, std::shared_ptr<platform::ui::TextField>> fields_;
  int64_t m_SECTION_EMAILNOTIFICATION = -1, m_SECTION_EMAILSETTING = -1;
  int64_t m_EmailServiceIdx = -1;
  bool m_forceEmailServiceVendor = false;
};

void registerEmailPage();
