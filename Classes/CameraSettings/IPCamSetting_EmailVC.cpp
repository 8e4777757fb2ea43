#include "IPCamSetting_EmailVC.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/SingleSelectionTableViewController.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

constexpr const char* kSecNotification = "IPCAMSETEMAILVC_TITLE_SECTION_NOTIFICATION";
constexpr const char* kSecSetting = "IPCAMSETEMAILVC_TITLE_SECTION_SETTING";
constexpr const char* kRowEnable = "IPCAMSETEMAILVC_TITLE_ROW_ENABLE";
constexpr const char* kRowService = "IPCAMSETEMAILVC_TITLE_ROW_EMAILSERVICE";
constexpr const char* kRowAddress = "IPCAMSETEMAILVC_TITLE_ROW_ADDRESS";
constexpr const char* kRowServer = "IPCAMSETEMAILVC_TITLE_ROW_SMTPSERVER";
constexpr const char* kRowPort = "IPCAMSETEMAILVC_TITLE_ROW_PORT";
constexpr const char* kRowUser = "IPCAMSETEMAILVC_TITLE_ROW_USERNAME";
constexpr const char* kRowPassword = "IPCAMSETEMAILVC_TITLE_ROW_PASSWD";

using platform::L;

int64_t tagOfRow(const std::string& key) {
  if (key == kRowAddress) return IPCamSetting_EmailVC::kTagAddress;
  if (key == kRowServer) return IPCamSetting_EmailVC::kTagServer;
  if (key == kRowPort) return IPCamSetting_EmailVC::kTagPort;
  if (key == kRowUser) return IPCamSetting_EmailVC::kTagUser;
  if (key == kRowPassword) return IPCamSetting_EmailVC::kTagPassword;
  return 0;
}

// The record's field behind a text field's tag.
IPCamSettingData::Text* fieldOfTag(IPCamSettingData& r, int64_t tag) {
  switch (tag) {
    case IPCamSetting_EmailVC::kTagAddress:
      return &r.EMAIL_sender1;
    case IPCamSetting_EmailVC::kTagServer:
      return &r.EMAIL_smtpServer1;
    case IPCamSetting_EmailVC::kTagPort:
      return &r.EMAIL_smtpPort1;
    case IPCamSetting_EmailVC::kTagUser:
      return &r.EMAIL_smtpUser1;
    case IPCamSetting_EmailVC::kTagPassword:
      return &r.EMAIL_smtpPass1;
    default:
      return nullptr;
  }
}

}  // namespace

std::string IPCamSetting_EmailVenderObj::description() const {
  return "vendor:" + vendor + "\nprefix:" + prefix + "\nsmtp_server:" + smtp_server + "\nsmtp_port:" + smtp_port +
         "\nsmtp_auth:" + smtp_auth + "\nsecret:" + secret;
}

std::vector<IPCamSetting_EmailVenderObj> IPCamSetting_EmailVC::providerTable() {
  std::vector<IPCamSetting_EmailVenderObj> out;
  const Value& table = platform::settings("mail");
  const Value providers = table.is_object() ? table.value("providers", Value::array()) : Value::array();
  for (const auto& p : providers) {
    if (!p.is_object()) continue;
    out.emplace_back(platform::stringValue(p, "vendor"), platform::stringValue(p, "prefix"),
                     platform::stringValue(p, "smtp_server"), platform::stringValue(p, "smtp_port"),
                     platform::stringValue(p, "smtp_auth"), platform::stringValue(p, "secret"),
                     static_cast<int64_t>(out.size()));
  }
  // The page needs its "Other" entry even when the table cannot be read.
  if (out.empty()) out.emplace_back("Other", " ", " ", " ", "true", " ", 0);
  return out;
}

IPCamSetting_EmailVC::IPCamSetting_EmailVC()
    : IPCamSetting_GroupForm("EMAIL", "IPCAMSETTING_EMAILVC_TITLE", "UI_BTN_RESET"),
      m_EmailVendorObjs(providerTable()) {
  const Value& table = platform::settings("mail");
  sampleDomain_ = table.is_object() ? platform::stringValue(table, "sampleDomain") : std::string();
  if (sampleDomain_.empty()) sampleDomain_ = "example.com";
  m_switch_Enable = makeSwitch([this] { EmailEnableChange(); });
}

void IPCamSetting_EmailVC::setSettingData(const std::shared_ptr<const IPCamSettingData>& data) {
  IPCamSetting_GroupForm::setSettingData(data);
  if (data) lastSaveData_ = *data;
}

