#pragma once
// A web page view without a browser engine: it keeps the requested address, the history and the
// load state, and asks its delegate as a browser would. Without a loader (setLoadOptions never
// called) nothing goes to the network: tests finish or fail each load themselves and the page
// shows the address and the title it was given. With one, an http(s) load is fetched on the run
// loop (platform::net, certificates checked, the size and idle time-out bounded), every redirect
// is put to the delegate as a navigation of type Other before it is followed, an HTTP error status
// fails the load, and the page's text (title, headings, paragraphs, list items) is shown with its
// links as buttons that ask the delegate as LinkClicked.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/WebPage.h"

namespace platform::ui {

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Error codes a load fails with (the platform's URL loading numbering); an HTTP error status fails
// with kWebErrorHTTPStatus and leaves the status in lastStatusCode().
inline constexpr int64_t kWebErrorNotConnected = -1009;
inline constexpr int64_t kWebErrorCannotFindHost = -1003;
inline constexpr int64_t kWebErrorCannotConnect = -1004;
inline constexpr int64_t kWebErrorTimedOut = -1001;
inline constexpr int64_t kWebErrorBadURL = -1000;
inline constexpr int64_t kWebErrorHTTPStatus = -1011;

// How the loader reaches pages: test and run hooks for names and trust, and the bounds.
struct WebLoadOptions {
  std::vector<std::string> resolve;    // libcurl "host:port:address" entries
  std::vector<std::string> connectTo;  // libcurl "host:port:connect-host:connect-port" entries
  std::string caFile;                  // extra trust anchors; certificates are always checked
  uint64_t maxBytes = 4u << 20;        // bytes of one page at most
  double timeoutSeconds = 60;          // idle time-out, on the run loop's clock
  int maxRedirects = 10;
  // The picture loaders' limits of resources/settings/ui.json.
  static WebLoadOptions fromSettings();
};

class WebView;
class WebFetch;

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
  ~WebView() override;

  // Turns the network loader on for every web view of the process (none: off again).
  static void setLoadOptions(std::optional<WebLoadOptions> options);
  static const std::optional<WebLoadOptions>& loadOptions();
  std::string className() const override { return "WebView"; }
  std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }

  // Starts loading unless the delegate refuses; answers whether it started.
  bool loadRequest(const std::string& url, WebNavigationType type = WebNavigationType::Other);
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void stopLoading();
  bool isLoading() const { return loading_; }
  const std::string& currentURL() const { return current_; }
  const std::string& html() const { return html_; }
  // Completes the load under way (with the page's title) or fails it with an error code.
  void finishLoad(const std::string& title = {});
  void failLoad(int64_t errorCode);
  const std::string& pageTitle() const { return title_; }
  // What the last loaded page shows (empty until a page was read).
  const WebPage& page() const { return page_; }
  long lastStatusCode() const { return status_; }
  // Follows the page's first link with this text, as a tap on it would; false when there is none.
  bool followLink(const std::string& text);

  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<int64_t>(history_.size()); }
  void goBack();
  void goForward();
  void reload();

  void draw(Canvas& c) override;
  void layoutSubviews() override;
  std::string describe() const override {
    return "url=" + current_ + (loading_ ? " loading" : "") + (failed_ ? " failed" : "");
  }
  // The last load failed (and was not given up on purpose): the view says the page cannot load.
  bool loadFailed() const { return failed_; }

 private:
  std::weak_ptr<WebViewDelegate> delegate_;
  std::vector<std::string> history_;
  int64_t index_ = -1;
  bool headingRepeatsTitle() const;
  std::string current_, pending_, html_, title_;
  bool loading_ = false;
  bool failed_ = false;
  bool pendingIsHistoryMove_ = false;
  int64_t pendingIndex_ = -1;

  friend class WebFetch;
  void startFetch(const std::string& url, int redirectsLeft);
  void fetchEnded(long status, const std::string& location, std::vector<uint8_t> body, int64_t error,
                  int redirectsLeft);
  void showPage(WebPage page);
  std::shared_ptr<WebFetch> fetch_;
  WebPage page_;
  long status_ = 0;
};

}  // namespace platform::ui
