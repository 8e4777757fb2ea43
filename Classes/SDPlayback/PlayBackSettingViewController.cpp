/*
 * Runs two table pages that work on one shared SDCard record: one shows the card's space and
 * formats it, the other picks what happens when it is full. Both send requests through the hub
 * under the device key and learn the outcome later in onCameraDidReceiveData, so a page registers
 * as camera delegate before it asks. A finish with a result unregisters the page, shows a mark and
 * schedules the leave. The format is driven by flags, a guard timer and repeated status reads,
 * while the when-full choice stays pending until a read-back or an error settles it.
 */
#include "PlayBackSettingViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// Of these, kEvConfigAnswer is the one that brings data; the other six end a running action as
// errors, see isErrorEvent.
constexpr uint64_t kEvDisconnected = 0x50B, kEvConnecting = 0x50C, kEvTimeout = 0x50E, kEvError = 0x50F,
                   kEvWrongParameter = 0x510, kEvConfigAnswer = 0x511, kEvCommandError = 0x51A;

// A missing group, a group that is no object or a missing key all read as not recording, so an
// incomplete configuration does not block the format.
bool recordingOn(const Value& configuration, const char* group, const char* key) {
  if (!configuration.is_object() || !configuration.contains(group) || !configuration.at(group).is_object()) return false;
  const Value& g = configuration.at(group);
  return g.contains(key) && platform::boolValue(g.at(key));
}

// Without a card or a recorder group this reads as false, which both pages show as the stop
// choice.
bool recycleOf(const SDCard* card) {
  if (!card || !card->recorder().is_object() || !card->recorder().contains("recycle")) return false;
  return platform::boolValue(card->recorder().at("recycle"));
}

}  // namespace

// ---- shared ----

PlayBackSettingBasePage::PlayBackSettingBasePage(std::string nibName)
    : tessaraDeviceBaseViewController(std::move(nibName), Value::object()) {}

// Delayed calls are filed under the page's address, so they are dropped before that address
// becomes invalid.
PlayBackSettingBasePage::~PlayBackSettingBasePage() {
  platform::cancelPreviousPerformRequests(this);
}

void PlayBackSettingBasePage::deviceDidChange() {
  const std::string korvono = platform::stringValue(dicDevice_, "korvono");
  const std::string mac = platform::stringValue(dicDevice_, "mac");
  // A local device prefers its mac and a remote one its korvono, each falling back to the other
  // when empty: a local device with no mac and korvono "K1" gets "K1". With both empty the key is
  // empty and no delegate is registered.
  key_ = isLocalDevice() ? (mac.empty() ? korvono : mac) : (korvono.empty() ? mac : korvono);
}

// Asks the hub on each call instead of keeping the type; without a hub the camera counts as local.
uint64_t PlayBackSettingBasePage::cameraType() const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && hub->isRemoteDevice(key_) ? CameraHandler::kTypeCloud : CameraHandler::kTypeLocal;
}

void PlayBackSettingBasePage::registerDelegate() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // With answersByHand_ set the page stays off the hub altogether, and its answers have to be
  // passed to onCameraDidReceiveData directly.
  if (!hub || key_.empty() || answersByHand_) return;
  auto self = std::dynamic_pointer_cast<CameraDelegate>(shared_from_this());
  hub->camSetDelegate(cameraType(), key_, std::weak_ptr<CameraDelegate>(self), nullptr);
}

void PlayBackSettingBasePage::unregisterDelegate() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Tests the same conditions as registerDelegate. It can run twice for one registration, once
  // from a finish and again when the page disappears.
  if (!hub || key_.empty() || answersByHand_) return;
  hub->camRemoveDelegate(cameraType(), key_, this);
}

void PlayBackSettingBasePage::loadView() {
  auto v = std::make_shared<View>(Rect{0, 0, 320, 504});
  v->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(v->bounds(), TableViewStyle::Grouped);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->addSubview(table_);
  setView(v);
}

void PlayBackSettingBasePage::viewDidLoad() {
  tessaraDeviceBaseViewController::viewDidLoad();
  // The page owns the table, so the table gets weak references back; strong ones would keep both
  // alive for good.
  auto self = std::dynamic_pointer_cast<PlayBackSettingBasePage>(shared_from_this());
  std::weak_ptr<PlayBackSettingBasePage> weak = self;
  table_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
  table_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
  // The system's back button would pop the page by itself. The styled one goes through the virtual
  // onClickBackButton, which the when-full page overrides to send its choice first.
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
}