bool IPCamSetting_EmailVC::isOther() const {
  return m_EmailServiceIdx == static_cast<int64_t>(m_EmailVendorObjs.size()) - 1;
}

std::string IPCamSetting_EmailVC::vendorPrefix(int64_t idx) const {
  if (idx < 0 || static_cast<size_t>(idx) >= m_EmailVendorObjs.size()) return "";
  return m_EmailVendorObjs[static_cast<size_t>(idx)].prefix;
}

std::string IPCamSetting_EmailVC::sampleAddress() const {
  return "username@" + sampleDomain_;
}

std::vector<std::string> IPCamSetting_EmailVC::rowKeys(int64_t section) const {
  if (section == m_SECTION_EMAILNOTIFICATION) return notificationRows_;
  if (section == m_SECTION_EMAILSETTING) return settingRows_;
  return {};
}

std::string IPCamSetting_EmailVC::placeholderOf(const std::string& rowKey) const {
  return platform::stringValue(m_Dict_PlaceholderStrs, rowKey);
}

bool IPCamSetting_EmailVC::isValidEmail(const std::string& text) {
  // Name "@" domain, the domain's last part after a real dot being two letters or more (the
  // pattern [A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,} over the whole text).
  const auto at = text.find('@');
  if (at == std::string::npos || at == 0) return false;
  auto inLocal = [](unsigned char c) { return std::isalnum(c) || std::strchr("._%+-", c) != nullptr; };
  auto inDomain = [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; };
  for (size_t i = 0; i < at; ++i)
    if (!inLocal(static_cast<unsigned char>(text[i]))) return false;
  const std::string domain = text.substr(at + 1);
  const auto dot = domain.rfind('.');
  if (dot == std::string::npos || dot == 0 || domain.size() - dot - 1 < 2) return false;
  for (size_t i = 0; i < dot; ++i)
    if (!inDomain(static_cast<unsigned char>(domain[i]))) return false;
  for (size_t i = dot + 1; i < domain.size(); ++i)
    if (!std::isalpha(static_cast<unsigned char>(domain[i]))) return false;
  return true;
}

int64_t IPCamSetting_EmailVC::find_EmailServiceIndexWithAddress(const std::string& address) const {
  if (address.empty()) return -1;
  for (const auto& v : m_EmailVendorObjs) {
    if (v.index == static_cast<int64_t>(m_EmailVendorObjs.size()) - 1) break;  // "Other" matches nothing
    if (address.find("@" + v.prefix) != std::string::npos) return v.index;
  }
  return -1;
}

std::string IPCamSetting_EmailVC::find_UserNameWithAddress(const std::string& address) {
  const auto at = address.find('@');
  return at == std::string::npos ? address : address.substr(0, at);
}

