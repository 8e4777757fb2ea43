/*
 * Edits a camera's repeater settings on three pages: the form, the security page and the key page.
 * The form turns its edited record into rows in parseAllThings and sends the record through the
 * hub on Apply. The security page shares that same record and writes the chosen mode straight into
 * it. The key page works on its own copy and reaches the record only through its delegate, the
 * security page, which checks and stores the key. A mode whose stored key does not suit it stays
 * provisional until the key page is done; cancelling there brings back the last confirmed mode.
 */
#include "IPCamSetting_RepeaterVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

constexpr const char* kSection = "IPCAMSETREPEATERROOTVC_TITLE_SECTION_REPETERSETTING";
constexpr const char* kRepeaterRowEnable = "IPCAMSETREPEATERROOTVC_TITLE_ROW_ENABLE";
constexpr const char* kRowSSID = "IPCAMSETREPEATERROOTVC_TITLE_ROW_SSID";
constexpr const char* kRowSecurity = "IPCAMSETREPEATERROOTVC_TITLE_ROW_SECURITYMODE";
constexpr const char* kSectionMode = "IPCAMSETREPEATERSECURITY_TITLE_SECTION_MODE";
constexpr const char* kRepeaterSectionKey = "IPCAMSETREPEATERSECURITY_TITLE_SECTION_KEY";
constexpr const char* kRowKey = "IPCAMSETREPEATERSECURITY_TITLE_ROW_KEY";
constexpr const char* kKeySection = "IPCAMSETREPEATERSECURITYKEY_TITLE_SECTION_KEY";
constexpr const char* kKeyRow = "IPCAMSETREPEATERSECURITYKEY_TITLE_ROW_KEY";

using platform::L;

// The modes that carry a key. Mode 0 has none, and a value outside 0, 2, 3 and 4 gets neither a
// mode row nor a key row on these pages.
bool isKeyMode(int64_t mode) {
  return mode == 2 || mode == 3 || mode == 4;
}

// The key a mode uses: WEP keeps it in the first key, WPA in the pre-shared key.
std::optional<std::string> keyOfMode(const IPCamSettingData& r, int64_t mode) {
  if (mode == 2 || mode == 3) return r.repeater_APKey1;
  if (mode == 4) return r.repeater_APPreShareKey;
  // No value means "no key row", which is different from an empty key: an empty string still gets
  // its row so that the user can fill it in.
  return std::nullopt;
}

// Zero lines means no limit, so a long translated title wraps instead of being cut.
void styleCell(PaddingTableViewCell& cell) {
  cell.setPadding(isPad() ? 50 : 0);
  cell.setBackgroundColor(Color::white());
  cell.textLabel()->setNumberOfLines(0);
  cell.textLabel()->setLineBreakMode(LineBreakMode::WordWrap);
}

}  // namespace

// ---- the repeater form ----

IPCamSetting_RepeaterVC::IPCamSetting_RepeaterVC()
    : IPCamSetting_GroupForm("REPEATER", "IPCAMSETTING_REPEATERSECURITY_TITLE", "UI_BTN_CANCEL") {
  // The switch and the name field belong to the form, not to a cell. Each reload builds new cells
  // and moves these same two controls into them.
  m_switch_RepeaterEanble = makeSwitch([this] { RepeterEnableChange(); });
  nameField_ = std::make_shared<TextField>(Rect{100, 15, 300, 20});
  nameField_->setTextAlignment(TextAlignment::Left);
  nameField_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  nameField_->setTag(kNameTag);
  nameField_->setTestId("repeater-name");
}

// An unlisted mode gives an empty key; parseAllThings adds the security row only for the four
// modes listed here, so that empty text is not shown.
std::string IPCamSetting_RepeaterVC::modeTextKey(int64_t mode) {
  switch (mode) {
    case 0:
      return "IPCAMSETTING_REPEATERVC_AUTH_DISABLE";
    case 2:
      return "IPCAMSETTING_REPEATERVC_AUTH_WEP64";
    case 3:
      return "IPCAMSETTING_REPEATERVC_AUTH_WEP128";
    case 4:
      return "IPCAMSETTING_REPEATERVC_AUTH_WPA";
    default:
      return "";
  }
}