void PlayBackSettingBasePage::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void PlayBackSettingBasePage::finishLoadingAnimationSuccess(std::optional<bool> success) {
  // Holds the page until the call returns, whatever the calls below release.
  auto keep = shared_from_this();
  // With no result the page stays registered and goes on receiving answers.
  if (!success) {
    if (HUD_) HUD_->hide(true);
    return;
  }
  // Comes before the mark is shown, so that a late answer from the hub does not start a second
  // finish during the two seconds before the page leaves.
  unregisterDelegate();
  if (!HUD_ && isViewLoaded()) HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
  const char* mark = *success ? "success" : "error";
  finishMark_ = mark;
  // With no view loaded there is no display to mark, but finishMark_ is still set and the leave is
  // still scheduled.
  if (HUD_) {
    HUD_->setCustomView(std::make_shared<ImageView>(Image::named(mark)));
    HUD_->setMode(HUDMode::CustomView);
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::performAfter(
      this, kLeaveDelay,
      [weak] {
        if (auto s = std::dynamic_pointer_cast<PlayBackSettingBasePage>(weak.lock())) s->leavePage();
      },
      "leavePage");
}

void PlayBackSettingBasePage::leavePage() {
  if (HUD_) HUD_->hide(true);
  // The user may have gone back or opened another page during the delay; popping without this test
  // would then remove the wrong page.
  if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
    nav->popViewControllerAnimated(true);
}

// A connection still being set up counts as an error too, so a reconnect during a format or a
// pending choice ends it with the error mark. Codes not listed are ignored by the callers.
bool PlayBackSettingBasePage::isErrorEvent(uint64_t event) {
  switch (event) {
    case kEvDisconnected:
    case kEvConnecting:
    case kEvTimeout:
    case kEvError:
    case kEvWrongParameter:
    case kEvCommandError:
      return true;
    default:
      return false;
  }
}

bool PlayBackSettingBasePage::readAnswer(const CameraResponseData& data, uint64_t& event, std::string& type,
                                         Value& others) {
  // The payload must be a Value object; otherwise the out parameters stay untouched and the caller
  // drops the answer.
  const Value* d = std::any_cast<Value>(&data.data);
  if (!d || !d->is_object()) return false;
  // The code inside the payload wins over the one on the response, which serves when the payload
  // has none.
  event = static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value(data.event))));
  others = d->value("Others", Value::object());
  type = platform::stringValue(others, "TYPE");
  // Upper case lets the callers compare with "SDCARD" and "RECORDER" however the type was spelled.
  // The unsigned char parameter matters because toupper is undefined for negative values.
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return true;
}

double PlayBackSettingBasePage::footerHeight(const std::string& text) const {
  // Checks isViewLoaded first so that measuring does not load the view. The 20 taken off are the
  // label's side margins: a 320-wide page measures the text at 300, and a text 34 high returns 44.
  const double width = (isViewLoaded() ? const_cast<PlayBackSettingBasePage*>(this)->view()->bounds().width() : 320) - 20;
  return UILabel_AutoHeight::heightForFont(Font::fontWithName("HelveticaNeue", 14), static_cast<float>(width), text) +
         10;
}

std::shared_ptr<View> PlayBackSettingBasePage::footerWithText(const std::string& text) const {
  const double width = isViewLoaded() ? const_cast<PlayBackSettingBasePage*>(this)->view()->bounds().width() : 320;
  // Takes the extra 10 back off for the label, then gives it to the box as 5 above and 5 below. A
  // footerHeight of 44 makes a label 34 high in a box of 44. The label's font and width have to
  // match those used for measuring, or the text gets cut.
  const double h = footerHeight(text) - 10;
  auto box = std::make_shared<View>(Rect{5, 5, width - 10, h + 10});
  box->setBackgroundColor(Color::clear());
  auto label = std::make_shared<Label>(Rect{10, 5, width - 20, h});
  label->setFont(Font::fontWithName("HelveticaNeue", 14));
  label->setTextColor(Color::rgba(0.38, 0.38, 0.38, 1));
  label->setTextAlignment(TextAlignment::Center);
  label->setLineBreakMode(LineBreakMode::WordWrap);
  label->setNumberOfLines(0);
  label->setBackgroundColor(Color::clear());
  label->setText(text);
  label->setTestId("playback-settings-footer");
  box->addSubview(label);
  return box;
}

