/*
 * Keeps what the table shows in dict_, a working dictionary that the switch taps and the account
 * page both write to and the cells read from. setRouterPool has to fill it before viewDidLoad
 * runs, because the router's own switch values are recorded there in ori_ before waiting changes
 * are laid over them. Account changes are filed when the account page reports back, switch changes
 * at that moment too and again when this page leaves the stack. Filing compares the dictionary
 * with the router's values, so it can run repeatedly and ends in either one current entry or none.
 */
#include "EventNotificationView.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "RouterBand.h"
#include "RouterMail.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

const Color kSwitchTint = Color::rgba(0, 0.69, 0.816, 1);

// Keys of the later source overwrite those already there, so the order of calls decides which
// value wins. Anything but an object is ignored, which lets callers pass a group that was never
// filled.
void mergeEntry(Value& into, const Value& from) {
  if (!from.is_object()) return;
  for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = it.value();
}

}  // namespace

// An empty number leaves the one set earlier in place. The e-mail group is merged second and wins
// over the notification group on a shared key. The new content goes into the existing object, not
// into a new pointer, so a page already holding dict_ sees it.
void EventNotificationView::setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) {
  pool_ = std::move(pool);
  if (!tessaraNo.empty()) korvono_ = tessaraNo;
  Value d = Value::object();
  if (pool_) {
    mergeEntry(d, pool_->notiDictionary);
    mergeEntry(d, pool_->emailDictionary);
  }
  *dict_ = std::move(d);
}

void EventNotificationView::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  const std::string no = platform::stringValue(arguments_, "korvono");
  if (!no.empty()) korvono_ = no;
}

bool EventNotificationView::hasSender() const {
  return !routermail::text(*dict_, "email_from_email_addr").empty();
}

void EventNotificationView::viewDidLoad() {
  RouterPhoneTablePage::viewDidLoad();
  setTitle(L("ROUTERNEWSETTINGVC_SECTION_EVENT_SETTING"));
  useStyledBack();
  Value& d = *dict_;
  const auto& keys = routermail::switchKeys();
  // Must stay ahead of the merge below. If the router has "0" and a change to "1" is waiting, ori_
  // is false while the dictionary shows "1", so the page still counts as changed. Read after the
  // merge, both would be on and leaving the page would drop the waiting change.
  for (size_t i = 0; i < keys.size(); ++i) ori_[i] = platform::intValueOf(routermail::text(d, keys[i])) != 0;
  // Changes filed on an earlier visit and not applied yet are what the user expects to see.
  if (pool_ && pool_->postCGIDictionary.is_object()) {
    for (const char* k : {"logopt", "email"})
      if (pool_->postCGIDictionary.contains(k)) {
        Value entry = pool_->postCGIDictionary.at(k);
        if (entry.is_object()) {
          // The marker belongs to the filed form and is no setting, so it is kept out of the
          // working dictionary.
          entry.erase("settingsChanged");
          mergeEntry(d, entry);
        }
      }
  }
  const std::string server = routermail::text(d, "email_server_addr");
  // Worked out only after the merge, so that the server of a waiting account counts rather than
  // the router's.
  d["email_service"] = routermail::providerForServer(server, routermail::text(d, "email_service"));
  // The page owns the switches and they own their handlers, so a strong pointer in the handler
  // would keep the page alive for good.
  std::weak_ptr<EventNotificationView> weak = std::static_pointer_cast<EventNotificationView>(shared_from_this());
  for (size_t i = 0; i < switches_.size(); ++i) {
    auto sw = std::make_shared<Switch>();
    sw->setOnTintColor(kSwitchTint);
    // Tags run from 1 to 3, while switchAction takes the row from 0 to 2; the handler therefore
    // captures i and not the tag.
    sw->setTag(static_cast<int64_t>(i + 1));
    sw->setTestId(std::string("notify-") + keys[i]);
    sw->addTarget(this, [weak, i](Control&) {
      if (auto s = weak.lock()) s->switchAction(static_cast<int64_t>(i));
    }, ValueChanged, "switchAction:");
    switches_[i] = sw;
  }
}

// Runs on the way back from the account page as well. A switch turned on without a sender thus
// falls back to "0" if the user gave no account there.
void EventNotificationView::viewWillAppear(bool animated) {
  // No notification can stay on without an account that sends it.
  if (!hasSender())
    for (const char* k : routermail::switchKeys()) (*dict_)[k] = "0";
  RouterPhoneTablePage::viewWillAppear(animated);
}

void EventNotificationView::viewWillDisappear(bool animated) {
  RouterPhoneTablePage::viewWillDisappear(animated);
  // Opening the account page also makes this one disappear; the check keeps that from filing
  // half-finished switches.
  if (leftTheStack()) addSwitchModifiedSettings();
}

std::optional<std::string> EventNotificationView::titleForHeaderInSection(TableView&, int64_t section) {
  return L(section == 0 ? "ROUTERSETTINGEVENTVC_SECTION_SENDCONDITION" : "ROUTERSETTINGEVENTVC_SECTION_NOTIFICATION_TYPE");
}

