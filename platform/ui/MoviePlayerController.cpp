/*
 * Plays a playlist of video segments in a view: play() fetches the playlist, parsePlaylist() turns
 * it into segment addresses, and the segments are fetched one after another, decoded whole and
 * queued as timed pictures. Two chains meet at queue_: an arriving segment fills it and asks for
 * the next one, while a main run loop timer takes out one picture at a time and sets itself again.
 * connection_ and timer_ tell whether a chain is waiting, and cancelWork() halts both. Failure,
 * the natural end and a Done that leaves the clip go through finish(), which posts the
 * notification; stop() posts nothing.
 */
#include "platform/ui/MoviePlayerController.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/net/CurlEasy.h"
#include "platform/net/UrlConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

ImagePtr imageOf(const media::RGBImage& p) {
  const size_t row = static_cast<size_t>(p.width()) * 3;
  // Rows may carry padding after their pixels: at width 5 a row is 15 bytes, so a stride of 16 is
  // repacked row by row, while a stride of 15 is handed over as it stands.
  if (static_cast<size_t>(p.bytesPerRow()) == row)
    return Image::fromRGB24(p.width(), p.height(), {p.data(), p.byteCount()});
  std::vector<uint8_t> packed(row * static_cast<size_t>(p.height()));
  for (int y = 0; y < p.height(); ++y) std::copy_n(p.row(y).data(), row, packed.data() + row * static_cast<size_t>(y));
  return Image::fromRGB24(p.width(), p.height(), packed);
}

// std::getline drops only the line feed, so the carriage return of a CRLF playlist is cut here;
// otherwise its header would not equal "#EXTM3U".
std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char above 127 may be, hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The URL connection's delegate, apart from the player so the player's lifetime stays its own.
struct MoviePlayerController::Loader : net::UrlConnectionDelegate {
  // Weak, since the player owns this loader through loader_. A callback locks it, so the player
  // stays alive until that callback returns.
  std::weak_ptr<MoviePlayerController> player;
  void didReceiveResponse(net::UrlConnection&, const net::UrlResponse& r) override {
    if (auto p = player.lock()) p->onResponse(r.statusCode);
  }
  void didReceiveData(net::UrlConnection&, std::span<const uint8_t> bytes) override {
    if (auto p = player.lock()) p->onData(bytes);
  }
  void didFinishLoading(net::UrlConnection&) override {
    if (auto p = player.lock()) p->onFinished();
  }
  void didFailWithError(net::UrlConnection&, const net::UrlError& e) override {
    // The error's own text may quote the address; only its code is kept.
    if (auto p = player.lock()) p->onFailed("load failed (" + std::to_string(e.code) + ")");
  }
};

MoviePlayerController::MoviePlayerController(std::string contentURL) : url_(std::move(contentURL)) {}

MoviePlayerController::~MoviePlayerController() {
  cancelWork();
}

const std::shared_ptr<View>& MoviePlayerController::view() {
  if (!view_) {
    view_ = std::make_shared<View>(Rect{0, 0, 320, 240});
    view_->setBackgroundColor(Color::black());
    view_->setClipsToBounds(true);
    view_->setTestId("moviePlayerView");
    picture_ = std::make_shared<ImageView>(Rect{0, 0, 320, 240});
    picture_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    picture_->setTestId("moviePlayerFrame");
    view_->addSubview(picture_);
    // Brings in what was set before the view existed: the scaling mode, the last picture and the
    // control style.
    setScalingMode(scaling_);
    if (frame_) picture_->setImage(imageOf(*frame_));
    showControls();
  }
  return view_;
}

void MoviePlayerController::setControlStyle(MovieControlStyle s) {
  controlStyle_ = s;
  if (view_) showControls();
}