// ---- card settings ----

bool PlayBackSettingViewController::canFormatSDCard(const Value& basicInfo, const Value& configuration) {
  // A missing status becomes -1, which is not among the accepted ones, so an unknown card cannot
  // be formatted.
  const int64_t s = basicInfo.is_object() && basicInfo.contains("SDCARD_Status")
                        ? platform::intValue(basicInfo.at("SDCARD_Status"))
                        : -1;
  if (s != 1 && s != 3 && s != 5) return false;
  // With no configuration the status alone decides: status 3 gives true here, but false once a
  // configuration shows motion recording on. Status 6 has already failed above.
  if (!configuration.is_object() || configuration.empty()) return true;
  const bool motion = recordingOn(configuration, "MD", "MotionDetection_RecordingStatus");
  if (!configuration.contains("SD")) return !motion;
  return !motion && !recordingOn(configuration, "SD", "SoundDetection_RecordingStatus");
}

bool PlayBackSettingViewController::canFormatSDCard() const {
  // Without a record an empty Value goes in, and the answer is no.
  return canFormatSDCard(sdObj_ ? sdObj_->basicInfo() : Value(), dicCurrentDeviceInfo_);
}

void PlayBackSettingViewController::viewDidLoad() {
  PlayBackSettingBasePage::viewDidLoad();
  navigationItem().setTitle(L("PLAYBACK_SETTING_TITLE"));
  // With answers by hand the configuration given through setConfiguration is kept.
  if (auto hub = TessaraGlobalHandler::sharedInstance(); hub && !answersByHand_)
    dicCurrentDeviceInfo_ = hub->camGetConfigureInfo(key_);
  // The list had no answer that carried the recorder group: the connection's own copy serves.
  if (sdObj_ && !sdObj_->recorder().is_object() && dicCurrentDeviceInfo_.is_object() &&
      dicCurrentDeviceInfo_.contains("RECORDER") && dicCurrentDeviceInfo_.at("RECORDER").is_object())
    sdObj_->setRecorder(dicCurrentDeviceInfo_.at("RECORDER"));
}

void PlayBackSettingViewController::viewWillAppear(bool animated) {
  PlayBackSettingBasePage::viewWillAppear(animated);
  // The when-full page opened from here may have changed the shared record's recorder group, so
  // the rows are rebuilt on return.
  table_->reloadData();
  bFormatting_ = false;
  // Registering comes before the status request, so that its answer finds this page. The progress
  // display appears only if the hub took the request.
  registerDelegate();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub && !answersByHand_ && hub->camGetSDCardStatus(key_)) hub->showProgressHUD(true, 1, std::nullopt, nullptr);
}

void PlayBackSettingViewController::viewWillDisappear(bool animated) {
  unregisterDelegate();
  PlayBackSettingBasePage::viewWillDisappear(animated);
}

