/*
 * Lets the user pick between two values of "recycle" and reports the result to a delegate. The
 * constructor takes two equal copies of the recorder settings: m_dict_Recorder stays as the
 * reference, and row taps change m_dictModify_Recorder. Each change reloads the table, which puts
 * the check mark on the matching row. Done compares the two copies and passes on the edited one,
 * while Cancel just closes the page.
 */
#include "SDPlayback_Setting_IfFullVC.h"

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "SDPlaybackLayouts.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {
// "recycle" as the text the camera wrote, or none.
std::optional<std::string> recycleOf(const Value& r) {
  // Without the key there is no value, so no row gets a check mark and taps change nothing.
  if (!r.is_object() || !r.contains("recycle")) return std::nullopt;
  const Value& v = r.at("recycle");
  return v.is_string() ? v.get<std::string>() : platform::describe(v);
}
// Indexed by row, so the order must agree with the values in configureCell and
// didSelectRowAtIndexPath: row 0 is "1", row 1 is "0".
const char* kChoiceKeys[2] = {"PLAYBACK_SETTING_CELL2_SUB_CONTINUE", "PLAYBACK_SETTING_CELL2_SUB_STOP"};
}  // namespace

SDPlayback_Setting_IfFullVC::SDPlayback_Setting_IfFullVC(const std::string& nibName,
                                                         std::shared_ptr<const SDPlayback_DataKeeper> keeper)
    : ViewController(nibName), m_dataKeeper(std::move(keeper)) {
  registerSDPlaybackLayouts();
  // Without a keeper, or when its recorder entry is not an object, both copies stay empty objects.
  if (m_dataKeeper)
    if (auto r = m_dataKeeper->getDictWithType(SDPlayback_DataKeeper::kRecorder); r && r->is_object())
      m_dict_Recorder = *r;
  // Copied after the settings are read, so check_Recorder reports no change until a row is tapped.
  m_dictModify_Recorder = m_dict_Recorder;
}

void SDPlayback_Setting_IfFullVC::viewDidLoad() {
  ViewController::viewDidLoad();
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
  // shared_from_this needs the page to be owned by a shared_ptr already, which is why this is done
  // here and not in the constructor.
  auto self = std::dynamic_pointer_cast<SDPlayback_Setting_IfFullVC>(shared_from_this());
  if (m_table) {
    m_table->setDataSource(self);
    m_table->setDelegate(self);
  }
}

void SDPlayback_Setting_IfFullVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
  UILayout();
  if (m_table) m_table->reloadData();
}

void SDPlayback_Setting_IfFullVC::UILayout() {
  auto p = myUIString::sharedInstance();
  // The number beside each button picks its text from myUIString. A button the layout did not
  // connect is skipped, and a missing text becomes an empty title.
  for (auto [button, code] : {std::pair{m_btn_Cancel, 2}, std::pair{m_btn_Done, 1}}) {
    if (!button) continue;
    const std::string title = p->buttonString(code).value_or("");
    button->setTitle(title, StateNormal);
    button->setTitle(title, StateHighlighted);
  }
}

// Inside a navigation controller the dismissal goes through that controller, otherwise through the
// page itself.
void SDPlayback_Setting_IfFullVC::close() {
  if (auto nav = navigationController()) {
    nav->dismissViewControllerAnimated(true);
  } else {
    dismissViewControllerAnimated(true);
  }
}

void SDPlayback_Setting_IfFullVC::onCancel() {
  close();
}

void SDPlayback_Setting_IfFullVC::onDone() {
  // The page is closed before the delegate is told, and the delegate gets a reference to it. This
  // keeps the page alive through that call even if closing releases it.
  auto keep = shared_from_this();
  close();
  if (auto d = m_delegate.lock()) d->SDPlayback_Setting_IfFullVC_onDone(*this, m_dictModify_Recorder, check_Recorder());
}

bool SDPlayback_Setting_IfFullVC::check_Recorder() const {
  return compareWithKey("recycle", m_dictModify_Recorder, m_dict_Recorder);
}

// Returns true when the values differ, not when they match. A key present on one side only counts
// as a difference, and a key absent from both does not. Changing "1" to "0" gives true; tapping
// back to "1" gives false again.
bool SDPlayback_Setting_IfFullVC::compareWithKey(const std::string& key, const Value& a, const Value& b) {
  const bool inA = a.is_object() && a.contains(key), inB = b.is_object() && b.contains(key);
  if (inA != inB) return true;
  if (!inA) return false;
  return platform::describe(a.at(key)) != platform::describe(b.at(key));
}

double SDPlayback_Setting_IfFullVC::heightForHeaderInSection(TableView&, int64_t) {
  // The spacing of 5 is the same one viewForHeaderInSection passes to create, so the reserved
  // height and the view agree.
  return UnderlinedTableViewHeader::getHeightWithSpacing(5);
}

std::shared_ptr<View> SDPlayback_Setting_IfFullVC::viewForHeaderInSection(TableView&, int64_t) {
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(m_table ? m_table->bounds().width() : 540), 35, 5);
  h->setText(platform::localizedString("PLAYBACK_SETTING_CELL2_MAIN"));
  return h;
}

std::shared_ptr<View> SDPlayback_Setting_IfFullVC::viewForFooterInSection(TableView& tv, int64_t) {
  auto v = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 10});
  v->setBackgroundColor(Color::clear());
  return v;
}

std::shared_ptr<TableViewCell> SDPlayback_Setting_IfFullVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // A dequeued cell of another class fails the cast and is replaced by a new one.
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell");
  configureCell(*cell, ip);
  return cell;
}

void SDPlayback_Setting_IfFullVC::configureCell(TableViewCell& cell, const IndexPath& ip) const {
  cell.setBackgroundColor(Color::white());
  cell.setSelectionStyle(TableViewCellSelectionStyle::Blue);
  // Cleared first because a reused cell may still carry the check mark of the other row.
  cell.setAccessoryType(TableViewCellAccessory::None);
  // Guards the index into kChoiceKeys, which has two entries.
  if (ip.row < 0 || ip.row > 1) return;
  cell.textLabel()->setText(platform::localizedString(kChoiceKeys[ip.row]));
  // The row of the value: "1" keeps recording (row 0), "0" stops (row 1); anything else marks none.
  if (auto r = recycleOf(m_dictModify_Recorder)) {
    if ((*r == "1" && ip.row == 0) || (*r == "0" && ip.row == 1))
      cell.setAccessoryType(TableViewCellAccessory::Checkmark);
  }
  if (auto* p = dynamic_cast<PaddingTableViewCell*>(&cell)) p->setPadding(isPad() ? 50 : 0);
}

// Acts only when the tapped row is the opposite of the current value. Tapping the checked row
// changes nothing and needs no reload.
void SDPlayback_Setting_IfFullVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const auto r = recycleOf(m_dictModify_Recorder);
  if (!r) return;
  if (ip.row == 0 && *r == "0") {
    m_dictModify_Recorder["recycle"] = "1";
    tv.reloadData();
  } else if (ip.row == 1 && *r == "1") {
    m_dictModify_Recorder["recycle"] = "0";
    tv.reloadData();
  }
}
