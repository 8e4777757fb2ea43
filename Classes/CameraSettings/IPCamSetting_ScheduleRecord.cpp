/*
 * Shows the recorder part of the working record as a table of at most one section and writes edits
 * straight back into that record. parseAllThings turns the record into a list of row keys and
 * loads the switches and the time view; the table methods then work from that list. Switch and
 * time edits change the record and pass through afterEdit, which rebuilds the rows, reloads the
 * table and checks for modifications. Day edits come back from the pushed day page through
 * updateScheduleDay, which just stores the new mask. applyAll finally hands the recorder values to
 * the hub in one call.
 */
#include "IPCamSetting_ScheduleRecord.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {
constexpr double kDurationRowHeight = 360;

using platform::L;
}  // namespace

// The switches and the time view are created once here and live as long as the page, because
// parseAllThings sets their state before a cell exists to show them. The callbacks hold a plain
// this, so a switch owned by the page does not own the page in return.
IPCamSetting_ScheduleRecord::IPCamSetting_ScheduleRecord()
    : IPCamSetting_GroupForm("RECORDER", kSection, "UI_BTN_CANCEL") {
  m_switch_Enable = makeSwitch([this] { RecordEnableChange(); });
  m_switch_ContinueEanble = makeSwitch([this] { ContinueEnableChange(); });
  m_durationView = ScheduleDurationView::create();
}

void IPCamSetting_ScheduleRecord::viewDidLoad() {
  IPCamSetting_GroupForm::viewDidLoad();
  // Set here and not in the constructor, because shared_from_this needs a shared pointer that
  // already owns the object.
  m_durationView->delegate = std::dynamic_pointer_cast<ScheduleDurationViewDelegate>(shared_from_this());
}

std::string IPCamSetting_ScheduleRecord::summaryKey(const std::string& maskText) {
  const int64_t mask = platform::intValueOf(maskText);
  // Bit 0 is Sunday and bit 6 Saturday, so 1, 64 and 65 are the masks with weekend days alone. The
  // order of the tests matters: 63 (Sunday to Friday) fails this one and is caught by the 0x41
  // test as "both", while 62 (Monday to Friday) passes through to "weekdays".
  if (mask == 1 || mask == 64 || mask == 65) return "IPCAMSETTING_SCHEDULERECORD_REPEAT_WEEKENDS";
  if ((mask & 0x41) != 0) return "IPCAMSETTING_SCHEDULERECORD_REPEAT_BOTH";
  // No day at all is not "weekdays": it records on no day.
  if ((mask & 0x7f) == 0) return "IPCAMSETTING_SCHEDULERECORD_REPEAT_NONE";
  return "IPCAMSETTING_SCHEDULERECORD_REPEAT_WEEKDAYS";
}

std::string IPCamSetting_ScheduleRecord::rowValue(const std::string& key) const {
  return platform::stringValue(m_sectDict_Schedule, key);
}