std::shared_ptr<TableViewCell> PlayBackSettingViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // All three rows share one identifier, so a cell may come back from another row. The lines up to
  // the row test remove the space view and show the labels that row 0 hides; without them a reused
  // cell would stack bars or lose its text.
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = DeviceListViewCell::loadFromLayout();
  cell->setReuseIdentifier("Cell");
  if (auto old = cell->contentView()->viewWithTag(kRowTag)) old->removeFromSuperview();
  cell->setAccessoryType(TableViewCellAccessory::None);
  if (cell->primaryLabel) cell->primaryLabel->setHidden(false);
  if (cell->detailLabel) cell->detailLabel->setHidden(false);
  if (ip.row == 0) {
    // The card's space: what is used as a bar, free and total space below it.
    if (cell->primaryLabel) cell->primaryLabel->setHidden(true);
    if (cell->detailLabel) cell->detailLabel->setHidden(true);
    if (cell->coverImageView) cell->coverImageView->setHidden(true);
    auto box = std::make_shared<View>(Rect{0, 0, 320, kRowHeight});
    box->setTag(kRowTag);
    box->setBackgroundColor(Color::clear());
    auto title = std::make_shared<Label>(Rect{22, 24, 286, 20});
    title->setBackgroundColor(Color::clear());
    title->setFont(Font::fontWithName("HelveticaNeue", 14));
    title->setText(L("PLAYBACK_SETTING_CELL1_MAIN"));
    box->addSubview(title);
    auto bar = std::make_shared<ProgressView>(Rect{22, 50, 286, 10});
    bar->setTrackTintColor(Color::lightGray());
    bar->setProgressTintColor(Color::rgba(0, 0.69, 0.816, 1));
    // The bar is empty when there is no record.
    bar->setProgress(sdObj_ ? sdObj_->getSDusedPercent() : 0);
    bar->setTestId("playback-settings-usage");
    box->addSubview(bar);
    auto space = std::make_shared<Label>(Rect{0, 68, 320, 20});
    space->setBackgroundColor(Color::clear());
    space->setFont(Font::fontWithName("HelveticaNeue", 14));
    space->setTextAlignment(TextAlignment::Center);
    space->setTextColor(Color::rgba(0.38, 0.38, 0.38, 1));
    space->setText(sdObj_ ? sdObj_->getFreeSpace() + " " + L("PLAYBACK_SETTING_CELL1_SUB") + " " + sdObj_->getTotalSpace()
                          : "");
    space->setTestId("playback-settings-space");
    box->addSubview(space);
    cell->contentView()->addSubview(box);
    if (cell->backImageView) cell->backImageView->removeFromSuperview();
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  } else if (ip.row == 1) {
    cell->updateLargeTableCellWithDetail(true);
    if (cell->primaryLabel) cell->primaryLabel->setText(L("PLAYBACK_SETTING_CELL2_MAIN"));
    if (cell->detailLabel)
      cell->detailLabel->setText(L(recycleOf(sdObj_.get()) ? "PLAYBACK_SETTING_CELL2_SUB_CONTINUE"
                                                           : "PLAYBACK_SETTING_CELL2_SUB_STOP"));
    cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  } else {
    cell->updateLargeTableCellWithDetail(false);
    if (cell->primaryLabel) cell->primaryLabel->setText(L("PLAYBACK_SETTING_CELL3_MAIN"));
    // The same test decides the row's look, the footer and whether a tap does anything, so the
    // three agree.
    const bool can = canFormatSDCard();
    if (cell->primaryLabel) cell->primaryLabel->setTextColor(can ? Color::black() : Color::gray());
    cell->setSelectionStyle(can ? TableViewCellSelectionStyle::Blue : TableViewCellSelectionStyle::None);
  }
  return cell;
}

double PlayBackSettingViewController::heightForFooterInSection(TableView&, int64_t) {
  // Must branch as viewForFooterInSection does, so that the height fits the view: a one-point
  // empty footer when the format is possible, the explaining text when it is not.
  return canFormatSDCard() ? 1 : footerHeight(L("PLAYBACK_SETTING_TABLE_FOOTER")) + 10;
}

std::shared_ptr<View> PlayBackSettingViewController::viewForFooterInSection(TableView&, int64_t) {
  if (canFormatSDCard()) return std::make_shared<View>();
  return footerWithText(L("PLAYBACK_SETTING_TABLE_FOOTER"));
}

void PlayBackSettingViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Pushing a page or showing an alert can run other code, so the page holds itself until the tap
  // is handled.
  auto keep = shared_from_this();
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row == 1) {
    auto page = std::make_shared<SDFormatSettingViewController>();
    page->setPageArguments(Value{{"nibName", "SDFormatSettingViewController"},
                                 {"tessaraDevice", dicDevice_},
                                 {"isLocalDevice", isLocalDevice()}});
    // Hands over the same record, not a copy; a choice confirmed there is what this page shows
    // afterwards.
    page->setSdObj(sdObj_);
    // Passed on so that the new page stays off the hub as well when this one does.
    page->setAnswersByHand(answersByHand_);
    if (auto nav = navigationController()) nav->pushViewController(page, true);
  } else if (ip.row == 2 && canFormatSDCard()) {
    // The first of two questions. Nothing is sent until the second one, told apart by its tag, is
    // confirmed.
    myUIString::sharedInstance()->errorAlert(
        "", L("playback_format_1"),
        std::weak_ptr<AlertViewDelegate>(std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this())),
        kTagFormatFirst);
  }
}

void PlayBackSettingViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = shared_from_this();
  myUIString::sharedInstance()->reSetAlert();
  // Index 1 is the confirming button; any other leaves the card as it is.
  if (index != 1) return;
  if (alert.tag() == kTagFormatFirst) {
    myUIString::sharedInstance()->errorAlert(
        "", L("playback_format_2"),
        std::weak_ptr<AlertViewDelegate>(std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this())),
        kTagFormatSecond);
  } else if (alert.tag() == kTagFormatSecond) {
    // The flags are set before the request goes out, so an answer arriving during the call is
    // already handled as part of the format. Clearing both of the others forgets what an earlier
    // attempt left behind.
    bFormatting_ = true;
    formatAnswered_ = pollOut_ = false;
    // The overall time limit counts from this confirmation, not from the latest answer.
    formatStarted_ = platform::RunLoop::main().now();
    auto hub = TessaraGlobalHandler::sharedInstance();
    if (hub && !answersByHand_ && hub->camDelSDCardContent(key_, 0, "", Value()))
      hub->showProgressHUD(true, 1, std::nullopt, nullptr);
    // Armed whether or not the hub took the request, so a refused format ends with the error mark
    // after 20 s of silence.
    armGuard();
  }
}

void PlayBackSettingViewController::armGuard() {
  // Replaces a guard already running, so that at most one is pending and the 20 s start anew.
  cancelGuard();
  std::weak_ptr<ViewController> weak = weak_from_this();
  guard_ = platform::performAfter(
      this, kFormatGuard,
      [weak] {
        if (auto s = std::dynamic_pointer_cast<PlayBackSettingViewController>(weak.lock())) {
          // This guard has fired, so its id is cleared first; guardRunning then tells the truth
          // and there is nothing left to cancel.
          s->guard_ = 0;
          s->bFormatting_ = false;
          s->finishLoadingAnimationSuccess(false);
        }
      },
      "finishLoadingAnimationSuccess:");
}

void PlayBackSettingViewController::followFormat(const Value& card) {
  // The camera has just answered, so the silence the guard waits for is over. No guard runs during
  // the pause before the next read.
  cancelGuard();
  // A missing status reads as 0, which ends the format as failed. Status 6 means it is still
  // running, so a sequence of 6, 6, 1 waits twice and then ends with the success mark.
  const int64_t s =
      card.is_object() && card.contains("SDCARD_Status") ? platform::intValue(card.at("SDCARD_Status")) : 0;
  if (s != 6) {
    // Over: a usable card is a format done, no card (or none that answers) is not.
    bFormatting_ = false;
    // Rebuilds the rows from the new status, so they are current while the mark is shown.
    table_->reloadData();
    finishLoadingAnimationSuccess(s != 0);
    return;
  }
  auto& loop = platform::RunLoop::main();
  const auto limit =
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kFormatTimeoutSeconds));
  // The limit is looked at only when an answer comes, so the end can fall slightly after it: an
  // answer at 119 s still schedules a read for 121 s, and the answer to that one ends the wait.
  if (loop.now() - formatStarted_ >= limit) {
    bFormatting_ = false;
    // The alert has no delegate, so closing it triggers nothing here.
    myUIString::sharedInstance()->errorAlert("", L("SD_FORMAT_UNFINISHED_ALERT"), {}, kTagFormatUnfinished);
    finishLoadingAnimationSuccess(false);
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::performAfter(
      this, kFormatPollSeconds,
      [weak] {
        auto self = std::dynamic_pointer_cast<PlayBackSettingViewController>(weak.lock());
        // The format may have ended during the pause; a read sent then would belong to nothing.
        if (!self || !self->bFormatting_) return;
        // Set before the request, so that an answer arriving during the call is recognised as this
        // read's.
        self->pollOut_ = true;
        auto hub = TessaraGlobalHandler::sharedInstance();
        if (hub && !self->answersByHand_) hub->camGetSDCardStatus(self->key_);
        // The request's result is not looked at: a refused or unanswered read is caught by this
        // new guard.
        self->armGuard();
      },
      "followFormat");
}

