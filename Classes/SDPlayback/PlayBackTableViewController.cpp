/*
 * Lets the user walk a camera's SD card from days to hours to clips in one table, and play, delete
 * or format from there. pathlv_ and requestPath_ say which folder is shown; they are changed first
 * and the list asked afterwards, because the answer is cut into rows by whatever they hold when it
 * arrives. Requests go out through the hub under key_, and answers come back through
 * onCameraDidReceiveData, which sorts them into status, list, delete and format. Deleting puts a
 * select-all row at the head of datalist_, which shifts the clips by one until the mode ends.
 */
#include "PlayBackTableViewController.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "DuveRurPlaybackViewCell.h"
#include "PlayBackSettingViewController.h"
#include "SDPlaybackLayouts.h"
#include "SDPlayback_ThirdLevelVC.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// The portrait screen: the page's own frames follow the phone's height.
Size portraitScreen() {
  // A landscape size has its sides swapped, so 1024 x 768 comes back as 768 x 1024.
  const Size s = Application::shared().screenSize();
  return s.width <= s.height ? s : Size{s.height, s.width};
}

}  // namespace

PlayBackTableViewController::PlayBackTableViewController()
    : tessaraDeviceBaseViewController("PlayBackTableViewController", Value::object()) {}

// ---- rows ----

bool PlayBackTableViewController::isClipName(const std::string& name) {
  // The comparison is with the lower-case extension, so how a name in capitals fares depends on
  // what extensionOf returns.
  return SDCard::extensionOf(name) == "mp4";
}

