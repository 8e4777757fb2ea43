/*
 * Turns the card's answers into the days page. Each appearance and each refresh asks for the
 * status and the folder list; onCofigDone then has resetUILayout choose one of four layouts, and
 * follows a running format until it is over. Row count, row text and taps read the same day list
 * from m_dataKeeper, so a row number means the same day in all three. A tapped day and a date from
 * the popover lead the same way: an hours page pushed with the device and the day's name.
 */
#include "SDPlayback_FirstLevelVC.h"

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "SDPlaybackLayouts.h"
#include "SDPlayback_SecondLevelVC.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {
// Seconds between the end of a format and the call of doneForFormating.
constexpr double kFormatSettle = 0.4;
}  // namespace

SDPlayback_FirstLevelVC::SDPlayback_FirstLevelVC(const std::string& nibName, const Value& infoDict)
    : SDPlayback_RootFormVC(nibName) {
  // Takes the same way as a page that is made first and given its arguments later, so device and
  // title are set in one place.
  setPageArguments(Value{{"nibName", nibName}, {"infoDict", infoDict}});
}

SDPlayback_FirstLevelVC::~SDPlayback_FirstLevelVC() {
  // An open popover goes with the page it belongs to, without animation because the page will not
  // be there to see one end.
  if (m_pop_quickSearch) m_pop_quickSearch->dismissPopoverAnimated(false);
}

void SDPlayback_FirstLevelVC::setPageArguments(const Value& arguments) {
  // Anything but an object counts as no arguments, so the lookup below has an object to read.
  arguments_ = arguments.is_object() ? arguments : Value::object();
  setDevice(arguments_.value("infoDict", Value::object()));
  setTitle(platform::stringValue(m_infoDict, "name"));
}

void SDPlayback_FirstLevelVC::viewWillAppear(bool animated) {
  SDPlayback_RootFormVC::viewWillAppear(animated);
  initWithTitle();
  // The page bar is held weakly: a page without one, or one whose bar has gone, skips this step.
  if (auto list = pageCTL_.lock()) list->setSegmentEnable(true, kPageCode, *this);
  loadSDCardInfo();
}

void SDPlayback_FirstLevelVC::initWithTitle() {
  navigationItem().setHidesBackButton(true);
  m_title = addDeviceTitle(TextAlignment::Left, "sdplayback-title");
}

void SDPlayback_FirstLevelVC::loadSDCardInfo() {
  TSI_getSDCardStatus();
  TSI_getSDCardListWithPath(std::nullopt);
}

void SDPlayback_FirstLevelVC::forceJumpToLive() {
  if (auto list = pageCTL_.lock()) list->jumpToPage(0, true, *this);
}

void SDPlayback_FirstLevelVC::resetUILayout() {
  const auto status = m_dataKeeper->getObjectbyType(SDPlayback_DataKeeper::kSDCard, "SDCARD_Status");
  // Without a stored status the page asks the bar for page 0 but still goes on: the status then
  // counts as 0, which gives the NoAccess layout.
  if (!status) forceJumpToLive();
  if (auto hub = TessaraGlobalHandler::sharedInstance(); hub && hub->isShowProgressHUD()) hub->forceCloseProgressHUD();
  const int64_t s = status ? platform::intValue(*status) : 0;
  uint64_t type = kLayoutNormal;
  // Status 0, 4 or 6 gives NoAccess and 5 gives Format. Any other value leaves the choice to the
  // list's "num": status 1 with num 3 shows Normal, while num 0 or a missing num shows Empty.
  if (s == 0 || s == 4 || s == 6) {
    type = kLayoutNoAccess;
  } else if (s == 5) {
    type = kLayoutFormat;
  } else {
    const auto num = m_dataKeeper->getObjectbyType(SDPlayback_DataKeeper::kSDCardList, "num");
    type = num && platform::intValue(*num) > 0 ? kLayoutNormal : kLayoutEmpty;
  }
  // Indexed by the layout kind, so the order of the names has to follow the values of the kLayout
  // constants.
  static const char* kNames[] = {"SDPlayback_FirstLevelVC_Normal_iPad", "SDPlayback_FirstLevelVC_Empty_iPad",
                                 "SDPlayback_FirstLevelVC_NoAccess_iPad", "SDPlayback_FirstLevelVC_Format_iPad"};
  applyLayout(type, kNames[type]);
}

