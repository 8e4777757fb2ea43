#pragma once
// A web page view without a browser engine: it keeps the requested address, the history and the
// load state, and asks its delegate as a browser would. Tests (or the app's own loader) finish or
// fail each load; the page shows the address and the title it was given.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool webViewShouldStartLoad(WebView&, const std::string& /*url*/, WebNavigationType) { return true; }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoad(WebView&, int64_t /*errorCode*/) {}
};

class WebView : public View {
 public:
  explicit WebView(Rect frame = {}) : View(frame) { setBackgroundColor(Color::white()); }
  std::string className() const override { return "WebView"; }
  std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }

  // Starts loading unless the delegate refuses; answers whether it started.
  bool loadRequest(const std::string& url, WebNavigationType type = WebNavigationType::Other);
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void stopLoading() { loading_ = false; }
  bool isLoading() const { return loading_; }
  const std::string& currentURL() const { return current_; }
  const std::string& html() const { return html_; }
  // Completes the load under way (with the page's title) or fails it with an error code.
  void finishLoad(const std::string& title = {});
  void failLoad(int64_t errorCode);
  const std::string& pageTitle() const { return title_; }

  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<int64_t>(history_.size()); }
  void goBack();
  void goForward();
  void reload();

  void draw(Canvas& c) override;
  std::string describe() const override { return "url=" + current_ + (loading_ ? " loading" : ""); }

 private:
  std::weak_ptr<WebViewDelegate> delegate_;
  std::vector<std::string> history_;
  int64_t index_ = -1;
  std::string current_, pending_, html_, title_;
  bool loading_ = false;
  bool pendingIsHistoryMove_ = false;
  int64_t pendingIndex_ = -1;
};

}  // namespace platform::ui