// Rebuilds rows, section index and control states from the working record, starting from empty so
// that it can run after every edit. The early returns form a ladder: with recording off, at most
// the enable row is listed, and without schedule mode the day and time rows are left out.
void IPCamSetting_ScheduleRecord::parseAllThings() {
  m_SECTION_SCHEDULE = -1;
  m_sectionTitlesList.clear();
  rows_.clear();
  m_sectDict_Schedule = Value::object();
  const auto& r = modifiedData();
  // Adds the section the first time a row needs it and does nothing on later calls. A record that
  // yields no row therefore leaves no section, and m_SECTION_SCHEDULE stays -1.
  auto addSection = [this] {
    if (m_SECTION_SCHEDULE >= 0) return;
    m_SECTION_SCHEDULE = static_cast<int64_t>(m_sectionTitlesList.size());
    m_sectionTitlesList.push_back(kSection);
  };
  // The key goes into rows_ for the order and into the dictionary for the text, so rowValue can
  // look a row up by key.
  auto addRow = [this](const char* key, const std::string& value) {
    rows_.push_back(key);
    m_sectDict_Schedule[key] = value;
  };
  if (r.recorder_supportRecord) {
    addSection();
    m_switch_Enable->setOn(r.recorder_enable);
    addRow(kRowEnable, r.recorder_enable ? "1" : "0");
  }
  if (!r.recorder_enable) return;
  if (r.recorder_supportScheduleMode) {
    addSection();
    // The switch stands for continuous recording, the opposite of schedule mode, hence the
    // negation.
    m_switch_ContinueEanble->setOn(!r.recorder_scheduleMode);
    addRow(kRowContinue, r.recorder_scheduleMode ? "1" : "0");
  }
  if (!r.recorder_scheduleMode) return;
  if (r.recorder_scheduleDay) {
    addSection();
    addRow(kRowRepeat, L(summaryKey(*r.recorder_scheduleDay)));
  }
  // Both times must be present: the time view edits them as a pair, so one alone gives no row.
  if (r.recorder_scheduleTimeStart && r.recorder_scheduleTimeStop) {
    addSection();
    m_durationView->setFromTimeString(*r.recorder_scheduleTimeStart);
    m_durationView->setToTimeString(*r.recorder_scheduleTimeStop);
    addRow(kRowDuration, "");
  }
}

// The rows have to be rebuilt before the reload, since the table asks rows_ for its counts and
// cells.
void IPCamSetting_ScheduleRecord::afterEdit() {
  parseAllThings();
  reloadTable(true);
  doCheckIsThereAnyModification();
}

void IPCamSetting_ScheduleRecord::RecordEnableChange() {
  auto keep = shared_from_this();
  // The record is flipped without reading the switch; parseAllThings then sets the switch from the
  // record, so the two agree again.
  modifiedData().recorder_enable = !modifiedData().recorder_enable;
  afterEdit();
}

void IPCamSetting_ScheduleRecord::ContinueEnableChange() {
  auto keep = shared_from_this();
  // Passing the current schedule mode asks for the other state: in schedule mode the switch was
  // off, so true is passed to turn continuous recording on.
  modifiedData().setContinueRecord(modifiedData().recorder_scheduleMode);
  afterEdit();
}

void IPCamSetting_ScheduleRecord::onDurationChanged() {
  auto keep = shared_from_this();
  auto& r = modifiedData();
  // Times are taken over just while the time row can apply, with recording on and schedule mode
  // set. Otherwise the record keeps its times, and the rebuild in afterEdit goes by the record.
  if (r.recorder_scheduleMode && r.recorder_enable) {
    r.recorder_scheduleTimeStart = m_durationView->getFromTimeString();
    r.recorder_scheduleTimeStop = m_durationView->getToTimeString();
  }
  afterEdit();
}

// Called by the day page on a tap, normally while that page covers this one. It writes the mask
// and nothing more; rows and modification check are not touched here.
void IPCamSetting_ScheduleRecord::updateScheduleDay(const std::string& mask) {
  modifiedData().recorder_scheduleDay = mask;
}

std::shared_ptr<IPCamSetting_ScheduleRecordRepeat> IPCamSetting_ScheduleRecord::openRepeat() {
  auto keep = shared_from_this();
  // The day page copies the record it is given, so its taps reach this form's record through the
  // delegate and not through shared data. The page is returned even when there is no navigation
  // controller to push it.
  auto page = std::make_shared<IPCamSetting_ScheduleRecordRepeat>(m_infoDict, modifiedData());
  page->delegate = std::dynamic_pointer_cast<RecordingSettingDelegate>(keep);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
  return page;
}

void IPCamSetting_ScheduleRecord::onApply() {
  // The panel goes once the hub takes the request (a refusal keeps it for another try).
  applyAll();
}

void IPCamSetting_ScheduleRecord::applyAll() {
  if (!m_isModified) return;
  auto keep = shared_from_this();
  const auto& r = modifiedData();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // A missing hub takes the same path as a refusal: the alert appears and the panel stays. On
  // success the progress display is started here but not ended here.
  if (hub && hub->camSetRecorderMode(m_key, r.recorder_enable, r.getRecorderDictionary())) {
    hidePanel();
    showProgress();
    return;
  }
  // A refused request would otherwise pass unnoticed: say so, with the panel kept for a retry.
  showAlertWithTitle("", translateToMultiLanguage("apply_failed"));
}