// Builds the rows for one level from the listing tree. A folder that is not found, or is not an
// array, gives no rows, which the page shows like an empty folder.
std::vector<Value> PlayBackTableViewController::getTableContent(const Value& tree,
                                                                const std::optional<std::string>& requestPath,
                                                                int64_t level) {
  std::vector<Value> rows;
  const auto content = SDCard::getContentFromFolder(tree, requestPath);
  if (!content || !content->is_array()) return rows;
  // The snapshots the card listed, by base name: a clip's thumbnail and its companion in a delete.
  std::map<std::string, const Value*> snapshots;
  // The snapshots are gathered in a pass of their own because a jpg may be listed after its clip.
  // The map points into content, which outlives it, and emplace keeps the first of two snapshots
  // with the same base name.
  if (level == 2)
    for (const auto& entry : *content) {
      const std::string name = platform::stringValue(entry, "Name");
      if (entry.is_object() && SDCard::extensionOf(name) == "jpg") snapshots.emplace(SDCard::baseOf(name), &entry);
    }
  for (const auto& entry : *content) {
    if (!entry.is_object()) continue;
    if (level == 0) {
      const std::string day = platform::stringValue(entry, "path");
      const std::string text = SDCard::TransitMonth(day);
      // The raw folder name stays in "path" because it is sent back in the next request; only the
      // shown text is converted, falling back to the raw name when the conversion gives nothing.
      rows.push_back(Value{{"path", day}, {"day_data", text.empty() ? day : text}});
    } else if (level == 1) {
      // The hour's own name under the day: the path the next level asks is "yyyyMMdd/HH".
      const std::string hour = platform::stringValue(entry, "path");
      const std::string text = SDCard::TransitHour(hour);
      rows.push_back(Value{{"path", "/" + hour}, {"hour_data", text.empty() ? hour : text}});
    } else if (level == 2) {
      const std::string name = platform::stringValue(entry, "Name");
      if (!isClipName(name)) continue;
      // Starting from the card's whole entry keeps the "URL" that playClip reads later.
      Value row = entry;
      // Only a listed snapshot is asked for, by the name the card gave it.
      const auto snap = snapshots.find(SDCard::baseOf(name));
      // "Subnail" is set even without a snapshot, as the empty string the cells test for, while
      // "SnapshotName" is added only for a listed one, so getDeleteString can tell the two cases
      // apart.
      row["Subnail"] = snap == snapshots.end() ? "" : platform::stringValue(*snap->second, "URL");
      if (snap != snapshots.end()) row["SnapshotName"] = platform::stringValue(*snap->second, "Name");
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Joins clips and their snapshots with colons, each snapshot right after its clip: a.mp4 with
// a.jpg, then b.mp4 without one, gives "a.mp4:a.jpg:b.mp4". No rows give an empty string.
std::string PlayBackTableViewController::getDeleteString(const std::vector<Value>& rows) {
  std::string out;
  auto add = [&out](const std::string& n) { out += (out.empty() ? "" : ":") + n; };
  for (const auto& row : rows) {
    add(platform::stringValue(row, "Name"));
    // The snapshot goes with its clip only when the card listed one.
    if (const std::string snap = platform::stringValue(row, "SnapshotName"); !snap.empty()) add(snap);
  }
  return out;
}

// ---- life cycle ----

uint64_t PlayBackTableViewController::cameraType() const {
  // Without a hub the answer is the local type. registerDelegate and unregisterDelegate both pass
  // this value, so they must get the same answer for a removal to match its registration.
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && hub->isRemoteDevice(key_) ? CameraHandler::kTypeCloud : CameraHandler::kTypeLocal;
}

// Refreshes the ids whenever the device record changes. If the record has neither id, key_ ends up
// empty, and registering and unregistering then do nothing.
void PlayBackTableViewController::deviceDidChange() {
  korvono_ = platform::stringValue(dicDevice_, "korvono");
  mac_ = platform::stringValue(dicDevice_, "mac");
  // A local camera goes by its MAC (the local list may carry it under "korvono" only), a cloud one
  // by its number.
  key_ = isLocalDevice() ? (mac_.empty() ? korvono_ : mac_) : (korvono_.empty() ? mac_ : korvono_);
}

// Needs the page to be owned by a shared_ptr already, so it cannot be used from the constructor.
std::shared_ptr<PlayBackTableViewController> PlayBackTableViewController::self() {
  return std::static_pointer_cast<PlayBackTableViewController>(shared_from_this());
}

unsigned PlayBackTableViewController::supportedInterfaceOrientations() const {
  return isPad() ? (MaskLandscapeLeft | MaskLandscapeRight) : (MaskPortrait | MaskPortraitUpsideDown);
}

// Only builds the views; targets, data source and the bottom bar are added in viewDidLoad.
void PlayBackTableViewController::loadView() {
  const Size screen = portraitScreen();
  auto v = std::make_shared<View>(Rect{0, 0, screen.width, screen.height - 64});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);

  dateButton = std::make_shared<Button>(Rect{0, 0, screen.width, kDateButtonHeight}, ButtonType::Custom);
  dateButton->setTitle(L("PLAYBACK_PLAY_DATE"));
  dateButton->setTitleColor(Color::rgba(0.21, 0.30, 0.39, 1));
  dateButton->setBackgroundColor(Color::rgba(0.93, 0.95, 0.96, 1));
  dateButton->setAutoresizingMask(FlexibleWidth);
  dateButton->setTestId("playback-date-button");
  v->addSubview(dateButton);

  // The height of 100 is provisional: layoutForLevel sets the real frame at the end of viewDidLoad
  // and again after list answers.
  mainTable = std::make_shared<TableView>(Rect{0, kDateButtonHeight, screen.width, 100});
  mainTable->setAutoresizingMask(FlexibleWidth);
  mainTable->setTestId("playback-table");
  v->addSubview(mainTable);

  emptyimg = std::make_shared<ImageView>(Rect{110, 105, 101, 121});
  emptyimg->setImage(Image::named("playback_thumbnail"));
  emptyimg->setContentMode(ContentMode::ScaleAspectFit);
  emptyimg->setHidden(true);
  v->addSubview(emptyimg);
  emptylbl = std::make_shared<Label>(Rect{20, 246, 280, 40});
  emptylbl->setTestId("playback-empty-label");
  emptylbl->setHidden(true);
  v->addSubview(emptylbl);

  // The date panel: the picker with Done and Cancel above it, shown on demand.
  datePickerView = std::make_shared<View>(Rect{0, 264, screen.width, 260});
  // The panel is not added to the page here; showDatePickerView puts it in and hideDatePickerView
  // takes it out.
  datePickerView->setBackgroundColor(Color::white());
  auto strip = std::make_shared<View>(Rect{0, 0, screen.width, 44});
  strip->setBackgroundColor(Color::rgba(0.93, 0.95, 0.96, 1));
  datePickerView->addSubview(strip);
  dateCancelButton = std::make_shared<Button>(Rect{8, 4, 100, 36}, ButtonType::System);
  dateCancelButton->setTitle(L("UI_BTN_CANCEL"));
  dateCancelButton->setTestId("playback-date-cancel");
  strip->addSubview(dateCancelButton);
  dateDoneButton = std::make_shared<Button>(Rect{screen.width - 108, 4, 100, 36}, ButtonType::System);
  dateDoneButton->setTitle(L("UI_BTN_DONE"));
  dateDoneButton->setTestId("playback-date-done");
  strip->addSubview(dateDoneButton);
  // The picker starts right below the strip: 44 + 216 fills the panel's height of 260.
  datePicker = std::make_shared<DatePicker>(Rect{0, 44, screen.width, 216});
  datePicker->setMode(DatePickerMode::Date);
  datePicker->setTestId("playback-date-picker");
  datePickerView->addSubview(datePicker);
  setView(v);
}

void PlayBackTableViewController::viewDidLoad() {
  tessaraDeviceBaseViewController::viewDidLoad();
  std::weak_ptr<PlayBackTableViewController> weak = self();
  // Wraps a member function as a button handler. The handler holds the page weakly, because the
  // page owns the buttons and a strong pointer would keep both alive for good; once the page is
  // gone a tap does nothing.
  auto on = [weak](void (PlayBackTableViewController::*action)()) {
    return [weak, action](Control&) {
      if (auto s = weak.lock()) ((*s).*action)();
    };
  };
  restoreBarButtons();
  // Level 0 lists days with no request path, level 1 the hours of "yyyyMMdd", level 2 the clips of
  // "yyyyMMdd/HH". The two fields have to agree.
  pathlv_ = 0;
  // Must exist before viewWillAppear registers for answers, since the answer handlers write into
  // it without a null check.
  sdObj_ = std::make_shared<SDCard>();
  mainTable->setDataSource(weak);
  mainTable->setDelegate(weak);
  dateButton->addTarget(this, on(&PlayBackTableViewController::onClickedDateButton), TouchUpInside,
                        "onClickedDateButton:");
  dateDoneButton->addTarget(this, on(&PlayBackTableViewController::dateDoneClick), TouchUpInside, "dateDoneClick:");
  dateCancelButton->addTarget(this, on(&PlayBackTableViewController::dateCancelClick), TouchUpInside,
                              "dateCancelClick:");
  // The calendar icon at the left of the date button's title.
  auto icon = std::make_shared<ImageView>(Rect{12 + dateButton->bounds().x(), (kDateButtonHeight - 27) / 2, 28, 27});
  icon->setImage(Image::named("camera_playback_date_button_normal"));
  icon->setContentMode(ContentMode::ScaleAspectFit);
  icon->setUserInteractionEnabled(false);
  dateButton->addSubview(icon);

  // The bottom bar: card settings on the left half, the delete mode on the right.
  const double width = view()->bounds().width();
  bottomBar = std::make_shared<View>(Rect{0, view()->bounds().height() - kBarHeight, width, kBarHeight});
  bottomBar->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
  // Builds one half of the bar with its icon centred: at a width of 320 the button is 160 wide and
  // the 28-wide icon starts at 66, so its middle is at 80.
  auto half = [&](double x, const char* iconName, const char* id) {
    auto b = std::make_shared<Button>(Rect{x, 0, width / 2, kBarHeight}, ButtonType::Custom);
    b->setBackgroundColor(Color::rgba(0.93, 0.95, 0.96, 1));
    auto i = std::make_shared<ImageView>(Rect{width / 4 - 14, (kBarHeight - 27) / 2, 28, 27});
    i->setImage(Image::named(iconName));
    i->setUserInteractionEnabled(false);
    // The tag lets showDeleteButton find the icon and replace it. The settings icon carries the
    // same tag, but the search starts at deleteButton and so does not reach it.
    i->setTag(kDeleteIconTag);
    b->addSubview(i);
    b->setTestId(id);
    bottomBar->addSubview(b);
    return b;
  };
  settingButton = half(0, "camera_playback_settings_button", "playback-setting-button");
  deleteButton = half(width / 2, "camera_playback_delete_button_disabled", "playback-delete-button");
  settingButton->addTarget(this, on(&PlayBackTableViewController::settingClicked), TouchUpInside, "settingClicked:");
  deleteButton->addTarget(this, on(&PlayBackTableViewController::deleteClicked), TouchUpInside, "deleteClicked:");
  view()->addSubview(bottomBar);
  layoutForLevel();
}

// Sets the normal title and bar buttons; viewDidLoad uses it at the start and
// editFinishLayoutUpdate to undo what delete mode put there.
void PlayBackTableViewController::restoreBarButtons() {
  std::weak_ptr<PlayBackTableViewController> weak = self();
  navigationItem().setTitle(L("PLAYBACK_TABLE_TITLE"));
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  navigationItem().setRightBarButtonItem(
      UIBarButtonItem_StyledButton::styledRefreshBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickedRefreshButton();
      }));
}

