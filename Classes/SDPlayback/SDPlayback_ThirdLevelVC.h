#pragma once
// The clip list of one recorded hour ("yyyyMMdd" / "HH") on the tablet SD-card chain, pushed by the
// hours page. One row per ".mp4" file, newest name first (case-insensitive), each with its ".jpg"
// snapshot as thumbnail, fetched with the camera account given as a credential (never in the
// address); on baby cameras a mark of what triggered the recording. A row opens the clip player;
// the Remove button the remove-files page. The thumbnail copies stay while the user is on the
// player or the remove page and are deleted when the page is left otherwise, and on refresh.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "Classes/UIKit/AsyncImageFetch.h"
#include "SDPlayback_CardFolderVC.h"

class SDPlayback_FileListCell;

class SDPlayback_ThirdLevelVC : public SDPlayback_CardFolderVC, public ArgumentsPage {
 public:
  static constexpr int64_t kThumbnailTag = 999, kPlaceholderTag = 998;
  static constexpr double kClipRowHeight = 87, kSettingRowHeight = 66;

  SDPlayback_ThirdLevelVC();
  SDPlayback_ThirdLevelVC(const std::string& nibName, const platform::Value& infoDict, const std::string& pathYMD,
                          const std::string& pathHour);
  std::string className() const override { return "SDPlayback_ThirdLevelVC"; }

  // "nibName", "infoDict" (the device dictionary), "PathYMD" (the day folder), "PathHour" (the hour
  // folder).
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return m_arguments; }

  // The section header text: "MMM d yyyy hh:mm a - hh:mm a" of the hour.
  static std::string hourHeaderText(const std::string& day, const std::string& hour);
  // The copy the thumbnail loader writes for an address (none for none).
  static std::optional<std::filesystem::path> getFilePathByURL(const std::optional<std::string>& url);

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void onRemove() override;
  void onRefresh() override;
  void onFormat() override;

  void clean_MP4ParsedData();
  void clean_Cache();
  void parse_Files();
  void sortMP4FileName();

  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;

  // ---- state for tests and the gallery ----
  const std::optional<std::vector<std::string>>& clipNames() const { return m_allMP4FileNameArray; }
  const std::map<std::string, std::string>& snapshots() const { return m_dict_Snapshot; }
  const std::map<std::string, std::string>& clips() const { return m_dict_MP4; }
  const std::map<std::string, std::string>& clipFileNames() const { return m_dict_MP4Name; }
  const std::map<std::string, std::string>& snapshotFileNames() const { return m_dict_SnapshotName; }
  bool shouldRemoveCache() const { return m_shouldRemoveCache; }
  bool isBabyCamera() const { return m_IsDuveRur; }
  const std::string& bigPath() const { return m_bigPath; }
  // Where thumbnails load from (tests point host names elsewhere).
  void setThumbnailNetwork(AsyncImageFetch::NetworkOptions o) { m_network = std::move(o); }

 protected:
  int64_t folderRowCount() const override;
  std::optional<std::string> folderHeaderText() const override;
  void openFolderRow(const platform::ui::IndexPath& ip) override;
  // The hour's files are read and sorted as soon as every answer is in.
  void folderAnswered() override;

 private:
  void setUp(const platform::Value& infoDict, const std::string& pathYMD, const std::string& pathHour);
  void configureClipCell(SDPlayback_FileListCell& cell, const std::string& name) const;

  platform::Value m_arguments = platform::Value::object();
  std::string m_password;
  std::string m_account = "admin";
  std::string m_YMDPath, m_HHPath;
  std::optional<std::vector<std::string>> m_allMP4FileNameArray;
  std::map<std::string, std::string> m_dict_Snapshot, m_dict_MP4;
  // The names the card listed, by base: a delete names exactly these.
  std::map<std::string, std::string> m_dict_SnapshotName, m_dict_MP4Name;
  bool m_shouldRemoveCache = false;
  bool m_IsDuveRur = false;
  AsyncImageFetch::NetworkOptions m_network;
};

namespace sdplayback {
// A file name split as the clip pages pair files: the base name before the last ".", the
// extension after it in lower case (a clip and its snapshot share the base, whatever their case).
struct FileName {
  std::string base, extension;
};
FileName splitFileName(const std::string& name);
// Whether a device dictionary's "feature" names the feature.
bool deviceHasFeature(const platform::Value& infoDict, const std::string& feature);
// A thumbnail view of 80 × 60 for the snapshot box: the loader fetching the address with the camera
// account as credential (the placeholder "playback_thumbnail" until a picture arrives), or the
// placeholder alone without address.
std::shared_ptr<platform::ui::View> thumbnailView(const std::optional<std::string>& url, const std::string& account,
                                                  const std::string& password,
                                                  const AsyncImageFetch::NetworkOptions& network);
}  // namespace sdplayback