void IPCamSetting_EmailVC::parseAllThings() {
  m_sectionTitlesList.clear();
  notificationRows_.clear();
  settingRows_.clear();
  m_sectDict_EmailNotification = Value::object();
  m_sectDict_EmailSetting = Value::object();
  m_SECTION_EMAILNOTIFICATION = m_SECTION_EMAILSETTING = -1;
  if (!originData().EMAIL_isSetting) return;
  const auto& r = modifiedData();
  m_SECTION_EMAILNOTIFICATION = static_cast<int64_t>(m_sectionTitlesList.size());
  m_sectionTitlesList.push_back(kSecNotification);
  notificationRows_.push_back(kRowEnable);
  m_sectDict_EmailNotification[kRowEnable] = r.EMAIL_smtpEnable1 ? "1" : "0";
  m_switch_Enable->setOn(r.EMAIL_smtpEnable1);
  if (!r.EMAIL_smtpEnable1) return;

  const std::string sender = r.EMAIL_sender1.value_or("");
  const int64_t other = static_cast<int64_t>(m_EmailVendorObjs.size()) - 1;
  if (!m_forceEmailServiceVendor) {
    const int64_t found = find_EmailServiceIndexWithAddress(sender);
    m_EmailServiceIdx = found < 0 ? other : found;
  }
  notificationRows_.push_back(kRowService);
  m_sectDict_EmailNotification[kRowService] =
      m_EmailServiceIdx >= 0 && m_EmailServiceIdx <= other ? m_EmailVendorObjs[m_EmailServiceIdx].vendor : "";

  m_SECTION_EMAILSETTING = static_cast<int64_t>(m_sectionTitlesList.size());
  m_sectionTitlesList.push_back(kSecSetting);
  settingRows_.push_back(kRowAddress);
  m_sectDict_EmailSetting[kRowAddress] = sender;
  std::string placeholder;
  if (!sender.empty()) {
    const int64_t match = find_EmailServiceIndexWithAddress(sender);
    placeholder = match < 0 ? sampleAddress() : "username@" + vendorPrefix(match);
  } else {
    placeholder = isOther() ? sampleAddress() : "username@" + vendorPrefix(m_EmailServiceIdx);
  }
  m_Dict_PlaceholderStrs[kRowAddress] = placeholder;
  if (isOther()) {
    settingRows_.push_back(kRowServer);
    m_sectDict_EmailSetting[kRowServer] = r.EMAIL_smtpServer1.value_or("");
    m_Dict_PlaceholderStrs[kRowServer] = L("EMAIL_PLACEHOLDER_REQUIRED");
    settingRows_.push_back(kRowPort);
    m_sectDict_EmailSetting[kRowPort] = r.EMAIL_smtpPort1.value_or("");
    m_Dict_PlaceholderStrs[kRowPort] = L("EMAIL_PLACEHOLDER_PORT");
    settingRows_.push_back(kRowUser);
    m_sectDict_EmailSetting[kRowUser] = r.EMAIL_smtpUser1 ? *r.EMAIL_smtpUser1 : find_UserNameWithAddress(sender);
    m_Dict_PlaceholderStrs[kRowUser] = L("EMAIL_PLACEHOLDER_REQUIRED");
  }
  settingRows_.push_back(kRowPassword);
  m_sectDict_EmailSetting[kRowPassword] = r.EMAIL_smtpPass1.value_or("");
  m_Dict_PlaceholderStrs[kRowPassword] = L("EMAIL_PLACEHOLDER_REQUIRED");
}

void IPCamSetting_EmailVC::EmailEnableChange() {
  auto keep = shared_from_this();
  modifiedData().EMAIL_smtpEnable1 = !modifiedData().EMAIL_smtpEnable1;
  parseAllThings();
  reloadTable(true);
  doCheckIsThereAnyModification();
}

void IPCamSetting_EmailVC::openVendorChoice() {
  std::vector<std::string> names;
  for (const auto& v : m_EmailVendorObjs) names.push_back(v.vendor);
  const std::string current =
      m_EmailServiceIdx >= 0 && static_cast<size_t>(m_EmailServiceIdx) < names.size() ? names[m_EmailServiceIdx] : "";
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto choice = std::make_shared<SingleSelectionTableViewController>(names, current, [weak](const std::string& name) {
    if (auto s = std::static_pointer_cast<IPCamSetting_EmailVC>(weak.lock())) s->chooseVendor(name);
  });
  choice->setSectionTitle(L("IPCAMSETEMAILVENDERVC_TITLE_SECTION_VENDER"));
  if (auto nav = navigationController()) nav->pushViewController(choice, true);
}

void IPCamSetting_EmailVC::chooseVendor(const std::string& name) {
  int64_t idx = -1;
  for (const auto& v : m_EmailVendorObjs)
    if (v.vendor == name) idx = v.index;
  if (idx < 0) return;
  m_forceEmailServiceVendor = true;
  m_EmailServiceIdx = idx;
  auto& r = modifiedData();
  if (isOther()) {
    r.EMAIL_sender1 = lastSaveData_.EMAIL_sender1;
    r.EMAIL_smtpServer1 = lastSaveData_.EMAIL_smtpServer1;
    r.EMAIL_smtpPort1 = lastSaveData_.EMAIL_smtpPort1;
    return;
  }
  const auto& v = m_EmailVendorObjs[static_cast<size_t>(idx)];
  const std::string sender = r.EMAIL_sender1.value_or("");
  if (!sender.empty()) r.EMAIL_sender1 = find_UserNameWithAddress(sender) + "@" + v.prefix;
  r.EMAIL_smtpServer1 = v.smtp_server;
  r.EMAIL_smtpPort1 = v.smtp_port;
}

void IPCamSetting_EmailVC::storeField(int64_t tag, const std::string& text) {
  auto keep = shared_from_this();
  if (!text.empty()) {
    for (IPCamSettingData* r : {&lastSaveData_, &modifiedData()}) {
      if (auto* f = fieldOfTag(*r, tag)) *f = text;
      if (tag == kTagAddress && !isOther()) r->EMAIL_smtpUser1 = text;
    }
  }
  doCheckIsThereAnyModification();
}

