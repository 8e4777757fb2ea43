/*
 * Drives the motion and sound detection forms on one shared table base. Switch handlers flip flags
 * in the edited record, and parseAllThings turns those flags into section titles and rows that the
 * table callbacks look up by title key. The pushed setting pages hand their values back through
 * the delegate methods into that same record. Apply sends request dictionaries through the hub,
 * and the camera's replies reach onCameraDidReceiveData, which filters them by event and group.
 * Motion holds its recorder request until the motion answer is in, while sound sends both at once
 * and counts the answers down.
 */
#include "IPCamSetting_DetectionRoot.h"

#include <algorithm>

#include "Classes/CameraSettings/IPCamSetting_MDActiveArea.h"
#include "Classes/CameraSettings/IPCamSetting_SDThredsholdVC.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

constexpr uint64_t kDetectionEvConfigAnswer = 0x511;
constexpr uint64_t kDetectionEvConfigError = 0x50F;
// A text, since MD_sensitivity is one, while the sound level below is a plain int like SD_DB.
constexpr const char* kDefaultSensitivity = "30";
constexpr int32_t kDefaultLevel = 70;
// The setting row opens its page a moment after the selection shows.
constexpr auto kOpenDelay = std::chrono::milliseconds(100);

using platform::L;

// The lambda takes an unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string upperCode(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The answer's data dictionary and event code, when the answer carries one.
const Value* answerOf(const CameraResponseData& data, uint64_t& event) {
  // The pointer form of any_cast yields null instead of throwing when the answer holds another
  // type. The result points into data, so it must not outlive the callback's argument.
  const Value* d = std::any_cast<Value>(&data.data);
  event = d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value()))) : data.event;
  return d;
}

std::string onOff(bool on) {
  return on ? "1" : "0";
}

}  // namespace

// ---- shared form ----

IPCamSetting_DetectionRoot::IPCamSetting_DetectionRoot(std::string group, std::string titleKey,
                                                       std::string firstButtonKey, const std::string& applyButtonKey)
    : IPCamSetting_GroupForm(std::move(group), std::move(titleKey), std::move(firstButtonKey), applyButtonKey) {
  // The handlers are pure virtual in this class. Calling them from inside the lambda puts the call
  // off until a switch is used, when the derived page is complete.
  m_switch_enable = makeSwitch([this] { EnableChange(); });
  m_switch_Notification = makeSwitch([this] { NotificationChange(); });
}

// A missing list, or one that is not an array, counts as lacking the feature, and entries that are
// not texts are skipped. Both sides are upper-cased, so "sdcard" in the list matches "SDCARD".
bool IPCamSetting_DetectionRoot::hasFeature(const char* list, const std::string& code) const {
  const Value v = m_infoDict.value(list, Value());
  if (!v.is_array()) return false;
  for (const auto& e : v)
    if (e.is_string() && upperCode(e.get<std::string>()) == upperCode(code)) return true;
  return false;
}

// Either veto code in "feature" wins over the card: with "SDCARD" in both lists and "LR-M" in
// "feature" the result is false, and the record row stays away.
bool IPCamSetting_DetectionRoot::recordsToCard() const {
  return hasFeature("feature", "SDCARD") && hasFeature("device_feature", "SDCARD") && !hasFeature("feature", "LR-M") &&
         !hasFeature("feature", "CNVR-A");
}

// Rebuilds the rows from nothing out of the edited record, so it can be called after any change.
// The titles must go in with main first and setting second, because rowKeyAt relies on sections 0
// and 1. With detection off only the main section is left.
void IPCamSetting_DetectionRoot::parseAllThings() {
  m_SECTION_MAIN = m_SECTION_SETTING = -1;
  m_sectionTitlesList.clear();
  m_sectDict_main.clear();
  m_sectDict_setting.clear();
  m_sectionTitlesList.push_back(keys_.sectionMain);
  m_sectDict_main.emplace_back(keys_.rowEnable, onOff(detectionOn()));
  m_switch_enable->setOn(detectionOn());
  if (!detectionOn()) return;
  m_sectionTitlesList.push_back(keys_.sectionSetting);
  m_sectDict_setting.emplace_back(keys_.rowSetting, keys_.settingValue);
  // The record switch is set only when its row is shown, so without the row it keeps its earlier
  // position.
  if (recordsToCard() && supportsRecording()) {
    m_switch_Notification->setOn(recordingOn());
    m_sectDict_setting.emplace_back(keys_.rowRecord, onOff(recordingOn()));
  }
}

