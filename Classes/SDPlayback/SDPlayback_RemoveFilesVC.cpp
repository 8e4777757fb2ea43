/*
 * Keeps a tick for each row in m_dict_allSectionStatus and a count of the ticked clips in
 * m_selectedCount, and turns them into one delete request. A tap on Done leads through
 * onVirtualDone and the confirming alert to onDone, which joins the names and hands them to the
 * base class. From then on m_deleting locks the rows and buttons until an answer, an error or the
 * time-out comes back through the overridden base hooks. Those hooks clear the state, tell the
 * user what was kept and leave the page.
 */
#include "SDPlayback_RemoveFilesVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "SDCard.h"
#include "SDPlayback_FileListCell.h"
#include "SDPlayback_ThirdLevelVC.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

SDPlayback_RemoveFilesVC::SDPlayback_RemoveFilesVC(const std::string& nibName, const Value& infoDict,
                                                   const std::string& pathYMD, const std::string& pathHour,
                                                   const std::vector<std::string>& names,
                                                   const std::map<std::string, std::string>& snapshots,
                                                   const std::map<std::string, std::string>& clips)
    : SDPlayback_RootFormVC(nibName),
      m_YMDPath(pathYMD),
      m_HHPath(pathHour),
      m_dict_Snapshot(snapshots),
      m_dict_MP4(clips) {
  // Has to run before the password is read, because it fills m_infoDict.
  setDevice(infoDict);
  m_password = platform::stringValue(m_infoDict, "password");
  m_bigPath = pathYMD + "/" + pathHour;
  // The row that chooses everything takes index 0, so table rows and array indexes match, and
  // loops over clips start at 1.
  m_allMP4FileNameArray.push_back(kAllRow);
  m_allMP4FileNameArray.insert(m_allMP4FileNameArray.end(), names.begin(), names.end());
  for (const auto& n : m_allMP4FileNameArray) m_dict_allSectionStatus[n] = false;
}

// In a list joined by ":" a clip called "a:b" would be read as the two files "a" and "b".
bool SDPlayback_RemoveFilesVC::canBeChosen(const std::string& name) {
  return name.find(':') == std::string::npos;
}

// A row without an entry counts as not chosen, and the lookup adds none.
bool SDPlayback_RemoveFilesVC::isChosen(const std::string& row) const {
  auto it = m_dict_allSectionStatus.find(row);
  return it != m_dict_allSectionStatus.end() && it->second;
}

// With the rows All, "a", "b:c" and "d" the result is 2: the first row is skipped and "b:c" cannot
// be chosen.
int64_t SDPlayback_RemoveFilesVC::choosableCount() const {
  int64_t n = 0;
  for (size_t i = 1; i < m_allMP4FileNameArray.size(); ++i)
    if (canBeChosen(m_allMP4FileNameArray[i])) ++n;
  return n;
}

// ---- life cycle ----

void SDPlayback_RemoveFilesVC::viewDidLoad() {
  SDPlayback_RootFormVC::viewDidLoad();
  if (m_table) {
    m_table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
    m_table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
  }
  // Sets the tip right away; the base class calls the same hook again when it applies the normal
  // layout.
  UILayout_Normal();
}

void SDPlayback_RemoveFilesVC::UILayout_Normal() {
  if (m_tips) m_tips->setText(platform::localizedString("PLAYBACK_TABLE_REMOVE_TIP"));
}

void SDPlayback_RemoveFilesVC::viewWillAppear(bool animated) {
  // The base copies the shared settings flag into m_isSettingMode and derives SECTION_LIST from
  // it, so both can be overridden only after this call. The shared flag itself keeps its value for
  // the other pages.
  SDPlayback_RootFormVC::viewWillAppear(animated);
  // The list has no settings section.
  m_isSettingMode = false;
  SECTION_LIST = 0;
  initWithTitle();
}

void SDPlayback_RemoveFilesVC::initWithTitle() {
  auto& item = navigationItem();
  item.setHidesBackButton(true);
  std::weak_ptr<SDPlayback_RemoveFilesVC> weak =
      std::static_pointer_cast<SDPlayback_RemoveFilesVC>(shared_from_this());
  m_btn_Cancel = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("UI_BTN_CANCEL"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onCancel();
      });
  m_btn_Done = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("UI_BTN_DONE"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onVirtualDone();
      });
  if (m_btn_Cancel->customView()) m_btn_Cancel->customView()->setTestId("sdplayback-remove-cancel");
  if (m_btn_Done->customView()) m_btn_Done->customView()->setTestId("sdplayback-remove-done");
  // The buttons are built anew at each appearance, so their state is worked out from the selection
  // and the running delete instead of being carried over.
  m_btn_Done->setEnabled(m_selectedCount > 0 && !m_deleting);
  m_btn_Cancel->setEnabled(!m_deleting);
  item.setLeftBarButtonItem(m_btn_Cancel);
  item.setRightBarButtonItem(m_btn_Done);
}

