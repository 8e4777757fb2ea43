/*
 * Lists a camera family's time zones as table sections and rows, and sends the chosen zone's index
 * to the camera. The family tag selects the groups in the JSON table, and every lookup works on
 * that loaded copy. Two records carry the state: a tap changes only the edited one, and the panel
 * with Apply and Cancel shows while it differs from the original. Apply sends the index through
 * the hub; the camera's DATETIME answer is merged into both records and closes the page. Without
 * being shown, the same class can also match the phone's zone to an index and send it.
 */
#include "TimeZoneViewController.h"

#include <algorithm>

#include "Classes/Core/HubProgressTimeouts.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "Classes/Utility/myUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Given to the discard question as its tag and matched again in alertViewClickedButtonAtIndex,
// which is how the answer finds its way back.
constexpr int64_t kTimeZoneTagDiscard = 2309;
constexpr uint64_t kTimeZoneEvConfigTimeout = 0x50E;
constexpr uint64_t kTimeZoneEvConfigError = 0x50F;
constexpr uint64_t kTimeZoneEvConfigAnswer = 0x511;

std::string upperReplyType(std::string s) {
  // The lambda takes an unsigned char because toupper is undefined for negative values, which a
  // plain char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// An exact, case-sensitive search; a value that is not a list holds nothing, and entries that are
// not texts are passed over.
bool holds(const Value& list, const std::string& text) {
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && v.get<std::string>() == text) return true;
  return false;
}

int64_t zoneIndexOf(const Value& entry) {
  return platform::intValue(entry.is_object() ? entry.value("Index", Value()) : Value());
}

const Value& countries(const Value& group) {
  // Static, so that the returned reference stays valid for a group without a usable list. Callers
  // can then loop over or measure the result without a check of their own.
  static const Value kEmpty = Value::array();
  return group.is_object() && group.contains("Country") && group.at("Country").is_array() ? group.at("Country")
                                                                                          : kEmpty;
}

}  // namespace

TimeZoneViewController::TimeZoneViewController() : TableViewController(TableViewStyle::Grouped) {
  // The panel sits in the navigation's view and may outlive the page: it reaches the page only
  // while the page lives.
  std::weak_ptr<bool> alive = alive_;
  // The panel reports a button by its localized title, so onControlPanelClick must compare with
  // the same localized text that is given here.
  _controlPanel =
      ControlPanel::initWithButtonTitle({platform::localizedString("cancel"), platform::localizedString("apply")},
                                        [this, alive](const std::string& title) {
                                          if (alive.lock()) onControlPanelClick(title);
                                        });
}

std::shared_ptr<TimeZoneViewController> TimeZoneViewController::initWithInfoDict(const Value& infoDict,
                                                                                 const IPCamSettingData& data) {
  const auto family = getDeviceModel(infoDict.is_object() ? infoDict.value("feature", Value()) : Value());
  // Z17 cameras keep their own clock settings: no page.
  if (!family || *family == "Z17") return nullptr;
  auto page = std::make_shared<TimeZoneViewController>();
  page->setInfoDict(infoDict);
  // Both records start as the same copy: taps then change _modifiedData, and cancelAll goes back
  // to _originData.
  page->_originData = data;
  page->_modifiedData = data;
  return page;
}

// The order of the tags decides, not the order of the list: {"GANTO", "ORVEL"} gives "ORVEL". Case
// counts here.
std::optional<std::string> TimeZoneViewController::getDeviceModel(const Value& features) {
  for (const char* tag : {"ORVEL", "TAVRA", "GANTO", "Z17"})
    if (holds(features, tag)) return std::string(tag);
  return std::nullopt;
}

Value TimeZoneViewController::timeZoneTable(const std::string& family) {
  std::string text;
  if (!platform::paths::readFile(platform::paths::resourcesDirectory() / "settings" / "timezone.json", text))
    return Value::array();
  // A valid JSON string cannot contain a raw newline, so this removes only layout between the
  // tokens.
  std::erase(text, '\n');
  const Value all = Value::parse(text, nullptr, false);
  // Broken text, a missing family and a family that is not a list all end as the same empty list
  // as an unreadable file, so callers have one failure case to handle.
  if (!all.is_object() || !all.contains(family) || !all.at(family).is_array()) return Value::array();
  return all.at(family);
}