// Also notes which index each section got; both stay at -1 after a rebuild until the table asks
// here. An index past the titles gives 0 rows, and a title other than the main one counts as the
// setting section.
int64_t IPCamSetting_DetectionRoot::numberOfRowsInSection(TableView&, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= m_sectionTitlesList.size()) return 0;
  const std::string& title = m_sectionTitlesList[static_cast<size_t>(section)];
  if (title == keys_.sectionMain) {
    m_SECTION_MAIN = section;
    return static_cast<int64_t>(m_sectDict_main.size());
  }
  m_SECTION_SETTING = section;
  return static_cast<int64_t>(m_sectDict_setting.size());
}

// Title keys double as row identities: cell building, selection and height all compare against
// this result. With detection off the setting rows are empty, so section 1 gives "".
std::string IPCamSetting_DetectionRoot::rowKeyAt(const IndexPath& ip) const {
  const Rows* rows = ip.section == 0 ? &m_sectDict_main : ip.section == 1 ? &m_sectDict_setting : nullptr;
  if (!rows || ip.row < 0 || static_cast<size_t>(ip.row) >= rows->size()) return "";
  return (*rows)[static_cast<size_t>(ip.row)].first;
}

std::shared_ptr<TableViewCell> IPCamSetting_DetectionRoot::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  const std::string key = rowKeyAt(ip);
  std::shared_ptr<PaddingTableViewCell> cell;
  if (ip.section == 0) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, keys_.cellMain);
  } else if (key == keys_.rowRecord) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellNotification");
  } else {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, keys_.cellSetting);
  }
  cell->setPadding(isPad() ? 50 : 0);
  cell->setBackgroundColor(Color::white());
  cell->textLabel()->setNumberOfLines(0);
  cell->textLabel()->setLineBreakMode(LineBreakMode::WordWrap);
  cell->textLabel()->setText(L(key));
  // The cell is new on each call, but the switch is the page's own object, so its position and
  // handler carry over to the new cell.
  if (key == keys_.rowEnable || key == keys_.rowRecord) {
    cell->setAccessoryView(key == keys_.rowEnable ? m_switch_enable : m_switch_Notification);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setAccessoryType(TableViewCellAccessory::None);
  } else {
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  }
  return cell;
}

void IPCamSetting_DetectionRoot::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (rowKeyAt(ip) != keys_.rowSetting) {
    tv.deselectRowAtIndexPath(ip, true);
    return;
  }
  // The page may be closed within the delay. A weak reference lets it go, and the lock then fails,
  // so nothing is opened.
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::RunLoop::main().scheduleAfter(kOpenDelay, [weak] {
    if (auto page = std::dynamic_pointer_cast<IPCamSetting_DetectionRoot>(weak.lock())) page->openSettingPage();
  });
}

// Ends both kinds of switch change. The modified check comes last so that it compares the record
// with whatever afterRows has just set; the extra reference keeps the page alive through these
// calls.
void IPCamSetting_DetectionRoot::afterSwitch(const std::function<void()>& afterRows) {
  auto keep = shared_from_this();
  parseAllThings();
  if (afterRows) afterRows();
  reloadTable(true);
  doCheckIsThereAnyModification();
}

bool IPCamSetting_DetectionRoot::sent(bool accepted, bool editsWentOut) {
  if (accepted) {
    hidePanel();
    showProgress(editsWentOut);
    return true;
  }
  // The hub refused (a sensitivity out of range, no mask, an unknown camera): said at once, and the
  // panel stays so the change can be mended and applied again.
  showAlertWithTitle(L("failed_title"), L("apply_failed"));
  showPanel();
  return false;
}

