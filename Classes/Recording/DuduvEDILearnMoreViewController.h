#pragma once
// A page about the cloud recording service for accounts without a suitable camera: the maker's
// document in a web view, with a spinner while it loads. The document loads once each time the
// page appears, not at every layout pass.
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class DuduvEDILearnMoreViewController : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
 public:
  static constexpr const char* kDocumentPath = "/Services/Learn_more/LearnMore_Lite_NoAvailableDevice.html";
  DuduvEDILearnMoreViewController() : ViewController("DuduvEDILearnMoreViewController") {}
  std::string className() const override { return "DuduvEDILearnMoreViewController"; }
  static void registerLayouts();
  // The document's address on the content server of the feature settings.
  static std::string documentURL();
  // A document of the recording pages on that content server, by its path.
  static std::string contentURL(const std::string& path);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoad(platform::ui::WebView&, int64_t) override;

  std::shared_ptr<platform::ui::WebView> webView;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;

 private:
  bool loadPending_ = false;
};