std::string IPCamSetting_RepeaterVC::rowValue(const std::string& key) const {
  return platform::stringValue(m_sectDict_RepeaterSetting, key);
}

void IPCamSetting_RepeaterVC::viewWillAppear(bool animated) {
  // Set here and not in the constructor, because shared_from_this works only once a shared pointer
  // owns the page.
  nameField_->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(shared_from_this()));
  IPCamSetting_GroupForm::viewWillAppear(animated);
}

// Rebuilds the section, the row order and the row values from the edited record. The order of the
// add calls is the order in the table. On an iPad with the repeater on, a network name and mode 4,
// rowKeys_ holds three rows: enable, name, security.
void IPCamSetting_RepeaterVC::parseAllThings() {
  m_sectionTitlesList.clear();
  rowKeys_.clear();
  m_sectDict_RepeaterSetting = Value::object();
  m_SECTION_REPEATERSETTING = -1;
  auto& r = modifiedData();
  m_sectionTitlesList.push_back(kSection);
  m_SECTION_REPEATERSETTING = 0;
  auto add = [this](const char* key, std::string value) {
    rowKeys_.push_back(key);
    m_sectDict_RepeaterSetting[key] = std::move(value);
  };
  add(kRepeaterRowEnable, r.repeater_status ? "1" : "0");
  // The switch is set from the record on every parse. RepeterEnableChange flips the record without
  // reading the switch, so the two have to agree before the user touches it.
  m_switch_RepeaterEanble->setOn(r.repeater_status);
  // With the repeater off only the enable row is left. The name, mode and key stay in the record
  // and come back when it is turned on again.
  if (!r.repeater_status) return;
  // A camera repeating the joined network under its own name: that name and key are the offered
  // network's, once per record (the extend-name value no longer reads "0" afterwards).
  std::optional<std::string> name;
  // The comparison is with an optional holding "0", so an absent extend name does not match. The
  // writes go to the edited copy only. If the joined network's name is absent too, name stays
  // empty and no name row is added.
  if (r.repeater_APExtendName == std::optional<std::string>("0")) {
    name = r.repeater_wirelessSSID;
    r.repeater_APExtendName = name;
    r.repeater_APSSID = name;
    r.repeater_APPreShareKey = r.repeater_wirelessPreSharedKey;
  } else {
    name = r.repeater_APSSID;
  }
  if (name) add(kRowSSID, *name);
  // The security row exists on iPads only, and only for a mode that has a text.
  if (isPad() && (r.repeater_APWEPEncryption == 0 || isKeyMode(r.repeater_APWEPEncryption)))
    add(kRowSecurity, L(modeTextKey(r.repeater_APWEPEncryption)));
}

// The record is flipped first because parseAllThings builds the rows from it; the table is
// reloaded from those rows, and the comparison with the received copy comes last.
void IPCamSetting_RepeaterVC::RepeterEnableChange() {
  auto keep = shared_from_this();
  modifiedData().repeater_status = !modifiedData().repeater_status;
  parseAllThings();
  reloadTable(true);
  doCheckIsThereAnyModification();
}

void IPCamSetting_RepeaterVC::onApply() {
  // The panel goes once the hub takes the request; a refused one leaves it up.
  applyAll();
}

// Nothing is sent while the form does not count as modified.
void IPCamSetting_RepeaterVC::applyAll() {
  if (m_isModified) apply_Repeater();
}

