/*
 * Lists the clips of one hour, pairs them with their snapshots and opens the player or the remove
 * page. When the folder answer arrives, parse_Files sorts the entries into maps keyed by base name
 * and sortMP4FileName orders the names; the table then reads rows from that array and looks up
 * addresses in the maps. m_shouldRemoveCache decides whether leaving the page deletes the cached
 * thumbnails: it is set on each appearance and cleared just before the player or the remove page
 * is pushed. The helpers in sdplayback build thumbnails and read device features.
 */
#include "SDPlayback_ThirdLevelVC.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "Classes/Core/AppGlobals.h"
#include "Classes/UIKit/AsyncImageSupport.h"
#include "Classes/UIKit/AsyncImageView_iPad.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "SDCard.h"
#include "SDPlaybackLayouts.h"
#include "SDPlayback_FileListCell.h"
#include "SDPlayback_PlaybackVC.h"
#include "SDPlayback_RemoveFilesVC.h"
#include "SDPlayback_SecondLevelVC.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace sdplayback {

FileName splitFileName(const std::string& name) {
  return FileName{SDCard::baseOf(name), SDCard::extensionOf(name)};
}

// A string is searched for the feature as a substring, so "A,LULLABY" contains "LULLABY". In an
// array one element must equal it exactly. Anything else counts as not having the feature.
bool deviceHasFeature(const Value& infoDict, const std::string& feature) {
  if (!infoDict.is_object() || !infoDict.contains("feature")) return false;
  const Value& f = infoDict.at("feature");
  if (f.is_string()) return f.get<std::string>().find(feature) != std::string::npos;
  if (!f.is_array()) return false;
  for (const auto& e : f)
    if (e.is_string() && e.get<std::string>() == feature) return true;
  return false;
}

std::shared_ptr<View> thumbnailView(const std::optional<std::string>& url, const std::string& account,
                                    const std::string& password, const AsyncImageFetch::NetworkOptions& network) {
  const Rect box{0, 0, SDPlayback_FileListCell::kSnapshotWidth, SDPlayback_FileListCell::kSnapshotHeight};
  auto placeholder = [&box] {
    auto iv = std::make_shared<ImageView>(box);
    iv->setImage(Image::named("playback_thumbnail"));
    iv->setContentMode(ContentMode::ScaleAspectFit);
    return iv;
  };
  if (!url || url->empty()) {
    // The tag tells this standing placeholder from a loader view. The placeholder handed to the
    // loader below carries no tag.
    auto iv = placeholder();
    iv->setTag(SDPlayback_ThirdLevelVC::kPlaceholderTag);
    iv->setTestId("sdplayback-clip-placeholder");
    return iv;
  }
  auto loader = std::make_shared<AsyncImageView_iPad>(box);
  loader->setTag(SDPlayback_ThirdLevelVC::kThumbnailTag);
  // Lets taps pass to the row instead of ending at the picture.
  loader->setUserInteractionEnabled(false);
  loader->setAutoresizingMask(0);
  loader->setContentMode(ContentMode::ScaleAspectFit);
  loader->setTestId("sdplayback-clip-thumbnail");
  // Credential and network options must be in place before loadImageFromURL, which starts the
  // fetch with them.
  loader->setCredential(account, password);
  loader->setNetworkOptions(network);
  loader->loadImageFromURL(*url, placeholder(), false, true);
  return loader;
}

}  // namespace sdplayback

namespace {
SDPlayback_CardFolderVC::Level clipsLevel() {
  return {"SDPlayback_ThirdLevelVC_iPad", "sdplayback-clips-title", 3};
}
}  // namespace

// Makes a page that does not know its folder yet, for creation by name; setPageArguments must
// follow before it can list anything.
SDPlayback_ThirdLevelVC::SDPlayback_ThirdLevelVC()
    : SDPlayback_CardFolderVC("SDPlayback_ThirdLevelVC_iPad", clipsLevel()) {}

SDPlayback_ThirdLevelVC::SDPlayback_ThirdLevelVC(const std::string& nibName, const Value& infoDict,
                                                 const std::string& pathYMD, const std::string& pathHour)
    : SDPlayback_CardFolderVC(nibName, clipsLevel()) {
  setUp(infoDict, pathYMD, pathHour);
}

