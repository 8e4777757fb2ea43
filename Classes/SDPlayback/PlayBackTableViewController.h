#pragma once
// The phone's one-table browser of a camera's SD-card recordings, opened from the device menu with
// the device dictionary and the local flag. The same table steps through the recorded days, the
// hours of a day and the clips of an hour (thumbnails fetched with the camera account as a
// credential, newest name first); a date panel jumps to a day. A clip row presents the clip player;
// the bottom bar opens the card settings and a delete mode that deletes the chosen clips by the
// names the listing gave (a clip recorded since stays; an hour all of whose clips went shows the
// day's hours again). The card's state shows as alerts: no
// access (Refresh / Cancel), needs formatting (Format / Cancel), format failed.
//
// The rows shown are always the rows tapped: a new listing reloads the table at once. The list
// asks for the card status with its first listing, so the state alerts never wait on a
// configuration read made elsewhere.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/Devices/tessaraDeviceBaseViewController.h"
#include "Classes/UIKit/AsyncImageFetch.h"
#include "SDCard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"

class PlayBackTableViewController : public tessaraDeviceBaseViewController,
                                    public CameraDelegate,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public platform::ui::AlertViewDelegate {
 public:
  static constexpr int64_t kTagFormat = 2333, kTagDelete = 2335, kTagNoAccess = 2336, kTagFormatError = 2337,
                           kTagRefused = 2305, kTagNotRemoved = 2309, kTagFormatUnfinished = 2338;
  // A format the card reports as running is followed by a status read this often, for at most the
  // format's own time-out; then it is told as unfinished.
  static constexpr double kFormatPollSeconds = 2.0, kFormatTimeoutSeconds = 120.0;
  static constexpr int64_t kThumbnailTag = 999, kDeleteIconTag = 999;
  static constexpr double kBarHeight = 44, kDateButtonHeight = 44;
  static constexpr uint64_t kEvConfigAnswer = 0x511, kEvCommandError = 0x51A;

  PlayBackTableViewController();
  std::string className() const override { return "PlayBackTableViewController"; }

  // ---- the rows of a level, from the card's folder tree ----
  // Level 0: {"path": day, "day_data"}; level 1: {"path": "/HH", "hour_data"}; level 2: the ".mp4"
  // file entries plus "Subnail" (the listed snapshot's address, "" without one) and "SnapshotName"
  // (when the card listed a snapshot of the same base name), in the tree's order.
  static std::vector<platform::Value> getTableContent(const platform::Value& tree,
                                                      const std::optional<std::string>& requestPath, int64_t level);
  // Each clip row's name followed by its listed snapshot's ("SnapshotName", when the card listed
  // one), all joined by ":": exactly the names the card gave.
  static std::string getDeleteString(const std::vector<platform::Value>& rows);
  // A clip or file name whose extension (after its last dot) is "mp4" in any case.
  static bool isClipName(const std::string& name);
  // A name the camera's ":"-joined delete could not tell apart: shown, never chosen.
  static bool isChoosable(const std::string& name) { return name.find(':') == std::string::npos; }

  // ---- life cycle ----
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  // ---- actions ----
  void onClickBackButton();
  void onClickedRefreshButton();
  void onClickedDateButton();
  void dateDoneClick();
  void dateCancelClick();
  void showDatePickerView();
  void hideDatePickerView();
  void settingClicked();
  void deleteClicked();
  void cancelClicked();
  void doneClicked();
  void editFinishLayoutUpdate();
  void leavePage();
  void sortMP4FileName();
  void showDeleteButton(bool show);
  void playClip(const platform::Value& row);

  // ---- answers and delegates ----
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  int64_t numberOfRowsInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  std::optional<platform::ui::IndexPath> willSelectRowAtIndexPath(platform::ui::TableView& tv,
                                                                  const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  void didDeselectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  // ---- state for tests, the gallery and the run ----
  int64_t pathlv() const { return pathlv_; }
  const std::optional<std::string>& requestPath() const { return requestPath_; }
  const std::vector<platform::Value>& datalist() const { return datalist_; }
  const std::vector<std::string>& deleteList() const { return deleteList_; }
  bool isDeleting() const { return bIsDelete_; }
  bool isFormatting() const { return isFormatting_; }
  bool isBabyCamera() const { return bIsDuveRur_; }
  bool isDeleteMode() const { return mainTable && mainTable->isEditing(); }
  const std::shared_ptr<SDCard>& sdObj() const { return sdObj_; }
  const std::string& deviceKey() const { return key_; }
  uint64_t cameraType() const;
  // A listing has arrived since the page last asked.
  bool hasListing() const { return listed_; }
  // Where thumbnails load from (tests point host names elsewhere).
  void setThumbnailNetwork(AsyncImageFetch::NetworkOptions o) { network_ = std::move(o); }
  // The gallery's pages: no request goes out, the answers are handed in by hand.
  void setAnswersByHand(bool on) { answersByHand_ = on; }

  std::shared_ptr<platform::ui::TableView> mainTable;
  std::shared_ptr<platform::ui::ImageView> emptyimg;
  std::shared_ptr<platform::ui::Label> emptylbl;
  std::shared_ptr<platform::ui::Button> dateButton, settingButton, deleteButton;
  std::shared_ptr<platform::ui::View> datePickerView, bottomBar;
  std::shared_ptr<platform::ui::DatePicker> datePicker;
  std::shared_ptr<platform::ui::Button> dateDoneButton, dateCancelButton;

 protected:
  void deviceDidChange() override;

 private:
  void registerDelegate();
  void unregisterDelegate();
  bool askForList();
  bool askForStatus();
  void showProgress();
  void hideProgress();
  void layoutForLevel();
  void triggerReloadData(const std::string& group);
  void reloadTable();
  void handleList(const platform::Value& list);
  void handleStatus(const platform::Value& status, bool formatAnswer);
  void showNoAccessAlert();
  void showFormatAlert();
  void restoreBarButtons();
  bool hasSelectAllRow() const;
  std::vector<platform::Value> chosenRowsInRowOrder() const;
  void handleDeleteAnswer(const std::vector<std::string>& notDeleted);
  size_t choosableCount() const;
  void configureClipCell(platform::ui::TableViewCell& cell, const platform::Value& row);
  std::shared_ptr<PlayBackTableViewController> self();

  std::string korvono_, mac_, account_ = "admin", password_, key_;
  int64_t pathlv_ = 0;
  std::optional<std::string> requestPath_;
  std::vector<platform::Value> datalist_;
  std::vector<std::string> deleteList_;
  std::vector<std::string> fReload_;
  std::shared_ptr<SDCard> sdObj_;
  bool bIsDelete_ = false, bSelectAll_ = false, isFormatting_ = false, bIsDuveRur_ = false;
  // The format's own answer came: the card's status answers now tell whether it still formats.
  bool formatAnswered_ = false;
  bool pollOut_ = false;  // the format's follow-up read is out: only its answer moves the follow-up on
  platform::RunLoop::TimePoint formatStarted_{};
  bool listed_ = false, answersByHand_ = false;
  // A select-all delete was sent: its hour left empty, the page goes back to the hours.
  bool clearedHour_ = false;
  AsyncImageFetch::NetworkOptions network_;
};
