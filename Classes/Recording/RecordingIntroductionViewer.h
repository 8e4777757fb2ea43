#pragma once
// The two pages framing a cloud recording subscription. The introduction shows the service's
// document from the content server with one button leading on to the camera selection (or, for
// local recording, to the local camera picker); the button stays disabled until the document has
// loaded. The availability page follows a successful subscription and leads on to the recording
// tab bar only. Recording type 0 cloud recording, 1 local recording.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class RecordingIntroductionViewer : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
 public:
  static constexpr double kButtonHeight = 60;
  RecordingIntroductionViewer() : ViewController("RecordingIntroductionViewer") {}
  std::string className() const override { return "RecordingIntroductionViewer"; }
  static void registerLayouts();
  void setRecordingType(uint64_t t) { recordingType = t; }
  // The document of the recording type on the content server.
  static std::string introductionURL(uint64_t recordingType);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void subscribeAction();
  void onClickBackButton();

  bool webViewShouldStartLoad(platform::ui::WebView&, const std::string&, platform::ui::WebNavigationType) override {
    return true;
  }
  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoad(platform::ui::WebView&, int64_t) override;

  uint64_t recordingType = 0;
  std::shared_ptr<platform::ui::WebView> IntroduceWebView;
  std::shared_ptr<platform::ui::Button> SubscribeBtn;
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicator;

 private:
  bool loadPending_ = false;
};

class RecordingAvailableViewer : public platform::ui::ViewController {
 public:
  RecordingAvailableViewer() : ViewController("RecordingAvailableViewer") {}
  std::string className() const override { return "RecordingAvailableViewer"; }
  static void registerLayouts();
  void setRecordingType(uint64_t t) { recordingType = t; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void okBtnAction();

  uint64_t recordingType = 0;
  std::shared_ptr<platform::ui::Button> okBtn;
  std::shared_ptr<platform::ui::Label> Available_L1, Available_L2, Available_L3;
  // The third line's height as the layout made it (the shorter screens take 90 points off it).
  double line3Height = 0;
};

// The subscription pages' button look: the bar blue title over the setup button pictures.
void styleRecordingButton(platform::ui::Button& button, const std::string& title);