void SDPlayback_ThirdLevelVC::setPageArguments(const Value& arguments) {
  // Arguments that are not an object are treated as empty, so the lookups below give empty strings
  // and an empty device dictionary.
  m_arguments = arguments.is_object() ? arguments : Value::object();
  const std::string nib = platform::stringValue(m_arguments, "nibName");
  // The layout name matters only until the view is loaded, so a later one is ignored.
  if (!nib.empty() && !isViewLoaded()) m_now_XIBName = nib;
  setUp(m_arguments.value("infoDict", Value::object()), platform::stringValue(m_arguments, "PathYMD"),
        platform::stringValue(m_arguments, "PathHour"));
}

void SDPlayback_ThirdLevelVC::setUp(const Value& infoDict, const std::string& pathYMD, const std::string& pathHour) {
  // Must come first, because the password and the feature are read from m_infoDict and not from
  // the argument.
  setDevice(infoDict);
  m_password = platform::stringValue(m_infoDict, "password");
  m_account = "admin";
  m_YMDPath = pathYMD;
  m_HHPath = pathHour;
  // The key of this hour in the data keeper: day "20240131" and hour "09" give "20240131/09".
  m_bigPath = pathYMD + "/" + pathHour;
  m_IsDuveRur = sdplayback::deviceHasFeature(m_infoDict, "LULLABY");
}

// A day name that has no title is shown as it is, followed by the span of the hour.
std::string SDPlayback_ThirdLevelVC::hourHeaderText(const std::string& day, const std::string& hour) {
  return sdplayback::dayTitle(day).value_or(day) + " " + SDPlayback_SecondLevelVC::hourSpan(day, hour);
}

std::optional<std::filesystem::path> SDPlayback_ThirdLevelVC::getFilePathByURL(const std::optional<std::string>& url) {
  if (!url || url->empty()) return std::nullopt;
  // The loader names its copy by a hash of the whole address it fetched.
  return AsyncImageSupport::cachePathForURL(*url);
}

// ---- life cycle ----

void SDPlayback_ThirdLevelVC::viewWillAppear(bool animated) {
  SDPlayback_CardFolderVC::viewWillAppear(animated);
  // Set again on every appearance, so that coming back from the player or the remove page restores
  // the deletion on leaving.
  m_shouldRemoveCache = true;
}

void SDPlayback_ThirdLevelVC::viewWillDisappear(bool animated) {
  SDPlayback_CardFolderVC::viewWillDisappear(animated);
  if (m_shouldRemoveCache) clean_Cache();
}

void SDPlayback_ThirdLevelVC::folderAnswered() {
  // Parsing rebuilds the array in listing order, so sorting has to follow it.
  parse_Files();
  sortMP4FileName();
}

void SDPlayback_ThirdLevelVC::onRefresh() {
  // The thumbnails' copies go before the hour is listed anew.
  clean_Cache();
  SDPlayback_CardFolderVC::onRefresh();
}

void SDPlayback_ThirdLevelVC::onFormat() {
  SDPlayback_CardFolderVC::onFormat();
  m_shouldRemoveCache = true;
}