void MoviePlayerController::showControls() {
  // An embedded player made full screen shows the bar too: its Done puts it back in its page.
  const bool fullscreenControls = controlStyle_ == MovieControlStyle::Fullscreen || fullscreen_;
  // The bar is built once, when first needed, and afterwards only shown or hidden.
  if (!controlBar_ && fullscreenControls) {
    // The bar the platform's full-screen player draws: dark and see-through over the picture's top,
    // Done at its left in white.
    controlBar_ = std::make_shared<View>(Rect{0, 0, view_->bounds().width(), 44});
    controlBar_->setBackgroundColor(Color::rgba(0.12, 0.12, 0.12, 0.75));
    controlBar_->setAutoresizingMask(FlexibleWidth);
    controlBar_->setTestId("moviePlayerControls");
    // The whole bar's height to touch, the title alone drawn.
    auto done = std::make_shared<Button>(Rect{6, 0, 64, 44}, ButtonType::Custom);
    done->setTitle(localizedString("UI_BTN_DONE"), StateNormal);
    done->setTitleColor(Color::white(), StateNormal);
    done->setTitleColor(Color::rgba(1, 1, 1, 0.5), StateHighlighted);
    done->titleLabel()->setFont(Font::boldSystemFont(17));
    done->setTestId("moviePlayerDone");
    // The button belongs to the player's own view tree, so a strong pointer in its handler would
    // keep the player alive for good.
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    done->addTarget(
        this,
        [weak](Control&) {
          if (auto self = weak.lock()) self->doneTapped();
        },
        TouchUpInside, "done:");
    controlBar_->addSubview(done);
    view_->addSubview(controlBar_);
  }
  if (controlBar_) controlBar_->setHidden(!fullscreenControls);
}

void MoviePlayerController::doneTapped() {
  // An embedded player merely returns to its page and goes on playing; with the Fullscreen style,
  // Done ends the clip even after setFullscreen(true).
  if (fullscreen_ && controlStyle_ != MovieControlStyle::Fullscreen) return setFullscreen(false, true);
  // Whatever the clip was doing, the person leaves it: nothing more is fetched or shown.
  finish(kUserExited);
}

void MoviePlayerController::setScalingMode(MovieScalingMode m) {
  scaling_ = m;
  if (!picture_) return;
  switch (m) {
    case MovieScalingMode::None:
      picture_->setContentMode(ContentMode::Center);
      break;
    case MovieScalingMode::AspectFit:
      picture_->setContentMode(ContentMode::ScaleAspectFit);
      break;
    case MovieScalingMode::AspectFill:
      picture_->setContentMode(ContentMode::ScaleAspectFill);
      break;
    case MovieScalingMode::Fill:
      picture_->setContentMode(ContentMode::ScaleToFill);
      break;
  }
}

void MoviePlayerController::setFullscreen(bool fullscreen, bool) {
  if (fullscreen == fullscreen_) return;
  auto v = view();
  if (fullscreen) {
    Window* window = v->window();
    if (!window) return;
    // Kept before the view is moved, because the move overwrites both. The parent is held weakly,
    // so a page closed meanwhile is not kept alive.
    embeddedFrame_ = v->frame();
    embeddedParent_ = v->superview();
    fullscreen_ = true;
    v->removeFromSuperview();
    v->setFrame(window->bounds());
    // A picture shown at its pixel size would be lost in a whole screen.
    if (picture_) picture_->setContentMode(ContentMode::ScaleAspectFit);
    window->addSubview(v);
    showControls();
    return;
  }
  fullscreen_ = false;
  v->removeFromSuperview();
  v->setFrame(embeddedFrame_);
  // Undoes the aspect fit forced for full screen, which left scaling_ untouched.
  setScalingMode(scaling_);
  showControls();
  if (auto parent = embeddedParent_.lock()) parent->addSubview(v);
}

// Gives none for text without the header, a playlist address without a host, or a master playlist.
// An empty list means the text read but named no usable segment; onFinished() reports the two
// apart.
std::optional<std::vector<MoviePlayerController::Segment>> MoviePlayerController::parsePlaylist(
    const std::string& text, const std::string& playlistURL) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || trim(line) != "#EXTM3U") return std::nullopt;
  const auto base = net::CurlEasy::parse(playlistURL);
  if (base.host.empty()) return std::nullopt;
  const std::string origin = base.scheme + "://" + base.host + ":" + std::to_string(base.port);
  std::string dir = base.path;
  // Relative names resolve against the playlist's folder: "/clips/a/list.m3u8" gives "/clips/a/",
  // so "s1.ts" becomes origin + "/clips/a/s1.ts". Without a slash, npos + 1 wraps to 0 and the
  // empty result becomes "/".
  dir = dir.substr(0, dir.find_last_of('/') + 1);
  if (dir.empty()) dir = "/";
  std::vector<Segment> out;
  double duration = 0;
  bool sawInf = false;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty()) continue;
    if (startsWith(line, "#EXTINF:")) {
      try {
        // std::stod stops at the first character that does not fit a number, so "9.5,title" gives
        // 9.5; it throws when there is no number at all.
        duration = std::stod(line.substr(8));
      } catch (...) {
        duration = 0;
      }
      // Written as a negation so that NaN, which std::stod accepts, also falls to 0, as do
      // negative values and 3600 or more.
      if (!(duration >= 0 && duration < 3600)) duration = 0;
      sawInf = true;
      continue;
    }
    // A master playlist names other playlists: not ours to choose from.
    if (startsWith(line, "#EXT-X-STREAM-INF")) return std::nullopt;
    if (line[0] == '#') continue;
    // An address counts only after an #EXTINF line, and the flag is used up even when the address
    // is then skipped.
    if (!sawInf) continue;
    sawInf = false;
    std::string url;
    const std::string l = lower(line);
    if (startsWith(l, "http://") || startsWith(l, "https://")) {
      const auto parts = net::CurlEasy::parse(line);
      // A full address must share the playlist's scheme, host and port; one that points elsewhere
      // is skipped and the rest of the list still plays.
      if (lower(parts.scheme) != lower(base.scheme) || lower(parts.host) != lower(base.host) || parts.port != base.port)
        continue;
      url = line;
    } else if (line.find("://") != std::string::npos || startsWith(line, "//")) {
      continue;
    } else if (line[0] == '/') {
      url = origin + line;
    } else {
      url = origin + dir + line;
    }
    out.push_back({url, duration});
  }
  return out;
}

