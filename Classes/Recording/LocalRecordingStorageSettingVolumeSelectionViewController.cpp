/*
 * Loads a camera's storage settings in two steps and lists them in the inherited volume table.
 * requestVolumes() brings the recorders, whose arrival triggers the request for the pairing
 * configuration, and each of the two answers redraws the table. Any other event puts up a failure
 * sheet whose retry starts again from the first step. Tapping the row under a volume opens the
 * storage-full page with the same configuration object, so a confirmed change is visible here
 * after a reload.
 */
#include "LocalRecordingStorageSettingVolumeSelectionViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "LRConnectionFailedView.h"
#include "LocalRecordingStorageFullSolutionCtrler.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

void LocalRecordingStorageSettingVolumeSelectionViewController::viewDidLoad() {
  LocalRecordingVolumeList::viewDidLoad();
  setTitle(localizedString("recording_policy"));
  // The navigation item belongs to this page, so its button holds the page weakly.
  std::weak_ptr<ViewController> weak = shared_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock())
          if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
      }));
  requestVolumes(false);
}

void LocalRecordingStorageSettingVolumeSelectionViewController::viewWillAppear(bool) {
  setPadHeader("");
}

void LocalRecordingStorageSettingVolumeSelectionViewController::refresh() {
  requestVolumes(false);
}

// Raising the table puts it back above the failure sheets of earlier attempts, which are not
// removed here.
void LocalRecordingStorageSettingVolumeSelectionViewController::showTable() {
  if (!tableView_) return;
  if (auto v = view()) v->bringSubviewToFront(tableView_);
  tableView_->reloadData();
}

void LocalRecordingStorageSettingVolumeSelectionViewController::onRecordingDidReceiveData(
    const RecordingResponseData& data) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto me = std::static_pointer_cast<LocalRecordingStorageSettingVolumeSelectionViewController>(shared_from_this());
  if (data.event == 262) {
    // The pointer form of any_cast yields null on another type instead of throwing; the list is
    // then treated as empty.
    const auto* list = std::any_cast<std::vector<std::shared_ptr<Recorder>>>(&data.data);
    setRecorders(list ? *list : std::vector<std::shared_ptr<Recorder>>{});
    showTable();
    // The pairing is asked for only after the recorders are in, so the volumes can be shown while
    // the policy is still unknown.
    if (hub && devObj_)
      hub->getPairingConfigWithKorvoNo(devObj_->streamerTessaraNumber, std::weak_ptr<RecordingDelegate>(me));
    return;
  }
  if (data.event == 258) {
    // A payload of another type leaves the configuration already held in place.
    if (const auto* c = std::any_cast<std::shared_ptr<LocalRecordingConfig>>(&data.data)) config_ = *c;
    showTable();
    return;
  }
  // Reached by every event other than 262 and 258. The retry runs refresh(), so the recorders are
  // fetched again even if only the pairing request failed.
  std::weak_ptr<LocalRecordingStorageSettingVolumeSelectionViewController> weak = me;
  failedViews_.push_back(LRConnectionFailedView::showOn(*this, [weak] {
    if (auto s = weak.lock()) s->refresh();
  }));
}

std::shared_ptr<TableViewCell> LocalRecordingStorageSettingVolumeSelectionViewController::extraCell(TableView& tv,
                                                                                                  const Volume&) {
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("cell"));
  // A phone's row is too narrow for the name and the choice side by side (the choice was cut to
  // "Stop re..."): there the choice goes under the name.
  if (!cell)
    cell = std::make_shared<PaddingTableViewCell>(isPad() ? TableViewCellStyle::Value1 : TableViewCellStyle::Subtitle,
                                                  "cell");
  cell->textLabel()->setText(localizedString("when_storage_full"));
  // Every volume shows the policy of the camera's pairing.
  std::string detail;
  // Until the pairing has arrived the detail stays empty. Code 0 reads as overwrite and every
  // other code as stop.
  if (config_) detail = localizedString(config_->getVolume()->fullPolicy() == 0 ? "continue_and_overwrite" : "stop_recording");
  // Set even when empty, since a reused cell could still show an earlier policy.
  if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
  cell->setPadding(static_cast<float>(sideInset()));
  return cell;
}

void LocalRecordingStorageSettingVolumeSelectionViewController::didSelectRowAtIndexPath(TableView& tv,
                                                                                      const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  // With two rows per volume, only the one built by extraCell() leads on; the volume's own row and
  // sections without a recorder with volumes do nothing.
  if (!recorderWithVolumes(ip.section) || isVolumeRow(ip)) return;
  std::weak_ptr<LocalRecordingStorageSettingVolumeSelectionViewController> weak =
      std::static_pointer_cast<LocalRecordingStorageSettingVolumeSelectionViewController>(shared_from_this());
  const uint64_t policy = config_ ? config_->getVolume()->fullPolicy() : 0;
  // The callback can ignore the code it gets: the page writes a confirmed policy into the object
  // config_ points to, and extraCell() reads it from there on reload.
  auto page = LocalRecordingStorageFullSolutionCtrler::initWithConfig(config_, policy, [weak](uint64_t) {
    if (auto s = weak.lock())
      if (s->tableView()) s->tableView()->reloadData();
  });
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
