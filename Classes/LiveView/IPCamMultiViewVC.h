#pragma once
// The tablet multi view: the account's cameras four to a page, one tile each. It starts focused
// on its start device with the relay time handed in; closing it closes the tiles' tunnels 0.2 s
// later, tells its delegate which device had focus and how much relay time that tile had left, and
// flips the hub's root back to the split view.
#include <string>
#include <vector>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

class IPCamMultiViewVC : public platform::ui::ViewController, public ArgumentsPage, public MultiViewControl {
 public:
  static constexpr size_t kTilesPerPage = 4;
  static constexpr double kTunnelCloseDelay = 0.2;
  static constexpr double kFlipDuration = 1.0;

  IPCamMultiViewVC() : ViewController("IPCamMultiViewVC_iPad") {}
  ~IPCamMultiViewVC() override;
  std::string className() const override { return "IPCamMultiViewVC"; }

  // "withArray" (device dictionaries), "startID" (device number or none), "InitRelayTime",
  // "LeftRelayTime".
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setMultiViewDelegate(std::weak_ptr<IPCamMultiViewVCDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void didMoveToRootController() override { onRoot_ = true; }

  void loadView() override;
  // A tile gets the focus (its device becomes the one handed back).
  void focusTile(const std::string& tessaraNo);
  // The back button.
  void close();

  const std::vector<std::string>& tileNumbers() const { return tiles_; }
  const std::string& startID() const { return startID_; }
  const std::string& focusedID() const { return focused_; }
  int64_t leftRelayTime() const { return leftRelayTime_; }
  bool isOnRootController() const { return onRoot_; }

 private:
  platform::Value arguments_ = platform::Value::object();
  platform::Value cameras_ = platform::Value::array();
  std::vector<std::string> tiles_;
  std::string startID_, focused_;
  int64_t initRelayTime_ = 0, leftRelayTime_ = 0;
  std::weak_ptr<IPCamMultiViewVCDelegate> delegate_;
  bool onRoot_ = false;
  bool closed_ = false;
};
