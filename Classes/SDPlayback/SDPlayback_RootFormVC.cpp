/*
 * Carries what the SD-card pages have in common: swapping layouts, sending requests to the hub,
 * storing its answers in the data keeper, and the settings section with the card's format. A
 * request sets one of three wait flags, shows progress and starts a timer. The matching answer
 * clears its flag, and when isWaiting() reports nothing open, onCofigDone runs and progress is
 * taken down. A refusal or a time-out ends in onTimesUp instead. Pages build on these hooks, and
 * the open or closed state of the settings is shared between them through one flag.
 */
#include "SDPlayback_RootFormVC.h"

#include <algorithm>
#include <cctype>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UITableView_Extend.h"
#include "Classes/Utility/myUIString.h"
#include "SDCard.h"
#include "SDPlaybackLayouts.h"
#include "SDPlayback_SpaceVC.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {
// One value for all pages: onSetting writes it and each page copies it in viewWillAppear, so the
// section stays open or closed from page to page.
bool gSharedIsSettingMode = false;

std::string upper(std::string s) {
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
  // plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A missing status and a stored 0 both give 0, so callers that must tell them apart look the key
// up themselves.
int64_t cardStatus(const SDPlayback_DataKeeper& k) {
  auto s = k.getObjectbyType(SDPlayback_DataKeeper::kSDCard, "SDCARD_Status");
  return s ? platform::intValue(*s) : 0;
}
}  // namespace

bool SDPlayback_RootFormVC::sharedIsSettingMode() {
  return gSharedIsSettingMode;
}
void SDPlayback_RootFormVC::setSharedIsSettingMode(bool on) {
  gSharedIsSettingMode = on;
}

SDPlayback_RootFormVC::SDPlayback_RootFormVC(std::string nibName)
    : ViewController(nibName), m_dataKeeper(std::make_shared<SDPlayback_DataKeeper>()), m_now_XIBName(nibName) {
  // The layouts have to be registered before loadView looks one up by name.
  registerSDPlaybackLayouts();
}

SDPlayback_RootFormVC::~SDPlayback_RootFormVC() {
  if (m_timer) m_timer->invalidate();
  // Delayed calls are filed under this object's address, so they are withdrawn before the address
  // stops being valid.
  platform::cancelPreviousPerformRequests(this);
}

void SDPlayback_RootFormVC::setDevice(const Value& info) {
  m_infoDict = info.is_object() ? info : Value::object();
  m_tessaraNO = platform::stringValue(m_infoDict, "korvono");
  // "mac" is used only when "korvono" gives nothing; if both are empty, registerWithHub does
  // nothing.
  if (m_tessaraNO.empty()) m_tessaraNO = platform::stringValue(m_infoDict, "mac");
}

uint64_t SDPlayback_RootFormVC::cameraType() const {
  // A local camera is listed by its MAC under "korvono": the hub knows which keys are cloud numbers.
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Without a hub the camera counts as local.
  return hub && hub->isRemoteDevice(m_tessaraNO) ? CameraHandler::kTypeCloud : CameraHandler::kTypeLocal;
}

// Runs on loading and again before each appearance, because viewWillDisappear takes the
// registration away. The hub receives a weak pointer, so being registered does not keep the page
// alive.
void SDPlayback_RootFormVC::registerWithHub() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || m_tessaraNO.empty()) return;
  auto self = std::dynamic_pointer_cast<SDPlayback_RootFormVC>(shared_from_this());
  hub->camSetDelegate(cameraType(), m_tessaraNO, std::weak_ptr<CameraDelegate>(self), nullptr);
}

void SDPlayback_RootFormVC::loadView() {
  // Passing the page lets the layout connect its outlets; a name that yields no view falls back to
  // the plain one.
  if (auto v = Layouts::load(m_now_XIBName, this)) {
    setView(v);
    return;
  }
  ViewController::loadView();
}

void SDPlayback_RootFormVC::viewDidLoad() {
  ViewController::viewDidLoad();
  registerWithHub();
  m_isSettingMode = false;
  SECTION_LIST = 0;
  // The two rows of the settings section, by index; the cell and selection methods below compare
  // against these.
  ROW_IFFULL = 0;
  ROW_FORMAT = 1;
  // Its height of 120 equals that of the settings header in heightForHeaderInSectionBase.
  vInvisibleTableViewHeader = std::make_shared<View>(Rect{0, 0, view()->bounds().width(), 120});
  vInvisibleTableViewHeader->setBackgroundColor(Color::clear());
}