void PlayBackSettingViewController::cancelGuard() {
  if (guard_ == 0) return;
  // Cancels by the name armGuard used, so the two must stay the same. Other delayed calls of the
  // page, such as leavePage and followFormat, are left pending.
  platform::cancelPreviousPerformRequests(this, "finishLoadingAnimationSuccess:");
  guard_ = 0;
}

void PlayBackSettingViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  uint64_t event = 0;
  std::string type;
  Value others;
  if (!readAnswer(data, event, type, others)) return;
  // Checked once here, so that the branches below can read the card group without testing its
  // shape again.
  const bool hasCard = others.is_object() && others.contains("SDCARD") && others.at("SDCARD").is_object();
  if (event == kEvConfigAnswer) {
    if (bFormatting_) {
      // Only the format's own answer starts its end: another group's answer says nothing of it,
      // and a status read's before it only keeps the record current. From the format's answer on,
      // the card's status tells whether it still formats.
      const bool formatAnswer = SDCard::isFormatAnswer(others);
      // The record follows the status during the format as well, even when the answer does not
      // move the format on.
      if (hasCard && type == "SDCARD" && sdObj_) sdObj_->setBasicInfo(others.at("SDCARD"));
      if (formatAnswer) formatAnswered_ = true;
      // Until the format's own answer has come the guard keeps running, so status reads answered
      // meanwhile do not extend the wait.
      if (!formatAnswered_ || !hasCard || type != "SDCARD") return;
      // Past the format's answer only the answer to the page's own read moves on: a read made
      // before it (or by another page) answering late would start a second round of reads, or
      // end the format on the card's state from before it.
      if (!formatAnswer && !std::exchange(pollOut_, false)) return;
      // Reached at most once per read, since testing pollOut_ also clears it.
      followFormat(others.at("SDCARD"));
      return;
    }
    // The card's status is what this answer carries: none when the connection holds none.
    if (sdObj_) sdObj_->setBasicInfo(hasCard ? others.at("SDCARD") : Value());
    table_->reloadData();
    // Ends the waiting without a mark; the page stays open and registered.
    finishLoadingAnimationSuccess(std::nullopt);
    return;
  }
  if (isErrorEvent(event)) {
    // Otherwise the guard would fire later and finish the page a second time.
    cancelGuard();
    finishLoadingAnimationSuccess(false);
  }
}

// ---- when full ----

std::string SDFormatSettingViewController::rowText(int64_t row) {
  // Row 0 stands for recycle on, the other row for recycle off; cellForRowAtIndexPath sets the
  // checkmarks by the same order.
  return L(row == 0 ? "SD_FORMAT_SETTING_CONTINUE" : "SD_FORMAT_SETTING_STOP");
}

void SDFormatSettingViewController::viewDidLoad() {
  PlayBackSettingBasePage::viewDidLoad();
  navigationItem().setTitle(L("SD_FORMAT_SETTING_TITLE"));
}

void SDFormatSettingViewController::viewWillAppear(bool animated) {
  PlayBackSettingBasePage::viewWillAppear(animated);
  // Starts from the value the record holds, so going back without a change sends nothing.
  tempContinue_ = recycleOf(sdObj_.get());
  registerDelegate();
  // Answers are ignored until the user goes back, because until then none can belong to this
  // page's write.
  actionFlag_ = false;
  table_->reloadData();
}

void SDFormatSettingViewController::viewWillDisappear(bool animated) {
  PlayBackSettingBasePage::viewWillDisappear(animated);
  unregisterDelegate();
}

double SDFormatSettingViewController::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // Font, width and text must match those in cellForRowAtIndexPath, where the label gets the bare
  // text height. A text 18 high makes a row of 48.
  return UILabel_AutoHeight::heightForFont(Font::boldSystemFont(14), 286, rowText(ip.row)) + 30;
}

std::shared_ptr<TableViewCell> SDFormatSettingViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = DeviceListViewCell::loadFromLayout();
  cell->setReuseIdentifier("Cell");
  cell->updateDefaultTableCell();
  const std::string text = rowText(ip.row);
  if (auto l = cell->primaryLabel) {
    l->setText(text);
    l->setNumberOfLines(0);
    l->setLineBreakMode(LineBreakMode::WordWrap);
    // The frame is changed in a local copy and has to be set again to take effect.
    Rect f = l->frame();
    f.size.height = UILabel_AutoHeight::heightForFont(Font::boldSystemFont(14), 286, text);
    l->setFrame(f);
  }
  // The two rows test opposite values, so exactly one carries the checkmark.
  const bool checked = ip.row == 0 ? tempContinue_ : !tempContinue_;
  cell->setAccessoryType(checked ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
  return cell;
}

