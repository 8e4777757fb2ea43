#include "SDPlayback_SecondLevelVC.h"

#include <cstdio>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "SDPlaybackLayouts.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

SDPlayback_SecondLevelVC::SDPlayback_SecondLevelVC(const std::string& nibName, const Value& infoDict,
                                                   const std::string& day)
    : SDPlayback_RootFormVC(nibName), m_bigPath(day) {
  setDevice(infoDict);
}

std::string SDPlayback_SecondLevelVC::hourSpan(const std::string& day, const std::string& hour) {
  const auto start = sdplayback::hourTitle(day, hour);
  if (!start) return hour;
  // The next hour of the same day: the last hour's span ends at 12:00 AM.
  char next[8];
  std::snprintf(next, sizeof next, "%02ld", static_cast<long>((platform::intValueOf(hour) + 1) % 24));
  const auto end = sdplayback::hourTitle(day, next);
  if (!end) return hour;
  return *start + " - " + *end;
}

void SDPlayback_SecondLevelVC::viewDidLoad() {
  SDPlayback_RootFormVC::viewDidLoad();
  UILayout_Normal();
}

void SDPlayback_SecondLevelVC::viewWillAppear(bool animated) {
  SDPlayback_RootFormVC::viewWillAppear(animated);
  initWithTitle();
  loadSDCardInfo();
}

void SDPlayback_SecondLevelVC::initWithTitle() {
  navigationItem().setHidesBackButton(false);
  m_title = addDeviceTitle(TextAlignment::Center, "sdplayback-hours-title");
}

void SDPlayback_SecondLevelVC::loadSDCardInfo() {
  TSI_getSDCardStatus();
  TSI_getSDCardListWithPath(m_bigPath);
}

void SDPlayback_SecondLevelVC::resetUILayout() {
  if (auto hub = TessaraGlobalHandler::sharedInstance(); hub && hub->isShowProgressHUD()) hub->forceCloseProgressHUD();
  if (m_dataKeeper->getFoldersByPath(m_bigPath)) {
    applyLayout(kLayoutNormal, "SDPlayback_SecondLevelVC_iPad");
  } else {
    applyLayout(kLayoutEmpty, "SDPlayback_AnyLevelVC_Empty_iPad");
  }
}

void SDPlayback_SecondLevelVC::UILayout_Normal() {
  setArrowImage();
}

void SDPlayback_SecondLevelVC::onRefresh() {
  SDPlayback_RootFormVC::onRefresh();
  loadSDCardInfo();
}

void SDPlayback_SecondLevelVC::onSetting() {
  SDPlayback_RootFormVC::onSetting();
  changeEmptyViewPosition();
}

void SDPlayback_SecondLevelVC::goBack() {
  if (isTransitioning()) return;
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SDPlayback_SecondLevelVC::onTimesUp() {
  SDPlayback_RootFormVC::onTimesUp();
  goBack();
}

void SDPlayback_SecondLevelVC::onCofigDone() {
  SDPlayback_RootFormVC::onCofigDone();
  if (m_needReloadTable) {
    resetUILayout();
    m_needReloadTable = false;
  }
  if (m_isFormatting) {
    // The days page follows the format to its end and shows the card afterwards.
    handFormatToFirstPage();
    if (!isTransitioning())
      if (auto nav = navigationController())
        UINavigationController_Extend::popToViewControllerCountDownAtIndex(*nav, 2, true);
  }
}

void SDPlayback_SecondLevelVC::onSDCARD_CMD_Error() {
  auto keep = shared_from_this();
  SDPlayback_RootFormVC::onSDCARD_CMD_Error();
  goBack();
}

// ---- table ----

int64_t SDPlayback_SecondLevelVC::numberOfSectionsInTableView(TableView& tv) {
  // The toolkit's section headers scroll with their rows (none stays pinned), so the space header
  // needs no invisible table header above it to scroll away with the list.
  tv.setTableHeaderView(nullptr);
  tv.setContentInset({});
  return m_isSettingMode ? 2 : 1;
}

int64_t SDPlayback_SecondLevelVC::numberOfRowsInSection(TableView&, int64_t section) {
  if (m_isSettingMode && section == 0) return 2;
  if (section == SECTION_LIST) {
    auto hours = m_dataKeeper->getFoldersByPath(m_bigPath);
    return hours ? static_cast<int64_t>(hours->size()) : 0;
  }
  return 0;
}

double SDPlayback_SecondLevelVC::heightForHeaderInSection(TableView&, int64_t section) {
  if (section == SECTION_LIST && m_dataKeeper->getFoldersByPath(m_bigPath))
    return UnderlinedTableViewHeader::getHeightWithSpacing(5);
  return heightForHeaderInSectionBase(section);
}

std::shared_ptr<View> SDPlayback_SecondLevelVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section == SECTION_LIST && m_dataKeeper->getFoldersByPath(m_bigPath)) {
    auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
    h->setText(sdplayback::dayTitle(m_bigPath).value_or(""));
    return h;
  }
  return viewForHeaderInSectionBase(section);
}

std::string SDPlayback_SecondLevelVC::listRowText(const IndexPath& ip) const {
  auto hours = m_dataKeeper->getFoldersByPath(m_bigPath);
  if (!hours || ip.row >= static_cast<int64_t>(hours->size())) return "";
  const Value& entry = (*hours)[static_cast<size_t>(ip.row)];
  return entry.is_object() && entry.contains("path") ? hourSpan(m_bigPath, platform::stringValue(entry, "path")) : "";
}

void SDPlayback_SecondLevelVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto keep = shared_from_this();
  if (m_isSettingMode && ip.section == 0) {
    didSelectRowForSetting(tv, ip);
  } else if (auto hours = m_dataKeeper->getFoldersByPath(m_bigPath);
             hours && ip.row < static_cast<int64_t>(hours->size())) {
    const Value& entry = (*hours)[static_cast<size_t>(ip.row)];
    if (entry.is_object() && entry.contains("path")) {
      // The clip list is made by name: its folder registers it.
      if (auto clips = HubPages::make("SDPlayback_ThirdLevelVC")) {
        if (auto args = std::dynamic_pointer_cast<ArgumentsPage>(clips))
          args->setPageArguments(Value{{"nibName", "SDPlayback_ThirdLevelVC_iPad"},
                                       {"infoDict", m_infoDict},
                                       {"PathYMD", m_bigPath},
                                       {"PathHour", platform::stringValue(entry, "path")}});
        if (auto nav = navigationController()) nav->pushViewController(clips, true);
      }
    }
  }
  tv.deselectRowAtIndexPath(ip, true);
}