void SDPlayback_RootFormVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  registerWithHub();
  // Copied before initSettingView, which derives the section numbers and the arrow from it.
  m_isSettingMode = gSharedIsSettingMode;
  initSettingView();
}

void SDPlayback_RootFormVC::initSettingView() {
  // With the settings open they take section 0 and the list moves to section 1; closed, the list
  // is section 0.
  SECTION_LIST = m_isSettingMode ? 1 : 0;
  setArrowImage();
}

void SDPlayback_RootFormVC::setArrowImage() {
  if (m_imgv_settingExpand)
    m_imgv_settingExpand->setImage(Image::named(m_isSettingMode ? "SDPB_settings_collapse" : "SDPB_settings_expand"));
}

void SDPlayback_RootFormVC::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Takes the layout that applyLayout put off during the transition and clears the slot before
  // applying it, so a change requested by the hook itself is not wiped out afterwards.
  const uint64_t waiting = playbackUILayoutType;
  playbackUILayoutType = kLayoutNone;
  if (waiting > kLayoutFormat) return;
  changeUILayoutWithnibName(m_now_XIBName);
  runLayoutHook(waiting);
}

void SDPlayback_RootFormVC::runLayoutHook(uint64_t type) {
  // The normal and empty layouts reload the table after their hook; the other two leave that to
  // the hook.
  switch (type) {
    case kLayoutNormal:
      UILayout_Normal();
      if (m_table) m_table->reloadData();
      break;
    case kLayoutEmpty:
      UILayout_Empty();
      if (m_table) m_table->reloadData();
      break;
    case kLayoutNoAccess:
      UILayout_NoAccess();
      break;
    case kLayoutFormat:
      UILayout_Format();
      break;
    default:
      break;
  }
}

bool SDPlayback_RootFormVC::isTransitioning() const {
  // Under a navigation controller of another class, or none, the cast gives null and the page
  // counts as not in transition.
  auto nav = std::dynamic_pointer_cast<tessaraBaseNavigationController>(navigationController());
  return nav && nav->isTransitioning();
}

void SDPlayback_RootFormVC::applyLayout(uint64_t type, const std::string& name) {
  if (isTransitioning()) {
    // Applied once the page has appeared; a later change replaces this one.
    m_now_XIBName = name;
    playbackUILayoutType = type;
    return;
  }
  // The swap comes first because the hook writes into the outlets that the new layout has just
  // connected.
  changeUILayoutWithnibName(name);
  runLayoutHook(type);
}

void SDPlayback_RootFormVC::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Only this page's registration goes: the page coming on top has registered itself by now.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camRemoveDelegate(cameraType(), m_tessaraNO, this);
  m_needReloadTable = true;
}

unsigned SDPlayback_RootFormVC::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscapeLeft : MaskPortrait;
}

bool SDPlayback_RootFormVC::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
  // States the same rule as supportedInterfaceOrientations for a single orientation; the two have
  // to agree.
  return isPad() ? o == InterfaceOrientation::LandscapeLeft : o == InterfaceOrientation::Portrait;
}

// ---- layouts ----

void SDPlayback_RootFormVC::resetOutlets() {
  // An outlet that layouts connect has to be listed here, or it would go on pointing into the view
  // that was replaced.
  m_table.reset();
  m_btn_QuickSearch.reset();
  m_imgv_settingExpand.reset();
  m_headImage.reset();
  m_empty_label_title.reset();
  m_empty_label_descrption.reset();
}

void SDPlayback_RootFormVC::changeUILayoutWithnibName(const std::string& name) {
  // An unknown name is turned away before anything is reset, so the current layout stays complete.
  if (!Layouts::has(name)) return;
  // The new layout connects its own outlets: none of the old one's may stay behind.
  resetOutlets();
  auto v = Layouts::load(name, this);
  if (!v) return;
  m_now_XIBName = name;
  auto old = isViewLoaded() ? view() : nullptr;
  if (old && old != v) {
    v->setFrame(old->frame());
    if (auto parent = old->superview()) {
      const auto siblings = parent->subviews();
      // The position is taken before the old view is removed, so the new one lands in the same
      // layer. With the siblings bar, old and overlay it is 1, and inserting at 1 puts the new
      // view between bar and overlay.
      const auto at = std::find(siblings.begin(), siblings.end(), old) - siblings.begin();
      old->removeFromSuperview();
      parent->insertSubview(v, static_cast<size_t>(at));
    }
  }
  setView(v);
  // The table came with the new layout and knows neither its data source nor its delegate yet. The
  // arrow image below is set again for the same reason.
  if (m_table) {
    m_table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
    m_table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
  }
  setArrowImage();
}