void MoviePlayerController::play() {
  if (url_.empty() || state_ == MoviePlaybackState::Loading || state_ == MoviePlaybackState::Playing) return;
  // A stopped, ended or failed player starts again from the playlist. frame_ is not reset, so the
  // last picture stays until a new one is due.
  cancelWork();
  error_.clear();
  segments_.clear();
  queue_.clear();
  nextSegment_ = segmentsLoaded_ = 0;
  segmentBase_ = 0;
  started_ = false;
  framesShown_ = 0;
  shownSegments_.clear();
  state_ = MoviePlaybackState::Loading;
  fetchingPlaylist_ = true;
  fetch(url_, platform::settingInt("ui", "moviePlayerPlaylistMaxBytes", 256 << 10));
}

void MoviePlayerController::stop() {
  cancelWork();
  queue_.clear();
  // Ended and Failed are kept, so a later stop() does not hide how the clip finished.
  if (state_ == MoviePlaybackState::Loading || state_ == MoviePlaybackState::Playing)
    state_ = MoviePlaybackState::Stopped;
}

void MoviePlayerController::cancelWork() {
  if (connection_) connection_->cancel();
  connection_.reset();
  loader_.reset();
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
}

void MoviePlayerController::fetch(const std::string& url, int64_t maxBytes) {
  body_.clear();
  maxBytes_ = maxBytes;
  net::UrlRequest req;
  req.url = url;
  req.timeoutSeconds = static_cast<double>(platform::settingInt("ui", "moviePlayerTimeoutSeconds", 20));
  // A redirect could lead away from the server that parsePlaylist() insists on; unfollowed, its
  // 3xx status reaches onResponse() and fails the clip.
  req.followRedirects = false;
  req.splitMultipart = false;
  req.tls = tls_;
  loader_ = std::make_shared<Loader>();
  loader_->player = weak_from_this();
  connection_ = net::UrlConnection::start(std::move(req), loader_);
}

void MoviePlayerController::onResponse(long status) {
  if (status != 200)
    onFailed((fetchingPlaylist_ ? "the playlist" : "a segment") + std::string(" was answered ") +
             std::to_string(status));
}

void MoviePlayerController::onData(std::span<const uint8_t> bytes) {
  // A failure empties connection_ through cancelWork(), so bytes delivered after it are ignored.
  if (!connection_) return;
  // Checked before the bytes are stored: with a limit of 262144 a body of exactly that size
  // passes, and one byte more fails.
  if (body_.size() + bytes.size() > static_cast<uint64_t>(maxBytes_)) {
    onFailed(fetchingPlaylist_ ? "the playlist is too large" : "a segment is too large");
    return;
  }
  body_.insert(body_.end(), bytes.begin(), bytes.end());
}

void MoviePlayerController::onFinished() {
  if (!connection_) return;
  // Cleared before the body is handled, because fetchNextSegment() puts a new connection here that
  // a later reset would drop.
  connection_.reset();
  loader_.reset();
  std::vector<uint8_t> body = std::move(body_);
  body_.clear();
  if (fetchingPlaylist_) {
    fetchingPlaylist_ = false;
    auto list = parsePlaylist(std::string(body.begin(), body.end()), url_);
    if (!list) return onFailed("the playlist does not read");
    if (list->empty()) return onFailed("the playlist lists no segment");
    segments_ = std::move(*list);
    fetchNextSegment();
    return;
  }
  segmentArrived(std::move(body));
}

