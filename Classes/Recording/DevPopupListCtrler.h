/*
 * Declares the picker, its row cell and the interface through which it reports opening and
 * closing. A caller creates it with initWithRectFrame, sets type, recover flag and delegate, then
 * calls settingUI; afterwards the getters give the chosen camera. The picker has to be held by a
 * shared_ptr, because it passes pointers to itself to its table and to the hub.
 */
#pragma once
// The camera picker above the recording tab bar's pages: a bar with the shown camera's name and an
// arrow; a tap drops down the cameras of the recording service, marked when offline or upgrading.
// Closing the list tells the tab bar the list's place, whether it shows and whether the camera is
// still the one chosen when it opened.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class DeviceCell : public platform::ui::TableViewCell {
 public:
  DeviceCell();
  std::string className() const override { return "DeviceCell"; }
  static void registerLayouts();
  static std::shared_ptr<DeviceCell> loadFromLayout();
  std::shared_ptr<platform::ui::Label> labDevName;
};

class DevPopListCtrlerDelegate {
 public:
  virtual ~DevPopListCtrlerDelegate() = default;
  // Called on opening as well as closing. isSameDevice is false on every opening and has meaning
  // only when devListTableisShow is false.
  virtual void deviceButtonClick(platform::ui::Rect listFrame, bool devListTableisShow, bool isSameDevice) = 0;
};

class DevPopupListCtrler : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate,
                           public RecordingDelegate {
 public:
  // The button is lower than the bar, leaving room for the arrow beneath it. settingUI multiplies
  // kRowHeight by the camera count, so the row height given to the table must stay the same value.
  static constexpr double kButtonHeight = 25, kBarHeight = 35, kRowHeight = 44;
  // Returned by getDevicePlanType when there is no plan to report; callers must test for it before
  // using the result as a plan.
  static constexpr int64_t kNoPlan = 999;
  static constexpr int64_t kAlertTag = 2305;

  DevPopupListCtrler() : ViewController("DevPopupListCtrler") {}
  std::string className() const override { return "DevPopupListCtrler"; }
  static void registerLayouts();
  static std::shared_ptr<DevPopupListCtrler> initWithRectFrame(platform::ui::Rect frame);

  void settingUI();
  void getDeviceList();
  void initDeviceList(const std::vector<std::shared_ptr<DeviceObject>>& list);
  void deviceListTableDisplayAction();
  std::shared_ptr<DeviceObject> getSelectedDevice() const;
  // Empty when no camera is chosen.
  std::string getSelectedDeviceNo() const;
  int64_t getDevicePlanType(const std::string& no) const;

  void setRecordingType(uint64_t t) { recordingType = t; }
  void setIsRecover(bool r) { _bIsRecover = r; }
  void setDelegate(std::weak_ptr<DevPopListCtrlerDelegate> d) { _delegate = std::move(d); }
  void setViewCtrlerFrame(platform::ui::Rect r) { viewCtrlerFrame = r; }
  platform::ui::Rect getViewCtrlerFrame() const { return viewCtrlerFrame; }
  bool devListTableisShow() const { return devListTableisShow_; }
  const std::vector<std::shared_ptr<DeviceObject>>& deviceList() const { return _deviceListArray; }

  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  void loadView() override;

  // The parts of the layout the tab bar lays out.
  std::shared_ptr<platform::ui::View> chooseDeviceView;
  // Null until the view is loaded through the layout, which is why the methods test these members
  // before use.
  std::shared_ptr<platform::ui::Button> chooseDeviceBtn;
  std::shared_ptr<platform::ui::ImageView> arrowImg;
  std::shared_ptr<platform::ui::TableView> deviceListTable;

 private:
  bool isAvailable(const DeviceObject& d) const;
  std::string labelText(const DeviceObject& d) const;
  void setButtonTitle(const std::string& title);

  // The device objects are shared, so a selected mark set here is seen by everyone holding the
  // same object.
  std::vector<std::shared_ptr<DeviceObject>> _deviceListArray;
  // Values 0 and 1 fetch cameras; with any other, getDeviceList leaves the list as it is.
  uint64_t recordingType = 0;
  // Matters only together with recording type 1.
  bool _bIsRecover = false;
  // The full area of bar and open list; the list's size and its pad position are worked out from
  // it.
  platform::ui::Rect viewCtrlerFrame;
  bool devListTableisShow_ = false;
  // Number of the camera chosen when the list was last opened, kept to tell on closing whether the
  // choice changed.
  std::string oriSelectDevice;
  std::weak_ptr<DevPopListCtrlerDelegate> _delegate;
  std::mutex toggleLock_;
};