Rect SDPlayback_RootFormVC::changeRectXY(Rect r, double x, double y) {
  return Rect{x, y, r.width(), r.height()};
}

void SDPlayback_RootFormVC::UILayout_Empty() {
  if (m_empty_label_title) m_empty_label_title->setText(platform::localizedString("PLAYBACK_TABLE_EMPTY_TITLE"));
  if (m_empty_label_descrption)
    m_empty_label_descrption->setText(platform::localizedString("PLAYBACK_TABLE_EMPTY_TXT"));
  changeEmptyViewPosition();
}

void SDPlayback_RootFormVC::changeEmptyViewPosition() {
  // With the settings open everything sits 80 points lower: the image moves from 193 to 273, the
  // title from 376 to 456 and the description from 420 to 500. A change to one offset needs the
  // same change in the others.
  const bool open = m_isSettingMode;
  if (m_headImage) m_headImage->setFrame(changeRectXY(m_headImage->frame(), 306, open ? 273 : 193));
  if (m_empty_label_title)
    m_empty_label_title->setFrame(changeRectXY(m_empty_label_title->frame(), 108, open ? 456 : 376));
  if (m_empty_label_descrption)
    m_empty_label_descrption->setFrame(changeRectXY(m_empty_label_descrption->frame(), 108, open ? 500 : 420));
  sdPlaybackFitEmptyTable(*this);
  setArrowImage();
}

// ---- buttons ----

void SDPlayback_RootFormVC::onRemove() {
  m_dataKeeper->show_info();
}

void SDPlayback_RootFormVC::onRefresh() {
  m_needReloadTable = true;
}

void SDPlayback_RootFormVC::onSetting() {
  m_isSettingMode = !m_isSettingMode;
  // Written to the shared flag too; otherwise the next viewWillAppear would undo the switch.
  gSharedIsSettingMode = m_isSettingMode;
  SECTION_LIST = m_isSettingMode ? 1 : 0;
  if (m_imgv_settingExpand) m_imgv_settingExpand->setImage(Image::named("camera_playback_settings_button_normal"));
  if (m_isSettingMode) {
    // Opening asks for the card's state, which the section's header and format row display;
    // closing needs no request.
    TSI_getSDCardStatus();
    m_needReloadTable = true;
  }
  if (m_table) {
    // Reloaded before the scroll, as the table has the settings section only afterwards. With a
    // top inset of -120 the offset below becomes +120.
    UITableView_Extend::reloadData(*m_table, true);
    // The top of the section: the invisible header sits above it, under the negative inset.
    if (m_isSettingMode) m_table->setContentOffset({0, -m_table->contentInset().top}, true);
  }
}

void SDPlayback_RootFormVC::onFormat() {
  auto presenter = myUIString::sharedInstance();
  // One alert at a time: a tap while another is open is ignored. The format itself starts in
  // alertViewClickedButtonAtIndex.
  if (presenter->isAlertShowing()) return;
  presenter->errorAlert("", platform::localizedString("SD_FORMAT_ALERT"),
                        std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagFormat);
}

// Installs the label as the title view and also returns it, so that a page can keep hold of it.
std::shared_ptr<Label> SDPlayback_RootFormVC::addDeviceTitle(TextAlignment alignment, const std::string& testId) {
  auto title = std::make_shared<Label>(Rect{0, 12, view()->bounds().width(), 20});
  title->setBackgroundColor(Color::clear());
  title->setAutoresizingMask(FlexibleWidth);
  title->setTextAlignment(alignment);
  title->setTextColor(Color::white());
  title->setFont(Font::boldSystemFont(20));
  title->setShadowColor(Color::gray());
  title->setText(currentDeviceTitle);
  title->setTestId(testId);
  navigationItem().setTitleView(title);
  return title;
}