std::optional<int64_t> TimeZoneViewController::phoneZoneIndex(const Value& groups, const std::string& zoneId,
                                                              std::chrono::system_clock::time_point now) {
  if (!groups.is_array() || groups.empty()) return std::nullopt;
  // The identifier is looked up in every group before any label is compared, because an exact
  // match holds whatever the offset is today.
  for (const auto& group : groups)
    for (const auto& entry : countries(group))
      if (entry.is_object() && holds(entry.value("Zones", Value()), zoneId)) return zoneIndexOf(entry);
  // The label depends on the date: for Europe/Paris it is "GMT+01:00" in January and "GMT+02:00"
  // in July, so the group found below can change with the season.
  const std::string label = myUtility::stringFormDateFormat("ZZZZ", now, zoneId).value_or("");
  for (const auto& group : groups) {
    if (platform::stringValue(group, "Timezone") != label) continue;
    const Value& list = countries(group);
    // An empty group ends the label search, and the choice falls to the first zone of the family
    // at the bottom. Past this line list.front() is valid.
    if (list.empty()) break;
    for (const auto& entry : list) {
      const std::string name = platform::stringValue(entry, "Name");
      // An empty name would be found inside any identifier and win at once.
      if (name.empty()) continue;
      // Either text may be the longer one: the name "Paris" lies inside "Europe/Paris" and so
      // matches.
      if (zoneId.find(name) != std::string::npos || name.find(zoneId) != std::string::npos) return zoneIndexOf(entry);
    }
    return zoneIndexOf(list.front());
  }
  // No group of the phone's offset: the family's first zone, a zone the camera surely takes.
  for (const auto& group : groups)
    if (!countries(group).empty()) return zoneIndexOf(countries(group).front());
  return std::nullopt;
}

void TimeZoneViewController::setInfoDict(const Value& infoDict) {
  _devModel = getDeviceModel(infoDict.is_object() ? infoDict.value("feature", Value()) : Value());
  const std::string number = platform::stringValue(infoDict, "korvono");
  // This becomes the key for the page's hub calls; "mac" stands in only when "korvono" gives an
  // empty text.
  _tessaraNO = number.empty() ? platform::stringValue(infoDict, "mac") : number;
}

void TimeZoneViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  Value d = arguments;
  // The device dictionary may be wrapped under one of these keys. The first key holding an object
  // wins; with none, the arguments themselves are read as the dictionary.
  if (arguments.is_object())
    for (const char* key : {"infoDict", "InfoDict", "tessaraDevice"})
      if (arguments.contains(key) && arguments.at(key).is_object()) {
        d = arguments.at(key);
        break;
      }
  setInfoDict(d);
}

void TimeZoneViewController::setSettingData(const std::shared_ptr<const IPCamSettingData>& data) {
  // Without a record both copies stay as they are, so the page never ends up with one replaced and
  // the other not.
  if (!data) return;
  _originData = *data;
  _modifiedData = *data;
}

void TimeZoneViewController::loadTimeZoneFromFile() {
  // An unknown family empties the table, so zones of an earlier family cannot remain in it.
  _arTimezone = _devModel ? timeZoneTable(*_devModel) : Value::array();
}

// The pointer leads into _arTimezone and is good only until loadTimeZoneFromFile replaces the
// table. Null means that the section or row does not exist.
const Value* TimeZoneViewController::entryAt(int64_t section, int64_t row) const {
  if (section < 0 || row < 0 || static_cast<size_t>(section) >= _arTimezone.size()) return nullptr;
  const Value& list = countries(_arTimezone[static_cast<size_t>(section)]);
  if (static_cast<size_t>(row) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(row)];
}