// Returns whether the hub took the request, not whether the camera carried it out. A missing hub
// is handled like a refusal. On success the panel goes and the progress display comes up; on
// refusal the edits stay in the record.
bool IPCamSetting_RepeaterVC::apply_Repeater() {
  auto keep = shared_from_this();
  auto hub = TessaraGlobalHandler::sharedInstance();
  const auto& r = modifiedData();
  if (hub && hub->camSetRepeaterMode(m_key, r.repeater_status, r.getRepeaterDictionary())) {
    hidePanel();
    showProgress();
    return true;
  }
  // Refused: said, and the panel back so the user can mend and apply again. Phones have no
  // security row, so a key that does not suit the camera's mode can only be told here.
  std::string message = L("apply_failed");
  // The name is looked at before the key, so with both wrong the user is told about the name. With
  // a name present, mode 2 and a key of the wrong length, the message is the WEP64 hint. With the
  // repeater off, neither is looked at and the general message stands.
  if (r.repeater_status && r.repeater_APSSID.value_or("").empty())
    message = L("REPEATER_ERR_NAME_REQUIRED");
  else if (r.repeater_status && isKeyMode(r.repeater_APWEPEncryption) &&
           !r.checkRepeaterKeyLength(keyOfMode(r, r.repeater_APWEPEncryption).value_or("")))
    message = L(IPCamSetting_RepeaterSecurityKeyVC::placeholderKey(r.repeater_APWEPEncryption));
  showAlertWithTitle(L("failed_title"), message);
  return false;
}

void IPCamSetting_RepeaterVC::openSecurityPage() {
  // The record is shared, not copied, so a mode or key set on the security page is at once part of
  // what this form compares and sends.
  auto page = std::make_shared<IPCamSetting_RepeaterSecurity>(m_infoDict, modifiedRecord());
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

int64_t IPCamSetting_RepeaterVC::numberOfRowsInSection(TableView&, int64_t section) {
  // Phones show just the enable row however many keys were parsed; the network name appears there
  // as the row's detail text.
  return section == m_SECTION_REPEATERSETTING ? (isPad() ? static_cast<int64_t>(rowKeys_.size()) : 1) : 0;
}

std::shared_ptr<TableViewCell> IPCamSetting_RepeaterVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // A row past the end gives an empty key and so ends in the plain cell of the last branch.
  const std::string key = ip.row >= 0 && static_cast<size_t>(ip.row) < rowKeys_.size() ? rowKeys_[ip.row] : "";
  const auto& r = modifiedData();
  std::shared_ptr<PaddingTableViewCell> cell;
  if (key == kRepeaterRowEnable) {
    // The phone's subtitle style has room for the network name under the title. The detail label
    // is tested before use because a cell style may come without one.
    cell = std::make_shared<PaddingTableViewCell>(isPad() ? TableViewCellStyle::Default : TableViewCellStyle::Subtitle,
                                                  "CellEanble");
    cell->setAccessoryView(m_switch_RepeaterEanble);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    if (auto detail = cell->detailTextLabel()) detail->setText(r.repeater_status ? r.repeater_APSSID.value_or("") : "");
  } else if (key == kRowSSID) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellSSID");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    nameField_->setText(rowValue(kRowSSID));
    // There is one field for all reloads, so it is taken out of the earlier cell before the new
    // cell gets it.
    nameField_->removeFromSuperview();
    cell->contentView()->addSubview(nameField_);
  } else if (key == kRowSecurity) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "CellSecurity");
    if (auto detail = cell->detailTextLabel()) detail->setText(rowValue(kRowSecurity));
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  } else {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellRepeater");
  }
  styleCell(*cell);
  cell->textLabel()->setText(L(key));
  return cell;
}

void IPCamSetting_RepeaterVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto keep = shared_from_this();
  // Rows are told apart by key and not by position, since the security row's index depends on
  // whether a name row precedes it.
  if (ip.row >= 0 && static_cast<size_t>(ip.row) < rowKeys_.size() && rowKeys_[ip.row] == kRowSecurity) {
    openSecurityPage();
    return;
  }
  tv.deselectRowAtIndexPath(ip, true);
}

bool IPCamSetting_RepeaterVC::textFieldShouldReturn(TextField& f) {
  // Giving up the focus ends the editing, and textFieldDidEndEditing then stores the name.
  f.resignFirstResponder();
  return true;
}

void IPCamSetting_RepeaterVC::textFieldDidEndEditing(TextField& f) {
  auto keep = shared_from_this();
  f.resignFirstResponder();
  if (f.tag() != kNameTag) return;
  // The name reaches the record when editing ends, not with each key press. An empty name is
  // stored as well; apply_Repeater has a message for it when the hub refuses.
  modifiedData().repeater_APSSID = f.text();
  doCheckIsThereAnyModification();
}