// ---- requests ----

void SDPlayback_RootFormVC::startTiming() {
  // At most one timer runs per page, so a further request restarts the wait for everything still
  // open. Answers count as on time again from here.
  stopTiming();
  m_lateAnswers = false;
  // The timer holds the page weakly, so a pending wait does not keep a closed page alive.
  std::weak_ptr<SDPlayback_RootFormVC> weak = std::dynamic_pointer_cast<SDPlayback_RootFormVC>(shared_from_this());
  m_timer = platform::Timer::scheduled(
      kWaitSeconds, false,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->onTimesUp();
      },
      weak);
}

void SDPlayback_RootFormVC::stopTiming() {
  if (m_timer) m_timer->invalidate();
  m_timer.reset();
}

namespace {
// A request the hub took: one level of the progress display over the page's navigation.
void showWaiting(SDPlayback_RootFormVC& page) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  auto nav = page.navigationController();
  hub->showProgressHUD(true, SDPlayback_RootFormVC::kProgressType, std::nullopt, nav ? nav->view() : nullptr);
}
}  // namespace

void SDPlayback_RootFormVC::onRequestRefused() {
  // Clears all three flags, not just the one of the refused request, so no wait stays open after
  // the refusal.
  m_wait_SDCARD = m_wait_SDCARDLIST = m_wait_RECORDER = false;
  // After the caller's turn: a page refused in its own appearance leaves only once that is over.
  std::weak_ptr<SDPlayback_RootFormVC> weak = std::dynamic_pointer_cast<SDPlayback_RootFormVC>(shared_from_this());
  // Several refusals in one turn are folded into a single onTimesUp.
  platform::cancelPreviousPerformRequests(this, "refused");
  platform::performAfter(
      this, 0,
      [weak] {
        if (auto self = weak.lock()) self->onTimesUp();
      },
      "refused");
}

bool SDPlayback_RootFormVC::TSI_getSDCardStatus() {
  // With answers fed by hand nothing is sent and no wait begins, so the false returned here is not
  // followed by onTimesUp, unlike a refusal by the hub.
  if (m_answersByHand) return false;
  // Set before the call, so that an answer delivered during it finds the flag and clears it. Set
  // afterwards, the flag would stay up with nothing left to clear it.
  m_wait_SDCARD = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !hub->camGetSDCardStatus(m_tessaraNO)) {
    onRequestRefused();
    return false;
  }
  showWaiting(*this);
  startTiming();
  return true;
}

bool SDPlayback_RootFormVC::TSI_getSDCardListWithPath(const std::optional<std::string>& path) {
  if (m_answersByHand) return false;
  m_wait_SDCARDLIST = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The camera names its folders from the card's root: the top is "/", a day "/yyyyMMdd".
  std::string folder = "/";
  // "a/b" becomes "/a/b", "/a" stays as it is, and a missing or empty path leaves "/".
  if (path && !path->empty()) folder = (*path)[0] == '/' ? *path : "/" + *path;
  if (!hub || !hub->camGetSDCardList(m_tessaraNO, folder)) {
    onRequestRefused();
    return false;
  }
  showWaiting(*this);
  startTiming();
  return true;
}

bool SDPlayback_RootFormVC::TSI_setRecorder(const std::optional<Value>& recorder) {
  // Without settings there is nothing to send, and the page is not told of a refusal.
  if (!recorder || recorder->is_null() || m_answersByHand) return false;
  m_wait_RECORDER = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Recording counts as on only when recordEnable is present and equals 1. The complete settings
  // object is passed along beside this flag.
  const bool on = recorder->is_object() && recorder->contains("recordEnable") &&
                  platform::intValue(recorder->at("recordEnable")) == 1;
  if (!hub || !hub->camSetRecorderMode(m_tessaraNO, on, *recorder)) {
    onRequestRefused();
    return false;
  }
  showWaiting(*this);
  startTiming();
  return true;
}

bool SDPlayback_RootFormVC::TSI_deleteClipsWithPath(const std::string& path, const Value& names) {
  if (m_answersByHand) return false;
  m_wait_SDCARDLIST = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The same hub call serves TSI_format_SDCard, which passes 0 instead of 1 and no path.
  if (!hub || !hub->camDelSDCardContent(m_tessaraNO, 1, path, names)) {
    onRequestRefused();
    return false;
  }
  // Set only once the hub has taken the delete; onNotify_SDCARD_LIST uses it to tell a timely
  // delete answer from a late one.
  m_awaitDelete = true;
  showWaiting(*this);
  startTiming();
  return true;
}

