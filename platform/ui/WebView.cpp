#include "platform/ui/WebView.h"

#include "platform/ui/Canvas.h"

namespace platform::ui {

bool WebView::loadRequest(const std::string& url, WebNavigationType type) {
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  if (d && !d->webViewShouldStartLoad(*this, url, type)) return false;
  pending_ = url;
  pendingIsHistoryMove_ = false;
  loading_ = true;
  if (d) d->webViewDidStartLoad(*this);
  return true;
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  html_ = html;
  loadRequest(baseURL.empty() ? "about:blank" : baseURL);
}

void WebView::finishLoad(const std::string& title) {
  if (!loading_) return;
  auto keep = shared_from_this();
  loading_ = false;
  current_ = pending_;
  title_ = title;
  if (pendingIsHistoryMove_) {
    index_ = pendingIndex_;
  } else {
    history_.resize(static_cast<size_t>(index_ + 1));
    history_.push_back(current_);
    index_ = static_cast<int64_t>(history_.size()) - 1;
  }
  if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::failLoad(int64_t errorCode) {
  if (!loading_) return;
  auto keep = shared_from_this();
  loading_ = false;
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, errorCode);
}

void WebView::goBack() {
  if (!canGoBack()) return;
  if (loadRequest(history_[static_cast<size_t>(index_ - 1)], WebNavigationType::BackForward)) {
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
    pendingIndex_ = index_;
  }
}

void WebView::draw(Canvas& c) {
  double w = bounds().width();
  c.fillRect({0, 0, w, 24}, Color::rgba(0.94, 0.94, 0.95, 1));
  c.drawText(current_.empty() ? pending_ : current_, {6, 0, w - 12, 24}, Font::systemFont(11), Color::darkGray(),
             TextAlignment::Left, 1);
  if (!title_.empty())
    c.drawText(title_, {10, 40, w - 20, 24}, Font::boldSystemFont(17), Color::black(), TextAlignment::Left, 1);
}

}  // namespace platform::ui