// ---- the security page ----

const std::vector<std::pair<const char*, int32_t>>& IPCamSetting_RepeaterSecurity::modeRows() {
  // Pairs each row's title with the mode it stands for, in table order. Row index and mode differ:
  // row 1 is mode 2 and row 3 is mode 4, so a selection has to go through this list. The row
  // count, the cells and the selection all read it.
  static const std::vector<std::pair<const char*, int32_t>> kRows = {
      {"ROUTERSETTINGMAILENCRYPTVC_ENCRYPT_NONE", 0},
      {"IPCAMSETREPEATERSECURITY_TITLE_ROW_WEP64", 2},
      {"IPCAMSETREPEATERSECURITY_TITLE_ROW_WEP128", 3},
      {"IPCAMSETREPEATERSECURITY_TITLE_ROW_WPA", 4}};
  return kRows;
}

IPCamSetting_RepeaterSecurity::IPCamSetting_RepeaterSecurity(const Value& infoDict,
                                                             std::shared_ptr<IPCamSettingData> workingRecord)
    : TableViewController(TableViewStyle::Grouped, "IPCamSetting_RepeaterSecurity_iPad"),
      m_infoDict(infoDict),
      modifiedData(workingRecord ? std::move(workingRecord) : std::make_shared<IPCamSettingData>()) {
  // A null record was replaced by a fresh one above, so the dereference holds. The key page takes
  // a copy, and its delegate waits for viewDidLoad because shared_from_this is not usable in a
  // constructor.
  m_keyVC = std::make_shared<IPCamSetting_RepeaterSecurityKeyVC>(m_infoDict, *modifiedData);
}

std::optional<std::string> IPCamSetting_RepeaterSecurity::currentKey() const {
  return keyOfMode(*modifiedData, modifiedData->repeater_APWEPEncryption);
}

void IPCamSetting_RepeaterSecurity::parseAllThings() {
  m_sectionTitlesList.clear();
  // -1 stands for a section that is not shown; no section index of the table matches it.
  m_SECTION_MODE = m_SECTION_KEY = -1;
  hasKeyRow_ = false;
  m_sectionTitlesList.push_back(kSectionMode);
  m_SECTION_MODE = 0;
  const int32_t mode = modifiedData->repeater_APWEPEncryption;
  // Remembers the first known mode as the one to roll back to. Later parses leave it alone, so a
  // mode that is still waiting for its key does not replace it; only chooseMode and
  // doneKeyInputByCaller move it on.
  if ((mode == 0 || isKeyMode(mode)) && m_lastSelectMode == -1) m_lastSelectMode = mode;
  if (isKeyMode(mode)) {
    m_sectionTitlesList.push_back(kRepeaterSectionKey);
    m_SECTION_KEY = 1;
    // When the record has no key value for the mode, the section keeps its header but has no row.
    hasKeyRow_ = currentKey().has_value();
  }
}

// Mode 0, or a mode whose stored key already has a fitting length, is confirmed at once. Otherwise
// the key page opens and m_lastSelectMode keeps its old value. Going from 4 to 2 with an
// unsuitable first key puts 2 in the record while 4 stays remembered; Cancel then restores 4.
void IPCamSetting_RepeaterSecurity::chooseMode(int32_t mode) {
  auto keep = shared_from_this();
  // Written before the check because currentKey picks the key by the record's mode, and the key
  // page copies that mode when it is created.
  modifiedData->repeater_APWEPEncryption = mode;
  if (mode == 0) {
    m_lastSelectMode = 0;
  } else if (modifiedData->checkRepeaterKeyLength(currentKey().value_or(""))) {
    m_lastSelectMode = mode;
  } else {
    push_APKeyVC();
  }
  // The key section comes and goes with the mode, so the sections are worked out again. The table
  // is touched only once the view exists.
  parseAllThings();
  if (isViewLoaded()) tableView()->reloadData();
}