void SDPlayback_RemoveFilesVC::setButtonsEnabled(bool on) {
  if (m_btn_Done) m_btn_Done->setEnabled(on);
  if (m_btn_Cancel) m_btn_Cancel->setEnabled(on);
}

void SDPlayback_RemoveFilesVC::goBack() {
  // A call during a transition is dropped, not queued. The test below then makes sure this page is
  // on top, since popping would otherwise remove a different page.
  if (isTransitioning()) return;
  if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
    nav->popViewControllerAnimated(true);
}

void SDPlayback_RemoveFilesVC::onCancel() {
  goBack();
}

// ---- choosing ----

void SDPlayback_RemoveFilesVC::setSelectedNone() {
  // This includes the All row, which has its own entry in the map.
  for (auto& [name, chosen] : m_dict_allSectionStatus) chosen = false;
  m_selectedCount = 0;
  if (m_btn_Done) m_btn_Done->setEnabled(false);
}

// The All row is ticked but not counted, so m_selectedCount stays comparable with
// choosableCount(). With All, "a" and "b:c" the first two are ticked and the count is 1.
void SDPlayback_RemoveFilesVC::setSelectedAll() {
  m_selectedCount = 0;
  for (auto& [name, chosen] : m_dict_allSectionStatus) {
    chosen = name == kAllRow || canBeChosen(name);
    if (chosen && name != kAllRow) ++m_selectedCount;
  }
  // With no clips at all Done still leaves the page (it asks nothing).
  if (m_btn_Done) m_btn_Done->setEnabled(true);
}

void SDPlayback_RemoveFilesVC::setListedNames(std::map<std::string, std::string> clips,
                                              std::map<std::string, std::string> snapshots) {
  m_dict_MP4Name = std::move(clips);
  m_dict_SnapshotName = std::move(snapshots);
}

// With "c1" listed with the snapshot "c1.jpg" and "c2" without one, and both chosen, the result is
// "c1.jpg:c1.mp4:c2.mp4". No choice gives an empty string.
std::string SDPlayback_RemoveFilesVC::getDeleteNames() const {
  std::string names;
  auto add = [&names](const std::string& n) { names += (names.empty() ? "" : ":") + n; };
  for (size_t i = 1; i < m_allMP4FileNameArray.size(); ++i) {
    const std::string& n = m_allMP4FileNameArray[i];
    if (!isChosen(n) || !canBeChosen(n)) continue;
    // Exactly the files the card listed: a snapshot only when there is one, each name as written.
    if (auto s = m_dict_SnapshotName.find(n); s != m_dict_SnapshotName.end()) {
      add(s->second);
    } else if (m_dict_SnapshotName.empty() && m_dict_MP4Name.empty() && m_dict_Snapshot.contains(n)) {
      // When no listed names were handed over at all, the snapshot address map stands in: an entry
      // there means a snapshot exists, and its name is built from the base name.
      add(n + ".jpg");
    }
    const auto c = m_dict_MP4Name.find(n);
    add(c != m_dict_MP4Name.end() ? c->second : n + ".mp4");
  }
  return names;
}

void SDPlayback_RemoveFilesVC::onNotify_SDCARD_LIST(const std::string& key, int64_t event, const Value& err,
                                                    int64_t connType, const Value& param) {
  // The refusals are stored before the base call, because that call can complete the wait and run
  // onCofigDone, which reads m_notDeleted.
  if (m_deleting)
    if (auto kept = SDCard::deleteAnswer(param)) m_notDeleted = *kept;
  SDPlayback_RootFormVC::onNotify_SDCARD_LIST(key, event, err, connType, param);
}

