/*
 * Shows a list of functions chosen by recording type and opens the page behind the tapped row. The
 * localized titles built in viewDidLoad are both the row texts and the keys by which a tap is
 * matched. Most rows push a page at once; retrieve_mode instead asks the hub for data, and the
 * page is pushed when the answer arrives in onRecordingDidReceiveData.
 */
#include "RecordingSettingTableViewController.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "DuduvEDISelectCam.h"
#include "RecordingIntroductionViewer.h"
#include "LocalRecordingSelectDevice.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

void RecordingSettingTableViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  // The order here is the row order: two rows for type 0, five for any other value.
  const std::vector<const char*> keys =
      recordingType_ == 0 ? std::vector<const char*>{"CNVR_SETTING_SUBSCRIBE", "CNVR_SETTING_DEACTIVE"}
                          : std::vector<const char*>{"event_trigger", "recording_policy", "pair_new_camera", "unpair",
                                                     "retrieve_mode"};
  _arFunctions.clear();
  for (const char* k : keys) _arFunctions.push_back(localizedString(k));
  tableView()->reloadData();
}

void RecordingSettingTableViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  auto tv = tableView();
  const Rect f = tv->frame();
  // Moves the table back to the top left corner on each appearance and keeps its size.
  tv->setFrame({0, 0, f.width(), f.height()});
}

int64_t RecordingSettingTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(_arFunctions.size());
}

std::shared_ptr<TableViewCell> RecordingSettingTableViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                         const IndexPath& ip) {
  // The cast gives null both when there is no cell to reuse and when it is of another class; a new
  // one is made in either case.
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
  if (ip.row >= 0 && ip.row < static_cast<int64_t>(_arFunctions.size()))
    cell->textLabel()->setText(_arFunctions[static_cast<size_t>(ip.row)]);
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->setPadding(isPad() ? 192 : 0);
  return cell;
}

double RecordingSettingTableViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 87 : 76;
}

void RecordingSettingTableViewController::push(const std::shared_ptr<ViewController>& page) {
  if (auto nav = navigationController(); nav && page) nav->pushViewController(page, true);
}

void RecordingSettingTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(_arFunctions.size())) return;
  const std::string title = _arFunctions[static_cast<size_t>(ip.row)];
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Rows are matched by translated text, not by index, so reordering the list is harmless, but the
  // titles must differ from each other in every language.
  if (title == localizedString("CNVR_SETTING_SUBSCRIBE")) {
    // No type is set because the page starts at 0, cloud recording, and this row appears only for
    // that type.
    push(std::make_shared<RecordingIntroductionViewer>());
  } else if (title == localizedString("CNVR_SETTING_DEACTIVE")) {
    push(DuduvEDISelectCam::initWithListMode(DuduvEDISelectCam::kDeactivate));
  } else if (title == localizedString("event_trigger")) {
    push(makeLocalRecordingSelectDevice(2));
  } else if (title == localizedString("recording_policy")) {
    push(makeLocalRecordingSelectDevice(3));
  } else if (title == localizedString("unpair")) {
    push(makeLocalRecordingSelectDevice(1));
  } else if (title == localizedString("pair_new_camera")) {
    // Without a hub there are no known cameras, so the no-support page opens.
    const bool none = !hub || hub->getCameraByRecordingServiceType(2).empty();
    push(none ? makeNoSupportDevicePage() : makeLocalRecordingSelectDevice(0));
  } else if (title == localizedString("retrieve_mode")) {
    if (hub)
      hub->getUnbindedCameraByIsCache(
          false, std::weak_ptr<RecordingDelegate>(
                     std::static_pointer_cast<RecordingSettingTableViewController>(shared_from_this())));
  }
  // Told last, after the push or request, for every valid row and with the localized title rather
  // than the key.
  if (auto d = _delegate.lock()) d->didSelectFunction(title);
}

void RecordingSettingTableViewController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  // Answers to other events are dropped, so only the list asked for by retrieve_mode opens a page.
  if (data.event != 263) return;
  pushRecoverTabBar(*this, data);
}