void IPCamSetting_RepeaterSecurity::push_APKeyVC() {
  // Cuts the earlier key page off, so that a late end of editing there can no longer reach the
  // record. The new page is built from the record as it is now and so shows the current mode's
  // key.
  if (m_keyVC) m_keyVC->m_delegate.reset();
  m_keyVC = std::make_shared<IPCamSetting_RepeaterSecurityKeyVC>(m_infoDict, *modifiedData);
  m_keyVC->m_delegate = std::dynamic_pointer_cast<RepeaterSecurityKeyVCDelegate>(shared_from_this());
  if (auto nav = navigationController()) nav->pushViewController(m_keyVC, true);
}

// Restores the mode only; the stored keys are left as they are. While no known mode has been seen,
// m_lastSelectMode is -1 and the record keeps its value.
void IPCamSetting_RepeaterSecurity::rollBackLastSecurityMode() {
  if (m_lastSelectMode != -1) modifiedData->repeater_APWEPEncryption = static_cast<int32_t>(m_lastSelectMode);
  parseAllThings();
  if (isViewLoaded()) tableView()->reloadData();
}

// A mode without a key accepts any text. A key of the wrong length brings up the hint for the mode
// as an alert, and the false result tells the key page to stay open or not to store the text.
bool IPCamSetting_RepeaterSecurity::checkKey(const std::string& key, IPCamSetting_RepeaterSecurityKeyVC&) {
  const int32_t mode = modifiedData->repeater_APWEPEncryption;
  if (!isKeyMode(mode)) return true;
  if (modifiedData->checkRepeaterKeyLength(key)) return true;
  IPCamSetting_RepeaterSecurityKeyVC::showAlertWithTitle("", L(IPCamSetting_RepeaterSecurityKeyVC::placeholderKey(mode)));
  return false;
}

// Writes the same field that keyOfMode reads: the first key for modes 2 and 3, the pre-shared key
// for 4. In other modes the text is dropped.
void IPCamSetting_RepeaterSecurity::setKey(const std::string& key, IPCamSetting_RepeaterSecurityKeyVC&) {
  const int32_t mode = modifiedData->repeater_APWEPEncryption;
  if (mode == 2 || mode == 3) modifiedData->repeater_APKey1 = key;
  if (mode == 4) modifiedData->repeater_APPreShareKey = key;
}

void IPCamSetting_RepeaterSecurity::cancelKeyInputByCaller(IPCamSetting_RepeaterSecurityKeyVC&) {
  rollBackLastSecurityMode();
}

// Makes the current mode the new one to roll back to. DoneClick calls it only after the key has
// passed checkKey and been stored.
void IPCamSetting_RepeaterSecurity::doneKeyInputByCaller(IPCamSetting_RepeaterSecurityKeyVC&) {
  const int32_t mode = modifiedData->repeater_APWEPEncryption;
  if (mode == 0 || isKeyMode(mode)) m_lastSelectMode = mode;
}

void IPCamSetting_RepeaterSecurity::viewDidLoad() {
  tableView()->setRowHeight(isPad() ? 66 : 44);
  // Connects the key page made by the constructor; pages made later get their delegate in
  // push_APKeyVC.
  m_keyVC->m_delegate = std::dynamic_pointer_cast<RepeaterSecurityKeyVCDelegate>(shared_from_this());
}

void IPCamSetting_RepeaterSecurity::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  // Parsed on every appearance, because the key page may have changed the key or rolled back the
  // mode while it was on top.
  parseAllThings();
  tableView()->reloadData();
  setTitle("");
}

void IPCamSetting_RepeaterSecurity::viewWillDisappear(bool animated) {
  TableViewController::viewWillDisappear(animated);
  setTitle(L("IPCAMSETTING_REPEATERSECURITY_TITLE"));
}

unsigned IPCamSetting_RepeaterSecurity::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

int64_t IPCamSetting_RepeaterSecurity::numberOfSectionsInTableView(TableView&) {
  return static_cast<int64_t>(m_sectionTitlesList.size());
}

