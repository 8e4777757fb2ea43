/*
 * Takes a folder page from appearing to leaving. Each appearance and each refresh asks for the
 * card status and for the folder in m_bigPath. When the answers are in, onCofigDone picks a layout
 * from what m_dataKeeper now holds under that path, and the table draws itself through the
 * subclass's folderRowCount, folderHeaderText and openFolderRow. A subclass has to set m_bigPath
 * before the page appears, since both the request and the layout choice read it.
 */
#include "SDPlayback_CardFolderVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

SDPlayback_CardFolderVC::SDPlayback_CardFolderVC(std::string nibName, Level level)
    : SDPlayback_RootFormVC(std::move(nibName)), m_level(std::move(level)) {}

void SDPlayback_CardFolderVC::viewDidLoad() {
  SDPlayback_RootFormVC::viewDidLoad();
  UILayout_Normal();
}

void SDPlayback_CardFolderVC::viewWillAppear(bool animated) {
  SDPlayback_RootFormVC::viewWillAppear(animated);
  initWithTitle();
  loadSDCardInfo();
}

void SDPlayback_CardFolderVC::initWithTitle() {
  navigationItem().setHidesBackButton(false);
  m_title = addDeviceTitle(TextAlignment::Center, m_level.titleTestId);
}

void SDPlayback_CardFolderVC::loadSDCardInfo() {
  TSI_getSDCardStatus();
  TSI_getSDCardListWithPath(m_bigPath);
}

// getFoldersByPath gives none both for a folder the card does not know and for one without
// entries, so either case ends in the empty layout.
void SDPlayback_CardFolderVC::resetUILayout() {
  if (auto hub = TessaraGlobalHandler::sharedInstance(); hub && hub->isShowProgressHUD()) hub->forceCloseProgressHUD();
  if (m_dataKeeper->getFoldersByPath(m_bigPath)) {
    applyLayout(kLayoutNormal, m_level.normalLayout);
  } else {
    applyLayout(kLayoutEmpty, "SDPlayback_AnyLevelVC_Empty_iPad");
  }
}

void SDPlayback_CardFolderVC::UILayout_Normal() {
  setArrowImage();
}

void SDPlayback_CardFolderVC::onRefresh() {
  SDPlayback_RootFormVC::onRefresh();
  loadSDCardInfo();
}

void SDPlayback_CardFolderVC::onSetting() {
  SDPlayback_RootFormVC::onSetting();
  changeEmptyViewPosition();
}

void SDPlayback_CardFolderVC::goBack() {
  // The pop takes off whatever page is on top, not this one by name, so it runs only while this
  // page is the top one and no transition is under way.
  if (isTransitioning()) return;
  if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
    nav->popViewControllerAnimated(true);
}

void SDPlayback_CardFolderVC::onTimesUp() {
  SDPlayback_RootFormVC::onTimesUp();
  goBack();
}

void SDPlayback_CardFolderVC::onCofigDone() {
  SDPlayback_RootFormVC::onCofigDone();
  folderAnswered();
  if (m_needReloadTable) {
    resetUILayout();
    m_needReloadTable = false;
  }
  if (m_isFormatting) {
    // The days page follows the format to its end and shows the card afterwards.
    handFormatToFirstPage();
    // The format is handed over even while a transition runs; only the way back is skipped then.
    if (!isTransitioning())
      if (auto nav = navigationController())
        UINavigationController_Extend::popToViewControllerCountDownAtIndex(*nav, m_level.depth, true);
  }
}

// ---- table ----

int64_t SDPlayback_CardFolderVC::numberOfSectionsInTableView(TableView& tv) {
  // The toolkit's section headers scroll with their rows (none stays pinned), so the space header
  // needs no invisible table header above it to scroll away with the list.
  tv.setTableHeaderView(nullptr);
  tv.setContentInset({});
  // Setting mode puts a section 0 with two settings rows ahead of the folder, which is why the row
  // count and the tap test for it first.
  return m_isSettingMode ? 2 : 1;
}

int64_t SDPlayback_CardFolderVC::numberOfRowsInSection(TableView&, int64_t section) {
  if (m_isSettingMode && section == 0) return 2;
  if (section == SECTION_LIST) return folderRowCount();
  return 0;
}

double SDPlayback_CardFolderVC::heightForHeaderInSection(TableView&, int64_t section) {
  // Height and view test the same condition, so the two agree; without a header text both fall
  // back to the base class.
  if (section == SECTION_LIST && folderHeaderText()) return UnderlinedTableViewHeader::getHeightWithSpacing(5);
  return heightForHeaderInSectionBase(section);
}

std::shared_ptr<View> SDPlayback_CardFolderVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section == SECTION_LIST)
    if (auto text = folderHeaderText()) {
      auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
      h->setText(*text);
      return h;
    }
  return viewForHeaderInSectionBase(section);
}

void SDPlayback_CardFolderVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Opening a row can change the navigation stack, so this reference holds the page until the row
  // is deselected.
  auto keep = shared_from_this();
  if (m_isSettingMode && ip.section == 0) {
    didSelectRowForSetting(tv, ip);
  } else {
    openFolderRow(ip);
  }
  tv.deselectRowAtIndexPath(ip, true);
}
