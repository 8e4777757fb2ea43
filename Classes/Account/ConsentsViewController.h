#pragma once
// One web page given by its address, with an optional bottom panel (decline, agree) whose choice
// goes to the creator's completion handler. Used for the terms re-consent after a sign-in, the
// forgot-password page, the sign-up page's terms and privacy links and the menu's pages. The page
// pops itself only on its back button and when the forgot-password page sends the browser to the
// loopback host; the creator closes it on a choice.
//
// A failed load offers a panel with decline alone when a completion handler waits for a choice (a
// presented re-consent page would otherwise have no way out); the failure code stays readable.
#include <functional>
#include <memory>
#include <string>

#include "Classes/Core/ConsentPage.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class ConsentsViewController : public platform::ui::ViewController,
                               public platform::ui::WebViewDelegate,
                               public ConsentPage {
 public:
  using CompletionHandler = std::function<void(bool agreed)>;

  static std::shared_ptr<ConsentsViewController> initWithCompletionHandler(CompletionHandler handler);
  explicit ConsentsViewController(CompletionHandler handler);
  std::string className() const override { return "ConsentsViewController"; }
  // The layouts "ConsentsViewController" and "ConsentsViewController_iPad".
  static void registerLayouts();

  void setStrUrl(std::string url) override { strUrl_ = std::move(url); }
  void setCompletionHandler(std::function<void(bool agreed)> handler) override { handler_ = std::move(handler); }
  const std::string& strUrl() const { return strUrl_; }
  void setShowPanel(bool show) override { showPanel_ = show; }
  bool showPanel() const { return showPanel_; }
  void setHiddenBackOnPad(bool hidden) override { hiddenBackOnPad_ = hidden; }
  void setIsUrlNeedEnCode(bool encode) { isUrlNeedEnCode_ = encode; }

  // Percent-escapes what may not stand in an address (UTF-8 bytes, spaces, quotes...), leaving an
  // existing "%XX" as it is, so an address escaped once is never escaped twice.
  static std::string escapedAddress(const std::string& url);

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  void onClickBackButton();

  bool webViewShouldStartLoad(platform::ui::WebView&, const std::string& url, platform::ui::WebNavigationType) override;
  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoad(platform::ui::WebView&, int64_t errorCode) override;

  const std::shared_ptr<platform::ui::WebView>& wvContent() const { return wvContent_; }
  const std::shared_ptr<ControlPanel>& controlPanel() const { return controlPanel_; }
  const std::shared_ptr<ControlPanel>& failurePanel() const { return failurePanel_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicator() const { return indicator_; }
  // 0 until a load failed.
  int64_t lastErrorCode() const { return lastError_; }

 private:
  CompletionHandler handler_;
  std::string strUrl_;
  bool showPanel_ = true, hiddenBackOnPad_ = true, isUrlNeedEnCode_ = true;
  std::shared_ptr<platform::ui::WebView> wvContent_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ControlPanel> controlPanel_, failurePanel_;
  int64_t lastError_ = 0;
};
