#include "IPCamSetting_DeviceImageOptionsVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "platform/foundation/Localization.h"

using namespace platform::ui;

IPCamSetting_DeviceImageOptionsVC::IPCamSetting_DeviceImageOptionsVC(std::string mac, ClickHandler handler)
    : TableViewController(TableViewStyle::Plain),
      _onDeviceImageOptionsClickHandler(std::move(handler)),
      _strMac(std::move(mac)) {}

void IPCamSetting_DeviceImageOptionsVC::viewDidLoad() {
  tableView()->setScrollEnabled(false);
}

int64_t IPCamSetting_DeviceImageOptionsVC::numberOfRowsInSection(TableView&, int64_t) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && hub->isDeviceSnapshotInDisk(_strMac, false) ? 2 : 1;
}

std::shared_ptr<TableViewCell> IPCamSetting_DeviceImageOptionsVC::cellForRowAtIndexPath(TableView& tv,
                                                                                        const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->setBackgroundColor(Color::white());
  cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
  cell->textLabel()->setText(
      platform::localizedString(ip.row == 0 ? "LABEL_TAKE_SNAPSHOT_AS_PHOTO" : "LABEL_RESET_PHOTO_TO_DEFAULT"));
  return cell;
}

void IPCamSetting_DeviceImageOptionsVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (!_onDeviceImageOptionsClickHandler) return;
  // The handler usually closes the popover that holds this page.
  auto keep = shared_from_this();
  auto handler = _onDeviceImageOptionsClickHandler;
  handler(ip.row == 0 ? kOptionSnapshot : ip.row == 1 ? kOptionReset : kOptionOther);
}