// Runs again when the user returns from the settings page, so it drops the pending choices and
// marks. pathlv_ and requestPath_ are left as they are, and the same folder is listed afresh.
void PlayBackTableViewController::viewWillAppear(bool animated) {
  tessaraDeviceBaseViewController::viewWillAppear(animated);
  password_ = platform::stringValue(dicDevice_, "password");
  // The record's own password wins; the hub's stored one is used only when the record has none,
  // looked up by MAC or, lacking that, by key_.
  if (password_.empty())
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      password_ = hub->getDevicePasswordWithMac(mac_.empty() ? key_ : mac_).value_or("");
  account_ = "admin";
  deleteList_.clear();
  fReload_.clear();
  bIsDelete_ = bSelectAll_ = clearedHour_ = false;
  emptyimg->setHidden(true);
  emptylbl->setHidden(true);
  showDeleteButton(false);
  bIsDuveRur_ = sdplayback::deviceHasFeature(dicDevice_, "LULLABY");
  // Registration comes before the two requests so that their answers find a receiver.
  registerDelegate();
  askForStatus();
  askForList();
}

void PlayBackTableViewController::viewWillDisappear(bool animated) {
  unregisterDelegate();
  tessaraDeviceBaseViewController::viewWillDisappear(animated);
}

// ---- hub ----

void PlayBackTableViewController::registerDelegate() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // answersByHand_ keeps the page from talking to the camera through the hub: registration, reads,
  // delete and format all test it.
  if (!hub || key_.empty() || answersByHand_) return;
  hub->camSetDelegate(cameraType(), key_, std::weak_ptr<CameraDelegate>(self()), nullptr);
}

void PlayBackTableViewController::unregisterDelegate() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || key_.empty() || answersByHand_) return;
  // Only this page's own registration: a page above may hold the key by now.
  hub->camRemoveDelegate(cameraType(), key_, this);
}

// Returns true only when the hub took the request. The callers here ignore the result, since a
// status that does not come simply changes nothing.
bool PlayBackTableViewController::askForStatus() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && !answersByHand_ && hub->camGetSDCardStatus(key_);
}

bool PlayBackTableViewController::askForList() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || answersByHand_) return false;
  // Marks the rows as not yet answered, so numberOfRowsInSection does not bring up the "empty"
  // text while a list is on its way. handleList sets it again.
  listed_ = false;
  // A refused request shows no progress, as no answer would come to end it.
  if (!hub->camGetSDCardList(key_, requestPath_.value_or(""))) return false;
  showProgress();
  return true;
}

void PlayBackTableViewController::showProgress() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->showProgressHUD(true, 1, std::nullopt, nullptr);
}

void PlayBackTableViewController::hideProgress() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->showProgressHUD(false, 1, std::nullopt, nullptr);
}

// ---- navigation ----

