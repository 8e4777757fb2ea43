/*
 * Supplies the rows of a table of cameras with tick boxes and reacts to the ticks. getDevData
 * fills deviceList, the cells carry their row number as the tick box's tag, and clickButton uses
 * that tag to find the camera again. The ticks are kept on the camera objects, and the first and
 * last tick show and hide the owner's panel. The owner is held weakly, so every use of it has to
 * allow for its being gone.
 */
#include "DuduvEDIDeactivateData.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "DuduvEDISelectCam.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

std::shared_ptr<DuduvEDIDeactivateData> DuduvEDIDeactivateData::init() {
  auto d = std::make_shared<DuduvEDIDeactivateData>();
  d->getDevData();
  return d;
}

void DuduvEDIDeactivateData::setCamListDelegate(const std::shared_ptr<DuduvEDISelectCam>& owner) {
  camListDelegate = owner;
  if (owner && owner->deactivateLabel)
    owner->deactivateLabel->setText(platform::localizedString("CNVR_DEACTIVATE_TABLE_HEADER"));
}

// Replaces the list with what the hub gives now; without a hub it ends up empty. The cast drops
// null entries and devices of other kinds, so the other methods can use each entry unchecked. The
// returned copy shares the camera objects, and so their ticks.
std::vector<std::shared_ptr<DuduvEDICam>> DuduvEDIDeactivateData::getDevData() {
  deviceList.clear();
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    for (const auto& d : hub->getCameraByRecordingServiceType(1))
      if (auto cam = std::dynamic_pointer_cast<DuduvEDICam>(d)) deviceList.push_back(cam);
  return deviceList;
}

bool DuduvEDIDeactivateData::hadSelectedDevice() const {
  for (const auto& c : deviceList)
    if (c->selected) return true;
  return false;
}

void DuduvEDIDeactivateData::clickButton(Control& sender) {
  const int64_t row = sender.tag();
  if (row < 0 || row >= static_cast<int64_t>(deviceList.size())) return;
  auto& cam = *deviceList[static_cast<size_t>(row)];
  // The tick is flipped before the owner is looked at, so it counts even when there is no panel to
  // show.
  cam.selected = !cam.selected;
  auto owner = camListDelegate.lock();
  if (!owner || !owner->tableView || !owner->controlPanel) return;
  const Rect f = owner->tableView->frame();
  // Only on a screen exactly 568 points high does the table give up room for the panel; elsewhere
  // its height stays.
  const bool shortScreen = Application::shared().screenBounds().height() == 568;
  double h = f.height();
  if (hadSelectedDevice()) {
    // With the panel already up, a further tick must not shrink the table again. For a panel of
    // 60, a table of 400 goes to 340 at the first tick, stays there at the second and returns to
    // 400 when the last is cleared.
    if (owner->controlPanel->isShow()) return;
    auto nav = owner->navigationController();
    owner->controlPanel->fadeIn(nav ? nav->view() : owner->view());
    if (shortScreen) h -= owner->controlPanel->frame().height();
  } else {
    owner->controlPanel->fadeOut();
    if (shortScreen) h += owner->controlPanel->frame().height();
  }
  owner->tableView->setFrame({f.x(), f.y(), f.width(), h});
}

int64_t DuduvEDIDeactivateData::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(deviceList.size());
}

double DuduvEDIDeactivateData::heightForRowAtIndexPath(TableView&, const IndexPath&) { return DuduvEDICamCell::kHeight; }

std::shared_ptr<TableViewCell> DuduvEDIDeactivateData::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.setSeparatorStyle(TableViewSeparatorStyle::None);
  bool made = false;
  auto cell = dequeueCnvrCell(tv, *this, made);
  // Only a new cell needs its action swapped, since a reused one already carries it. The old
  // target is removed first, or both would run at a tap.
  if (made) {
    // The row's own tick shows the deactivate look.
    std::weak_ptr<DuduvEDICamCell> weakCell = cell;
    cell->checkboxBtn->removeTarget(cell.get(), TouchUpInside);
    cell->checkboxBtn->addTarget(
        cell.get(),
        [weakCell](Control&) {
          if (auto c = weakCell.lock()) c->deactivateDev();
        },
        TouchUpInside, "deactivateDev");
  }
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(deviceList.size())) return cell;
  const auto& cam = *deviceList[static_cast<size_t>(ip.row)];
  // Set on every pass, because a reused cell still has the tag of its former row and clickButton
  // would flip the wrong camera.
  cell->checkboxBtn->setTag(ip.row);
  cell->setCameraNameText(cam.name);
  cell->setModelNameText(cam.module + " / " + cam.streamerTessaraNumber);
  fillCnvrCover(*cell, cam);
  cell->setDeactivateCam(cam.selected);
  cell->setPadding(isPad() ? 192 : 0);
  return cell;
}

// Without an owner or header view the height is 0, so no gap is left above the rows.
double DuduvEDIDeactivateData::heightForHeaderInSection(TableView&, int64_t) {
  auto owner = camListDelegate.lock();
  return owner && owner->deactivateTableHeader ? owner->deactivateTableHeader->frame().height() : 0;
}

std::shared_ptr<View> DuduvEDIDeactivateData::viewForHeaderInSection(TableView&, int64_t) {
  auto owner = camListDelegate.lock();
  return owner ? owner->deactivateTableHeader : nullptr;
}
