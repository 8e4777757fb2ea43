#pragma once
// The remove-files page of one recorded hour on the tablet SD-card chain, pushed by the clip list
// with its clip names (in its order) and address maps. Under a first row that chooses or clears
// all, one check-mark row per clip; Done asks for confirmation (alert 2308) and sends one delete of
// the chosen clips, each with its snapshot, by the names the listing gave (even with every clip
// chosen, so a clip recorded since the listing stays). A name holding ":" (the camera's separator
// of names) is shown but cannot be chosen. The page goes back when the camera has answered or the
// wait has run out; a delete the hub refuses alerts (2305) and leaves the page open to try again.
// Clips the card kept (refused in its answer, or the whole delete refused with an error) are told
// (2309), and the clip list lists the hour again as it appears.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/UIKit/AsyncImageFetch.h"
#include "SDPlayback_RootFormVC.h"
#include "platform/ui/BarItems.h"

class SDPlayback_RemoveFilesVC : public SDPlayback_RootFormVC {
 public:
  static constexpr int64_t kTagConfirm = 2308, kTagRefused = 2305, kTagNotRemoved = 2309;
  static constexpr const char* kAllRow = "All";

  SDPlayback_RemoveFilesVC(const std::string& nibName, const platform::Value& infoDict, const std::string& pathYMD,
                           const std::string& pathHour, const std::vector<std::string>& names,
                           const std::map<std::string, std::string>& snapshots,
                           const std::map<std::string, std::string>& clips);
  std::string className() const override { return "SDPlayback_RemoveFilesVC"; }

  // A clip whose name the camera could not be sent without naming other files.
  static bool canBeChosen(const std::string& name);

  std::shared_ptr<platform::ui::Label> m_tips;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void UILayout_Normal() override;
  void initWithTitle();
  void onCancel();
  void onVirtualDone();
  void onDone();
  void setSelectedNone();
  void setSelectedAll();
  // The names the card listed for each clip and its snapshot, by base name. A clip without a
  // listed name goes as base + ".mp4"; a snapshot only when the card listed one.
  void setListedNames(std::map<std::string, std::string> clips, std::map<std::string, std::string> snapshots);
  // The chosen clips in row order, each as its snapshot's name (when listed) and its own, joined
  // by ":".
  std::string getDeleteNames() const;
  void onSDCARD_CMD_Error() override;
  void onNotify_SDCARD_LIST(const std::string& key, int64_t event, const platform::Value& err, int64_t connType,
                            const platform::Value& param) override;
  // What the card kept of the last delete (its answer's refusals).
  const std::vector<std::string>& notDeleted() const { return m_notDeleted; }
  void onTimesUp() override;
  void onCofigDone() override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  // ---- state for tests and the gallery ----
  const std::vector<std::string>& rowNames() const { return m_allMP4FileNameArray; }
  bool isChosen(const std::string& row) const;
  int64_t selectedCount() const { return m_selectedCount; }
  const platform::ui::BarButtonItemPtr& doneButton() const { return m_btn_Done; }
  const platform::ui::BarButtonItemPtr& cancelButton() const { return m_btn_Cancel; }
  void setThumbnailNetwork(AsyncImageFetch::NetworkOptions o) { m_network = std::move(o); }

 private:
  int64_t choosableCount() const;
  void setButtonsEnabled(bool on);
  void goBack();

  std::string m_password;
  std::string m_account = "admin";
  std::string m_bigPath, m_YMDPath, m_HHPath;
  std::vector<std::string> m_allMP4FileNameArray;
  std::map<std::string, bool> m_dict_allSectionStatus;
  std::map<std::string, std::string> m_dict_Snapshot, m_dict_MP4;
  std::map<std::string, std::string> m_dict_SnapshotName, m_dict_MP4Name;
  std::vector<std::string> m_notDeleted;
  platform::ui::BarButtonItemPtr m_btn_Done, m_btn_Cancel;
  int64_t m_selectedCount = 0;
  // A delete is out: only its answer (or the wait's end) takes the page back.
  bool m_deleting = false;
  // Every choosable clip went in the last delete: the hour may be gone, so back to the hours.
  bool m_deletedAll = false;
  // The hub refused the delete: its time-out outcome keeps the page open.
  bool m_refused = false;
  AsyncImageFetch::NetworkOptions m_network;
};