Value TimeZoneViewController::findTimeZoneDictionarywithIndex(int64_t index, bool scrollToRow) {
  // Reads the table afresh, so this also works on a page whose view was never loaded; pointers
  // from entryAt do not survive the call.
  loadTimeZoneFromFile();
  std::optional<std::pair<size_t, size_t>> found;
  for (size_t s = 0; s < _arTimezone.size(); ++s) {
    const Value& list = countries(_arTimezone[s]);
    for (size_t r = 0; r < list.size(); ++r)
      if (zoneIndexOf(list[r]) == index) {
        found = {s, r};  // a later group replaces an earlier one
        break;
      }
  }
  // An index the table lacks leaves the edited record untouched.
  if (!found) return Value();
  const Value& group = _arTimezone[found->first];
  const Value& entry = countries(group)[found->second];
  _modifiedData.timeZone_index = zoneIndexOf(entry);
  // The page is also used unshown, where there is no table to scroll.
  if (scrollToRow && isViewLoaded())
    tableView()->scrollToRowAtIndexPath(
        IndexPath::forRow(static_cast<int64_t>(found->second), static_cast<int64_t>(found->first)),
        TableViewScrollPosition::Top, true);
  return Value{{"Country", platform::stringValue(entry, "Name")},
               {"TimeZone", platform::stringValue(group, "Timezone")}};
}

void TimeZoneViewController::setSysTimeZonetoDev(const std::string& key, const Value& features,
                                                 std::weak_ptr<CameraDelegate> camDelegate) {
  // Works on a bare page: the family comes from the given features and the camera from the key, so
  // neither setInfoDict nor a record is needed first. It does replace the page's own family and
  // table.
  _devModel = getDeviceModel(features);
  loadTimeZoneFromFile();
  const auto index = phoneZoneIndex(_arTimezone, myUtility::currentTimeZoneId(), std::chrono::system_clock::now());
  // Without a table for the family there is no index the camera would take: nothing is sent.
  if (!index) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetDeviceDatetime(key, *index, std::move(camDelegate), true);
}

void TimeZoneViewController::viewDidLoad() {
  auto tv = tableView();
  // The page owns this button through its navigation item, so a strong capture in the handler
  // would keep the page alive for good.
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto self = std::static_pointer_cast<TimeZoneViewController>(weak.lock())) self->onClickBackButton();
      }));
  auto title = std::make_shared<Label>(Rect{0, 0, 200, 44});
  title->setText(platform::localizedString("timezone"));
  title->setTextColor(Color::white());
  title->setFont(Font::boldSystemFont(16.5));
  title->setBackgroundColor(Color::clear());
  title->setTextAlignment(TextAlignment::Center);
  title->setTestId("timezone-title");
  // Phones show the bar's own title (white on the application's blue bar).
  if (isPad()) navigationItem().setTitleView(title);
  setTitle(platform::localizedString("timezone"));
  tv->setRowHeight(isPad() ? 66 : 44);
  if (isPad()) {
    Rect f = tv->frame();
    // Insets the table by 177 on both sides, hence 354 off the width: 1024 becomes 670.
    tv->setFrame(Rect{177, f.y(), f.width() - 354, f.height()});
  }
  // The data source methods read _arTimezone, so it has to be filled before the reload.
  loadTimeZoneFromFile();
  tv->reloadData();
}

void TimeZoneViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  // Done at each appearance and not just at loading, so that answers come to this page again after
  // another page has taken the delegate's place.
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetDelegate(hub->isRemoteDevice(_tessaraNO) ? 2 : 1, _tessaraNO,
                        std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
  // Called for its scrolling; the returned names are not needed here.
  findTimeZoneDictionarywithIndex(_modifiedData.timeZone_index, true);
}

unsigned TimeZoneViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

int64_t TimeZoneViewController::numberOfSectionsInTableView(TableView&) {
  return static_cast<int64_t>(_arTimezone.size());
}

int64_t TimeZoneViewController::numberOfRowsInSection(TableView&, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= _arTimezone.size()) return 0;
  return static_cast<int64_t>(countries(_arTimezone[static_cast<size_t>(section)]).size());
}

