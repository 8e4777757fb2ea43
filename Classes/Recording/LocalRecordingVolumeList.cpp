/*
 * Shows recorders and their storage volumes as a sectioned table fed by one optional list.
 * loadView finds or builds the table, viewDidLoad makes this object its data source and delegate,
 * and requestVolumes asks the hub with this object as the receiver of the answer. The table
 * methods turn a section into a recorder and a row into a volume through recorderWithVolumes,
 * isVolumeRow and volumeAt, so that row counts, heights and cells agree. A list not yet set, an
 * empty list and a recorder without volumes are three separate cases.
 */
#include "LocalRecordingVolumeList.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "LocalRecordingStorageVolumeTableViewCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;
using platform::localizedString;

void LocalRecordingVolumeList::loadView() {
  // A registered layout is used when there is one; otherwise a grey view with a plain table
  // filling it is built here.
  std::shared_ptr<View> v = Layouts::has(nibName()) ? Layouts::load(nibName(), this) : nullptr;
  if (!v) {
    v = std::make_shared<View>(Application::shared().screenBounds());
    v->setBackgroundColor(Color::rgba(239 / 255.0, 239 / 255.0, 244 / 255.0, 1));
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto table = std::make_shared<TableView>(v->bounds(), TableViewStyle::Plain);
    table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    table->setBackgroundColor(Color::rgba(239 / 255.0, 239 / 255.0, 244 / 255.0, 1));
    v->addSubview(table);
  }
  setView(v);
  // Looks through the direct subviews alone and keeps the last table found. Without one tableView_
  // stays null, and viewDidLoad and setPadHeader return early.
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

void LocalRecordingVolumeList::viewDidLoad() {
  if (!tableView_) return;
  auto me = std::static_pointer_cast<LocalRecordingVolumeList>(shared_from_this());
  tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
  tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
}

double LocalRecordingVolumeList::sideInset() {
  return isPad() ? 192 : 0;
}

void LocalRecordingVolumeList::requestVolumes(bool isPairing) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !devObj_) return;
  // The hub is handed a weak pointer, so a pending request does not keep a closed page alive.
  hub->getAvailableVolumesWithKorvoNo(
      devObj_->streamerTessaraNumber, isPairing,
      std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<LocalRecordingVolumeList>(shared_from_this())));
}

void LocalRecordingVolumeList::setPadHeader(const std::string& text) {
  if (!isPad() || !tableView_ || !view()) return;
  // The inset of the other tablet table headers: a wider one left the volume hint half its length.
  auto header = UnderlinedTableViewHeader::create(static_cast<float>(view()->bounds().width()), 35, 5);
  header->setText(text);
  tableView_->setTableHeaderView(header);
  view()->setBackgroundColor(Color::white());
  tableView_->setBackgroundColor(Color::white());
}

std::shared_ptr<Recorder> LocalRecordingVolumeList::recorderWithVolumes(int64_t section) const {
  if (!arRecorders_ || section < 0 || section >= static_cast<int64_t>(arRecorders_->size())) return nullptr;
  auto r = (*arRecorders_)[static_cast<size_t>(section)];
  return r && !r->getVolumes().empty() ? r : nullptr;
}

bool LocalRecordingVolumeList::isVolumeRow(const IndexPath& ip) const {
  // With two rows per volume, rows 0, 2 and 4 are volume cells and rows 1, 3 and 5 are extras;
  // with one row per volume no row is an extra.
  return recorderWithVolumes(ip.section) && ip.row % rowsPerVolume() == 0;
}

std::shared_ptr<Volume> LocalRecordingVolumeList::volumeAt(const IndexPath& ip) const {
  auto r = recorderWithVolumes(ip.section);
  if (!r || ip.row < 0) return nullptr;
  // Integer division maps the rows of a volume to one index: with two rows per volume, rows 2 and
  // 3 both give 1, the second volume.
  const auto k = static_cast<size_t>(ip.row / rowsPerVolume());
  return k < r->getVolumes().size() ? r->getVolumes()[k] : nullptr;
}

int64_t LocalRecordingVolumeList::numberOfSectionsInTableView(TableView&) {
  if (!arRecorders_) return 0;
  // An empty answer still gets one section, so that its single "no_lr_storage" row has a place;
  // before an answer there is no section.
  return arRecorders_->empty() ? 1 : static_cast<int64_t>(arRecorders_->size());
}

int64_t LocalRecordingVolumeList::numberOfRowsInSection(TableView&, int64_t section) {
  if (!arRecorders_) return 0;
  auto r = recorderWithVolumes(section);
  return r ? static_cast<int64_t>(r->getVolumes().size()) * rowsPerVolume() : 1;
}

double LocalRecordingVolumeList::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (!arRecorders_ || arRecorders_->empty()) return 44;
  if (!recorderWithVolumes(ip.section)) return 37;
  return isVolumeRow(ip) ? 73 : 44;
}

double LocalRecordingVolumeList::heightForHeaderInSection(TableView&, int64_t) {
  return arRecorders_ && !arRecorders_->empty() ? LocalRecordingStorageVolumeSectionHeader::kHeight : 0;
}

std::shared_ptr<View> LocalRecordingVolumeList::viewForHeaderInSection(TableView& tv, int64_t section) {
  // The lone section of an empty answer has no recorder behind it: 0 >= 0 holds and no header is
  // made, in step with the header height of 0.
  if (!arRecorders_ || section < 0 || section >= static_cast<int64_t>(arRecorders_->size())) return nullptr;
  const auto& r = (*arRecorders_)[static_cast<size_t>(section)];
  auto header = std::make_shared<LocalRecordingStorageVolumeSectionHeader>(
      Rect{0, 0, tv.bounds().width(), LocalRecordingStorageVolumeSectionHeader::kHeight});
  header->setPadding(static_cast<float>(sideInset()));
  header->setDeviceIconURL(r->getImageURL());
  header->setDeviceName(r->getName());
  header->setTessaraNo(r->getKorvoNumber());
  return header;
}

std::shared_ptr<TableViewCell> LocalRecordingVolumeList::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (!recorderWithVolumes(ip.section)) {
    auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("CellNoVolume"));
    if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellNoVolume");
    cell->textLabel()->setText(localizedString("no_lr_storage"));
    cell->textLabel()->setTextAlignment(TextAlignment::Center);
    cell->textLabel()->setTextColor(Color::rgba(109 / 255.0, 109 / 255.0, 114 / 255.0, 1));
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setUserInteractionEnabled(rowsPerVolume() > 1);
    cell->setPadding(static_cast<float>(sideInset()));
    return cell;
  }
  auto volume = volumeAt(ip);
  if (!isVolumeRow(ip)) {
    auto cell = volume ? extraCell(tv, *volume) : nullptr;
    // The table needs a cell in any case, so a missing volume or a page that makes no extra row
    // gets a blank one.
    return cell ? cell : std::make_shared<TableViewCell>();
  }
  auto cell =
      std::dynamic_pointer_cast<LocalRecordingStorageVolumeTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) {
    cell = LocalRecordingStorageVolumeTableViewCell::loadFromLayout();
    // The style depends on the page and not on the row, so it is set when a cell is made and not
    // again on reuse.
    cell->setStyle(volumeCellStyle());
  }
  cell->setPadding(static_cast<float>(sideInset()));
  if (volume) {
    cell->setVolumeNameText(volume->getVolumeID());
    cell->setTotalSpaceInKByte(volume->getSize(), volume->getUsage(), volume->getThreshold());
  }
  return cell;
}
