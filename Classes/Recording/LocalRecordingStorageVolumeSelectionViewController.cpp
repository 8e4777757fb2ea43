/*
 * Lets the user pick one volume and builds a pairing configuration from it. The right button
 * follows the state: it starts as a disabled "next", is rebuilt when the recorders arrive, and is
 * enabled by a row selection. next() reads the selection from the table again, fills a new
 * configuration and pushes the type page, while nothing is sent to the camera from here. With no
 * recorders the button becomes "exit" instead.
 */
#include "LocalRecordingStorageVolumeSelectionViewController.h"

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "LocalRecordingTypeCtrler.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

void LocalRecordingStorageVolumeSelectionViewController::viewDidLoad() {
  LocalRecordingVolumeList::viewDidLoad();
  setTitle(localizedString("settings"));
  std::weak_ptr<ViewController> weak = shared_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock())
          if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
      }));
  // Placed before the request so that a disabled "next" is there while the answer is pending.
  setRightButton(false);
  requestVolumes(true);
}

void LocalRecordingStorageVolumeSelectionViewController::viewWillAppear(bool) {
  const std::string text = localizedString("select_volume_description");
  if (isPad()) {
    setPadHeader(text);
    return;
  }
  // Below is the phone's header, rebuilt on each appearance for the current width. At a width of
  // 320 the label is 300 wide with 10 free on either side; it starts at 5, so a header of h + 5
  // ends exactly with the text.
  if (!tableView_ || !view()) return;
  const double width = view()->bounds().width();
  const Font font = Font::systemFont(14);
  const double h = UILabel_AutoHeight::heightForFont(font, static_cast<float>(width - 20), text);
  auto label = std::make_shared<Label>(Rect{10, 5, width - 20, h});
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setText(text);
  label->setTextColor(Color::darkGray());
  auto header = std::make_shared<View>(Rect{0, 0, width, h + 5});
  header->addSubview(label);
  tableView_->setTableHeaderView(header);
}

std::shared_ptr<BarButtonItem> LocalRecordingStorageVolumeSelectionViewController::rightButton() {
  return navigationItem().rightBarButtonItem();
}

// Builds a new button each time, so an enabled state from an earlier selection is not carried
// over.
void LocalRecordingStorageVolumeSelectionViewController::setRightButton(bool exitSetup) {
  std::weak_ptr<LocalRecordingStorageVolumeSelectionViewController> weak =
      std::static_pointer_cast<LocalRecordingStorageVolumeSelectionViewController>(shared_from_this());
  auto item = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString(exitSetup ? "exit" : "next"), this, [weak, exitSetup](Control&) {
        auto s = weak.lock();
        if (!s) return;
        if (exitSetup)
          s->exit();
        else
          s->next();
      });
  // "next" waits for a picked volume.
  item->setEnabled(exitSetup);
  navigationItem().setRightBarButtonItem(item);
}

void LocalRecordingStorageVolumeSelectionViewController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event != 262) return;
  // A payload of another type gives null here and counts as no recorders, which leads to the
  // "exit" button.
  const auto* list = std::any_cast<std::vector<std::shared_ptr<Recorder>>>(&data.data);
  setRecorders(list ? *list : std::vector<std::shared_ptr<Recorder>>{});
  setRightButton(arRecorders_->empty());
  if (tableView_) tableView_->reloadData();
}

void LocalRecordingStorageVolumeSelectionViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath&) {
  // The test for recorders protects "exit", which must stay enabled although no row can be
  // selected.
  if (auto item = navigationItem().rightBarButtonItem(); item && arRecorders_ && !arRecorders_->empty())
    item->setEnabled(tv.indexPathForSelectedRow().has_value());
}

// The selection, its recorder and its volume are each looked up afresh, and if one is missing the
// tap has no effect.
void LocalRecordingStorageVolumeSelectionViewController::next() {
  if (!tableView_ || !devObj_) return;
  const auto ip = tableView_->indexPathForSelectedRow();
  if (!ip) return;
  auto recorder = recorderWithVolumes(ip->section);
  auto volume = volumeAt(*ip);
  if (!recorder || !volume) return;
  // The camera is the streamer and the owner of the volume is the recorder. The policy set to 0
  // belongs to the configuration itself and is separate from the full policy kept in its volume.
  auto config = std::make_shared<LocalRecordingConfig>();
  config->setStreamerKorvoNo(devObj_->streamerTessaraNumber);
  config->setRecorderKorvoNo(recorder->getKorvoNumber());
  config->setVolume(volume);
  config->setIsEnable(true);
  config->setPolicy(0);
  auto page = std::make_shared<LocalRecordingTypeCtrler>();
  // The configuration and the device are handed over before the push, so the page has both when it
  // is shown.
  page->setConfig(config);
  page->setDevObj(devObj_);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void LocalRecordingStorageVolumeSelectionViewController::exit() {
  // Dismisses the navigation controller as a whole, where the back button pops a single page.
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}