// UILayout_Format and UILayout_NoAccess test these labels for null, so labels of a layout that was
// replaced must not linger here.
void SDPlayback_FirstLevelVC::resetOutlets() {
  SDPlayback_RootFormVC::resetOutlets();
  m_noaccess_label_title.reset();
  m_noaccess_label_descrption.reset();
  m_format_label_title.reset();
  m_format_label_descrption.reset();
}

void SDPlayback_FirstLevelVC::UILayout_Normal() {
  setArrowImage();
}

void SDPlayback_FirstLevelVC::UILayout_Format() {
  if (m_format_label_title) m_format_label_title->setText("");
  if (m_format_label_descrption) m_format_label_descrption->setText(platform::localizedString("SD_INITIAL_ALERT"));
}

void SDPlayback_FirstLevelVC::UILayout_NoAccess() {
  if (m_noaccess_label_title) m_noaccess_label_title->setText(platform::localizedString("SD_ACCESS_ALERT_TITLE"));
  if (m_noaccess_label_descrption) m_noaccess_label_descrption->setText(platform::localizedString("SD_ACCESS_ALERT"));
}

void SDPlayback_FirstLevelVC::onRefresh() {
  SDPlayback_RootFormVC::onRefresh();
  loadSDCardInfo();
}

void SDPlayback_FirstLevelVC::onSetting() {
  SDPlayback_RootFormVC::onSetting();
  changeEmptyViewPosition();
}

// Puts up the NoAccess layout directly. resetUILayout would choose from the stored answers, which
// may date from an earlier request.
void SDPlayback_FirstLevelVC::onTimesUp() {
  SDPlayback_RootFormVC::onTimesUp();
  changeUILayoutWithnibName("SDPlayback_FirstLevelVC_NoAccess_iPad");
  UILayout_NoAccess();
}

void SDPlayback_FirstLevelVC::onCofigDone() {
  SDPlayback_RootFormVC::onCofigDone();
  if (m_needReloadTable) {
    resetUILayout();
    m_needReloadTable = false;
  }
  // The flag is read again after followFormatting, as that call may have changed it; the delayed
  // finish is meant only for a format this page still has in hand.
  if (m_isFormatting) {
    // The card's own status says when the format is over; it is read again while it formats.
    if (followFormatting() || !m_isFormatting) return;
    // The delayed call holds the page weakly, so it does not keep a closed page alive; if the page
    // is gone by then, nothing runs.
    std::weak_ptr<SDPlayback_RootFormVC> weak = std::dynamic_pointer_cast<SDPlayback_RootFormVC>(shared_from_this());
    platform::performAfter(
        this, kFormatSettle,
        [weak] {
          if (auto self = weak.lock()) self->doneForFormating();
        },
        "doneForFormating");
  }
}

void SDPlayback_FirstLevelVC::onNotify_SDCARD(const std::string& key, int64_t event, const Value& err, int64_t connType,
                                              const Value& param) {
  SDPlayback_RootFormVC::onNotify_SDCARD(key, event, err, connType, param);
  // A notification that carries SDCARD_Status is left to the base class call above. Any other one,
  // also one whose param is no object, lays the page out at once from the stored answers.
  const Value card = param.is_object() ? param.value("SDCARD", Value()) : Value();
  if (!card.is_object() || !card.contains("SDCARD_Status")) resetUILayout();
}

// ---- date picker ----

void SDPlayback_FirstLevelVC::onQuickSearch() {
  SDPlayback_RootFormVC::onQuickSearch();
  // Picker and popover are made together and kept until dropQuickSearch, so another tap before
  // that presents the same pair again.
  if (!m_pop_quickSearch) {
    m_quickSearchVC = std::make_shared<SDPlayback_QuickSearchVC>("SDPlayback_QuickSearchVC_iPad");
    m_quickSearchVC->setDelegate(std::dynamic_pointer_cast<SDPlayback_QuickSearchDelegate>(shared_from_this()));
    auto nav = std::make_shared<NavigationController>(m_quickSearchVC);
    m_pop_quickSearch = std::make_shared<PopoverController>(nav);
    m_pop_quickSearch->setDelegate(std::dynamic_pointer_cast<PopoverControllerDelegate>(shared_from_this()));
  }
  if (m_btn_QuickSearch) {
    auto parent = m_btn_QuickSearch->superview();
    m_pop_quickSearch->presentPopoverFromRect(m_btn_QuickSearch->frame(), parent ? parent.get() : view().get(), 1,
                                              true);
  }
}

