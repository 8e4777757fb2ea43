#pragma once
// The what-is-new pages shown at the first start after an update: a full-screen web view that
// loads the introduction chain of the feature file's mobile pages once the file has been reloaded.
// Reaching the chain's last page (an address containing "index_final.html#") records the version as
// seen; a network failure or 10 s without a finished load ends it unrecorded, so the next start
// shows it again.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class NewFeatureVC : public platform::ui::ViewController, public platform::ui::WebViewDelegate, public NewFeaturePage {
 public:
  // A page waits this long for a load to finish before giving up (seconds of the run loop's clock).
  static constexpr double kLoadTimeoutSeconds = 10;
  // Part of the last page's address: reaching it means the user saw every page.
  static constexpr const char* kFinalPageMark = "index_final.html#";

  // The page with its one layout, "NewFeatureVC_iPad" (phones too).
  static std::shared_ptr<NewFeatureVC> initWithNibName();
  NewFeatureVC();
  ~NewFeatureVC() override;
  std::string className() const override { return "NewFeatureVC"; }
  static void registerLayouts();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  void finishWithConfirm(bool confirm) override;
  void finishedByTimer() { finishWithConfirm(false); }
  void startTimer();
  void stopTimer();
  void initBody();
  void updateFeatureFinished(const platform::Notification&);

  bool webViewShouldStartLoad(platform::ui::WebView&, const std::string& url, platform::ui::WebNavigationType) override;
  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoad(platform::ui::WebView&, int64_t errorCode) override;

  // The load failures that end the page: no network, name lookup, lost or refused connection,
  // unknown host, time-out and a bad address (the platform's URL loading numbering).
  static bool endsPage(int64_t errorCode);

  const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<myActivityIndicatorView>& indicatorView() const { return indicatorView_; }
  bool hasTimer() const { return timer_ && timer_->isValid(); }

 private:
  std::shared_ptr<platform::ui::WebView> webView_;
  std::shared_ptr<myActivityIndicatorView> indicatorView_;
  std::shared_ptr<platform::Timer> timer_;
  bool observing_ = false;
  bool finished_ = false;
};