int64_t IPCamSetting_RepeaterSecurity::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == m_SECTION_MODE) return static_cast<int64_t>(modeRows().size());
  if (section == m_SECTION_KEY) return hasKeyRow_ ? 1 : 0;
  return 0;
}

std::optional<std::string> IPCamSetting_RepeaterSecurity::titleForHeaderInSection(TableView&, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= m_sectionTitlesList.size()) return std::nullopt;
  return L(m_sectionTitlesList[static_cast<size_t>(section)]);
}

std::shared_ptr<TableViewCell> IPCamSetting_RepeaterSecurity::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == m_SECTION_MODE && static_cast<size_t>(ip.row) < modeRows().size()) {
    auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellMode");
    styleCell(*cell);
    const auto& [key, mode] = modeRows()[static_cast<size_t>(ip.row)];
    cell->textLabel()->setText(L(key));
    // The tick follows the record's mode, so a mode still waiting for its key is already ticked; a
    // rollback moves the tick back.
    cell->setAccessoryType(modifiedData->repeater_APWEPEncryption == mode ? TableViewCellAccessory::Checkmark
                                                                          : TableViewCellAccessory::None);
    return cell;
  }
  // Whatever is not a mode row is drawn as the key row, with the current mode's key as its detail
  // text.
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "CellKey");
  styleCell(*cell);
  cell->textLabel()->setText(L(kRowKey));
  if (auto detail = cell->detailTextLabel()) detail->setText(currentKey().value_or(""));
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  return cell;
}

// A tap on the key row opens the key page for the mode already set, without passing through
// chooseMode.
void IPCamSetting_RepeaterSecurity::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == m_SECTION_MODE && static_cast<size_t>(ip.row) < modeRows().size())
    chooseMode(modeRows()[static_cast<size_t>(ip.row)].second);
  else if (ip.section == m_SECTION_KEY)
    push_APKeyVC();
}

// ---- the key page ----

IPCamSetting_RepeaterSecurityKeyVC::IPCamSetting_RepeaterSecurityKeyVC(const Value& infoDict,
                                                                       const IPCamSettingData& record)
    : TableViewController(TableViewStyle::Grouped, "IPCamSetting_RepeaterSecurityKeyVC_iPad"),
      m_infoDict(infoDict),
      modifiedData(record) {
  // The field is made once with the page and lent to whichever cell shows it. What is typed leaves
  // the page only through the delegate, since modifiedData here is a copy.
  m_TFD = std::make_shared<TextField>(Rect{100, 15, 400, 20});
  m_TFD->setTextAlignment(TextAlignment::Left);
  m_TFD->setClearButtonMode(TextFieldViewMode::WhileEditing);
  m_TFD->setTag(kFieldTag);
  m_TFD->setSecureTextEntry(false);
  m_TFD->setTestId("repeater-key");
}

// The same text serves as the field's placeholder and as the message for a key of the wrong
// length.
std::string IPCamSetting_RepeaterSecurityKeyVC::placeholderKey(int64_t mode) {
  return mode == 2 ? "PLACEHOLDER_WEP64" : mode == 3 ? "PLACEHOLDER_WEP128" : mode == 4 ? "PLACEHOLDER_WPA" : "";
}

void IPCamSetting_RepeaterSecurityKeyVC::showAlertWithTitle(const std::string& title, const std::string& message) {
  myUIString::sharedInstance()->errorAlert(title, message, {}, 2305);
}

// Takes the mode and key from the page's copy, which is fixed at construction. This is why
// push_APKeyVC makes a new page for each opening instead of reusing the old one.
void IPCamSetting_RepeaterSecurityKeyVC::parseAllThings() {
  const int32_t mode = modifiedData.repeater_APWEPEncryption;
  hasSection_ = isKeyMode(mode);
  const auto key = keyOfMode(modifiedData, mode);
  hasRow_ = hasSection_ && key.has_value();
  m_TFD->setText(key.value_or(""));
  m_TFD->setPlaceholder(hasSection_ ? L(placeholderKey(mode)) : std::string());
}