std::shared_ptr<View> EventNotificationView::viewForFooterInSection(TableView& tv, int64_t section) {
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), section ? 44.0 : 1.0});
  footer->setBackgroundColor(Color::clear());
  if (section == 1) {
    auto note = std::make_shared<Label>(Rect{10, 0, tv.bounds().width() - 20, 44});
    note->setFont(Font::fontWithName("Arial", 16));
    note->setTextColor(Color::darkGray());
    note->setBackgroundColor(Color::clear());
    note->setTextAlignment(TextAlignment::Center);
    note->setNumberOfLines(0);
    note->setText(L("ALERT_SETUP_EMAIL_SETTING"));
    footer->addSubview(note);
  }
  return footer;
}

double EventNotificationView::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  return ip.section == 0 ? 52 : 44;
}

std::string EventNotificationView::emailRowDetail() const {
  const std::string from = routermail::text(*dict_, "email_from_email_addr");
  // The literal text "(null)" is shown as disabled, just like an empty sender.
  return from.empty() || from == "(null)" ? L("STATUS_DISABLE") : from;
}

std::shared_ptr<TableViewCell> EventNotificationView::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 0) {
    static const char* const kLabels[] = {"ROUTERSETTINGEVENTVC_CELL_NEW_DEVICE_CONNECTED",
                                          "ROUTERSETTINGEVENTVC_CELL_FAILED_CONNECT",
                                          "ROUTERSETTINGEVENTVC_CELL_NEW_FW_AVAILABLE"};
    static const double kSizes[] = {13, 14, 13.9};
    const size_t row = static_cast<size_t>(std::clamp<int64_t>(ip.row, 0, 2));
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(L(kLabels[row]));
    cell->textLabel()->setFont(Font::boldSystemFont(kSizes[row]));
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setLineBreakMode(LineBreakMode::CharWrap);
    auto& sw = switches_[row];
    // Cells are new on each call but the switch objects stay, so their state is set again from the
    // dictionary each time.
    sw->setOn(routermail::text(*dict_, routermail::switchKeys()[row]) == "1");
    cell->setAccessoryView(sw);
    return cell;
  }
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->textLabel()->setText("E-mail");
  cell->detailTextLabel()->setText(emailRowDetail());
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  return cell;
}

void EventNotificationView::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 1) openEmailSetting();
}

void EventNotificationView::openEmailSetting() {
  auto page = std::make_shared<EmailSettingView>();
  page->setDelegate(std::static_pointer_cast<EventNotificationView>(shared_from_this()));
  // Both pages share this one dictionary, so what the account page writes is already here when it
  // calls back.
  page->setRouterDataDictionary(dict_);
  page->set_korvono(korvono_);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void EventNotificationView::switchAction(int64_t row) {
  if (row < 0 || row > 2) return;
  const bool on = switches_[static_cast<size_t>(row)]->isOn();
  (*dict_)[routermail::switchKeys()[static_cast<size_t>(row)]] = on ? "1" : "0";
  // The value is stored before this check. Without a sender the account page opens and the prompt
  // is skipped, since viewWillAppear may still take the switch back.
  if (on && !hasSender()) {
    openEmailSetting();
    return;
  }
  routerband::showModifyPromptOnce();
}

void EventNotificationView::onEmailSettingWillFinish(bool modified) {
  if (modified) {
    // Both are filed because removing the account changes the switches too. It happens before the
    // pop, while the dictionary holds what the account page just wrote.
    addEmailModifiedSettings();
    addSwitchModifiedSettings();
  }
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void EventNotificationView::addSwitchModifiedSettings() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const Value& d = *dict_;
  bool same = true;
  // Compares on and off, not the texts. With ori_ at on, off, off, turning the second switch on
  // and off again gives the same three states, and the entry is removed.
  for (size_t i = 0; i < 3; ++i)
    same = same && (platform::intValueOf(routermail::text(d, routermail::switchKeys()[i])) != 0) == ori_[i];
  // Back at the router's values: a change filed earlier no longer stands.
  if (same) {
    hub->routerRemoveModifiedSettingsForKey("logopt");
    return;
  }
  hub->routerAddModifiedSettings(routermail::logoptEntry(d), "logopt");
}

void EventNotificationView::addEmailModifiedSettings() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  Value& d = *dict_;
  // Any account field, not only sender and password, is a change the router must get; the
  // receiver is always the signed-in account and decides nothing.
  const Value routerGroup = pool_ ? pool_->emailDictionary : Value::object();
  bool differs = false;
  for (const char* k : routermail::accountKeys())
    if (std::string(k) != "email_to_addr" && routermail::text(d, k) != routermail::text(routerGroup, k)) differs = true;
  if (!differs) {
    // The router's own account again: a change filed earlier no longer stands.
    hub->routerRemoveModifiedSettingsForKey("email");
    return;
  }
  // Set only once a difference is certain, just before the entry is built from the dictionary.
  d["email_to_addr"] = routermail::receiverName();
  // An account without sender or password cannot send, so its server, port and flags are emptied
  // and no remains of the old account are filed. The provider and account name are not touched
  // here.
  if (routermail::text(d, "email_from_email_addr").empty() || routermail::text(d, "email_pass").empty())
    for (const char* k : {"email_server_addr", "email_port", "email_smtp_auth", "email_secret"}) d[k] = "";
  hub->routerAddModifiedSettings(routermail::emailEntry(d), "email");
}
