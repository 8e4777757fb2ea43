#pragma once
// A camera's cloud recording events, newest first, 30 at a time: each row with a thumbnail of the
// moment, the kind of event and its date. Pulling up past the end loads the next 30 while the last
// page was full. An event chosen plays the recording around it: beside the list on a tablet, full
// screen on a phone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "RefreshTableViewController.h"
#include "libs/TessaraServiceIntegrator/tsiEventInfo.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class tessaraMPMoviePlayerViewController;

class NotificationTableViewCell : public PaddingTableViewCell {
 public:
  NotificationTableViewCell();
  std::string className() const override { return "NotificationTableViewCell"; }
  static void registerLayouts();
  static std::shared_ptr<NotificationTableViewCell> loadFromLayout();
  // The play mark over the thumbnail, made on first use.
  void setIsVideo(bool isVideo);

  std::shared_ptr<platform::ui::Label> lblTitle, lblSubTitle;
  std::shared_ptr<AsyncImageView> image;
  std::shared_ptr<platform::ui::ImageView> _ivPlayButton;
};

class EventListTableViewDelegate {
 public:
  virtual ~EventListTableViewDelegate() = default;
  virtual void didSelectEvent(const tsiEventInfo& event) = 0;
};

class EventListTableViewController : public RefreshTableViewController {
 public:
  static constexpr size_t kPageSize = 30;
  static constexpr double kRowHeight = 104, kMoreDelay = 0.1;

  EventListTableViewController() = default;
  std::string className() const override { return "EventListTableViewController"; }
  void viewDidLoad() override;

  // The first page ending at the moment (seconds).
  void setCurrentTessaraNo(const std::string& no, double timestamp);
  void refreshNextPage() override;
  void delayUpdate();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  std::vector<tsiEventInfo> arData;
  bool isHeaderShow = false;
  bool isFooterShow = false;
  uint64_t recordingType = 0;
  std::weak_ptr<EventListTableViewDelegate> delegate;
  std::string currentTessaraNo;

 protected:
  // The hub's page of up to 30 events ending at the moment (a test sees the moments asked).
  virtual std::vector<tsiEventInfo> eventPage(double seconds);

 private:
  void placeFooter();
};

class EventListViewController : public platform::ui::ViewController,
                                public RecordingDelegate,
                                public EventListTableViewDelegate,
                                public platform::ui::GestureRecognizerDelegate {
 public:
  EventListViewController() : ViewController("EventListViewController") {}
  ~EventListViewController() override;
  std::string className() const override { return "EventListViewController"; }
  static void registerLayouts();

  void set_seletedDeviceNo(std::string no) { _seletedDeviceNo = std::move(no); }
  void setBtnHeight(double h) { btnHeight = h; }
  void setRecordingType(uint64_t t) { recordingType = t; }

  void didSelectEvent(const tsiEventInfo& event) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  void moviePlayerFinishedMovie();
  bool gestureRecognizerShouldReceiveTouch(platform::ui::GestureRecognizer&, const platform::ui::Touch&) override {
    return true;
  }
  bool shouldRecognizeSimultaneously(platform::ui::GestureRecognizer&, platform::ui::GestureRecognizer&) override {
    return true;
  }

  void loadView() override;
  void viewDidLoad() override;

  const std::shared_ptr<EventListTableViewController>& eventListTableVC() const { return eventListTableVC_; }
  const std::shared_ptr<tessaraMPMoviePlayerViewController>& clipPlayer() const { return player_; }
  const std::shared_ptr<platform::ui::View>& playbackView() const { return playbackView_; }
  platform::ui::Rect playerFrame() const { return _playerFrame; }

 protected:
  // The child table (a test notes the pages it asks for through its own).
  virtual std::shared_ptr<EventListTableViewController> makeEventListTable() {
    return std::make_shared<EventListTableViewController>();
  }

 private:
  void playClip(const std::string& address);
  std::shared_ptr<EventListTableViewController> eventListTableVC_;
  std::shared_ptr<platform::ui::View> playbackView_;
  std::shared_ptr<tessaraMPMoviePlayerViewController> player_;
  platform::ui::Rect _playerFrame;
  std::string _seletedDeviceNo;
  double btnHeight = 35;
  uint64_t recordingType = 0;
};