std::optional<std::string> TimeZoneViewController::titleForHeaderInSection(TableView&, int64_t section) {
  if (isPad() || section < 0 || static_cast<size_t>(section) >= _arTimezone.size()) return std::nullopt;
  return platform::stringValue(_arTimezone[static_cast<size_t>(section)], "Timezone");
}

double TimeZoneViewController::heightForHeaderInSection(TableView&, int64_t) {
  // Must agree with viewForHeaderInSection: 22 is the phone header's height there, and 5 is the
  // spacing given to the pad header.
  return isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : 22;
}

std::shared_ptr<View> TimeZoneViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= _arTimezone.size()) return nullptr;
  if (!isPad()) {
    // The group's offset in the header's own height, dark enough to read on the table's grey.
    auto header = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 22});
    auto label = std::make_shared<Label>(Rect{15, 3, tv.bounds().width() - 30, 17});
    label->setFont(Font::systemFont(13));
    label->setTextColor(Color::darkGray());
    label->setBackgroundColor(Color::clear());
    label->setText(platform::stringValue(_arTimezone[static_cast<size_t>(section)], "Timezone"));
    header->addSubview(label);
    return header;
  }
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(platform::stringValue(_arTimezone[static_cast<size_t>(section)], "Timezone"));
  return h;
}

std::shared_ptr<TableViewCell> TimeZoneViewController::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // A new cell is made for each call, so no checkmark or padding is carried over from another row.
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->setPadding(isPad() ? 50 : 0);
  const Value* entry = entryAt(ip.section, ip.row);
  cell->textLabel()->setText(entry ? platform::stringValue(*entry, "Name") : std::string());
  cell->textLabel()->setBackgroundColor(Color::clear());
  cell->textLabel()->setNumberOfLines(0);
  cell->textLabel()->setLineBreakMode(LineBreakMode::WordWrap);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  // The check follows the index, not the row: if two groups hold the same index both rows are
  // checked, while findTimeZoneDictionarywithIndex scrolls to the later one.
  cell->setAccessoryType(entry && zoneIndexOf(*entry) == _modifiedData.timeZone_index
                             ? TableViewCellAccessory::Checkmark
                             : TableViewCellAccessory::None);
  return cell;
}

void TimeZoneViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  const Value* entry = entryAt(ip.section, ip.row);
  if (!entry) return;
  _modifiedData.timeZone_index = zoneIndexOf(*entry);
  // The checkmark is set only while cells are built, so moving it from the old row to the new one
  // takes a reload.
  tv.reloadData();
  // Tapping back to the original zone leaves nothing to apply, so the panel goes away again.
  if (isUnchanged()) {
    _controlPanel->fadeOut();
  } else if (auto nav = navigationController()) {
    // In the navigation's view the panel lies outside the scrolling table; the page's own view
    // serves only when there is no navigation controller.
    _controlPanel->fadeIn(nav->view());
  } else {
    _controlPanel->fadeIn(view());
  }
}

void TimeZoneViewController::onControlPanelClick(const std::string& title) {
  // Holds the page until the handler returns, even if a call made here drops its last other owner.
  auto keep = shared_from_this();
  if (title == platform::localizedString("apply")) {
    // Noted before the write goes out, so a time-out during or after the sending shows as a moved
    // count.
    _applyTimeouts = hubProgressTimeoutCount();
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      hub->camSetDeviceDatetime(_tessaraNO, _modifiedData.timeZone_index,
                                std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()), false);
    _controlPanel->fadeOut();
    return;
  }
  // Cancel on the panel only undoes the choice; the flag tells the alert's answer, which comes
  // later, not to leave the page. Any title other than Apply ends up here.
  m_clickBack = false;
  askDiscard();
}

void TimeZoneViewController::askDiscard() {
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("IPCAMSETTING_MSG_CANCEL_APPLY"),
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           kTimeZoneTagDiscard);
}