void SDPlayback_RemoveFilesVC::onSDCARD_CMD_Error() {
  // Leaving the page below may release it while this method is still running.
  auto keep = shared_from_this();
  SDPlayback_RootFormVC::onSDCARD_CMD_Error();
  if (!m_deleting) return;
  // The camera refused the whole delete: nothing was removed. The user is told, and the clip list
  // shows the card's hour again.
  m_deleting = false;
  // This way out does not pass through the base's completion, so the wait flag, the timer and the
  // progress display are cleared here by hand.
  m_wait_SDCARDLIST = false;
  stopTiming();
  setButtonsEnabled(true);
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("SD_REMOVE_ERROR_ALERT"), {}, kTagNotRemoved);
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    auto nav = navigationController();
    hub->showProgressHUD(false, kProgressType, std::nullopt, nav ? nav->view() : nullptr);
  }
  goBack();
}

void SDPlayback_RemoveFilesVC::onVirtualDone() {
  if (m_selectedCount == 0) {
    goBack();
    return;
  }
  auto presenter = myUIString::sharedInstance();
  // A second tap while the question is open must not stack another alert.
  if (presenter->isAlertShowing()) return;
  presenter->errorAlert("", platform::localizedString("SD_REMOVE_ALERT"),
                        std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagConfirm);
}

void SDPlayback_RemoveFilesVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // The presenter is reset first because onDone may raise an alert of its own. An index other than
  // 1 leaves the selection as it was.
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() == kTagConfirm && index == 1) onDone();
}

void SDPlayback_RemoveFilesVC::onDone() {
  auto keep = shared_from_this();
  setButtonsEnabled(false);
  // Always by the names listed: the hour's folder holds what the camera recorded since the listing.
  const std::string names = getDeleteNames();
  // Compared with the choosable clips, not with all rows: of three clips where one name holds ":",
  // choosing the other two is enough.
  m_deletedAll = m_selectedCount == choosableCount();
  // Set before the request goes out, since the handlers for the answer and the error treat it as a
  // delete's outcome only while this is true.
  m_deleting = true;
  m_refused = false;
  // Refusals from an earlier try must not be reported for this one.
  m_notDeleted.clear();
  // When the hub turns the request down, the base has queued onTimesUp for a later turn of the run
  // loop. Setting m_refused here, before that call runs, is what keeps it from leaving the page.
  if (!TSI_deleteClipsWithPath(m_bigPath, Value(names))) {
    m_deleting = false;
    m_refused = true;
    setButtonsEnabled(true);
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("SD_REMOVE_FAILED_ALERT"), {},
                                             kTagRefused);
  }
}

void SDPlayback_RemoveFilesVC::onTimesUp() {
  SDPlayback_RootFormVC::onTimesUp();
  if (m_refused) {
    // The refusal's outcome: the user has been told and may try again.
    m_refused = false;
    return;
  }
  // The wait ran out without an answer, so it is not known whether the clips are gone: the page
  // goes back a single level even if every clip was chosen.
  m_deleting = false;
  setButtonsEnabled(true);
  goBack();
}

void SDPlayback_RemoveFilesVC::onCofigDone() {
  SDPlayback_RootFormVC::onCofigDone();
  // The base calls this whenever its waits are complete, so without a delete under way there is
  // nothing to conclude.
  if (!m_deleting) return;
  m_deleting = false;
  setButtonsEnabled(true);
  if (!m_notDeleted.empty()) {
    // The card kept some of them: the hour is not gone, and the user learns the clips stayed.
    m_deletedAll = false;
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("SD_REMOVE_REFUSED_ALERT"), {},
                                             kTagNotRemoved);
  }
  if (isTransitioning()) return;
  auto nav = navigationController();
  if (!nav) return;
  if (m_deletedAll) {
    // The clip list underneath belongs to the hour just emptied, so the page jumps past it instead
    // of returning to it.
    UINavigationController_Extend::popToViewControllerCountDownAtIndex(*nav, 3, false);
  } else {
    goBack();
  }
}

// ---- table ----

int64_t SDPlayback_RemoveFilesVC::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(m_allMP4FileNameArray.size());
}

double SDPlayback_RemoveFilesVC::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  return ip.row == 0 ? SDPlayback_ThirdLevelVC::kSettingRowHeight : SDPlayback_ThirdLevelVC::kClipRowHeight;
}

double SDPlayback_RemoveFilesVC::heightForHeaderInSection(TableView&, int64_t) {
  // The same spacing of 5 is passed when viewForHeaderInSection builds the header; the two have to
  // change together.
  return UnderlinedTableViewHeader::getHeightWithSpacing(5);
}

std::shared_ptr<View> SDPlayback_RemoveFilesVC::viewForHeaderInSection(TableView& tv, int64_t) {
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(SDPlayback_ThirdLevelVC::hourHeaderText(m_YMDPath, m_HHPath));
  return h;
}

