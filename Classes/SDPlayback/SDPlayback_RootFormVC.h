#pragma once
// The base of the tablet SD-card page chain (days, hours, clips, removal). It binds the page to one
// camera through the hub, sends the card requests (each sets its wait flag, shows one level of the
// hub's progress display and restarts the one 20 s wait timer), keeps the answers in its own data
// keeper, and calls onCofigDone once no answer is awaited. It swaps the page's view among four
// layouts (Normal, Empty, NoAccess, Format); a swap asked during a push or pop waits until the page
// has appeared, and only the last one is applied. Above its list each page can expand the card
// settings section: the space header, the when-full row and the format row.
//
// A request the hub refuses, or a wait that runs out, ends the wait of every group at once: no flag
// is left set to keep later answers from completing, and the page shows its time-out outcome
// (onTimesUp). A late answer still lays the page out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "SDPlayback_DataKeeper.h"
#include "SDPlayback_Setting_IfFullVC.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SDPlayback_RootFormVC : public platform::ui::ViewController,
                              public CameraDelegate,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate,
                              public platform::ui::AlertViewDelegate,
                              public SDPlayback_Setting_PopDelegate {
 public:
  // The layout waiting for the page to appear.
  enum : uint64_t { kLayoutNormal = 0, kLayoutEmpty = 1, kLayoutNoAccess = 2, kLayoutFormat = 3, kLayoutNone = 4 };
  static constexpr double kWaitSeconds = 20.0;
  static constexpr int64_t kTagFormat = 2333, kTagFormatError = 2337, kTagFormatUnfinished = 2338;
  // A format the card reports as running is followed by a status read this often, for at most the
  // format's own time-out; then it is told as unfinished.
  static constexpr double kFormatPollSeconds = 2.0, kFormatTimeoutSeconds = 120.0;
  static constexpr uint64_t kEvConfigAnswer = 0x511, kEvCommandError = 0x51A;
  static constexpr int64_t kProgressType = 2;

  explicit SDPlayback_RootFormVC(std::string nibName);
  ~SDPlayback_RootFormVC() override;
  std::string className() const override { return "SDPlayback_RootFormVC"; }

  // The expanded state of the settings section, carried from page to page for the process.
  static bool sharedIsSettingMode();
  static void setSharedIsSettingMode(bool on);

  // ---- outlets (set by the layouts) ----
  std::shared_ptr<platform::ui::TableView> m_table;
  std::shared_ptr<platform::ui::Button> m_btn_QuickSearch;
  std::shared_ptr<platform::ui::ImageView> m_imgv_settingExpand;
  std::shared_ptr<platform::ui::ImageView> m_headImage;
  std::shared_ptr<platform::ui::Label> m_empty_label_title, m_empty_label_descrption;

  // ---- life cycle ----
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) const override;
  bool shouldAutorotate() const override { return false; }

  // ---- layouts ----
  void changeUILayoutWithnibName(const std::string& name);
  void changeEmptyViewPosition();
  static platform::ui::Rect changeRectXY(platform::ui::Rect r, double x, double y);
  void initSettingView();
  virtual void UILayout_Normal() {}
  virtual void UILayout_Empty();
  virtual void UILayout_NoAccess() {}
  virtual void UILayout_Format() {}

  // ---- the layouts' buttons ----
  virtual void onRemove();
  virtual void onRefresh();
  virtual void onSetting();
  virtual void onFormat();
  virtual void onQuickSearch() {}

  // ---- requests (YES when the hub took it) ----
  bool TSI_getSDCardStatus();
  bool TSI_getSDCardListWithPath(const std::optional<std::string>& path);
  bool TSI_setRecorder(const std::optional<platform::Value>& recorder);
  bool TSI_deleteClipsWithPath(const std::string& path, const platform::Value& names);
  bool TSI_format_SDCard();
  bool couldAllowToDoFormated() const;
  void onRealFormat();
  void doneForFormating();
  // A format confirmed at `started` is under way: this page follows it to its end.
  void followFormat(platform::RunLoop::TimePoint started);
  std::optional<platform::RunLoop::TimePoint> formatStarted() const { return m_formatStarted; }
  // A deeper page going back after a format: the chain's first page follows it from here.
  void handFormatToFirstPage();

  // ---- hooks ----
  virtual void loadSDCardInfo() {}
  virtual void onCofigDone();
  virtual void onTimesUp();
  virtual void onSDCARD_CMD_Error();
  virtual void onNotify_SDCARD(const std::string& key, int64_t event, const platform::Value& err, int64_t connType,
                               const platform::Value& param);
  virtual void onNotify_SDCARD_LIST(const std::string& key, int64_t event, const platform::Value& err, int64_t connType,
                                    const platform::Value& param);
  virtual void onNotify_RECORDER(const std::string& key, int64_t event, const platform::Value& err, int64_t connType,
                                 const platform::Value& param);

  // ---- settings section helpers (the subclasses' table methods call them) ----
  double heightForHeaderInSectionBase(int64_t section) const;
  std::shared_ptr<platform::ui::View> viewForHeaderInSectionBase(int64_t section) const;
  double heightForFooterInSectionBase(int64_t section) const;
  std::shared_ptr<platform::ui::View> viewForFooterInSectionBase(int64_t section) const;
  static std::shared_ptr<platform::ui::View> createSettingFooterView();
  void configureCellForSetting(platform::ui::TableViewCell& cell, const platform::ui::IndexPath& ip) const;
  void didSelectRowForSetting(platform::ui::TableView& table, const platform::ui::IndexPath& ip);

  // ---- answers and delegates ----
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void SDPlayback_Setting_IfFullVC_onDone(SDPlayback_Setting_IfFullVC& page, const platform::Value& recorder,
                                          bool modified) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // ---- table (the subclasses replace these) ----
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 0; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 0; }
  // Section 0 holds the when-full and format rows while the settings show; every other row is the
  // page's list, with the text listRowText gives.
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  virtual void configureCell(platform::ui::TableViewCell* cell, const platform::ui::IndexPath& ip);
  virtual std::string listRowText(const platform::ui::IndexPath&) const { return ""; }

  // The gallery's pages: no request goes out, the answers are handed in by hand.
  void setAnswersByHand(bool on) { m_answersByHand = on; }

  // ---- state for the pages and their tests ----
  const platform::Value& infoDict() const { return m_infoDict; }
  const std::string& deviceKey() const { return m_tessaraNO; }
  uint64_t cameraType() const;
  const SDPlayback_DataKeeper& dataKeeper() const { return *m_dataKeeper; }
  const std::string& nowXIBName() const { return m_now_XIBName; }
  uint64_t waitingLayout() const { return playbackUILayoutType; }
  bool isWaiting() const { return m_wait_SDCARD || m_wait_SDCARDLIST || m_wait_RECORDER; }
  bool isSettingMode() const { return m_isSettingMode; }
  bool isFormatting() const { return m_isFormatting; }
  bool timerRunning() const { return m_timer && m_timer->isValid(); }
  int64_t sectionList() const { return SECTION_LIST; }

 protected:
  // The chain's title in the navigation bar: the device's name in bold white, as the pages show it.
  std::shared_ptr<platform::ui::Label> addDeviceTitle(platform::ui::TextAlignment alignment, const std::string& testId);
  // The page's navigation is in a push or pop.
  bool isTransitioning() const;
  void startTiming();
  void stopTiming();
  void stopIndicatorAnimationIfNoWattingConfig();
  // The hub refused a request: the wait ends now with the time-out's outcome.
  void onRequestRefused();
  // Loads the layout now, or keeps it for viewDidAppear while a transition runs; calls its hook.
  void applyLayout(uint64_t type, const std::string& name);
  void runLayoutHook(uint64_t type);
  // Drops the outlets before a layout connects its own.
  virtual void resetOutlets();
  void registerWithHub();
  void setArrowImage();
  // The page's device: m_infoDict and m_tessaraNO ("korvono", else "mac").
  void setDevice(const platform::Value& info);

  platform::Value m_infoDict = platform::Value::object();
  std::string m_tessaraNO;
  std::shared_ptr<SDPlayback_DataKeeper> m_dataKeeper;
  std::shared_ptr<platform::Timer> m_timer;
  std::string m_now_XIBName;
  bool m_wait_SDCARD = false, m_wait_SDCARDLIST = false, m_wait_RECORDER = false;
  bool m_isSettingMode = false, m_isFormatting = false, m_needReloadTable = true;
  // The wait ended without its answers (time-out or refusal): answers still coming lay out again.
  bool m_lateAnswers = false;
  // A delete of this page is out and not given up: its answer is awaited. A delete answer that
  // comes otherwise (after its page gave up) has the page list its folder again.
  bool m_awaitDelete = false;
  std::optional<platform::RunLoop::TimePoint> m_formatStarted;
  // While formatting: the card's status is read again until it no longer formats (true), or the
  // format's time-out has passed and the user has been told (false, the format is over).
  bool followFormatting();
  bool m_answersByHand = false;
  int64_t SECTION_LIST = 0;
  int64_t ROW_IFFULL = 0, ROW_FORMAT = 1;
  std::shared_ptr<platform::ui::View> vInvisibleTableViewHeader;
  uint64_t playbackUILayoutType = kLayoutNone;
};