bool SDPlayback_RootFormVC::TSI_format_SDCard() {
  if (m_answersByHand) return false;
  // The format is waited for under the card's status group, unlike a clip delete, which waits
  // under the list group.
  m_wait_SDCARD = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !hub->camDelSDCardContent(m_tessaraNO, 0, "", Value())) {
    onRequestRefused();
    return false;
  }
  showWaiting(*this);
  startTiming();
  return true;
}

bool SDPlayback_RootFormVC::couldAllowToDoFormated() const {
  if (!m_dataKeeper) return false;
  // A card whose status is missing reads as 0 and passes this test, so the format row also checks
  // that a status exists. Status 6 is the one followFormatting treats as still formatting.
  const int64_t s = cardStatus(*m_dataKeeper);
  return s != 2 && s != 6 && s != 7;
}

void SDPlayback_RootFormVC::onRealFormat() {
  TSI_format_SDCard();
}

void SDPlayback_RootFormVC::doneForFormating() {
  loadSDCardInfo();
  m_isFormatting = false;
  // Dropped together with the flag, so that the next format is timed from its own start.
  m_formatStarted.reset();
  m_needReloadTable = true;
}

void SDPlayback_RootFormVC::followFormat(platform::RunLoop::TimePoint started) {
  m_isFormatting = true;
  // The start is handed over and not taken anew, so the time limit covers the whole format and not
  // just the part this page follows.
  m_formatStarted = started;
  m_needReloadTable = true;
}

void SDPlayback_RootFormVC::handFormatToFirstPage() {
  const auto started = m_formatStarted.value_or(platform::RunLoop::main().now());
  // This page stops following before another takes over, and it does so even when there is no
  // navigation controller to search.
  m_isFormatting = false;
  m_formatStarted.reset();
  auto nav = navigationController();
  if (!nav) return;
  for (const auto& vc : nav->viewControllers()) {
    auto page = std::dynamic_pointer_cast<SDPlayback_RootFormVC>(vc);
    // The first other SD-card page in the stack's order takes over, and the search ends there.
    if (!page || page.get() == this) continue;
    page->followFormat(started);
    return;
  }
}

// Returns true only when the card is still formatting and another status request has been
// scheduled; false means the caller can show the card as it is.
bool SDPlayback_RootFormVC::followFormatting() {
  const int64_t s = cardStatus(*m_dataKeeper);
  if (s != 6) return false;
  auto& loop = platform::RunLoop::main();
  const auto started = m_formatStarted.value_or(loop.now());
  // When no start is known the clock begins with this call, so even then the polling comes to an
  // end.
  if (!m_formatStarted) m_formatStarted = started;
  const auto limit =
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kFormatTimeoutSeconds));
  if (loop.now() - started >= limit) {
    // The card still formats past the format's own time-out: told, and the page shows the card
    // as it is.
    m_isFormatting = false;
    m_formatStarted.reset();
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("SD_FORMAT_UNFINISHED_ALERT"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagFormatUnfinished);
    return false;
  }
  std::weak_ptr<SDPlayback_RootFormVC> weak = std::dynamic_pointer_cast<SDPlayback_RootFormVC>(shared_from_this());
  // Keeps at most one poll pending, however often status answers arrive.
  platform::cancelPreviousPerformRequests(this, "followFormat");
  platform::performAfter(
      this, kFormatPollSeconds,
      [weak] {
        // The flag is tested when the delay is over, because the format may have ended or been
        // handed to another page in the meantime.
        if (auto self = weak.lock(); self && self->m_isFormatting) self->TSI_getSDCardStatus();
      },
      "followFormat");
  return true;
}

// ---- hooks ----

void SDPlayback_RootFormVC::onCofigDone() {
  stopTiming();
}

void SDPlayback_RootFormVC::onTimesUp() {
  stopTiming();
  // A group that never answered must not keep every later wait from completing; each answer that
  // still comes lays the page out again, until the next request.
  m_wait_SDCARD = m_wait_SDCARDLIST = m_wait_RECORDER = false;
  m_lateAnswers = true;
  // A delete answer arriving from now on counts as late and makes the page list its folder again.
  m_awaitDelete = false;
}