// ---- motion ----

IPCamSetting_MDRootVC::IPCamSetting_MDRootVC()
    : IPCamSetting_DetectionRoot("MD", "motion_detection_title", "cancel", "apply") {
  // Filled by position in the order Keys declares its members, so reordering that struct would
  // silently put texts on the wrong rows. The sound form fills its keys the same way.
  keys_ = {"motion_detection_title", "motion_detection_switch", "more_settings_title", "active_area_title", "Area",
           "IPCAMSETMDROOTVC_TITLE_ROW_RECORD_BY_MD", "CellMD", "CellMDSetting"};
}

// Cameras with a PIR sensor get other wordings. Since rowEnable and rowRecord also identify rows,
// rows built under the old keys would no longer match; they have to be rebuilt after a change
// here.
void IPCamSetting_MDRootVC::setPageArguments(const Value& arguments) {
  IPCamSetting_DetectionRoot::setPageArguments(arguments);
  const bool pir = hasFeature("device_feature", "PIR");
  titleKey_ = pir ? "IPCAMSETTING_MDROOTVC_TITLE_PIR" : "motion_detection_title";
  keys_.sectionMain = pir ? "IPCAMSETMDROOTVC_TITLE_SECTION_MD_PIR" : "motion_detection_title";
  keys_.sectionSetting = pir ? "IPCAMSETMDROOTVC_TITLE_SECTION_MDSETTING_PIR" : "more_settings_title";
  keys_.rowEnable = pir ? "motion_detection_pir_switch" : "motion_detection_switch";
  keys_.rowRecord = pir ? "IPCAMSETMDROOTVC_TITLE_ROW_RECORD_BY_MD_PIR" : "IPCAMSETMDROOTVC_TITLE_ROW_RECORD_BY_MD";
}

bool IPCamSetting_MDRootVC::backHasChanges() const {
  // Back asks about the motion group alone: a change of recording by motion alone may leave
  // without the question.
  return !modifiedData().isEqualtoObj(originData(), "MD");
}

bool IPCamSetting_MDRootVC::differsFromOrigin() const {
  // The record-by-motion switch lives in the recorder group: a change there is a change too.
  return !modifiedData().isEqualtoObj(originData(), "MD") || !modifiedData().isEqualtoObj(originData(), "RECORDER");
}

void IPCamSetting_MDRootVC::EnableChange() {
  auto& r = modifiedData();
  // Flips the record's flag and does not read the switch, so one call means one change. Turning
  // detection off also drops recording, and turning it on again does not bring recording back.
  r.MD_status = !r.MD_status;
  if (!r.MD_status) r.setMDRecordingStatus(false);
  // Either way the switch goes, the sensitivity starts again from the default (after the rows,
  // before the modified check).
  afterSwitch([&r] { r.MD_sensitivity = kDefaultSensitivity; });
}

void IPCamSetting_MDRootVC::NotificationChange() {
  auto& r = modifiedData();
  r.setMDRecordingStatus(!r.MD_recordingStatus);
  // Only switching on affects the other detection: recording on motion ends recording on sound,
  // while switching it off leaves sound as it is.
  if (r.MD_recordingStatus) r.setSDRecordingStatus(false);
  afterSwitch();
}

// Changes the edited record only; the values travel to the camera with the next Apply.
void IPCamSetting_MDRootVC::updateSensitivity(const std::string& sensitivity, const std::string& mask) {
  modifiedData().MD_sensitivity = sensitivity;
  modifiedData().MD_mask = mask;
}