void SDPlayback_FirstLevelVC::dropQuickSearch() {
  m_pop_quickSearch.reset();
  m_quickSearchVC.reset();
}

void SDPlayback_FirstLevelVC::SDPlayback_QuickSearch_onCancel(SDPlayback_QuickSearchVC&) {
  if (!m_pop_quickSearch) return;
  // The local reference keeps the popover alive through its own dismissal, even if the dismissal
  // callback clears the member meanwhile.
  auto keep = m_pop_quickSearch;
  keep->dismissPopoverAnimated(true);
  dropQuickSearch();
}

void SDPlayback_FirstLevelVC::SDPlayback_QuickSearch_onDone(SDPlayback_QuickSearchVC& picker, const std::string& day) {
  SDPlayback_QuickSearch_onCancel(picker);
  // Whether the card holds that day is the hours page's to find out (Empty when it does not).
  auto hours = std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", m_infoDict, day);
  if (auto nav = navigationController()) nav->pushViewController(hours, true);
}

void SDPlayback_FirstLevelVC::popoverControllerDidDismissPopover(PopoverController& popover) {
  // Only the current popover counts; a late callback from an earlier one must not drop its
  // successor.
  if (m_pop_quickSearch.get() == &popover) dropQuickSearch();
}

// ---- table ----

int64_t SDPlayback_FirstLevelVC::numberOfSectionsInTableView(TableView& tv) {
  // The toolkit's section headers scroll with their rows (none stays pinned), so the space header
  // needs no invisible table header above it to scroll away with the list.
  tv.setTableHeaderView(nullptr);
  tv.setContentInset({});
  // Setting mode adds a section 0 with the two settings rows ahead of the days.
  return m_isSettingMode ? 2 : 1;
}

int64_t SDPlayback_FirstLevelVC::numberOfRowsInSection(TableView&, int64_t section) {
  if (m_isSettingMode && section == 0) return 2;
  if (section == SECTION_LIST) {
    auto days = m_dataKeeper->getFoldersByPath(std::nullopt);
    return days ? static_cast<int64_t>(days->size()) : 0;
  }
  return 0;
}

double SDPlayback_FirstLevelVC::heightForHeaderInSection(TableView&, int64_t section) {
  if (section == SECTION_LIST) return UnderlinedTableViewHeader::getHeightWithSpacing(5);
  return heightForHeaderInSectionBase(section);
}

std::shared_ptr<View> SDPlayback_FirstLevelVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section == SECTION_LIST) {
    auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
    h->setText(platform::localizedString("PLAYBACK_PLAY_DATE"));
    return h;
  }
  return viewForHeaderInSectionBase(section);
}

std::string SDPlayback_FirstLevelVC::listRowText(const IndexPath& ip) const {
  auto days = m_dataKeeper->getFoldersByPath(std::nullopt);
  // A row past the end of the list, as when the list has shrunk since the table counted it, gets
  // an empty text.
  if (!days || ip.row >= static_cast<int64_t>(days->size())) return "";
  const std::string name = platform::stringValue((*days)[static_cast<size_t>(ip.row)], "path");
  // A folder name that is no date is shown as it stands: "20261213" becomes "Dec 13 2026", "misc"
  // stays "misc".
  return sdplayback::dayTitle(name).value_or(name);
}

void SDPlayback_FirstLevelVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Pushing a page can change who holds this one, so the reference keeps it until the row is
  // deselected.
  auto keep = shared_from_this();
  if (m_isSettingMode && ip.section == 0) {
    didSelectRowForSetting(tv, ip);
  } else if (auto days = m_dataKeeper->getFoldersByPath(std::nullopt);
             days && ip.row < static_cast<int64_t>(days->size())) {
    const Value& entry = (*days)[static_cast<size_t>(ip.row)];
    // An entry without a "path" has no day to open; its row is only deselected.
    if (entry.is_object() && entry.contains("path")) {
      auto hours = std::make_shared<SDPlayback_SecondLevelVC>("SDPlayback_SecondLevelVC_iPad", m_infoDict,
                                                              platform::stringValue(entry, "path"));
      if (auto nav = navigationController()) nav->pushViewController(hours, true);
    }
  }
  tv.deselectRowAtIndexPath(ip, true);
}