void SDPlayback_RootFormVC::onSDCARD_CMD_Error() {
  // Here an error ends a running format and nothing else; a page with other commands under way has
  // to override this and handle them itself.
  if (!m_isFormatting) return;
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("SD_FORMAT_ERROR_ALERT"),
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           kTagFormatError);
  m_isFormatting = false;
  m_formatStarted.reset();
  // The format was waiting under this flag, so clearing it lets the call below finish the wait if
  // no other group is open.
  m_wait_SDCARD = false;
  stopIndicatorAnimationIfNoWattingConfig();
}

void SDPlayback_RootFormVC::onNotify_SDCARD(const std::string&, int64_t, const Value&, int64_t, const Value& param) {
  // An answer without the group stores a null value, so older card data does not stay behind as if
  // it were current.
  if (m_dataKeeper)
    m_dataKeeper->setDict(param.is_object() ? param.value("SDCARD", Value()) : Value(), SDPlayback_DataKeeper::kSDCard);
  m_wait_SDCARD = false;
  // Marked before the completion below, so that a page's onCofigDone already sees it.
  if (m_lateAnswers) m_needReloadTable = true;
  stopIndicatorAnimationIfNoWattingConfig();
}

void SDPlayback_RootFormVC::onNotify_SDCARD_LIST(const std::string&, int64_t, const Value&, int64_t,
                                                 const Value& param) {
  // Listings and delete answers arrive under the same type; deleteAnswer gives a value only for
  // the latter. Lateness is worked out next, before m_awaitDelete is cleared, or every delete
  // answer would look late.
  const bool deleteAnswer = SDCard::deleteAnswer(param).has_value();
  const bool lateDelete = deleteAnswer && !m_awaitDelete;
  if (deleteAnswer) m_awaitDelete = false;
  if (m_dataKeeper)
    m_dataKeeper->setDict(param.is_object() ? param.value("SDCARD_LIST", Value()) : Value(),
                          SDPlayback_DataKeeper::kSDCardList);
  // Cleared before the reload further down: if loadSDCardInfo sends a new list request, its wait
  // must survive, and the completion at the end then returns early.
  m_wait_SDCARDLIST = false;
  if (m_lateAnswers) m_needReloadTable = true;
  if (lateDelete && !m_answersByHand) {
    // A delete answered after its page gave up: the rows shown are from before it, so the page
    // lists its folder again and shows what the card holds now.
    m_needReloadTable = true;
    loadSDCardInfo();
  }
  stopIndicatorAnimationIfNoWattingConfig();
}

void SDPlayback_RootFormVC::onNotify_RECORDER(const std::string&, int64_t, const Value&, int64_t, const Value& param) {
  if (m_dataKeeper)
    m_dataKeeper->setDict(param.is_object() ? param.value("RECORDER", Value()) : Value(),
                          SDPlayback_DataKeeper::kRecorder);
  m_wait_RECORDER = false;
  if (m_lateAnswers) m_needReloadTable = true;
  stopIndicatorAnimationIfNoWattingConfig();
}

void SDPlayback_RootFormVC::stopIndicatorAnimationIfNoWattingConfig() {
  // While another group is still open nothing happens; the last answer to arrive completes the
  // wait.
  if (isWaiting()) return;
  // onCofigDone may take the page off the stack, and the page is still needed afterwards to end
  // the progress display.
  auto keep = shared_from_this();
  onCofigDone();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    auto nav = navigationController();
    hub->showProgressHUD(false, kProgressType, std::nullopt, nav ? nav->view() : nullptr);
  }
}

// ---- answers ----