void SDPlayback_ThirdLevelVC::onRemove() {
  SDPlayback_CardFolderVC::onRemove();
  // The remove page gets the same snapshot addresses, so the copies must outlast this page's
  // disappearance. The flag has to be cleared before the push.
  m_shouldRemoveCache = false;
  auto page = std::make_shared<SDPlayback_RemoveFilesVC>(
      "SDPlayback_RemoveFilesVC_iPad", m_infoDict, m_YMDPath, m_HHPath,
      m_allMP4FileNameArray.value_or(std::vector<std::string>{}), m_dict_Snapshot, m_dict_MP4);
  // Network options and listed names are handed over before the push, so the page has them when it
  // appears.
  page->setThumbnailNetwork(m_network);
  page->setListedNames(m_dict_MP4Name, m_dict_SnapshotName);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// ---- the hour's files ----

void SDPlayback_ThirdLevelVC::clean_MP4ParsedData() {
  // Resets to no value, which differs from an empty array: no value means that no usable entry was
  // read.
  m_allMP4FileNameArray.reset();
  m_dict_Snapshot.clear();
  m_dict_MP4.clear();
  m_dict_SnapshotName.clear();
  m_dict_MP4Name.clear();
}

void SDPlayback_ThirdLevelVC::clean_Cache() {
  // Walks the clips rather than the snapshots, since a snapshot without a clip has no row and so
  // no thumbnail was loaded for it here.
  if (!m_allMP4FileNameArray || m_allMP4FileNameArray->empty()) return;
  for (const auto& name : *m_allMP4FileNameArray) {
    auto it = m_dict_Snapshot.find(name);
    if (it == m_dict_Snapshot.end()) continue;
    if (auto file = getFilePathByURL(it->second)) {
      std::error_code ec;
      // The error code form does not throw when the file cannot be removed; a copy that was never
      // fetched is simply passed over.
      std::filesystem::remove(*file, ec);
    }
  }
}

// Builds the array and maps from scratch. "101500_m.mp4" and "101500_m.jpg" share the base
// "101500_m" and so become one row with a picture, whichever is listed first. Other extensions are
// ignored, and for a repeated base the maps keep the last address.
void SDPlayback_ThirdLevelVC::parse_Files() {
  clean_MP4ParsedData();
  auto files = m_dataKeeper->getFoldersByPath(m_bigPath);
  if (!files || !files->is_array()) return;
  for (const auto& entry : *files) {
    if (!entry.is_object() || !entry.contains("Name") || !entry.contains("URL")) continue;
    // Created at the first usable entry, so a folder of snapshots alone gives an empty array.
    if (!m_allMP4FileNameArray) m_allMP4FileNameArray.emplace();
    const std::string name = platform::stringValue(entry, "Name");
    const std::string url = platform::stringValue(entry, "URL");
    const auto f = sdplayback::splitFileName(name);
    if (f.extension == "jpg") {
      m_dict_Snapshot[f.base] = url;
      m_dict_SnapshotName[f.base] = name;
    } else if (f.extension == "mp4") {
      m_allMP4FileNameArray->push_back(f.base);
      m_dict_MP4[f.base] = url;
      m_dict_MP4Name[f.base] = name;
    }
  }
}

void SDPlayback_ThirdLevelVC::sortMP4FileName() {
  if (!m_allMP4FileNameArray) return;
  // The arguments are swapped to sort downwards: "101500" comes before "100200". Names that differ
  // only in case keep their listing order.
  std::stable_sort(m_allMP4FileNameArray->begin(), m_allMP4FileNameArray->end(),
                   [](const std::string& a, const std::string& b) { return strcasecmp(b.c_str(), a.c_str()) < 0; });
}

// ---- table ----

int64_t SDPlayback_ThirdLevelVC::folderRowCount() const {
  return m_allMP4FileNameArray ? static_cast<int64_t>(m_allMP4FileNameArray->size()) : 0;
}

double SDPlayback_ThirdLevelVC::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // In setting mode section 0 holds the settings rows, so it is tested before the clip section;
  // cellForRowAtIndexPath makes the same test first.
  if (m_isSettingMode && ip.section == 0) return kSettingRowHeight;
  return ip.section == SECTION_LIST ? kClipRowHeight : kSettingRowHeight;
}

std::optional<std::string> SDPlayback_ThirdLevelVC::folderHeaderText() const {
  // An empty array gives no header either, so the hour is named only when there are clips below
  // it.
  if (!m_allMP4FileNameArray || m_allMP4FileNameArray->empty()) return std::nullopt;
  return hourHeaderText(m_YMDPath, m_HHPath);
}

std::shared_ptr<TableViewCell> SDPlayback_ThirdLevelVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (m_isSettingMode && ip.section == 0) return SDPlayback_CardFolderVC::cellForRowAtIndexPath(tv, ip);
  auto cell = std::dynamic_pointer_cast<SDPlayback_FileListCell>(tv.dequeueReusableCellWithIdentifier("Cell_List"));
  if (!cell) cell = SDPlayback_FileListCell::load("Cell_List");
  if (!cell) return nullptr;
  cell->setBackgroundColor(Color::white());
  cell->setPadding(isPad() ? 50 : 0);
  // A row past the end of the array still gets a cell, just without clip content.
  if (m_allMP4FileNameArray && ip.row < static_cast<int64_t>(m_allMP4FileNameArray->size()))
    configureClipCell(*cell, (*m_allMP4FileNameArray)[static_cast<size_t>(ip.row)]);
  return cell;
}