void PlayBackTableViewController::onClickBackButton() {
  if (isDeleteMode()) return;
  // handleStatus gives up the registration when it raises a card alert, so it is renewed before
  // the list is asked again.
  registerDelegate();
  if (pathlv_ == 2) {
    pathlv_ = 1;
    const std::string p = requestPath_.value_or("");
    // Cuts the hour off: in "yyyyMMdd/HH" the slash is at index 8, which leaves "yyyyMMdd".
    // Without a slash the whole string stays.
    requestPath_ = p.substr(0, p.find('/'));
  } else if (pathlv_ == 1) {
    pathlv_ = 0;
    requestPath_.reset();
  } else {
    // At the top level back leaves the page, so it returns here instead of reaching the list
    // request below.
    unregisterDelegate();
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  askForList();
}

void PlayBackTableViewController::onClickedRefreshButton() {
  if (isDeleteMode()) return;
  registerDelegate();
  askForStatus();
  askForList();
}

void PlayBackTableViewController::onClickedDateButton() {
  showDatePickerView();
}

void PlayBackTableViewController::showDatePickerView() {
  const auto now = DatePicker::Clock::now();
  // The limit keeps days to come out of reach, and the picker starts from now at each opening
  // rather than from the last choice.
  datePicker->setMaximumDate(now);
  datePicker->setDate(now);
  const Rect b = view()->bounds();
  // Placed from the current bounds, so it sits on the bottom edge whatever the page's size is now:
  // with a height of 504 the 260-high panel starts at 244.
  datePickerView->setFrame({0, b.height() - datePickerView->frame().height(), b.width(), datePickerView->frame().height()});
  view()->addSubview(datePickerView);
}

void PlayBackTableViewController::hideDatePickerView() {
  datePickerView->removeFromSuperview();
}

void PlayBackTableViewController::dateDoneClick() {
  hideDatePickerView();
  // Jumps straight to the hours of the chosen day, from where back leads to the list of days. If
  // the card has nothing for that day, the list comes out empty and the empty text appears.
  pathlv_ = 1;
  requestPath_ = sdplayback::localDay(datePicker->date());
  registerDelegate();
  fReload_.clear();
  askForList();
}

void PlayBackTableViewController::dateCancelClick() {
  hideDatePickerView();
}

// Pops only when this page is on top, so an alert answered late cannot take another page off the
// stack.
void PlayBackTableViewController::leavePage() {
  hideProgress();
  if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
    nav->popViewControllerAnimated(true);
}

void PlayBackTableViewController::settingClicked() {
  auto page = std::make_shared<PlayBackSettingViewController>();
  page->setPageArguments(Value{{"nibName", "PlayBackSettingViewController"},
                               {"tessaraDevice", dicDevice_},
                               {"isLocalDevice", isLocalDevice()}});
  // Passes the same SDCard object, so the settings page works on the record this page keeps up to
  // date.
  page->setSdObj(sdObj_);
  page->setAnswersByHand(answersByHand_);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// ---- answers ----

void PlayBackTableViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  // Holds the page for the length of the call, since handling an answer can lead to its being
  // popped.
  auto keep = self();
  // The pointer form of any_cast gives null for a payload of another type instead of throwing, so
  // foreign data is dropped here.
  const Value* d = std::any_cast<Value>(&data.data);
  if (!d || !d->is_object()) return;
  // The event number inside the payload goes first; the one on the response itself is used only
  // when the payload has none.
  const auto event = static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value(data.event))));
  const Value others = d->value("Others", Value::object());
  // An error names no request here, so the page's own state decides what failed: a running format
  // first, then a delete, otherwise access to the card.
  if (event == kEvCommandError) {
    hideProgress();
    if (isFormatting_) {
      isFormatting_ = false;
      // This alert reports back to the page, and its tap leaves the page; the delete alert below
      // has no delegate, so the user stays in the list.
      myUIString::sharedInstance()->errorAlert("", L("SD_FORMAT_ERROR_PHONE"),
                                               std::weak_ptr<AlertViewDelegate>(self()), kTagFormatError);
    } else if (bIsDelete_) {
      // The camera refused the delete as a whole: nothing was removed. Said so, and the list shows
      // the card's folder again.
      bIsDelete_ = false;
      clearedHour_ = false;
      myUIString::sharedInstance()->errorAlert("", L("SD_REMOVE_ERROR_ALERT"), {}, kTagNotRemoved);
      askForList();
    } else {
      showNoAccessAlert();
    }
    return;
  }
  if (event != kEvConfigAnswer || !others.is_object()) return;
  // The answer carries every group the connection has read; the one it answers is its "TYPE".
  // The others only refresh the record, so an old state raises no alert again.
  std::string type = platform::stringValue(others, "TYPE");
  // Makes the comparisons below independent of case. The character goes through unsigned char
  // because toupper is undefined for negative values.
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The recorder group is stored whatever the answer's type is, as it may come along with another
  // group.
  if (others.contains("RECORDER") && others.at("RECORDER").is_object()) sdObj_->setRecorder(others.at("RECORDER"));
  if (type == "SDCARD_LIST" && others.contains("SDCARD_LIST")) {
    if (others.contains("SDCARD") && others.at("SDCARD").is_object()) sdObj_->setBasicInfo(others.at("SDCARD"));
    // Has to be tested before handleList: a delete's answer also has the type SDCARD_LIST and
    // would otherwise be taken for a folder's contents.
    if (auto kept = SDCard::deleteAnswer(others)) {
      handleDeleteAnswer(*kept);
      return;
    }
    handleList(others.at("SDCARD_LIST"));
  } else if (type == "SDCARD" && others.contains("SDCARD")) {
    handleStatus(others.at("SDCARD"), SDCard::isFormatAnswer(others));
  } else if (type == "RECORDER") {
    triggerReloadData("RECORDER");
  }
}

void PlayBackTableViewController::handleDeleteAnswer(const std::vector<std::string>& notDeleted) {
  showDeleteButton(false);
  // A delete's answer, awaited or come after the page gave up: the page lists its own level again
  // so it shows what the card holds. What the card kept is told.
  bIsDelete_ = false;
  // With something left on the card the hour is not empty, so the step back to the day's hours is
  // called off. When nothing was kept, clearedHour_ stays as it is for handleList to use.
  if (!notDeleted.empty()) {
    clearedHour_ = false;
    myUIString::sharedInstance()->errorAlert("", L("SD_REMOVE_REFUSED_ALERT"), {}, kTagNotRemoved);
  }
  askForList();
}

void PlayBackTableViewController::handleList(const Value& list) {
  showDeleteButton(false);
  // Parsed by the present level and path, not by anything in the answer, which is why they must
  // still be those of the request.
  datalist_ = getTableContent(list, requestPath_, pathlv_);
  // The mark is used up by the first list after the delete, whatever that list holds. If a new
  // clip was recorded meanwhile, the list is not empty and the page stays on the hour.
  if (std::exchange(clearedHour_, false) && pathlv_ == 2 && datalist_.empty()) {
    // Every clip of the hour deleted: back to the day's hours.
    onClickBackButton();
    return;
  }
  listed_ = true;
  layoutForLevel();
  if (pathlv_ == 2) sortMP4FileName();
  // The rows shown are the rows a tap acts on: the table follows the list at once.
  reloadTable();
  triggerReloadData("SDCARD_LIST");
}