void SDPlayback_RootFormVC::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  // The pointer form of any_cast gives null for another type instead of throwing, so foreign data
  // is ignored.
  const Value* d = std::any_cast<Value>(&data.data);
  if (!d || !d->is_object()) return;
  const std::string key = platform::stringValue(*d, "Device_ID");
  // The dictionary's own event comes first; the field of the response is used when the key is
  // missing.
  const auto event = static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value(data.event))));
  const Value err = d->value("TSI Error Code", Value());
  const int64_t connType = platform::intValue(d->value("TSI Connect Type", Value(data.connType)));
  const Value others = d->value("Others", Value::object());
  // Handled before the type is read, so an error reaches the page whatever group it names.
  if (event == kEvCommandError) {
    onSDCARD_CMD_Error();
    return;
  }
  if (event != kEvConfigAnswer) return;
  // Compared in capitals, so "sdcard" and "SDCARD" lead to the same handler; an unknown type
  // reaches none.
  const std::string type = upper(platform::stringValue(others, "TYPE"));
  const auto ev = static_cast<int64_t>(kEvConfigAnswer);
  if (type == "SDCARD") {
    onNotify_SDCARD(key, ev, err, connType, others);
  } else if (type == "SDCARD_LIST") {
    onNotify_SDCARD_LIST(key, ev, err, connType, others);
  } else if (type == "RECORDER") {
    onNotify_RECORDER(key, ev, err, connType, others);
  }
  // Every answer carries each group the connection has read: the recorder settings come along
  // whenever some earlier page had them read.
  if (others.is_object() && others.contains("RECORDER") && m_dataKeeper)
    m_dataKeeper->setDict(others.at("RECORDER"), SDPlayback_DataKeeper::kRecorder);
}

void SDPlayback_RootFormVC::SDPlayback_Setting_IfFullVC_onDone(SDPlayback_Setting_IfFullVC&, const Value& recorder,
                                                               bool modified) {
  // Closing the settings page without a change sends nothing to the camera.
  if (!modified) return;
  m_needReloadTable = true;
  TSI_setRecorder(recorder);
}

void SDPlayback_RootFormVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() == kTagFormat && index == 1) {
    // Set before the request, because onSDCARD_CMD_Error reports a failed format only while this
    // flag is up. The start time below is what followFormatting measures its limit from.
    m_isFormatting = true;
    m_formatStarted = platform::RunLoop::main().now();
    // The format's answer lays the page out by the card's status (no access while it formats).
    m_needReloadTable = true;
    onRealFormat();
  }
}

// ---- settings section ----

double SDPlayback_RootFormVC::heightForHeaderInSectionBase(int64_t section) const {
  return m_isSettingMode && section == 0 ? 120 : 30;
}

std::shared_ptr<View> SDPlayback_RootFormVC::viewForHeaderInSectionBase(int64_t section) const {
  if (!(m_isSettingMode && section == 0)) return nullptr;
  auto header = SDPlayback_SpaceVC::create();
  header->setSDInfo(m_dataKeeper->getDictWithType(SDPlayback_DataKeeper::kSDCard));
  return header;
}

double SDPlayback_RootFormVC::heightForFooterInSectionBase(int64_t section) const {
  // 60 makes room for the note from createSettingFooterView, shown while the card cannot be
  // formatted. viewForFooterInSectionBase has to test the same condition, or the note and its
  // space would not match.
  if (m_isSettingMode && section == 0) return couldAllowToDoFormated() ? 10 : 60;
  return 10;
}

std::shared_ptr<View> SDPlayback_RootFormVC::viewForFooterInSectionBase(int64_t section) const {
  if (m_isSettingMode && section == 0 && !couldAllowToDoFormated()) return createSettingFooterView();
  auto v = std::make_shared<View>(Rect{0, 0, 1, 1});
  v->setBackgroundColor(Color::clear());
  return v;
}

std::shared_ptr<View> SDPlayback_RootFormVC::createSettingFooterView() {
  auto v = std::make_shared<View>(Rect{0, 0, 610, 60});
  v->setBackgroundColor(Color::clear());
  auto l = std::make_shared<Label>(Rect{44, 0, 610, 60});
  l->setFont(Font::fontWithName("HelveticaNeue", 14));
  l->setTextColor(Color::gray());
  l->setTextAlignment(TextAlignment::Center);
  l->setLineBreakMode(LineBreakMode::WordWrap);
  l->setNumberOfLines(0);
  l->setBackgroundColor(Color::clear());
  l->setText(platform::localizedString("PLAYBACK_SETTING_TABLE_FOOTER"));
  l->setTestId("sdplayback-settings-footer");
  v->addSubview(l);
  return v;
}