void TimeZoneViewController::cancelAll() {
  _modifiedData = _originData;
  // Scrolls back to the original zone; the reload after it moves the checkmark there.
  findTimeZoneDictionarywithIndex(_modifiedData.timeZone_index, true);
  if (isViewLoaded()) tableView()->reloadData();
}

void TimeZoneViewController::applyCancelClick() {
  cancelAll();
  _controlPanel->fadeOut();
}

void TimeZoneViewController::onClickBackButton() {
  auto keep = shared_from_this();
  // Leaves at once when nothing would be lost; otherwise the page is popped only after the user
  // confirms the discard.
  if (isUnchanged()) {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  m_clickBack = true;
  askDiscard();
}

void TimeZoneViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  // The pointer form of any_cast gives null for another type instead of throwing; the event number
  // is then taken from the response itself.
  const Value* d = std::any_cast<Value>(&data.data);
  const uint64_t event = d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value()))) : data.event;
  if (event == kTimeZoneEvConfigTimeout || event == kTimeZoneEvConfigError) {
    // One alert per failure: a camera that stays silent outlasts the hub's display, whose time-out
    // has told the user already; the camera connection giving up on the same write says no more.
    const bool told = _applyTimeouts && hubProgressTimeoutCount() != *_applyTimeouts;
    // Cleared only after told was worked out from it. With a count of 3 at the apply and 4 now,
    // the hub has shown its message and this one is dropped; with 3 still, the alert below
    // appears.
    _applyTimeouts.reset();
    if (told) return;
    myUIString::sharedInstance()->errorAlert(platform::localizedString("failed_title"),
                                             platform::localizedString("apply_failed"), {}, 2305);
    return;
  }
  if (event != kTimeZoneEvConfigAnswer || !d) return;
  // A missing "Others" becomes an empty object, which has no "TYPE" and so is turned away by the
  // next check.
  const Value reply = d->value("Others", Value::object());
  // Only this page's own group concerns it: another group's answer (a motion setting confirmed
  // while the page is up) must neither close the page nor interrupt a choice being made.
  if (upperReplyType(platform::stringValue(reply, "TYPE")) != "DATETIME") return;
  _applyTimeouts.reset();
  // Both records take the confirmed values, so that onClickBackButton below finds no difference
  // and pops the page instead of asking about a discard.
  _originData.setParameterwithType("DATETIME", reply);
  _modifiedData.setParameterwithType("DATETIME", reply);
  // The owner is told before the page leaves the stack, so it has the new zone by the time it
  // shows again.
  if (auto del = delegate.lock()) del->updateUserSetting(reply);
  if (isViewLoaded()) tableView()->reloadData();
  onClickBackButton();
}

void TimeZoneViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = shared_from_this();
  myUIString::sharedInstance()->reSetAlert();
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto nav = navigationController();
  switch (alert.tag()) {
    case kTimeZoneTagDiscard:
      // Only button 1 discards; any other answer keeps the edited zone, the panel and the page.
      if (index != 1) return;
      applyCancelClick();
      // m_clickBack tells the two askers apart: the back button wants to leave after the discard,
      // the panel's Cancel wants to stay.
      if (m_clickBack && nav) nav->popViewControllerAnimated(true);
      return;
    case 2329:
      // Only the cancel button reports to the hub, but whichever button was pressed leads back to
      // the main tab bar.
      if (hub && index == alert.cancelButtonIndex()) hub->setReSelectDone();
      if (hub && nav && hub->mainTabBarController()) nav->popToViewController(hub->mainTabBarController(), true);
      return;
    case 2316:
      // Both ways out below need the hub and a navigation controller, so without either the page
      // stays where it is.
      if (!hub || !nav) return;
      if (isPad())
        hub->popViewController(nav);
      else if (hub->mainTabBarController())
        nav->popToViewController(hub->mainTabBarController(), true);
      return;
    default:
      return;
  }
}

void registerTimeZonePage() {
  // The maker returns a bare page: until setPageArguments gives it a family its table loads empty,
  // and until setSettingData its records hold their defaults.
  HubPages::registerPage("TimeZoneViewController", [] { return std::make_shared<TimeZoneViewController>(); });
}