void IPCamSetting_ScheduleRecord::applyCancelClick(Control* sender) {
  // The base runs first, so m_clickBack is tested as the base leaves it.
  IPCamSetting_GroupForm::applyCancelClick(sender);
  // Discarding leaves this page, from the panel as from Back (which the form pops itself).
  if (!m_clickBack)
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- table ----

int64_t IPCamSetting_ScheduleRecord::numberOfRowsInSection(TableView&, int64_t section) {
  // While no section exists the index is -1, which matches no real section, so the count is 0.
  return section == m_SECTION_SCHEDULE ? static_cast<int64_t>(rows_.size()) : 0;
}

std::shared_ptr<TableViewCell> IPCamSetting_ScheduleRecord::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // A row outside the list gets an empty key, which matches no row and ends as a bare cell in the
  // last branch.
  const std::string key = ip.row >= 0 && static_cast<size_t>(ip.row) < rows_.size() ? rows_[ip.row] : "";
  std::shared_ptr<PaddingTableViewCell> cell;
  if (key == kRowEnable || key == kRowContinue) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default,
                                                  key == kRowEnable ? "Cell_Enable" : "Cell_Continue");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setAccessoryType(TableViewCellAccessory::None);
    // New cells are built on each request, but they share the page's one switch per row, so its
    // state outlives a reload.
    cell->setAccessoryView(key == kRowEnable ? m_switch_Enable : m_switch_ContinueEanble);
    cell->textLabel()->setText(L(key));
  } else if (key == kRowRepeat) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell_Repeat");
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    cell->textLabel()->setText(L(key));
    if (auto d = cell->detailTextLabel()) {
      d->setText(rowValue(kRowRepeat));
      d->setTextColor(Color::darkGray());  // the platform's detail grey reads under 4.5:1 on white
    }
  } else {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell_Duration");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    if (key == kRowDuration) {
      // The time view leaves 100 points of the row free on a pad and 20 on a phone, up to 600
      // wide: a 1024-point row gives 600, a 375-point row gives 355.
      const double w = tv.bounds().width();
      // A phone's row is narrower than the view's 600 points: the view takes the row's width.
      const double viewWidth = std::min(600.0, w - (isPad() ? 100.0 : 20.0));
      const double fontSize = isPad() ? 17 : 15;
      auto title = std::make_shared<Label>(Rect{15, 0, w - 140, 60});
      title->setFont(cell->textLabel()->font().withSize(fontSize));
      title->setText(L(key));
      cell->contentView()->addSubview(title);
      // The one time view moves from cell to cell, so it is taken out of the old cell before it
      // joins the new one.
      m_durationView->removeFromSuperview();
      m_durationView->setFrame({isPad() ? 30.0 : 10.0, 70, viewWidth, 300});
      cell->contentView()->addSubview(m_durationView);
    }
  }
  cell->setPadding(isPad() ? 50 : 0);
  cell->setBackgroundColor(Color::white());
  return cell;
}

void IPCamSetting_ScheduleRecord::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto keep = shared_from_this();
  // Just the repeat row reacts to a tap; the others are worked through their switch or the time
  // view.
  if (ip.row >= 0 && static_cast<size_t>(ip.row) < rows_.size() && rows_[ip.row] == kRowRepeat) openRepeat();
}

double IPCamSetting_ScheduleRecord::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.row >= 0 && static_cast<size_t>(ip.row) < rows_.size() && rows_[ip.row] == kRowDuration)
    return kDurationRowHeight;
  return isPad() ? 66 : 44;
}

void registerSchedulePages() {
  // The name matches className(), and the factory makes a new page on each call.
  HubPages::registerPage("IPCamSetting_ScheduleRecord", [] { return std::make_shared<IPCamSetting_ScheduleRecord>(); });
}