void SDPlayback_RootFormVC::configureCellForSetting(TableViewCell& cell, const IndexPath& ip) const {
  if (!(m_isSettingMode && ip.section == 0)) return;
  if (ip.row == ROW_IFFULL) {
    cell.setSelectionStyle(TableViewCellSelectionStyle::Blue);
    cell.setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    cell.textLabel()->setText(platform::localizedString("PLAYBACK_SETTING_CELL2_MAIN"));
    std::string detail = "PLAYBACK_SETTING_CELL2_SUB_UNKNOWN";
    if (auto r = m_dataKeeper->getObjectbyType(SDPlayback_DataKeeper::kRecorder, "recycle")) {
      // The setting may be a string or another type of value, so it is compared as text. "1"
      // selects the continue text and "0" the stop text; a missing or different value keeps the
      // unknown one.
      const std::string text = r->is_string() ? r->get<std::string>() : platform::describe(*r);
      if (text == "1") detail = "PLAYBACK_SETTING_CELL2_SUB_CONTINUE";
      if (text == "0") detail = "PLAYBACK_SETTING_CELL2_SUB_STOP";
    }
    if (auto dl = cell.detailTextLabel()) {
      dl->setText(platform::localizedString(detail));
      dl->setTextColor(Color::darkGray());
    }
  } else if (ip.row == ROW_FORMAT) {
    cell.textLabel()->setText(platform::localizedString("PLAYBACK_SETTING_CELL3_MAIN"));
    cell.setAccessoryType(TableViewCellAccessory::None);
    // A status must exist and allow the format. Without the first test a card not yet read would
    // count as status 0 and enable the row.
    const bool can = m_dataKeeper->getObjectbyType(SDPlayback_DataKeeper::kSDCard, "SDCARD_Status").has_value() &&
                     couldAllowToDoFormated();
    cell.setSelectionStyle(can ? TableViewCellSelectionStyle::Blue : TableViewCellSelectionStyle::None);
    // Written for both outcomes, so a recycled cell does not keep the state of an earlier status.
    cell.setUserInteractionEnabled(can);
    cell.textLabel()->setTextColor(can ? Color::black() : Color::gray());
  }
}

void SDPlayback_RootFormVC::didSelectRowForSetting(TableView&, const IndexPath& ip) {
  if (!(m_isSettingMode && ip.section == 0)) return;
  if (ip.row == ROW_IFFULL) {
    // The page works on the same data keeper as this one and reports through
    // SDPlayback_Setting_IfFullVC_onDone, which sends the change.
    auto page = std::make_shared<SDPlayback_Setting_IfFullVC>("SDPlayback_Setting_IfFullVC_iPad", m_dataKeeper);
    page->setDelegate(std::dynamic_pointer_cast<SDPlayback_Setting_PopDelegate>(shared_from_this()));
    auto nav = tessaraBaseNavigationController::create(page);
    nav->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    presentViewController(nav, true);
  } else if (ip.row == ROW_FORMAT) {
    // Tested again at the tap, because the status may have changed since the row was drawn.
    if (m_dataKeeper->getObjectbyType(SDPlayback_DataKeeper::kSDCard, "SDCARD_Status") && couldAllowToDoFormated())
      onFormat();
  }
}

std::shared_ptr<TableViewCell> SDPlayback_RootFormVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const bool settings = m_isSettingMode && ip.section == 0;
  // The row with a detail text needs the Value1 style, which is fixed when a cell is created, so
  // it must not share an identifier with the others.
  const std::string identifier = settings ? (ip.row == ROW_IFFULL ? "Cell_IfFull" : "Cell_Format") : "Cell_List";
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier(identifier));
  if (!cell)
    cell = std::make_shared<PaddingTableViewCell>(
        identifier == "Cell_IfFull" ? TableViewCellStyle::Value1 : TableViewCellStyle::Default, identifier);
  configureCell(cell.get(), ip);
  return cell;
}

void SDPlayback_RootFormVC::configureCell(TableViewCell* cell, const IndexPath& ip) {
  if (!cell) return;
  cell->setBackgroundColor(Color::white());
  if (m_isSettingMode && ip.section == 0) {
    configureCellForSetting(*cell, ip);
  } else {
    cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
    cell->setAccessoryType(TableViewCellAccessory::None);
    cell->textLabel()->setText(listRowText(ip));
  }
  // The method accepts any table cell, so the padding is applied only to the class that supports
  // it.
  if (auto* p = dynamic_cast<PaddingTableViewCell*>(cell)) p->setPadding(isPad() ? 50 : 0);
}