// The new page starts from the edited record, so edits not yet applied show there too. It reports
// back through this object's MDSettingDelegate side, found by a run-time cast.
void IPCamSetting_MDRootVC::openSettingPage() {
  auto page = std::make_shared<IPCamSetting_MDActiveArea>(m_infoDict, modifiedData(), m_snapshotImage);
  page->delegate = std::dynamic_pointer_cast<MDSettingDelegate>(shared_from_this());
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void IPCamSetting_MDRootVC::applyAll() {
  auto keep = shared_from_this();
  const auto& r = modifiedData();
  myGoogleAnalyticsWrapper::sendEvent("MD_Main", "MD_Switch", onOff(r.MD_status), 1);
  myGoogleAnalyticsWrapper::sendEvent("MDPIR_Main", "MDPIR_Switch", onOff(r.MD_pir), 1);
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Drops a recorder request still held from an earlier Apply, so the answer to this one cannot
  // send outdated values.
  m_pendingRecorder.reset();
  if (!sent(hub && hub->camSetMotionMode(m_key, r.MD_status, r.getMDDictionary()))) return;
  // Reached only when the hub took the motion request. The dictionary is built now, which fixes
  // the recorder values as they stood at this Apply.
  if (originData().recorder_isSetting) m_pendingRecorder = PendingRecorder{r.MD_recordingStatus, r.getRecorderDictionary()};
}

void IPCamSetting_MDRootVC::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  uint64_t event = 0;
  const Value* d = answerOf(data, event);
  if (!d) return;
  // A refused motion group takes its recording change with it.
  if (event == kDetectionEvConfigError) m_pendingRecorder.reset();
  if (event != kDetectionEvConfigAnswer) return;
  const Value others = d->value("Others", Value::object());
  const std::string type = upperCode(platform::stringValue(others, "TYPE"));
  if (type != "MD" && type != "RECORDER") return;
  if (type == "MD" && m_pendingRecorder) {
    // Moved out and cleared before sending, so a second motion answer finds nothing held and the
    // recorder request goes out once per Apply.
    const PendingRecorder pending = std::move(*m_pendingRecorder);
    m_pendingRecorder.reset();
    auto hub = TessaraGlobalHandler::sharedInstance();
    // It carries the recorder edits of the Apply, not what the user changed since.
    sent(hub && hub->camSetRecorderMode(m_key, pending.on, pending.param), false);
  }
  // Parsed into a fresh record because received flags only ever turn yes: in the page's own record
  // an earlier answer may already have set MD_isSetting, which would say nothing about this one.
  IPCamSettingData answer;
  answer.parseAllData(others);
  if (answer.MD_isSetting) {
    takeAnswer({"MD", "RECORDER"}, others);
    if (auto del = delegate.lock()) del->updateUserSetting(others);
  }
  parseAllThings();
  doCheckIsThereAnyModification();
  reloadTable();
}

double IPCamSetting_MDRootVC::heightForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Measured: a long title (PIR wording, larger text) wraps instead of running under the switch.
  const std::string key = rowKeyAt(ip);
  // Stays 0 for the row without a switch. On a pad the 100 covers the cell padding of 50 on both
  // sides: a table 768 wide with a switch 51 wide leaves 617 for the title.
  double accessory = 0;
  if (key == keys_.rowEnable) accessory = m_switch_enable->frame().width();
  if (key == keys_.rowRecord) accessory = m_switch_Notification->frame().width();
  const float width = static_cast<float>(tv.bounds().width() - accessory - (isPad() ? 100 : 0));
  return UILabel_AutoHeight::heightForFont(Font::boldSystemFont(18), width, L(key)) + 46 +
         UILabel_AutoHeight::heightForFont(Font::systemFont(14), width, "");
}

// ---- sound ----

IPCamSetting_SDRootVC::IPCamSetting_SDRootVC()
    : IPCamSetting_DetectionRoot("SD", "sound_detection_title", "UI_BTN_CANCEL") {
  keys_ = {"sound_detection_title", "sound_detection_switch", "more_settings_title", "detection_level_title",
           "Thredshold", "IPCAMSETSDROOTVC_TITLE_ROW_NOTIFICATION", "CellSD", "CellSDSetting"};
}

// Forgets answers still awaited from before, so the next matching answer is adopted at once.
void IPCamSetting_SDRootVC::viewWillAppear(bool animated) {
  IPCamSetting_DetectionRoot::viewWillAppear(animated);
  callBackCount_ = 0;
}

