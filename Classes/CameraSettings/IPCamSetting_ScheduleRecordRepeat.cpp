/*
 * Lets the user pick weekdays by editing a day mask kept as decimal text in the page's own copy of
 * the record. A tap goes to saveChanged, which expands the mask to seven characters, flips one,
 * packs it again, updates the tapped cell and tells the delegate. Cells and taps both read the
 * state through isChecked and mask(), so the text in the record is the one source of truth. Row
 * number, bit number and index into the day names are the same value throughout.
 */
#include "IPCamSetting_ScheduleRecordRepeat.h"

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"

using namespace platform::ui;
using platform::Value;

IPCamSetting_ScheduleRecordRepeat::IPCamSetting_ScheduleRecordRepeat(Value infoDict, const IPCamSettingData& data)
    : m_infoDict(std::move(infoDict)), modifiedData_(data) {
  // Reads the member, because the parameter has already been moved from.
  m_key = platform::stringValue(m_infoDict, "korvono");
  // The order is fixed by the mask: a name's position is its row and its bit, so moving one would
  // label the wrong day.
  for (const char* key : {"LBSTR_SUNDAY", "LBSTR_MONDAY", "LBSTR_TUESDAY", "LBSTR_WEDNESDAY", "LBSTR_THURSDAY",
                          "LBSTR_FRIDAY", "LBSTR_SATURDAY"})
    m_arrayWeek.push_back(platform::localizedString(key));
}

// Works from bit size-1 down to bit 0, so 5 with size 7 gives "0000101"; higher bits are dropped.
// The unsigned cast keeps the shift well defined for negative values. size must not exceed 64, as
// a longer shift is undefined.
std::string IPCamSetting_ScheduleRecordRepeat::getBitStringForNSInt(int64_t value, int size) {
  std::string out;
  for (int i = size - 1; i >= 0; --i) out += ((static_cast<uint64_t>(value) >> i) & 1u) ? '1' : '0';
  return out;
}

int64_t IPCamSetting_ScheduleRecordRepeat::getNSIntegerForBitString(const std::string& bits, bool biggerInLeft) {
  int64_t out = 0;
  const size_t n = bits.size();
  // Reading stops after 63 digits so the result fits a signed 64-bit integer without overflow.
  // Characters other than '1' count as 0, and empty text gives 0. For "0000101" the result is 5
  // with biggerInLeft and 80 without it.
  for (size_t i = 0; i < n && i < 63; ++i) {
    const char c = biggerInLeft ? bits[i] : bits[n - 1 - i];
    out = out * 2 + (c == '1' ? 1 : 0);
  }
  return out;
}

// Parsed from the text again on each call, so a tap shows up at once without a second copy of the
// mask to keep in step.
int64_t IPCamSetting_ScheduleRecordRepeat::mask() const {
  return platform::intValueOf(modifiedData_.recorder_scheduleDay.value_or(""));
}

bool IPCamSetting_ScheduleRecordRepeat::isChecked(int64_t row) const {
  // The range test comes first because shifting by a negative count is undefined.
  return row >= 0 && row < 7 && (mask() & (int64_t{1} << row)) != 0;
}

// Flips one day. Example: mask 62 is "0111110"; a tap on row 0 sets the last character, giving
// "0111111", and the record then holds "63".
void IPCamSetting_ScheduleRecordRepeat::saveChanged(const IndexPath& ip) {
  if (ip.row < 0 || ip.row > 6) return;
  const bool nowChecked = !isChecked(ip.row);
  std::string bits = getBitStringForNSInt(mask(), 7);
  // The highest bit is leftmost, so row 0 sits at index 6 and row 6 at index 0. The row check
  // above keeps the index inside the seven characters.
  bits[static_cast<size_t>(6 - ip.row)] = nowChecked ? '1' : '0';
  modifiedData_.recorder_scheduleDay = std::to_string(getNSIntegerForBitString(bits, true));
  // The table does not exist before loadView, yet the mask can still be changed. With a table,
  // just the tapped cell is altered and no reload is needed.
  if (m_table) {
    if (auto cell = m_table->cellForRowAtIndexPath(ip))
      cell->setAccessoryType(nowChecked ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
  }
  // The delegate is held weakly; if it is gone, the change stays in this page's copy.
  if (auto d = delegate.lock()) d->updateScheduleDay(*modifiedData_.recorder_scheduleDay);
}

void IPCamSetting_ScheduleRecordRepeat::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // The table must be made here, since viewDidLoad and viewWillAppear use it without a null test.
  m_table = std::make_shared<TableView>(v->bounds(), TableViewStyle::Grouped);
  m_table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->addSubview(m_table);
  setView(v);
}

void IPCamSetting_ScheduleRecordRepeat::viewDidLoad() {
  auto self = shared_from_this();
  m_table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(self));
  m_table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(self));
  m_table->setRowHeight(isPad() ? 66 : 44);
}

void IPCamSetting_ScheduleRecordRepeat::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  m_table->reloadData();
  setTitle("");
}

unsigned IPCamSetting_ScheduleRecordRepeat::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

std::shared_ptr<TableViewCell> IPCamSetting_ScheduleRecordRepeat::cellForRowAtIndexPath(TableView&,
                                                                                       const IndexPath& ip) {
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->setPadding(isPad() ? 50 : 0);
  cell->setBackgroundColor(Color::white());
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->setAccessoryType(isChecked(ip.row) ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
  // A row outside the week would index past the names, so it keeps a cell without text.
  if (ip.row >= 0 && ip.row < 7) cell->textLabel()->setText(m_arrayWeek[static_cast<size_t>(ip.row)]);
  return cell;
}

void IPCamSetting_ScheduleRecordRepeat::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto keep = shared_from_this();
  saveChanged(ip);
}

double IPCamSetting_ScheduleRecordRepeat::heightForHeaderInSection(TableView& tv, int64_t section) {
  // The spacing of 5 is also passed when viewForHeaderInSection creates the header; change the two
  // together.
  if (isPad()) return UnderlinedTableViewHeader::getHeightWithSpacing(5);
  return TableViewDelegate::heightForHeaderInSection(tv, section);
}

std::shared_ptr<View> IPCamSetting_ScheduleRecordRepeat::viewForHeaderInSection(TableView& tv, int64_t) {
  if (!isPad()) return nullptr;
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(platform::localizedString("IPCAMSETSCHEDULEVC_TITLE_ROW_REPEAT"));
  return h;
}
