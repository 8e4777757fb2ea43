/*
 * Runs one page load at a time, from the delegate's consent to a page shown as labels and buttons.
 * loadRequest records the address as pending and, when load options are set, startFetch begins a
 * WebFetch that reports once to fetchEnded; this follows a redirect with a new fetch, fails the
 * load, or parses and shows the page. A load ends in finishLoad, failLoad or stopLoading, and the
 * loading flag, cleared by all three, makes late answers and posted tasks do nothing. The pending
 * address becomes the current one, and the history changes, only in finishLoad. The view must be
 * owned by a shared_ptr, because loading uses shared_from_this.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/UrlConnection.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"

namespace platform::ui {

namespace {

// One value for the whole process; an empty optional means that no loader is on.
std::optional<WebLoadOptions>& sharedOptions() {
  static std::optional<WebLoadOptions> options;
  return options;
}

std::string schemeOf(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string s = url.substr(0, colon);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// draw paints the bar with a literal 24, so the two have to change together.
constexpr double kBarHeight = 24;
constexpr int64_t kContentTag = 0x5745;  // the view holding what a page shows

}  // namespace

// One page request of a web view: the answer's status, its Location and at most the byte limit of
// its body, handed back once. Redirects are never followed here: the web view asks its delegate.
class WebFetch : public platform::net::UrlConnectionDelegate, public std::enable_shared_from_this<WebFetch> {
 public:
  // The view owns the fetch and the fetch knows the view only weakly, so neither keeps the other
  // alive in a cycle. redirectsLeft is just carried along and handed back with the answer.
  WebFetch(std::weak_ptr<WebView> view, uint64_t maxBytes, int redirectsLeft)
      : view_(std::move(view)), maxBytes_(maxBytes), redirectsLeft_(redirectsLeft) {}

  // Needs the object to be in a shared_ptr already, as weak_from_this would otherwise give the
  // connection an empty delegate.
  void start(platform::net::UrlRequest request) {
    connection_ = platform::net::UrlConnection::start(std::move(request), weak_from_this());
  }
  void cancel() {
    // Set before the connection is cancelled, so a callback during or after the cancel reports
    // nothing to the view.
    ended_ = true;
    if (connection_) connection_->cancel();
    connection_.reset();
  }

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse& r) override {
    status_ = r.statusCode;
    location_ = r.header("Location");
  }
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t> bytes) override {
    if (ended_) return;
    // Tested before the bytes are added, so the body never grows past the limit: with 4194304
    // allowed and 4194000 held, a piece of 1000 ends the fetch, while one of 304 still fits.
    if (body_.size() + bytes.size() > maxBytes_) {
      end(platform::net::UrlErrorCode::DataLengthExceedsMaximum);
      return;
    }
    body_.insert(body_.end(), bytes.begin(), bytes.end());
  }
  void didFinishLoading(platform::net::UrlConnection&) override { end(0); }
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError& e) override {
    // fetchEnded reads 0 as success, so a failure that carries no code must be given one.
    end(e.code ? e.code : platform::net::UrlErrorCode::Unknown);
  }

 private:
  void end(int64_t error) {
    if (ended_) return;
    ended_ = true;
    // fetchEnded drops the view's pointer to this fetch, which may be the last one, while
    // location_ is still in use by reference.
    auto keep = shared_from_this();
    if (connection_) connection_->cancel();
    auto view = view_.lock();
    if (view) view->fetchEnded(status_, location_, std::move(body_), error, redirectsLeft_);
  }

  std::weak_ptr<WebView> view_;
  std::shared_ptr<platform::net::UrlConnection> connection_;
  uint64_t maxBytes_;
  int redirectsLeft_;
  long status_ = 0;
  std::string location_;
  std::vector<uint8_t> body_;
  bool ended_ = false;
};

WebLoadOptions WebLoadOptions::fromSettings() {
  WebLoadOptions o;
  const int64_t bytes = platform::settingInt("ui", "imageLoaderMaxBytes", static_cast<int64_t>(o.maxBytes));
  // Only a positive setting replaces the default; a negative one would become a huge limit in the
  // unsigned cast.
  if (bytes > 0) o.maxBytes = static_cast<uint64_t>(bytes);
  const int64_t timeout = platform::settingInt("ui", "imageLoaderTimeoutSeconds", 60);
  if (timeout > 0) o.timeoutSeconds = static_cast<double>(timeout);
  return o;
}

void WebView::setLoadOptions(std::optional<WebLoadOptions> options) {
  sharedOptions() = std::move(options);
}

const std::optional<WebLoadOptions>& WebView::loadOptions() {
  return sharedOptions();
}

WebView::~WebView() {
  if (fetch_) fetch_->cancel();
}

bool WebView::loadRequest(const std::string& url, WebNavigationType type) {
  // The delegate's callbacks may release the last outside owner of the view; this keeps it alive
  // until the method returns.
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  // Asked before any state changes, so a refusal leaves a load already under way untouched.
  if (d && !d->webViewShouldStartLoad(*this, url, type)) return false;
  if (fetch_) fetch_->cancel();
  fetch_.reset();
  pending_ = url;
  pendingIsHistoryMove_ = false;
  loading_ = true;
  failed_ = false;
  if (d) d->webViewDidStartLoad(*this);
  const auto& options = sharedOptions();
  // The delegate may have stopped or ended the load in webViewDidStartLoad, or begun another one;
  // nothing is fetched for this address then.
  if (!options || !loading_ || pending_ != url) return true;
  const std::string scheme = schemeOf(url);
  if (scheme == "http" || scheme == "https") {
    startFetch(url, options->maxRedirects);
  } else if (url != "about:blank") {
    // Other schemes cannot be fetched. The failure is posted, so the caller has its answer before
    // the delegate hears of it, and it is dropped if the view is gone or has moved on to another
    // address.
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    platform::RunLoop::main().post([weak, url] {
      auto self = weak.lock();
      if (self && self->loading_ && self->pending_ == url) self->failLoad(kWebErrorBadURL);
    });
  }
  return true;
}

void WebView::startFetch(const std::string& url, int redirectsLeft) {
  const auto& options = sharedOptions();
  if (!options) return;
  platform::net::UrlRequest request;
  request.url = url;
  // Redirect answers have to come back to fetchEnded, which puts each target to the delegate.
  request.followRedirects = false;
  request.timeoutSeconds = options->timeoutSeconds;
  request.resolve = options->resolve;
  request.connectTo = options->connectTo;
  request.tls = platform::net::TlsPolicy::system();
  request.tls.caFile = options->caFile;
  request.decodeContentEncoding = true;
  request.headers.add("Accept", "text/html");
  fetch_ = std::make_shared<WebFetch>(std::static_pointer_cast<WebView>(shared_from_this()), options->maxBytes,
                                      redirectsLeft);
  fetch_->start(std::move(request));
}

void WebView::fetchEnded(long status, const std::string& location, std::vector<uint8_t> body, int64_t error,
                         int redirectsLeft) {
  auto keep = shared_from_this();
  fetch_.reset();
  if (!loading_) return;
  // Stored for redirects and error statuses too, so lastStatusCode tells the latest answer; it is
  // 0 when a fetch failed before any response.
  status_ = status;
  if (error != 0) {
    failLoad(error);
    return;
  }
  // Other 3xx statuses, and a redirect without a Location, go on to the status test below and fail
  // the load.
  const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  if (redirect && !location.empty()) {
    const std::string target = resolveWebAddress(pending_, location);
    if (target.empty()) {
      failLoad(kWebErrorBadURL);
      return;
    }
    // With maxRedirects at 10 the first fetch has 10 left and the one after the tenth redirect has
    // 0, so an eleventh redirect fails.
    if (redirectsLeft <= 0) {
      failLoad(platform::net::UrlErrorCode::HTTPTooManyRedirects);
      return;
    }
    // The page goes elsewhere: the delegate decides, as for any navigation.
    auto d = delegate_.lock();
    if (d && !d->webViewShouldStartLoad(*this, target, WebNavigationType::Other)) {
      // A delegate that refuses may have stopped the load itself, and then there is nothing left
      // to fail.
      if (loading_) failLoad(platform::net::UrlErrorCode::Cancelled);
      return;
    }
    if (!loading_) return;
    pending_ = target;
    // Tested after the delegate was asked, so it gets to see a target of another scheme even
    // though the loader cannot fetch it.
    const std::string scheme = schemeOf(target);
    if (scheme != "http" && scheme != "https") {
      failLoad(kWebErrorBadURL);
      return;
    }
    startFetch(target, redirectsLeft - 1);
    return;
  }
  if (status < 200 || status >= 300) {
    failLoad(kWebErrorHTTPStatus);
    return;
  }
  WebPage page = parseWebPage(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  // Copied before the page is moved away. The page is shown before finishLoad, so the delegate
  // finds it in place when told.
  const std::string title = page.title;
  showPage(std::move(page));
  finishLoad(title);
}

// Ends the load without telling the delegate; the current address and the history stay as they
// were.
void WebView::stopLoading() {
  if (fetch_) fetch_->cancel();
  fetch_.reset();
  loading_ = false;
}

bool WebView::followLink(const std::string& text) {
  for (const auto& b : page_.blocks) {
    if (b.kind != WebBlock::Kind::Link || b.text != text) continue;
    // The links belong to the page last finished, not to a load now pending. Only before the first
    // finished load is there no current address to resolve against.
    const std::string base = current_.empty() ? pending_ : current_;
    const std::string target = resolveWebAddress(base, b.href);
    if (target.empty()) return false;
    return loadRequest(target, WebNavigationType::LinkClicked);
  }
  return false;
}

void WebView::showPage(WebPage page) {
  page_ = std::move(page);
  // Only one content view may exist, since layoutSubviews finds it by its tag.
  if (auto old = viewWithTag(kContentTag)) old->removeFromSuperview();
  auto content = std::make_shared<View>(Rect{0, kBarHeight, bounds().width(), bounds().height() - kBarHeight});
  content->setTag(kContentTag);
  content->setClipsToBounds(true);
  content->setBackgroundColor(Color::clear());
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  for (const auto& b : page_.blocks) {
    if (b.kind == WebBlock::Kind::Link) {
      auto button = std::make_shared<Button>();
      button->setTitle(b.text);
      // The maker's teal deepened for text on white (the bright teal reads at 2.6:1).
      button->setTitleColor(Color::rgba(0, 0.478, 0.569, 1));
      button->titleLabel()->setFont(Font::systemFont(14));
      button->titleLabel()->setTextAlignment(TextAlignment::Left);
      button->setTestId("web-link");
      const std::string text = b.text;
      // The view owns the button through the content view, so a strong pointer here would be a
      // cycle. The text is copied because page_ is replaced with the next page.
      button->addTarget(
          this,
          [weak, text](Control&) {
            if (auto self = weak.lock()) self->followLink(text);
          },
          TouchUpInside);
      content->addSubview(button);
      continue;
    }
    auto label = std::make_shared<Label>();
    label->setNumberOfLines(0);
    label->setText(b.kind == WebBlock::Kind::ListItem ? "\u2022 " + b.text : b.text);
    label->setFont(b.kind == WebBlock::Kind::Heading ? Font::boldSystemFont(16) : Font::systemFont(14));
    label->setTextColor(Color::rgba(0.2, 0.2, 0.2, 1));
    label->setTestId("web-text");
    content->addSubview(label);
  }
  addSubview(content);
  layoutSubviews();
}

void WebView::layoutSubviews() {
  auto content = viewWithTag(kContentTag);
  if (!content) return;
  const double w = bounds().width();
  content->setFrame({0, kBarHeight, w, std::max(0.0, bounds().height() - kBarHeight)});
  // The content view starts 24 below the top and draw puts the title between 40 and 64, so 40 in
  // here is just under it. Without a drawn title the blocks begin at 8.
  double y = page_.title.empty() || headingRepeatsTitle() ? 8 : 40;
  for (const auto& v : content->subviews()) {
    double h = 20;
    if (auto l = std::dynamic_pointer_cast<Label>(v)) {
      h = std::ceil(l->textSizeWithin(w - 20).height);
    } else if (auto b = std::dynamic_pointer_cast<Button>(v)) {
      // A link is a touch target: 44 high at least.
      h = std::max(44.0, std::ceil(b->titleLabel()->font().sizeOfText(b->titleLabel()->text(), w - 20).height) + 8);
    }
    v->setFrame({10, y, w - 20, h});
    // Blocks stack in document order with gaps of 8: a label 20 high at 8 puts the next block at
    // 36.
    y += h + 8;
  }
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  // Kept even if the delegate then refuses the load. The posted task parses this member rather
  // than a copy of its own.
  html_ = html;
  if (!loadRequest(baseURL.empty() ? "about:blank" : baseURL)) return;
  // The text is here already (nothing to fetch, with or without a loader): it shows on the next
  // turn, as a browser would finish it.
  if (fetch_) fetch_->cancel();
  fetch_.reset();
  std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
  // The task shows the text only if this address is still the one loading; a load begun in between
  // wins.
  const std::string url = pending_;
  platform::RunLoop::main().post([weak, url] {
    auto self = weak.lock();
    if (!self || !self->loading_ || self->pending_ != url) return;
    WebPage page = parseWebPage(self->html_);
    const std::string title = page.title;
    self->showPage(std::move(page));
    self->finishLoad(title);
  });
}

void WebView::finishLoad(const std::string& title) {
  // Lets each load end once; a second finishLoad or failLoad finds the flag cleared and returns.
  if (!loading_) return;
  auto keep = shared_from_this();
  if (fetch_) fetch_->cancel();
  fetch_.reset();
  loading_ = false;
  current_ = pending_;
  title_ = title;
  if (pendingIsHistoryMove_) {
    index_ = pendingIndex_;
  } else {
    // A new page drops the entries ahead of the current one: with A, B, C and index 1, loading D
    // leaves A, B, D and index 2. At the start index -1 resizes to 0 and the first page gets index
    // 0.
    history_.resize(static_cast<size_t>(index_ + 1));
    history_.push_back(current_);
    index_ = static_cast<int64_t>(history_.size()) - 1;
  }
  // Told last, when the state is settled, so the delegate may start another load from the
  // callback.
  if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

// Leaves the current address, the title and the history alone, so reload and goBack still work
// from the last finished page.
void WebView::failLoad(int64_t errorCode) {
  if (!loading_) return;
  auto keep = shared_from_this();
  if (fetch_) fetch_->cancel();
  fetch_.reset();
  loading_ = false;
  // A load given up on purpose (a refused redirect) is no failure to tell the reader about.
  failed_ = errorCode != platform::net::UrlErrorCode::Cancelled;
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, errorCode);
}

void WebView::goBack() {
  if (!canGoBack()) return;
  if (loadRequest(history_[static_cast<size_t>(index_ - 1)], WebNavigationType::BackForward)) {
    // Set after loadRequest, which clears the flag. index_ itself moves only in finishLoad, so a
    // failed move keeps the old place in the history.
    pendingIsHistoryMove_ = true;
    pendingIndex_ = index_ - 1;
  }
}

void WebView::goForward() {
  if (!canGoForward()) return;
  if (loadRequest(history_[static_cast<size_t>(index_ + 1)], WebNavigationType::BackForward)) {
    pendingIsHistoryMove_ = true;
    pendingIndex_ = index_ + 1;
  }
}

void WebView::reload() {
  if (current_.empty()) return;
  if (loadRequest(current_, WebNavigationType::Reload)) {
    pendingIsHistoryMove_ = true;
    // Moving to the same index makes finishLoad add no entry for the page loaded again.
    pendingIndex_ = index_;
  }
}

// Both layoutSubviews and draw ask this, so the room left for the title agrees with whether it is
// drawn. An empty title never matches, as blocks without text are not kept.
bool WebView::headingRepeatsTitle() const {
  // A page that opens with its title as a heading shows it once, in its own heading.
  return !page_.blocks.empty() && page_.blocks.front().kind == WebBlock::Kind::Heading &&
         page_.blocks.front().text == page_.title;
}

void WebView::draw(Canvas& c) {
  double w = bounds().width();
  c.fillRect({0, 0, w, 24}, Color::rgba(0.94, 0.94, 0.95, 1));
  // The bar keeps the last finished address while another page loads and shows the pending one
  // only until a first load has finished.
  c.drawText(current_.empty() ? pending_ : current_, {6, 0, w - 12, 24}, Font::systemFont(11), Color::darkGray(),
             TextAlignment::Left, 1);
  if (failed_)
    // Said where the page would be, so a reader is not left with an empty page or a spinner.
    c.drawText("This page could not be loaded.", {10, 40, w - 20, 24}, Font::boldSystemFont(15), Color::darkGray(),
               TextAlignment::Left, 1);
  else if (!title_.empty() && !headingRepeatsTitle())
    c.drawText(title_, {10, 40, w - 20, 24}, Font::boldSystemFont(17), Color::black(), TextAlignment::Left, 1);
}

}  // namespace platform::ui