void IPCamSetting_SDRootVC::EnableChange() {
  auto& r = modifiedData();
  r.SD_status = !r.SD_status;
  // Recording on sound cannot outlast the detection itself, so it goes off too; switching
  // detection on later leaves it off.
  if (!r.SD_status) r.setSDRecordingStatus(false);
  // Either way the switch goes, the level starts again from the default (after the rows, before
  // the modified check).
  afterSwitch([&r] { r.SD_DB = kDefaultLevel; });
}

void IPCamSetting_SDRootVC::NotificationChange() {
  auto& r = modifiedData();
  r.setSDRecordingStatus(!r.SD_recordingStatus);
  // The mirror of the motion form's rule: recording on sound ends recording on motion, and
  // switching it off changes nothing there.
  if (r.SD_recordingStatus) r.setMDRecordingStatus(false);
  afterSwitch();
}

void IPCamSetting_SDRootVC::updateThredshold(int32_t level) {
  modifiedData().SD_DB = level;
}

void IPCamSetting_SDRootVC::openSettingPage() {
  auto page = std::make_shared<IPCamSetting_SDThredsholdVC>(m_infoDict, modifiedData());
  page->delegate = std::dynamic_pointer_cast<SDSettingDelegate>(shared_from_this());
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void IPCamSetting_SDRootVC::applyAll() {
  auto keep = shared_from_this();
  // Without a change nothing is sent and no answer is counted; the panel just goes away.
  if (!m_isModified) {
    hidePanel();
    return;
  }
  const auto& r = modifiedData();
  myGoogleAnalyticsWrapper::sendEvent("SD_Main", "SD_Switch", onOff(r.SD_status), 1);
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Every request counts as an answer to wait for, a refused one too: after a refusal the page
  // adopts no answer until it comes into view again.
  bool allTaken = hub && hub->camSetSoundDetMode(m_key, r.SD_status, r.getSDDictionary());
  bool anyTaken = allTaken;
  ++callBackCount_;
  if (r.recorder_isSetting) {
    const bool taken = hub && hub->camSetRecorderMode(m_key, r.SD_recordingStatus, r.getRecorderDictionary());
    allTaken = allTaken && taken;
    anyTaken = anyTaken || taken;
    ++callBackCount_;
  }
  // In a mixed outcome both calls run, and the refusal has to come second: the first hides the
  // panel, the second shows the alert and brings the panel back.
  if (anyTaken) sent(true);
  if (!allTaken) sent(false);
}

void IPCamSetting_SDRootVC::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  uint64_t event = 0;
  const Value* d = answerOf(data, event);
  if (!d) return;
  if (event == kDetectionEvConfigError) {
    myUIString::sharedInstance()->errorAlert("", platform::stringValue(*d, "TSI Error Code"), {}, kTagNotice);
    return;
  }
  if (event != kDetectionEvConfigAnswer) return;
  const Value others = d->value("Others", Value::object());
  const std::string type = upperCode(platform::stringValue(others, "TYPE"));
  if (type != "SD" && type != "RECORDER") return;
  // After an Apply with a recorder group the count is 2: the first answer makes it 1 and is passed
  // over, the second makes it 0 and is adopted. An answer nobody waited for takes 0 to -1, is
  // adopted as well, and the count is put back to 0.
  if (--callBackCount_ > 0) return;
  callBackCount_ = 0;
  IPCamSettingData answer;
  answer.parseAllData(others);
  if (answer.SD_isSetting) {
    takeAnswer({"SD", "RECORDER"}, others);
    if (auto del = delegate.lock()) del->updateUserSetting(others);
  }
  parseAllThings();
  doCheckIsThereAnyModification();
  reloadTable();
}

// Each name equals the className() of the page its factory makes, so the two have to change
// together. A factory builds a new page on every call.
void registerDetectionPages() {
  HubPages::registerPage("IPCamSetting_MDRootVC", [] { return std::make_shared<IPCamSetting_MDRootVC>(); });
  HubPages::registerPage("IPCamSetting_SDRootVC", [] { return std::make_shared<IPCamSetting_SDRootVC>(); });
}
