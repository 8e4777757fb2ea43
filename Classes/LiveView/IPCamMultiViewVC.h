#pragma once
// The tablet multi view: the account's cameras four to a page, each a live tile (an IPCamLiveVC in
// tile mode). Pages swipe sideways; the tiles of the page shown stream, the others are stopped with
// their tunnels closed. One tile holds the focus (blue border, its audio plays); a tap moves it, a
// double tap opens the tile's camera in full screen. Going back hands the focused camera and its
// relay time left to the list once and flips the hub's root back to the split view.
//
// Every delayed call to a tile (starts, stops, audio, tunnel closes) belongs to that tile and is
// cancelled when the tile's page changes, when the tile gives up its stream, or when the multi view
// goes: a call made for a page no longer shown must never start a stream off screen nor close a
// tunnel a newer start opened.
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "platform/foundation/Value.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class IPCamMultiViewVC : public platform::ui::ViewController,
                         public ArgumentsPage,
                         public MultiViewControl,
                         public IPCamLiveVCDelegate,
                         public IPCamLiveVCUnselectDelegate,
                         public IPCamMultiComDelegate {
 public:
  static constexpr size_t kTilesPerPage = 4;
  // Seconds: a page's tiles start, a tunnel closes after its stream stopped, audio stops and starts
  // around a focus change, the first page's tiles start after the build.
  static constexpr double kPageDelay = 0.2, kAudioStopDelay = 0.2, kAudioStartDelay = 0.3, kFirstStartDelay = 0.5;
  static constexpr double kTunnelCloseDelay = 0.2;
  static constexpr double kFlipDuration = 1.0;
  // Tile geometry (points): border and tile sizes, the gap between columns, the row distance.
  static constexpr double kBorderWidth = 404, kBorderHeight = 304, kTileWidth = 400, kTileHeight = 300, kColumnGap = 10,
                          kRowStep = 314;

  IPCamMultiViewVC() : ViewController("IPCamMultiViewVC_iPad") {}
  ~IPCamMultiViewVC() override;
  std::string className() const override { return "IPCamMultiViewVC"; }
  // Registers the layout "IPCamMultiViewVC_iPad" (done by the page itself when it loads).
  static void registerLayouts();

  // "nibName", "withArray" (device dictionaries), "startID" (device number or none),
  // "InitRelayTime", "LeftRelayTime".
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setMultiViewDelegate(std::weak_ptr<IPCamMultiViewVCDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void didMoveToRootController() override { onRoot_ = true; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  // ---- what the tiles call ----
  void onFocus(IPCamLiveVC& tile) override;
  void doubleTapMe(IPCamLiveVC& tile) override;
  void unSelectMe(IPCamLiveVC& tile) override;
  void FullScreenClickInfo(IPCamLiveVC& sender) override;

  // ---- own actions ----
  void backButtonClick();
  void muteButtonClick();
  void infoButtonClick();
  void changeCurrentPage();
  void scrollViewDidScroll();
  void displayMuteButtonWithToggle(bool toggle);
  // The tile's index, or -1.
  int64_t findVCIndex(const IPCamLiveVC& tile) const;
  // The page shown, from the scroll view's offset.
  int64_t shownPage() const;

  // Earlier names of the back button and of a tap on a camera's tile.
  void close() { backButtonClick(); }
  void focusTile(const std::string& tessaraNo);

  // ---- what a person and the tests see ----
  const std::vector<std::string>& tileNumbers() const { return numbers_; }
  const std::string& startID() const { return startID_; }
  // The focused tile's device number ("" without focus).
  std::string focusedID() const;
  int64_t lastIndex() const { return lastIndex_; }
  int64_t oldPageNumber() const { return oldPageNumber_; }
  int64_t leftRelayTime() const { return leftRelayTime_; }
  int64_t initRelayTime() const { return initRelayTime_; }
  bool isOnRootController() const { return onRoot_; }
  size_t pageCount() const;
  const std::vector<std::shared_ptr<IPCamLiveVC>>& tiles() const { return liveVCArray_; }
  const std::vector<std::shared_ptr<platform::ui::View>>& borders() const { return outViewArray_; }
  // Delayed calls still pending for a tile.
  size_t pendingCalls(size_t index) const;
  static platform::ui::Color focusedBorderColor();
  static platform::ui::Color otherBorderColor();

  // Outlets (filled by the layout builder).
  std::shared_ptr<platform::ui::Toolbar> _titleBar;
  std::shared_ptr<platform::ui::Label> _titleLabel;
  std::shared_ptr<platform::ui::ScrollView> _scrollView;
  std::shared_ptr<platform::ui::PageControl> _pageControl;
  platform::ui::BarButtonItemPtr _titleButtonBack, _titleButtonMute, _titleButtonInfo;
  std::shared_ptr<platform::ui::Button> _titleButtonMuteOrigin, _titleButtonInfoOrigin;

 private:
  using TileOperation = void (IPCamLiveVC::*)();
  void adjustViewFrame();
  void initScrollView();
  // A call to tile i after a delay; it runs only while the tile's calls are not cancelled.
  void later(size_t index, double delay, TileOperation operation);
  // Cancels every pending call of tile i.
  void cancelCalls(size_t index);
  void setFocused(size_t index, bool focused);
  std::pair<size_t, size_t> pageRange(int64_t page) const;
  // The device and seconds the list gets back: the focused tile's, else the start device's.
  std::pair<std::string, int64_t> handBack() const;

  platform::Value arguments_ = platform::Value::object();
  platform::Value allDeviceArray_ = platform::Value::array();
  platform::Value deviceArray_ = platform::Value::array();
  std::vector<std::string> numbers_;
  std::string startID_;
  int64_t initRelayTime_ = 0, leftRelayTime_ = 0;
  int64_t oldPageNumber_ = -1, lastIndex_ = -1;
  bool viewWillAppearFlag_ = false, initScrollViewFlag_ = false;
  std::weak_ptr<IPCamMultiViewVCDelegate> delegate_;
  std::shared_ptr<platform::ui::ScrollViewDelegate> scrollAnswers_;
  std::vector<std::shared_ptr<IPCamLiveVC>> liveVCArray_;
  std::vector<std::shared_ptr<platform::ui::View>> outViewArray_;
  // One owner of delayed calls per tile: replacing it drops the tile's pending calls.
  std::vector<std::shared_ptr<int>> callOwners_;
  // Tiles whose tunnel this view closed (or asked the list to take over) since it last started them.
  std::vector<bool> closed_;
  bool onRoot_ = false;
  bool handedBack_ = false;
};
