#pragma once
// The tablet live page in the content area (mode 1) or as a recorder channel (mode 4). It asks the
// list that opened it for the page bar (page 0, or 8 for a channel), keeps both relay times and
// streams again on appearing once its start flag is set.
#include "Classes/Core/DevicePageInterfaces.h"
#include "LiveStreamPage.h"

class IPCamLiveVC : public LiveStreamPage, public LivePageControl, public PageBarClient {
 public:
  static constexpr uint64_t kModePage = 1;
  static constexpr uint64_t kModeRecorderChannel = 4;

  IPCamLiveVC() : LiveStreamPage("IPCamLiveVC_Standard_iPad") {}
  std::string className() const override { return "IPCamLiveVC"; }

  // "InfoDict", "Mode", "ConnType", "StartStreamFlag", "InitRelayTime", "LeftRelayTime", "HDFlag".
  void setPageArguments(const platform::Value& arguments) override;
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }
  void setStartStreamFlag(bool start) override { startStreamFlag_ = start; }
  int64_t getLeftRelayTime() const override { return leftRelayTime_; }
  void stopStream() override { stopStreaming(); }

  uint64_t mode() const { return mode_; }
  int64_t initRelayTime() const { return initRelayTime_; }
  bool hdFlag() const { return hd_; }

  void viewWillAppear(bool animated) override;

 protected:
  void onFirstCameraAnswer() override;

 private:
  void askForPageBar(bool enable);
  std::weak_ptr<PageCTLDelegate> pageCTL_;
  uint64_t mode_ = kModePage;
  // The page's own HD flag starts on whatever the opener asks.
  bool hd_ = true;
};