// Serves both plain status reads and a running format. A typical format runs so: its answer says 6
// and sets formatAnswered_, a poll is scheduled and sets pollOut_, the poll's answer says 6 again
// and uses pollOut_ up, and so on until another value comes and the root list is asked.
void PlayBackTableViewController::handleStatus(const Value& status, bool formatAnswer) {
  sdObj_->setBasicInfo(status);
  triggerReloadData("SDCARD");
  // While the card formats, a status read's answer (one the connection made, say) is no answer to
  // the format and raises no alert of the card's passing state.
  if (formatAnswer) formatAnswered_ = true;
  if (isFormatting_ && !formatAnswered_) return;
  // Past the format's answer only the answer to the page's own read moves on: a read made before
  // it answering late would start a second round of reads, or end the format on the card's state
  // from before it.
  if (isFormatting_ && !formatAnswer && !std::exchange(pollOut_, false)) return;
  if (isFormatting_ && platform::intValue(status.value("SDCARD_Status", Value(0))) == 6) {
    // The card is still formatting: its status is read again until it is over, for at most the
    // format's own time-out.
    auto& loop = platform::RunLoop::main();
    const auto limit =
        std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kFormatTimeoutSeconds));
    // Counted from the moment the format was requested, not from the last poll, and checked when
    // an answer still says 6.
    if (loop.now() - formatStarted_ >= limit) {
      isFormatting_ = formatAnswered_ = false;
      hideProgress();
      myUIString::sharedInstance()->errorAlert("", L("SD_FORMAT_UNFINISHED_ALERT"),
                                               std::weak_ptr<AlertViewDelegate>(self()), kTagFormatUnfinished);
      return;
    }
    std::weak_ptr<PlayBackTableViewController> weak = self();
    platform::performAfter(
        this, kFormatPollSeconds,
        [weak] {
          // The format may have ended during the wait, so it is checked again when the timer
          // fires. pollOut_ is set before asking, so that even an answer arriving during the call
          // is let through.
          if (auto s = weak.lock(); s && s->isFormatting_) {
            s->pollOut_ = true;
            s->askForStatus();
          }
        },
        "followFormat");
    return;
  }
  if (isFormatting_) {
    // Any status other than 6 ends the format, and the return below keeps this status from raising
    // a card alert of its own.
    formatAnswered_ = false;
    // The card's status after the format: the list of the now empty card follows.
    isFormatting_ = false;
    pathlv_ = 0;
    // The old path names a folder the format has erased, so the page starts again from the days.
    requestPath_.reset();
    askForList();
    return;
  }
  // A missing status counts as 1 here and raises no alert, while the formatting test above takes
  // it as 0, which means not formatting.
  const int64_t s = platform::intValue(status.value("SDCARD_Status", Value(1)));
  // 6 gets this far only when no format of this page is running; it is then treated like 0 and 4,
  // as a card that cannot be used now.
  if (s == 0 || s == 4 || s == 6) {
    hideProgress();
    // No further answers are wanted while the alert is open. Its second button registers again
    // before asking; cancel leaves the page.
    unregisterDelegate();
    showNoAccessAlert();
  } else if (s == 5) {
    hideProgress();
    unregisterDelegate();
    showFormatAlert();
  }
}

void PlayBackTableViewController::showNoAccessAlert() {
  auto a = std::make_shared<AlertView>(L("SD_ACCESS_ALERT_TITLE"), L("SD_ACCESS_ALERT"),
                                       std::weak_ptr<AlertViewDelegate>(self()), L("UI_BTN_CANCEL"),
                                       std::vector<std::string>{L("UI_BTN_REFRESH")});
  // The tag is how alertViewClickedButtonAtIndex tells the alerts apart; index 1 there is the
  // refresh button.
  a->setTag(kTagNoAccess);
  a->show();
}

void PlayBackTableViewController::showFormatAlert() {
  auto a = std::make_shared<AlertView>("", L("SD_INITIAL_ALERT"), std::weak_ptr<AlertViewDelegate>(self()),
                                       L("UI_BTN_CANCEL"), std::vector<std::string>{L("UI_BTN_FORMAT")});
  a->setTag(kTagFormat);
  a->show();
}

// Reloads no rows itself: it notes which groups have answered and ends the progress once both the
// status and the list are in, in either order. A group answering twice counts once, and "RECORDER"
// is noted without affecting the outcome.
void PlayBackTableViewController::triggerReloadData(const std::string& group) {
  if (std::find(fReload_.begin(), fReload_.end(), group) == fReload_.end()) fReload_.push_back(group);
  const auto seen = [this](const char* g) { return std::find(fReload_.begin(), fReload_.end(), g) != fReload_.end(); };
  if (seen("SDCARD") && seen("SDCARD_LIST")) {
    hideProgress();
    fReload_.clear();
  }
}

// The date button belongs to the list of days only; on the other levels the table takes over its
// space. The lower limit of 0 keeps a very small view from giving the table a negative height.
void PlayBackTableViewController::layoutForLevel() {
  if (!isViewLoaded()) return;
  const Rect b = view()->bounds();
  const bool days = pathlv_ == 0;
  dateButton->setHidden(!days);
  const double top = days ? kDateButtonHeight : 0;
  mainTable->setFrame({0, top, b.width(), std::max(0.0, b.height() - top - kBarHeight)});
}

// Sorts by name, highest first. The comparison is by character, not by number, so "9.mp4" comes
// before "10.mp4"; equal names keep the card's order.
void PlayBackTableViewController::sortMP4FileName() {
  std::stable_sort(datalist_.begin(), datalist_.end(), [](const Value& a, const Value& b) {
    return platform::stringValue(a, "Name") > platform::stringValue(b, "Name");
  });
}