// ---- checks ----

bool IPCamSetting_EmailVC::check_EmailAddress(bool showAlert) {
  const std::string text = modifiedData().EMAIL_sender1.value_or("");
  const char* message = nullptr;
  if (!isValidEmail(text))
    message = "ERR_MSG_INVALID_EMAIL_FORMAT";
  else if (!isOther() && text.find("@" + vendorPrefix(m_EmailServiceIdx)) == std::string::npos)
    message = "ERR_MSG_NO_MATCH_SERVICE_PREFIX";
  if (!message) return true;
  if (showAlert) showAlertWithTitle(L("ERR_MSG_TITLE_EMAIL_ADDRESS"), L(message));
  return false;
}

bool IPCamSetting_EmailVC::check_SmtpServer(bool showAlert) {
  if (!isOther() || !modifiedData().EMAIL_smtpServer1.value_or("").empty()) return true;
  if (showAlert) showAlertWithTitle(L("ERR_MSG_TITLE_SMTP_SERVER"), L("ERR_MSG_SMTP_SERVER_REQUIRED"));
  return false;
}

bool IPCamSetting_EmailVC::check_SmtpPort(bool showAlert) {
  if (!isOther()) return true;
  const std::string text = modifiedData().EMAIL_smtpPort1.value_or("");
  const char* message = nullptr;
  if (text.empty()) {
    message = "ERR_MSG_SMTP_PORT_REQUIRED";
  } else {
    // The integer at the start of the text (an optional sign, then digits), 0 when there is none.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000)
      value = value * 10 + (text[i++] - '0');
    if (negative) value = -value;
    const bool digitsOnly =
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (value <= 0 || value >= 65536)
      message = "ERR_MSG_SMTP_INVALID_RANGE";
    else if (!digitsOnly)
      message = "ERR_MSG_SMTP_NUMERIC_ONLY";
  }
  if (!message) return true;
  if (showAlert) showAlertWithTitle(L("ERR_MSG_TITLE_SMTP_PORT"), L(message));
  return false;
}

bool IPCamSetting_EmailVC::check_UserName(bool showAlert) {
  if (!isOther() || !modifiedData().EMAIL_smtpUser1.value_or("").empty()) return true;
  if (showAlert) showAlertWithTitle(L("ERR_MSG_TITLE_USER_NAME"), L("ERR_MSG_USER_NAME_REQUIRED"));
  return false;
}

bool IPCamSetting_EmailVC::check_Password(bool showAlert) {
  if (!modifiedData().EMAIL_smtpPass1.value_or("").empty()) return true;
  if (showAlert) showAlertWithTitle(L("ERR_MSG_TITLE_PASSWD"), L("ERR_MSG_PASSWD_REQUIRED"));
  return false;
}

// ---- apply ----

void IPCamSetting_EmailVC::onApply() {
  auto keep = shared_from_this();
  // What is being typed counts: the field's end of editing stores it first.
  for (auto& [tag, f] : fields_)
    if (f && f->isFirstResponder()) f->resignFirstResponder();
  if (modifiedData().EMAIL_smtpEnable1 && !(check_EmailAddress(true) && check_SmtpServer(true) &&
                                            check_SmtpPort(true) && check_UserName(true) && check_Password(true)))
    return;
  // The panel goes once the hub takes the request.
  applyAll();
}

void IPCamSetting_EmailVC::applyAll() {
  if (m_isModified) apply_Email();
}

bool IPCamSetting_EmailVC::apply_Email() {
  auto keep = shared_from_this();
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto& r = modifiedData();
  // The notices go to the signed-in account's address; without one there is nobody to send them to.
  const auto account = hub ? hub->getStoredAccount() : std::nullopt;
  if (account && !account->account.empty()) {
    r.EMAIL_receiver1 = account->account;
  } else if (r.EMAIL_smtpEnable1) {
    showAlertWithTitle("", L("ERR_MSG_EMAIL_NO_ACCOUNT"));
    return false;
  }
  if (!hub || !hub->camSetEmailMode(m_key, r.EMAIL_smtpEnable1, r.getEMAILDictionary())) return false;
  hidePanel();
  showProgress();
  return true;
}

// ---- lifecycle and table ----

void IPCamSetting_EmailVC::viewWillAppear(bool animated) {
  IPCamSetting_GroupForm::viewWillAppear(animated);
}