void IPCamSetting_RepeaterSecurityKeyVC::viewDidLoad() {
  m_TFD->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(shared_from_this()));
  tableView()->setRowHeight(isPad() ? 66 : 44);
  // With the back button hidden, the bar offers Cancel and Done, and each of them settles what
  // becomes of the provisional mode.
  navigationItem().setHidesBackButton(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<IPCamSetting_RepeaterSecurityKeyVC>(weak.lock()); };
  auto presenter = myUIString::sharedInstance();
  navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(
      presenter->buttonString(2).value_or(L("UI_BTN_CANCEL")), BarButtonItemStyle::Bordered, [self](BarButtonItem&) {
        if (auto s = self()) s->CancelClick();
      }));
  navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
      presenter->buttonString(6).value_or(L("UI_BTN_DONE")), BarButtonItemStyle::Bordered, [self](BarButtonItem&) {
        if (auto s = self()) s->DoneClick();
      }));
  parseAllThings();
}

void IPCamSetting_RepeaterSecurityKeyVC::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  setTitle("");
}

void IPCamSetting_RepeaterSecurityKeyVC::viewWillDisappear(bool animated) {
  TableViewController::viewWillDisappear(animated);
  setTitle("");
}

void IPCamSetting_RepeaterSecurityKeyVC::leave() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// The order matters: the key is checked, then stored, then the mode is confirmed, and only then
// does the page close. A failed check returns early, so the page stays open with the text still in
// the field. Without a delegate there is nobody to store the key, and the page just closes.
void IPCamSetting_RepeaterSecurityKeyVC::DoneClick() {
  auto keep = shared_from_this();
  auto d = m_delegate.lock();
  if (!d) {
    leave();
    return;
  }
  const std::string key = m_TFD->text();
  if (!d->checkKey(key, *this)) return;
  d->setKey(key, *this);
  d->doneKeyInputByCaller(*this);
  leave();
}

void IPCamSetting_RepeaterSecurityKeyVC::CancelClick() {
  auto keep = shared_from_this();
  // The rollback runs before the pop, so the security page has its earlier mode back by the time
  // it appears again.
  if (auto d = m_delegate.lock()) d->cancelKeyInputByCaller(*this);
  leave();
}

int64_t IPCamSetting_RepeaterSecurityKeyVC::numberOfSectionsInTableView(TableView&) {
  return hasSection_ ? 1 : 0;
}

// No row is shown when the record holds no key value for the mode, even though the section itself
// is there.
int64_t IPCamSetting_RepeaterSecurityKeyVC::numberOfRowsInSection(TableView&, int64_t) {
  return hasRow_ ? 1 : 0;
}

std::optional<std::string> IPCamSetting_RepeaterSecurityKeyVC::titleForHeaderInSection(TableView&, int64_t) {
  return L(kKeySection);
}

std::shared_ptr<TableViewCell> IPCamSetting_RepeaterSecurityKeyVC::cellForRowAtIndexPath(TableView&, const IndexPath&) {
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellKey");
  styleCell(*cell);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(L(kKeyRow));
  // As on the form, the one field moves from the old cell to the new one.
  m_TFD->removeFromSuperview();
  cell->contentView()->addSubview(m_TFD);
  return cell;
}

bool IPCamSetting_RepeaterSecurityKeyVC::textFieldShouldReturn(TextField& f) {
  f.resignFirstResponder();
  return true;
}

void IPCamSetting_RepeaterSecurityKeyVC::textFieldDidEndEditing(TextField& f) {
  auto keep = shared_from_this();
  f.resignFirstResponder();
  if (f.tag() != kFieldTag) return;
  // A key that passes the check is stored as soon as editing ends, before Done is pressed; Done
  // checks the text again and also confirms the mode. A key that fails brings up the alert from
  // checkKey and is not stored.
  if (auto d = m_delegate.lock())
    if (d->checkKey(f.text(), *this)) d->setKey(f.text(), *this);
}

// Only the form can be opened by name. The other two pages need a record in their constructor and
// are created by the page that pushes them.
void registerRepeaterPages() {
  HubPages::registerPage("IPCamSetting_RepeaterVC", [] { return std::make_shared<IPCamSetting_RepeaterVC>(); });
}