void MoviePlayerController::onFailed(const std::string& why) {
  // Only a running clip can fail, so a second error for the same clip neither replaces error_ nor
  // posts again.
  if (state_ != MoviePlaybackState::Loading && state_ != MoviePlaybackState::Playing) return;
  error_ = why;
  finish(kPlaybackError);
}

void MoviePlayerController::fetchNextSegment() {
  if (nextSegment_ >= static_cast<int>(segments_.size())) return;
  fetch(segments_[static_cast<size_t>(nextSegment_)].url,
        platform::settingInt("ui", "moviePlayerSegmentMaxBytes", 16 << 20));
}

void MoviePlayerController::segmentArrived(std::vector<uint8_t> bytes) {
  // Counted on arrival, not on request, so nextSegment_ reaching the list's size means that no
  // segment is outstanding.
  const int index = nextSegment_++;
  media::MediaError err;
  auto reader = media::MovieReader::openMemory(std::move(bytes), "mpegts", &err);
  if (!reader) return onFailed("segment " + std::to_string(index) + " does not decode");
  double last = -1;
  int pictures = 0;
  while (auto f = reader->nextFrame()) {
    queue_.push_back({f->picture, segmentBase_ + f->time, index});
    last = std::max(last, f->time);
    ++pictures;
  }
  if (reader->failed() || pictures == 0) return onFailed("segment " + std::to_string(index) + " does not decode");
  ++segmentsLoaded_;
  const double stated = segments_[static_cast<size_t>(index)].duration;
  // The next segment starts after the stated length or 0.1 s past the last picture, whichever is
  // later. Stated 2 with a last picture at 1.8 moves the base by 2; with one at 1.96 it moves by
  // 2.06, so pictures of two segments do not interleave.
  segmentBase_ += std::max(stated, last + 0.1);
  // The clock starts once the first segment is decoded, so loading time does not make its pictures
  // late. scheduleNext() does nothing until the state is Playing.
  if (!started_) {
    started_ = true;
    start_ = RunLoop::main().now();
    state_ = MoviePlaybackState::Playing;
  }
  // The next segment comes while these pictures show.
  fetchNextSegment();
  // A pending timer carries on by itself; this restarts the chain at the beginning and after the
  // queue ran dry.
  if (!timer_) scheduleNext();
}

void MoviePlayerController::scheduleNext() {
  timer_ = 0;
  if (state_ != MoviePlaybackState::Playing) return;
  if (queue_.empty()) {
    if (nextSegment_ >= static_cast<int>(segments_.size()) && !connection_) finish(kEnded);
    return;  // the next segment's arrival schedules again
  }
  auto& loop = RunLoop::main();
  // A picture at 2.5 is due 2.5 s after start_. If that has passed, as after a slow download, it
  // is shown at once: late pictures are caught up, not dropped.
  const auto due =
      start_ + std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(queue_.front().at));
  std::weak_ptr<MoviePlayerController> weak = weak_from_this();
  timer_ = loop.schedule(std::max(due, loop.now()), [weak] {
    if (auto self = weak.lock()) self->showNext();
  });
}

void MoviePlayerController::showNext() {
  // The timer has fired, so its id is forgotten before anything could cancel it or take it for a
  // pending one.
  timer_ = 0;
  if (queue_.empty()) return scheduleNext();
  Queued q = std::move(queue_.front());
  queue_.pop_front();
  frame_ = q.picture;
  ++framesShown_;
  shownSegments_.push_back(q.segment);
  if (picture_ && frame_) picture_->setImage(imageOf(*frame_));
  scheduleNext();
}

void MoviePlayerController::finish(FinishReason reason) {
  // Observers may release the last outside reference during the post; this one keeps the player
  // alive to the end. It requires that a shared_ptr owns the player.
  auto keep = shared_from_this();
  cancelWork();
  queue_.clear();
  state_ = reason == kPlaybackError ? MoviePlaybackState::Failed
           : reason == kUserExited  ? MoviePlaybackState::Stopped
                                    : MoviePlaybackState::Ended;
  // Posted last, with state, queue and connection already settled, so an observer may call play()
  // again from its handler.
  NotificationCenter::defaultCenter().post(kPlaybackDidFinish, std::any(this),
                                           Value{{"reason", static_cast<int64_t>(reason)}});
}

void MoviePlayerController::previewFrame(std::shared_ptr<const media::RGBImage> picture) {
  frame_ = std::move(picture);
  // Before view() has been called there is no picture_; the frame then waits in frame_ and view()
  // shows it.
  if (picture_ && frame_) picture_->setImage(imageOf(*frame_));
}

}  // namespace platform::ui