void IPCamSetting_EmailVC::viewWillDisappear(bool animated) {
  IPCamSetting_GroupForm::viewWillDisappear(animated);
  m_forceEmailServiceVendor = false;
}

std::shared_ptr<TextField> IPCamSetting_EmailVC::makeField(int64_t tag) {
  auto f = std::make_shared<TextField>(Rect{100, 15, isPad() ? 400.0 : 200.0, 20});
  f->setTextAlignment(TextAlignment::Left);
  f->setClearButtonMode(TextFieldViewMode::WhileEditing);
  f->setTag(tag);
  f->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(shared_from_this()));
  if (tag == kTagAddress) f->setKeyboardType(KeyboardType::EmailAddress);
  if (tag == kTagPort) f->setKeyboardType(KeyboardType::NumberPad);
  if (tag == kTagPassword) f->setSecureTextEntry(true);
  return f;
}

std::shared_ptr<TextField> IPCamSetting_EmailVC::fieldOf(int64_t tag) const {
  auto it = fields_.find(tag);
  return it == fields_.end() ? nullptr : it->second;
}

int64_t IPCamSetting_EmailVC::numberOfRowsInSection(TableView&, int64_t section) {
  return static_cast<int64_t>(rowKeys(section).size());
}

std::shared_ptr<TableViewCell> IPCamSetting_EmailVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  const auto keys = rowKeys(ip.section);
  const std::string key = ip.row >= 0 && static_cast<size_t>(ip.row) < keys.size() ? keys[ip.row] : "";
  std::shared_ptr<PaddingTableViewCell> cell;
  if (key == kRowEnable) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell_Enable");
    cell->setAccessoryView(m_switch_Enable);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  } else if (key == kRowService) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell_Service");
    if (auto d = cell->detailTextLabel()) d->setText(platform::stringValue(m_sectDict_EmailNotification, kRowService));
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  } else {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell_TEXTFIELD");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    const int64_t tag = tagOfRow(key);
    auto field = makeField(tag);
    fields_[tag] = field;
    auto& r = modifiedData();
    const IPCamSettingData::Text* stored = fieldOfTag(r, tag);
    field->setText(stored && stored->has_value() ? **stored : platform::stringValue(m_sectDict_EmailSetting, key));
    field->setPlaceholder(placeholderOf(key));
    cell->contentView()->addSubview(field);
  }
  cell->setPadding(isPad() ? 50 : 0);
  cell->setBackgroundColor(Color::white());
  cell->textLabel()->setText(L(key));
  return cell;
}

void IPCamSetting_EmailVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto keep = shared_from_this();
  const auto keys = rowKeys(ip.section);
  if (ip.row >= 0 && static_cast<size_t>(ip.row) < keys.size() && keys[ip.row] == kRowService) {
    openVendorChoice();
    return;
  }
  tv.deselectRowAtIndexPath(ip, true);
}

bool IPCamSetting_EmailVC::textFieldShouldReturn(TextField& f) {
  f.resignFirstResponder();
  return true;
}

void IPCamSetting_EmailVC::textFieldDidBeginEditing(TextField& f) {
  // Room under the field for the keyboard, and the field's row at the top.
  m_table->setTableFooterView(std::make_shared<View>(Rect{0, 0, m_table->bounds().width(), 352}));
  int64_t row = 0;
  switch (f.tag()) {
    case kTagServer:
      row = 1;
      break;
    case kTagPort:
      row = 2;
      break;
    case kTagUser:
      row = 3;
      break;
    case kTagPassword:
      row = settingRows_.size() == 5 ? 4 : 1;
      break;
    default:
      break;
  }
  if (m_SECTION_EMAILSETTING >= 0 && row < static_cast<int64_t>(settingRows_.size()))
    m_table->scrollToRowAtIndexPath(IndexPath::forRow(row, m_SECTION_EMAILSETTING), TableViewScrollPosition::Top,
                                    true);
}

void IPCamSetting_EmailVC::textFieldDidEndEditing(TextField& f) {
  m_table->setTableFooterView(isPad() ? std::make_shared<View>(Rect{0, 0, m_table->bounds().width(), 50}) : nullptr);
  storeField(f.tag(), f.text());
}

void registerEmailPage() {
  HubPages::registerPage("IPCamSetting_EmailVC", [] { return std::make_shared<IPCamSetting_EmailVC>(); });
}