std::shared_ptr<TableViewCell> SDPlayback_RemoveFilesVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(m_allMP4FileNameArray.size())) return nullptr;
  const std::string& name = m_allMP4FileNameArray[static_cast<size_t>(ip.row)];
  std::shared_ptr<PaddingTableViewCell> cell;
  if (ip.row == 0) {
    // The two kinds of row use separate identifiers, so a recycled clip cell does not turn up as
    // the All row.
    cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell_Selected_All"));
    if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell_Selected_All");
    cell->textLabel()->setText(platform::localizedString("PLAYBACK_TABLE_SELECT_ALL"));
  } else {
    auto clip = std::dynamic_pointer_cast<SDPlayback_FileListCell>(tv.dequeueReusableCellWithIdentifier("Cell_Files"));
    if (!clip) clip = SDPlayback_FileListCell::load("Cell_Files");
    if (!clip) return nullptr;
    if (clip->m_label) clip->m_label->setText(name);
    // No marks here, and only a snapshot makes a thumbnail.
    if (clip->m_labelDetail) clip->m_labelDetail->setHidden(true);
    if (clip->m_imgMotion) clip->m_imgMotion->setHidden(true);
    if (clip->m_label) {
      // With the detail line hidden the name is centred in the row: a label 20 high in a content
      // view 60 high gets y = 30 - 10 = 20.
      Rect f = clip->m_label->frame();
      f.origin.y = clip->contentView()->bounds().height() / 2 - f.height() / 2;
      clip->m_label->setFrame(f);
    }
    // Stays empty for a clip without a snapshot address, and thumbnailView is called with it all
    // the same.
    std::optional<std::string> snapshot;
    if (auto s = m_dict_Snapshot.find(name); s != m_dict_Snapshot.end()) snapshot = s->second;
    // A recycled cell still holds the thumbnail of its former row; without this the new one would
    // be stacked on top.
    clip->removeAllSubViewAtSnapshot();
    if (clip->snapshotView())
      clip->snapshotView()->addSubview(sdplayback::thumbnailView(snapshot, m_account, m_password, m_network));
    cell = clip;
  }
  cell->setBackgroundColor(Color::white());
  const bool choosable = ip.row == 0 || canBeChosen(name);
  cell->setSelectionStyle(choosable ? TableViewCellSelectionStyle::Blue : TableViewCellSelectionStyle::None);
  cell->setUserInteractionEnabled(choosable);
  if (!choosable && ip.row > 0) {
    if (auto* c = dynamic_cast<SDPlayback_FileListCell*>(cell.get()); c && c->m_label)
      c->m_label->setTextColor(Color::gray());
  } else if (auto* c = dynamic_cast<SDPlayback_FileListCell*>(cell.get()); c && c->m_label) {
    // Black is set explicitly because a recycled cell may still be grey from a row that could not
    // be chosen.
    c->m_label->setTextColor(Color::black());
  }
  cell->setPadding(isPad() ? 50 : 0);
  cell->setAccessoryType(isChosen(name) ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
  return cell;
}

void SDPlayback_RemoveFilesVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // While a delete is out, taps change nothing, so the ticks keep matching the names that were
  // sent.
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(m_allMP4FileNameArray.size()) || m_deleting) {
    tv.deselectRowAtIndexPath(ip, true);
    return;
  }
  const std::string name = m_allMP4FileNameArray[static_cast<size_t>(ip.row)];
  if (ip.row == 0) {
    if (isChosen(kAllRow)) {
      setSelectedNone();
    } else {
      setSelectedAll();
    }
    // Any row's mark may have changed, so the whole table is reloaded.
    tv.reloadData();
  } else if (canBeChosen(name)) {
    const bool now = !isChosen(name);
    m_dict_allSectionStatus[name] = now;
    if (now) {
      ++m_selectedCount;
      // Keeps the All row in step with the clips: with three choosable clips, ticking the third
      // brings the count to 3 and ticks All, and clearing any one of them brings it to 2 and
      // clears All.
      if (m_selectedCount == choosableCount()) m_dict_allSectionStatus[kAllRow] = true;
    } else {
      --m_selectedCount;
      m_dict_allSectionStatus[kAllRow] = false;
    }
    if (m_btn_Done) m_btn_Done->setEnabled(m_selectedCount > 0);
    // The first row is reloaded along with the tapped one, since its mark may have changed too.
    tv.reloadRowsAtIndexPaths({ip, {0, 0}}, TableViewRowAnimation::None);
  }
  tv.deselectRowAtIndexPath(ip, true);
}