void PlayBackTableViewController::reloadTable() {
  if (mainTable) mainTable->reloadData();
}

// Swaps the icon and enables the button together. List answers turn it off and
// cellForRowAtIndexPath turns it on when it fills a cell on the clip level, so an hour without
// clips leaves it disabled. The old icon is removed first, or they would pile up.
void PlayBackTableViewController::showDeleteButton(bool show) {
  if (!deleteButton) return;
  if (auto old = deleteButton->viewWithTag(kDeleteIconTag)) old->removeFromSuperview();
  const double width = deleteButton->bounds().width();
  auto i = std::make_shared<ImageView>(Rect{width / 2 - 14, (kBarHeight - 27) / 2, 28, 27});
  i->setImage(Image::named(show ? "camera_playback_settings_button_focus" : "camera_playback_delete_button_disabled"));
  i->setUserInteractionEnabled(false);
  i->setTag(kDeleteIconTag);
  deleteButton->addSubview(i);
  deleteButton->setEnabled(show);
}

// ---- table ----

int64_t PlayBackTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  // Counting the rows also settles the empty picture and text: rows hide them, an answered empty
  // list shows them, and a list still awaited leaves them as they are.
  const bool empty = datalist_.empty();
  if (!empty) {
    emptyimg->setHidden(true);
    emptylbl->setHidden(true);
  } else if (listed_) {
    emptyimg->setHidden(false);
    emptylbl->setText(L("PLAYBACK_TABLE_EMPTY_TXT"));
    emptylbl->setNumberOfLines(0);
    emptylbl->setTextAlignment(TextAlignment::Center);
    emptylbl->setFont(Font::fontWithName("HelveticaNeue", 14));
    const double h = UILabel_AutoHeight::heightForFont(emptylbl->font(), 280, emptylbl->text());
    const Rect img = emptyimg->frame();
    // Placed 20 below the picture, with the height measured for a width of 280: the picture's
    // frame ends at 105 + 121 = 226, so the text starts at 246.
    emptylbl->setFrame({20, img.maxY() + 20, 280, h});
    emptylbl->setHidden(false);
  }
  return static_cast<int64_t>(datalist_.size());
}

double PlayBackTableViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  // Clip rows need the room for an 80 x 60 thumbnail; the select-all row shares their height.
  return pathlv_ == 2 ? 96 : 46;
}

std::shared_ptr<TableViewCell> PlayBackTableViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                  const IndexPath& ip) {
  // A row the list no longer has gets a blank cell instead of reading past the end.
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= datalist_.size()) return std::make_shared<TableViewCell>();
  const Value& row = datalist_[static_cast<size_t>(ip.row)];
  std::shared_ptr<TableViewCell> cell;
  // The select-all row has no clip behind it, so it takes the plain cell even where clips use the
  // special one.
  if (pathlv_ == 2 && bIsDuveRur_ && !(hasSelectAllRow() && ip.row == 0)) {
    auto baby = std::dynamic_pointer_cast<DuveRurPlaybackViewCell>(tv.dequeueReusableCellWithIdentifier("DuveRurPlaybackViewCell"));
    if (!baby) baby = DuveRurPlaybackViewCell::load();
    const std::string name = platform::stringValue(row, "Name");
    const std::string thumb = platform::stringValue(row, "Subnail");
    if (!thumb.empty()) {
      // A reused cell still holds the former clip's image views. The loop walks a copy of the list
      // because removing a view changes the original.
      for (auto& s : std::vector(baby->imgThumb->subviews())) s->removeFromSuperview();
      baby->imgDefault->setHidden(true);
      baby->imgThumb->setHidden(false);
      baby->imgThumb->setNotDoLowerCase(true);
      baby->imgThumb->setCredential(account_, password_);
      baby->imgThumb->setNetworkOptions(network_);
      auto placeholder = std::make_shared<ImageView>(Rect{0, 0, 80, 60});
      placeholder->setImage(Image::named("playback_thumbnail"));
      baby->imgThumb->loadImageFromURL(thumb, placeholder, true);
    } else {
      // Both branches set both views, since a reused cell may come from either case.
      baby->imgDefault->setHidden(false);
      baby->imgThumb->setHidden(true);
    }
    baby->lblTitle->setText(name);
    // The event is read from the file name: "clip_m.mp4" counts as motion, and a name without "_m"
    // is shown as sound.
    const bool motion = name.find("_m") != std::string::npos;
    baby->lblEventType->setText(motion ? "Motion Detected" : "Sound Detected");
    baby->imgEvent->setImage(
        Image::named(motion ? "liveview_indicator_motion_active" : "liveview_indicator_sound_active"));
    cell = baby;
  } else {
    cell = tv.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "Cell");
    // Clears the thumbnail a reused cell may still carry; day and hour rows and the select-all row
    // set none of their own.
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(TableViewCellAccessory::None);
    if (pathlv_ == 0 || pathlv_ == 1) {
      cell->textLabel()->setText(platform::stringValue(row, pathlv_ == 0 ? "day_data" : "hour_data"));
      cell->textLabel()->setFont(Font::systemFont(17));
      cell->detailTextLabel()->setText("");
    } else {
      configureClipCell(*cell, row);
    }
  }
  showDeleteButton(pathlv_ == 2);
  return cell;
}