double SDFormatSettingViewController::heightForFooterInSection(TableView&, int64_t) {
  // Picks the text by the same test as viewForFooterInSection, so that the space reserved fits the
  // text shown.
  return footerHeight(L(tempContinue_ ? "SD_FORMAT_FOOTER_CONTIUE" : "SD_FORMAT_FOOTER_STOP")) + 10;
}

std::shared_ptr<View> SDFormatSettingViewController::viewForFooterInSection(TableView&, int64_t) {
  return footerWithText(L(tempContinue_ ? "SD_FORMAT_FOOTER_CONTIUE" : "SD_FORMAT_FOOTER_STOP"));
}

// Changes the local choice alone; the camera hears of it when the user goes back.
void SDFormatSettingViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (pending_) return;  // the choice sent is being applied
  tempContinue_ = !tempContinue_;
  // Both checkmarks and the footer depend on the choice, so the whole table is reloaded.
  tv.reloadData();
}

void SDFormatSettingViewController::onClickBackButton() {
  auto keep = shared_from_this();
  // A second tap while the camera still has to confirm would send the write again or leave before
  // its result is known.
  if (pending_) return;
  actionFlag_ = true;
  // With no record or no difference there is nothing to apply, and the page leaves at once.
  if (!sdObj_ || recycleOf(sdObj_.get()) == tempContinue_) {
    PlayBackSettingBasePage::onClickBackButton();
    return;
  }
  // The record keeps the camera's value until the camera confirms the new one.
  Value recorder = sdObj_->recorder().is_object() ? sdObj_->recorder() : Value::object();
  // Changes a copy of the whole group, so the other recorder settings go back to the camera as
  // they were. With recycle "0" and the continue choice ticked, the group sent differs only in
  // recycle "1".
  recorder["recycle"] = tempContinue_ ? "1" : "0";
  // The request also carries the recording switch, so its present state is passed along; a missing
  // entry counts as off.
  const bool on = recorder.contains("recordEnable") && platform::boolValue(recorder.at("recordEnable"));
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub && !answersByHand_ && hub->camSetRecorderMode(key_, on, recorder)) {
    // From here on row taps and the back button do nothing until an answer or an error clears
    // this.
    pending_ = recorder;
    hub->showProgressHUD(true, 1, std::nullopt, nullptr);
    return;
  }
  // The page stays open with the choice still ticked, so another tap on back tries again.
  actionFlag_ = false;
  myUIString::sharedInstance()->errorAlert("", L("SD_FORMAT_SETTING_FAILED"), {}, 2305);
}

void SDFormatSettingViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  // Answers that come while no write of this page is waiting belong to other requests.
  if (!actionFlag_ || !pending_) return;
  uint64_t event = 0;
  std::string type;
  Value others;
  if (!readAnswer(data, event, type, others)) return;
  if (event == kEvConfigAnswer) {
    // The recorder group read back after the write: the camera took the choice when it holds it.
    // One that still holds the old value did not, which is no success; the record keeps what the
    // camera holds either way.
    if (type != "RECORDER" || !others.contains("RECORDER") || !others.at("RECORDER").is_object()) return;
    const Value& back = others.at("RECORDER");
    // With continue chosen, a read-back of recycle "0" gives false. A group without the entry
    // gives false for either choice, since it confirms nothing.
    const bool took = back.contains("recycle") && platform::boolValue(back.at("recycle")) == tempContinue_;
    // Stored before the finish, so the settings page shows the camera's value when it comes back.
    if (sdObj_) sdObj_->setRecorder(back);
    pending_.reset();
    finishLoadingAnimationSuccess(took);
    return;
  }
  if (isErrorEvent(event)) {
    // The shared record was never touched by the request, so dropping the pending copy is enough
    // to keep the old value.
    pending_.reset();
    finishLoadingAnimationSuccess(false);
  }
}
