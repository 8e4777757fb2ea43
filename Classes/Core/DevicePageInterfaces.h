#pragma once
// What the device lists and the device pages of other folders call on each other. The lists make
// those pages by class name (HubPages::make) and hand them their initial values as a dictionary
// (ArgumentsPage::setPageArguments) whose keys are the names of the page's initialiser arguments:
//   "nibName"          layout name (absent or null: the class's own)
//   "tessaraDevice"    the device dictionary (also "InfoDict", "infoDict", "routerData", "device")
//   "isLocalDevice"    the page's local flag; "connectType" its connection type
// plus the page's own ("Mode", "ConnType", "StartStreamFlag", "InitRelayTime", "LeftRelayTime",
// "HDFlag", "withArray", "startID", "useDefaltTitle", "titleAlignment", "myAppsVCTitle",
// "myAppsKeys"). Operations beyond the initial values go through the interfaces below.
#include <cstdint>
#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
}

// The device list that serves a tablet device page's page bar (codes 0-13: 0 live view,
// 1 SD-card playback, 3 camera settings, 4 multi view, 5/6 firmware, 7 removal, 8 recorder
// channels, 10 router status, 12 router settings, 13 router reboot).
class PageCTLDelegate {
 public:
  virtual ~PageCTLDelegate() = default;
  // Shows the device group's bar of the page code in the calling page's navigation bar.
  virtual void setSegmentEnable(bool enable, uint64_t page, platform::ui::ViewController& caller) = 0;
  // Marks the page code chosen in the calling page's segmented bar.
  virtual void jumpToPage(uint64_t page, bool enable, platform::ui::ViewController& caller) = 0;
};

// A device page that asks a list for its page bar. The page does not own the list (the list lives
// for the whole run and keeps the page it opened last).
class PageBarClient {
 public:
  virtual ~PageBarClient() = default;
  virtual void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) = 0;
};

// The tablet live page ("IPCamLiveVC") as the list's page bar and multi view use it.
class LivePageControl {
 public:
  virtual ~LivePageControl() = default;
  // YES: video and audio start again when the page next comes on screen.
  virtual void setStartStreamFlag(bool start) = 0;
  // Seconds left of the relay count-down.
  virtual int64_t getLeftRelayTime() const = 0;
  // Stops video and audio through the hub; the tunnel stays open.
  virtual void stopStream() = 0;
};

class IPCamMultiViewVCDelegate {
 public:
  virtual ~IPCamMultiViewVCDelegate() = default;
  // The multi view closed; tessaraId is the device of its last focused tile (or its start device)
  // with the relay seconds that tile had left.
  virtual void onBackFromMultiView(platform::ui::ViewController& multiView, const std::string& tessaraId,
                                   int64_t leftRelayTime) = 0;
};

// The tablet multi view ("IPCamMultiViewVC").
class MultiViewControl {
 public:
  virtual ~MultiViewControl() = default;
  virtual void setMultiViewDelegate(std::weak_ptr<IPCamMultiViewVCDelegate> delegate) = 0;
  // The root controller now shows the multi view (the transition to it ended).
  virtual void didMoveToRootController() = 0;
};

// The tablet router status page ("RouterStatusVC"): asks whether to reboot the router.
class RouterRebootControl {
 public:
  virtual ~RouterRebootControl() = default;
  virtual void runRebootRouter() = 0;
};

// Who hears the cloud list's add-camera row (source 2: from the cloud list): the tablet master
// navigation, or on phones the main tab bar controller.
class tessaraRemoteDeviceListDelegate {
 public:
  virtual ~tessaraRemoteDeviceListDelegate() = default;
  virtual void onAddCameraClick(int64_t source) = 0;
};