void PlayBackTableViewController::configureClipCell(TableViewCell& cell, const Value& row) {
  const std::string name = platform::stringValue(row, "Name");
  cell.textLabel()->setText(name);
  cell.textLabel()->setFont(Font::systemFont(15));
  cell.detailTextLabel()->setText("");
  // The select-all row ends here with its title alone.
  if (row.contains("selectAll")) return;
  const std::string thumb = platform::stringValue(row, "Subnail");
  auto placeholder = std::make_shared<ImageView>(Rect{0, 0, 80, 60});
  placeholder->setImage(Image::named("playback_thumbnail"));
  placeholder->setContentMode(ContentMode::ScaleAspectFit);
  if (thumb.empty()) {
    cell.setAccessoryView(placeholder);
    return;
  }
  // The account answers the camera's challenge; it never goes into the address.
  auto loader = std::make_shared<AsyncImageView>(Rect{0, 0, 80, 60});
  loader->setTag(kThumbnailTag);
  loader->setNotDoLowerCase(true);
  loader->setUserInteractionEnabled(false);
  // Credential and network options are set before loadImageFromURL, which starts the request that
  // needs them.
  loader->setCredential(account_, password_);
  loader->setNetworkOptions(network_);
  loader->setTestId("playback-thumbnail");
  loader->loadImageFromURL(thumb, placeholder, false);
  cell.setAccessoryView(loader);
}

// In delete mode a clip that may not be chosen is refused by returning no path, so it never
// reaches didSelectRowAtIndexPath. Row 0 is the select-all row and passes; outside the mode all
// rows do.
std::optional<IndexPath> PlayBackTableViewController::willSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (!isDeleteMode() || ip.row == 0) return ip;
  if (static_cast<size_t>(ip.row) < datalist_.size() &&
      !isChoosable(platform::stringValue(datalist_[static_cast<size_t>(ip.row)], "Name")))
    return std::nullopt;
  return ip;
}

void PlayBackTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto keep = self();
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= datalist_.size()) return;
  if (isDeleteMode()) {
    if (ip.row == 0) {
      bSelectAll_ = true;
      // The list is rebuilt from nothing, so clips picked before are not entered twice. The loop
      // starts at 1 to step over the select-all row.
      deleteList_.clear();
      for (size_t r = 1; r < datalist_.size(); ++r) {
        const std::string name = platform::stringValue(datalist_[r], "Name");
        if (!isChoosable(name)) continue;
        tv.selectRowAtIndexPath(IndexPath{0, static_cast<int64_t>(r)}, false, TableViewScrollPosition::None);
        deleteList_.push_back(name);
      }
    } else {
      const std::string name = platform::stringValue(datalist_[static_cast<size_t>(ip.row)], "Name");
      if (std::find(deleteList_.begin(), deleteList_.end(), name) == deleteList_.end()) deleteList_.push_back(name);
      // Once the last choosable clip is picked by hand, the select-all row is marked as well: with
      // three choosable clips, that happens at the third.
      if (deleteList_.size() == choosableCount())
        tv.selectRowAtIndexPath(IndexPath{0, 0}, false, TableViewScrollPosition::None);
    }
    return;
  }
  tv.deselectRowAtIndexPath(ip, true);
  const Value row = datalist_[static_cast<size_t>(ip.row)];
  if (pathlv_ == 2) {
    playClip(row);
    return;
  }
  pathlv_ = pathlv_ == 0 ? 1 : 2;
  // Appends the row's path to the present one: from the days, nothing plus "yyyyMMdd"; from the
  // hours, "yyyyMMdd" plus "/HH", the slash coming from the hour row itself.
  requestPath_ = requestPath_.value_or("") + platform::stringValue(row, "path");
  registerDelegate();
  askForList();
}

void PlayBackTableViewController::didDeselectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (!isDeleteMode()) return;
  // Unmarking the select-all row drops the whole choice; unmarking a clip, further down, drops
  // that clip and the select-all mark but keeps the others.
  if (ip.row == 0) {
    bSelectAll_ = false;
    deleteList_.clear();
    for (size_t r = 1; r < datalist_.size(); ++r) tv.deselectRowAtIndexPath(IndexPath{0, static_cast<int64_t>(r)}, false);
    return;
  }
  bSelectAll_ = false;
  tv.deselectRowAtIndexPath(IndexPath{0, 0}, false);
  if (static_cast<size_t>(ip.row) < datalist_.size())
    std::erase(deleteList_, platform::stringValue(datalist_[static_cast<size_t>(ip.row)], "Name"));
}

size_t PlayBackTableViewController::choosableCount() const {
  size_t n = 0;
  // Steps over the select-all row when there is one, as its "Name" is a title and not a file.
  for (size_t r = hasSelectAllRow() ? 1 : 0; r < datalist_.size(); ++r)
    if (isChoosable(platform::stringValue(datalist_[r], "Name"))) ++n;
  return n;
}

bool PlayBackTableViewController::hasSelectAllRow() const {
  // Asks the row itself rather than the mode, because a new list can replace the rows, select-all
  // row included.
  return !datalist_.empty() && datalist_.front().is_object() && datalist_.front().contains("selectAll");
}

// Returns whole rows, not names, because getDeleteString also needs the "SnapshotName" that
// deleteList_ does not hold. The order is the table's, not that of the taps, and names no longer
// listed drop out.
std::vector<Value> PlayBackTableViewController::chosenRowsInRowOrder() const {
  std::vector<Value> out;
  for (const auto& row : datalist_) {
    if (row.contains("selectAll")) continue;
    const std::string name = platform::stringValue(row, "Name");
    if (std::find(deleteList_.begin(), deleteList_.end(), name) != deleteList_.end()) out.push_back(row);
  }
  return out;
}

// ---- delete mode ----