void SDPlayback_ThirdLevelVC::configureClipCell(SDPlayback_FileListCell& cell, const std::string& name) const {
  cell.setSelectionStyle(TableViewCellSelectionStyle::Blue);
  cell.setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  if (cell.m_label) cell.m_label->setText(name);
  // Only a snapshot the card listed makes a thumbnail: a name made up from the clip's is no file.
  std::optional<std::string> thumbnail;
  if (auto s = m_dict_Snapshot.find(name); s != m_dict_Snapshot.end()) thumbnail = s->second;
  // A reused cell still holds the thumbnail of its former row; without this the views would pile
  // up.
  cell.removeAllSubViewAtSnapshot();
  if (cell.snapshotView())
    cell.snapshotView()->addSubview(sdplayback::thumbnailView(thumbnail, m_account, m_password, m_network));
  if (m_IsDuveRur) {
    if (cell.m_imgMotion) cell.m_imgMotion->setHidden(false);
    if (cell.m_labelDetail) cell.m_labelDetail->setHidden(false);
    // A name with both marks is a motion clip.
    const char* detail = nullptr;
    const char* picture = nullptr;
    // "_m" is tested before "_s", so "101500_m_s" is shown as motion.
    if (name.find("_m") != std::string::npos) {
      detail = "Motion Detected";
      picture = "liveview_indicator_motion_active";
    } else if (name.find("_s") != std::string::npos) {
      detail = "Sound Detected";
      picture = "liveview_indicator_sound_active";
    }
    if (detail && cell.m_labelDetail) cell.m_labelDetail->setText(detail);
    if (picture && cell.m_imgMotion) cell.m_imgMotion->setImage(Image::named(picture));
    if (!detail) {
      // Neither mark: nothing to say, so no stale text or picture of a reused cell stays.
      if (cell.m_labelDetail) cell.m_labelDetail->setText("");
      if (cell.m_imgMotion) cell.m_imgMotion->setImage(nullptr);
    }
  } else {
    // Hidden explicitly, and shown explicitly in the other branch, so the result does not depend
    // on the cell's earlier use.
    if (cell.m_imgMotion) cell.m_imgMotion->setHidden(true);
    if (cell.m_labelDetail) cell.m_labelDetail->setHidden(true);
    if (cell.m_label) {
      Rect f = cell.m_label->frame();
      // With the detail line hidden, the name is centred vertically: a content height of 87 and a
      // label height of 21 give y = 43.5 - 10.5 = 33.
      f.origin.y = cell.contentView()->bounds().height() / 2 - f.height() / 2;
      cell.m_label->setFrame(f);
    }
  }
}

void SDPlayback_ThirdLevelVC::openFolderRow(const IndexPath& ip) {
  if (ip.section != SECTION_LIST || !m_allMP4FileNameArray ||
      ip.row >= static_cast<int64_t>(m_allMP4FileNameArray->size()))
    return;
  const std::string name = (*m_allMP4FileNameArray)[static_cast<size_t>(ip.row)];
  const std::string label = "Playback_SD_Clips, " + platform::stringValue(m_infoDict, "model") + ", " +
                            platform::stringValue(m_infoDict, "hw_ver");
  myGoogleAnalyticsWrapper::sendEvent("SD_Playback", "Playback_SD_Clips", label, 1);
  // Cleared before the push, since viewWillDisappear would otherwise delete the thumbnails while
  // the user watches a clip.
  m_shouldRemoveCache = false;
  const auto mp4 = m_dict_MP4.find(name);
  auto player =
      std::make_shared<SDPlayback_PlaybackVC>(m_infoDict, name, mp4 == m_dict_MP4.end() ? std::string() : mp4->second);
  if (auto nav = navigationController()) nav->pushViewController(player, true);
}
