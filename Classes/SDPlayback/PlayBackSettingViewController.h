#pragma once
// The phone recording list's card settings: the card's used space with its free and total space,
// the when-full choice (its own page, SDFormatSettingViewController) and the format, offered only
// for a ready, full or to-be-reinitialised card while the camera records on neither motion nor
// sound. The format takes two confirmations and ends with a success or error mark; the page leaves
// 2 s later. Success is the camera's answer to the format (the card's status, marked as the
// format's: a status read answered meanwhile is none); the camera silent for 20 s ends with the
// error mark.
//
// Both pages share the list's SDCard record. The when-full page writes its choice into the record
// only once the camera confirmed it (the recorder group read back holding it: a read-back with the
// old value ends with the error mark, the record holding the camera's value); a request the hub
// refuses is reported and the page stays with the choice still to apply.
#include <memory>
#include <optional>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/Devices/tessaraDeviceBaseViewController.h"
#include "SDCard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

// What both card settings pages share: the device key and camera type, the camera delegate
// registration, the table and the finish with its success or error mark.
class PlayBackSettingBasePage : public tessaraDeviceBaseViewController,
                                public CameraDelegate,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
 public:
  static constexpr double kLeaveDelay = 2.0;
  explicit PlayBackSettingBasePage(std::string nibName);
  ~PlayBackSettingBasePage() override;

  void setSdObj(std::shared_ptr<SDCard> card) { sdObj_ = std::move(card); }
  const std::shared_ptr<SDCard>& sdObj() const { return sdObj_; }
  void setAnswersByHand(bool on) { answersByHand_ = on; }

  void loadView() override;
  void viewDidLoad() override;
  // Finish: yes or no shows the success or error mark and leaves after 2 s; none only hides the
  // page's progress display.
  void finishLoadingAnimationSuccess(std::optional<bool> success);
  void leavePage();
  void onClickBackButtonAction();
  virtual void onClickBackButton();

  std::shared_ptr<platform::ui::TableView> table() const { return table_; }
  // The mark shown by the last finish ("success", "error"), none before.
  const std::optional<std::string>& finishMark() const { return finishMark_; }
  std::shared_ptr<platform::ui::ProgressHUD> HUD() const { return HUD_; }
  const std::string& deviceKey() const { return key_; }
  uint64_t cameraType() const;

 protected:
  void deviceDidChange() override;
  void registerDelegate();
  void unregisterDelegate();
  static bool isErrorEvent(uint64_t event);
  // The footer of both tables: grey centred text under the rows.
  std::shared_ptr<platform::ui::View> footerWithText(const std::string& text) const;
  double footerHeight(const std::string& text) const;
  // Event code, answer type (upper case) and groups of an answer; false when it holds none.
  static bool readAnswer(const CameraResponseData& data, uint64_t& event, std::string& type, platform::Value& others);

  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::ProgressHUD> HUD_;
  std::shared_ptr<SDCard> sdObj_;
  std::string key_;
  bool answersByHand_ = false;
  std::optional<std::string> finishMark_;
};

class PlayBackSettingViewController : public PlayBackSettingBasePage, public platform::ui::AlertViewDelegate {
 public:
  static constexpr int64_t kTagFormatFirst = 2333, kTagFormatSecond = 2334;
  static constexpr double kRowHeight = 106, kFormatGuard = 20.0;
  // A format the card reports as running is followed by a status read this often, for at most the
  // format's own time-out; then it is told as unfinished.
  static constexpr double kFormatPollSeconds = 2.0, kFormatTimeoutSeconds = 120.0;
  static constexpr int64_t kTagFormatUnfinished = 2338;
  // The space row's own view inside a reused cell.
  static constexpr int64_t kRowTag = 4711;
  PlayBackSettingViewController() : PlayBackSettingBasePage("PlayBackSettingViewController") {}
  std::string className() const override { return "PlayBackSettingViewController"; }

  // Status 1, 3 or 5, and (with a configuration) neither motion nor sound recording.
  static bool canFormatSDCard(const platform::Value& basicInfo, const platform::Value& configuration);
  bool canFormatSDCard() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }
  bool shouldAutorotate() const override { return false; }

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 3; }
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;

  bool isFormatting() const { return bFormatting_; }
  bool guardRunning() const { return guard_ != 0; }
  const platform::Value& configuration() const { return dicCurrentDeviceInfo_; }
  void setConfiguration(platform::Value c) { dicCurrentDeviceInfo_ = std::move(c); }

 private:
  void cancelGuard();
  void armGuard();
  // The card's status during a format: read again while it formats, the result once it is over.
  void followFormat(const platform::Value& card);
  bool bFormatting_ = false;
  bool formatAnswered_ = false;  // the format's own answer came: status answers now tell its progress
  bool pollOut_ = false;         // the follow-up's own status read is out: only its answer moves it on
  platform::RunLoop::TimePoint formatStarted_{};
  platform::Value dicCurrentDeviceInfo_ = platform::Value::object();
  uint64_t guard_ = 0;
};

class SDFormatSettingViewController : public PlayBackSettingBasePage {
 public:
  SDFormatSettingViewController() : PlayBackSettingBasePage("SDFormatSettingViewController") {}
  std::string className() const override { return "SDFormatSettingViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void onClickBackButton() override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 2; }
  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;

  bool tempContinue() const { return tempContinue_; }
  // The choice sent and waiting for the camera's confirmation.
  bool isApplying() const { return pending_.has_value(); }

 private:
  static std::string rowText(int64_t row);
  bool tempContinue_ = true;
  bool actionFlag_ = false;
  std::optional<platform::Value> pending_;
};