void PlayBackTableViewController::deleteClicked() {
  // Entering the mode twice would insert a second select-all row, and only clips can be deleted.
  if (!mainTable || mainTable->isEditing() || pathlv_ != 2) return;
  bSelectAll_ = false;
  deleteList_.clear();
  mainTable->setEditing(true, true);
  mainTable->setAllowsSelectionDuringEditing(true);
  mainTable->setAllowsMultipleSelection(true);
  settingButton->setEnabled(false);
  // Cancel and Done take the bar: the title leaves room for them (a phone's bar would cut it) and
  // comes back with the back button.
  navigationItem().setTitle("");
  std::weak_ptr<PlayBackTableViewController> weak = self();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(L("UI_BTN_CANCEL"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->cancelClicked();
      }));
  navigationItem().setRightBarButtonItem(
      UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(L("UI_BTN_DONE"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->doneClicked();
      }));
  // The bar is light: its titles in the bar's dark text colour.
  for (const auto& item : {navigationItem().leftBarButtonItem(), navigationItem().rightBarButtonItem()})
    if (auto b = std::dynamic_pointer_cast<Button>(item ? item->customView() : nullptr))
      b->setTitleColor(Color::black(), StateNormal);
  // From here on clip n of the list sits at row n + 1, which the selection methods count on; the
  // reload that follows keeps the table in step.
  datalist_.insert(datalist_.begin(),
                   Value{{"Name", L("PLAYBACK_TABLE_SELECT_ALL")}, {"Subnail", ""}, {"URL", ""}, {"selectAll", true}});
  reloadTable();
}

void PlayBackTableViewController::cancelClicked() {
  deleteList_.clear();
  editFinishLayoutUpdate();
}

void PlayBackTableViewController::doneClicked() {
  // Done with nothing chosen works like Cancel. Otherwise the mode stays on until the alert is
  // answered, and declining there leaves the choice as it was.
  if (deleteList_.empty()) {
    editFinishLayoutUpdate();
    return;
  }
  myUIString::sharedInstance()->errorAlert("", L("SD_REMOVE_ALERT"), std::weak_ptr<AlertViewDelegate>(self()),
                                           kTagDelete);
}

void PlayBackTableViewController::editFinishLayoutUpdate() {
  if (settingButton) settingButton->setEnabled(true);
  if (mainTable) {
    mainTable->setEditing(false, true);
    mainTable->setAllowsMultipleSelection(false);
    for (const auto& ip : mainTable->indexPathsForSelectedRows()) mainTable->deselectRowAtIndexPath(ip, false);
  }
  restoreBarButtons();
  // Tested first because a list that arrived meanwhile has no select-all row, and erasing the
  // front would then drop a real clip.
  if (hasSelectAllRow()) datalist_.erase(datalist_.begin());
  reloadTable();
}

// ---- alerts ----

void PlayBackTableViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // leavePage can pop the page and release its last owner, so it is held until the method ends.
  auto keep = self();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->forceCloseProgressHUD();
  myUIString::sharedInstance()->reSetAlert();
  switch (alert.tag()) {
    case kTagDelete:
      if (index == 1 && !deleteList_.empty()) {
        // By the names the listing gave, never the hour folder: a clip recorded since stays.
        const std::string names = getDeleteString(chosenRowsInRowOrder());
        auto hub = TessaraGlobalHandler::sharedInstance();
        // The same hub call serves delete and format: here with 1, the folder and the names, in
        // the format case below with 0, an empty path and no names.
        if (hub && !answersByHand_ && hub->camDelSDCardContent(key_, 1, requestPath_.value_or(""), Value(names))) {
          bIsDelete_ = true;
          // Only a delete the hub accepted through the select-all choice may later lead back to
          // the day's hours.
          clearedHour_ = bSelectAll_;
          showProgress();
        } else {
          myUIString::sharedInstance()->errorAlert("", L("SD_REMOVE_FAILED_ALERT"), {}, kTagRefused);
        }
        deleteList_.clear();
      }
      // Confirming ends delete mode whether or not the hub took the request; the message about a
      // refusal stays with its own alert.
      if (index == 1) editFinishLayoutUpdate();
      break;
    case kTagNoAccess:
      if (index == 1) {
        registerDelegate();
        askForStatus();
        askForList();
      } else {
        leavePage();
      }
      break;
    case kTagFormat:
      if (index == 1) {
        registerDelegate();
        auto hub = TessaraGlobalHandler::sharedInstance();
        // Formatting only once the hub took the request: no answer comes to a refused one.
        formatAnswered_ = pollOut_ = false;
        formatStarted_ = platform::RunLoop::main().now();
        isFormatting_ = hub && !answersByHand_ && hub->camDelSDCardContent(key_, 0, "", Value());
        if (isFormatting_) {
          showProgress();
        } else {
          myUIString::sharedInstance()->errorAlert("", L("SD_FORMAT_ERROR_PHONE"),
                                                   std::weak_ptr<AlertViewDelegate>(self()), kTagFormatError);
        }
      } else {
        leavePage();
      }
      break;
    case kTagFormatError:
    case kTagFormatUnfinished:
      // These alerts offer no choice to act on, so the page is left whichever button is tapped.
      leavePage();
      break;
    default:
      break;
  }
}

// ---- playing ----

void PlayBackTableViewController::playClip(const Value& row) {
  const std::string url = platform::stringValue(row, "URL");
  // A row without an address has nothing to play, and the tap is not counted either.
  if (url.empty()) return;
  const std::string label = "Playback_SD_Clips, " + platform::stringValue(dicDevice_, "model") + ", " +
                            platform::stringValue(dicDevice_, "hw_ver");
  myGoogleAnalyticsWrapper::sendEvent("SD_Playback", "Playback_SD_Clips", label, 1);
  // The player asks the address itself, with the account as the answer to the camera's challenge.
  Value device = dicDevice_;
  // The password is the one viewWillAppear settled on, which may come from the hub and be missing
  // in dicDevice_, so it is written into the record handed to the player.
  device["password"] = password_;
  auto player = HubPages::make("tessaraAVPlayerViewController");
  // The player is made by name and comes back as a general page, so the cast checks that it takes
  // arguments before they are set.
  if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(player))
    a->setPageArguments(Value{{"videoURL", url}, {"infoDict", device}});
  auto nav = navigationController();
  if (!nav || !player) return;
  // Presented from the page on top, or from the navigation controller itself when its stack is
  // empty.
  auto top = nav->topViewController();
  (top ? top : std::static_pointer_cast<ViewController>(nav))->presentViewController(player, true);
}
