#include "platform/ui/WindowServer.h"

#include <sys/random.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Utf8.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/Driver.h"
#include "platform/ui/web/WebSocketHost.h"

namespace platform::ui {

namespace {

constexpr size_t kFrameHeaderBytes = 20;
constexpr double kSettleSeconds = 0.35;  // a redraw after input, for what moves on its own for a while
constexpr double kRecheckSeconds = 0.25;  // a window that seems unchanged is drawn and compared this often
constexpr double kMaxCoordinate = 20000;
constexpr size_t kMaxTextBytes = 4096;

std::string randomToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) continue;  // interrupted: the kernel's pool is always ready after boot
    got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string t;
  for (unsigned char b : bytes) {
    t += hex[b >> 4];
    t += hex[b & 15];
  }
  return t;
}

// Same time whatever the guess, so the token cannot be found a character at a time.
bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

std::string pathOf(const std::string& target) {
  return target.substr(0, target.find('?'));
}

std::string queryValue(const std::string& target, const std::string& key) {
  const auto q = target.find('?');
  if (q == std::string::npos) return {};
  size_t i = q + 1;
  while (i <= target.size()) {
    size_t end = target.find('&', i);
    if (end == std::string::npos) end = target.size();
    const std::string pair = target.substr(i, end - i);
    const auto eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
    i = end + 1;
  }
  return {};
}

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  int64_t area() const { return empty() ? 0 : int64_t(w) * h; }
  PixelRect intersect(const PixelRect& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

// The rectangle of pixels that differ within an area, leaving out what lies in `skip` (empty when
// none differ).
PixelRect changedRect(const Image& before, const Image& after, const PixelRect& area, const PixelRect& skip = {}) {
  const int W = after.pixelWidth();
  const auto& a = before.pixels();
  const auto& b = after.pixels();
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int y = area.y; y < area.y + area.h; ++y) {
    const uint32_t* ra = a.data() + static_cast<size_t>(y) * W;
    const uint32_t* rb = b.data() + static_cast<size_t>(y) * W;
    const bool skipRow = !skip.empty() && y >= skip.y && y < skip.y + skip.h;
    for (int x = area.x; x < area.x + area.w; ++x) {
      if (skipRow && x >= skip.x && x < skip.x + skip.w) {
        x = skip.x + skip.w - 1;
        continue;
      }
      if (ra[x] == rb[x]) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Where decoded pictures (live video, snapshots) show, in the rendered picture's pixels.
std::vector<PixelRect> livePictures(View& root, double scale) {
  std::vector<PixelRect> out;
  std::function<void(View&)> walk = [&](View& v) {
    if (v.isHidden() || v.alpha() < 0.01) return;
    if (auto* iv = dynamic_cast<ImageView*>(&v)) {
      const auto& img = iv->image();
      if (img && img->name().empty() && !img->isPlaceholder() && img->pixelWidth() >= 64) {
        const Point o = v.toWindow({v.bounds().x(), v.bounds().y()});
        out.push_back({static_cast<int>(std::floor(o.x * scale)), static_cast<int>(std::floor(o.y * scale)),
                       static_cast<int>(std::ceil(v.bounds().width() * scale)),
                       static_cast<int>(std::ceil(v.bounds().height() * scale))});
      }
    }
    for (auto& s : v.subviews()) walk(*s);
  };
  walk(root);
  return out;
}

std::vector<uint8_t> encodeJPEG(const Image& img, const PixelRect& r, int quality) {
  std::vector<uint8_t> out;
  tjhandle h = tjInitCompress();
  if (!h) return out;
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  const auto* first = reinterpret_cast<const unsigned char*>(img.pixels().data() +
                                                             static_cast<size_t>(r.y) * img.pixelWidth() + r.x);
  // ARGB words in memory order are B, G, R, A; the window is opaque, so alpha is dropped.
  if (tjCompress2(h, first, r.w, img.pixelWidth() * 4, r.h, TJPF_BGRX, &buf, &size, TJSAMP_420, quality,
                  TJFLAG_FASTDCT) == 0)
    out.assign(buf, buf + size);
  if (buf) tjFree(buf);
  tjDestroy(h);
  return out;
}

std::vector<uint8_t> encodePNGRect(const Image& img, const PixelRect& r) {
  auto part = Image::blank(r.w, r.h);
  auto& dst = part->mutablePixels();
  for (int y = 0; y < r.h; ++y)
    std::memcpy(dst.data() + static_cast<size_t>(y) * r.w,
                img.pixels().data() + static_cast<size_t>(r.y + y) * img.pixelWidth() + r.x,
                static_cast<size_t>(r.w) * 4);
  return render::encodePNG(*part);
}

void mix(uint64_t& h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}
void mix(uint64_t& h, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  mix(h, bits);
}
void mix(uint64_t& h, const std::string& s) {
  mix(h, static_cast<uint64_t>(std::hash<std::string>{}(s)));
}

std::shared_ptr<View> scrollOrZoomTarget(std::shared_ptr<View> v, bool zoom) {
  for (; v; v = v->superview()) {
    if (auto sv = std::dynamic_pointer_cast<ScrollView>(v); sv && (zoom || sv->isScrollEnabled())) return sv;
    if (zoom)
      for (auto& g : v->gestureRecognizers())
        if (std::dynamic_pointer_cast<PinchGestureRecognizer>(g)) return v;
  }
  return nullptr;
}

// The text field taking typed text now (the first responder), if it is in the window.
std::shared_ptr<TextField> editingField(const std::shared_ptr<View>& root) {
  if (!root) return nullptr;
  if (auto f = std::dynamic_pointer_cast<TextField>(root); f && f->isFirstResponder()) return f;
  for (const auto& s : root->subviews())
    if (auto f = editingField(s)) return f;
  return nullptr;
}

// The navigation bar's back: its back button, or the page's own left button where it has one in
// its place (pages that ask before leaving).
void goBack(testing::Driver& driver) {
  auto top = driver.visibleViewController();
  auto nav = top ? top->navigationController() : nullptr;
  if (!nav) return;
  if (driver.tapBack(nav)) return;
  if (auto shown = nav->topViewController())
    if (auto item = shown->navigationItem().leftBarButtonItem()) driver.tapBarButton(item);
}

}  // namespace

WindowServer::Options WindowServer::Options::fromSettings() {
  Options o;
  o.address = settingString("window", "address", o.address);
  o.maxFramesPerSecond = static_cast<int>(std::clamp<int64_t>(settingInt("window", "maxFramesPerSecond", 30), 1, 60));
  o.maxFramesInFlight = static_cast<int>(std::clamp<int64_t>(settingInt("window", "maxFramesInFlight", 2), 1, 8));
  o.maxBufferedBytes = static_cast<size_t>(std::max<int64_t>(settingInt("window", "maxBufferedBytes", 4 << 20), 65536));
  o.maxInputBytes = static_cast<size_t>(std::clamp<int64_t>(settingInt("window", "maxInputBytes", 65536), 256, 1 << 20));
  o.jpegQuality = static_cast<int>(std::clamp<int64_t>(settingInt("window", "jpegQuality", 80), 10, 100));
  o.page = paths::resourcesDirectory() / settingString("window", "page", "web/window.html");
  return o;
}

WindowServer::WindowServer(Options options) : options_(std::move(options)), token_(randomToken()) {}

WindowServer::~WindowServer() {
  stop();
  *alive_ = false;
}

bool WindowServer::start(std::string& error) {
  if (!paths::readFile(options_.page, pageHTML_) || pageHTML_.empty()) {
    error = "the window page is missing (" + options_.page.string() + ")";
    return false;
  }
  web::WebSocketHost::Handlers h;
  h.http = [this](const web::HttpRequest& r) { return answer(r); };
  h.upgrade = [this](const web::HttpRequest& r) { return upgradeRefusal(r); };
  h.opened = [this](uint64_t id) {
    connections_[id] = Connection{};
    forced_ = true;
    scheduleTick(0);
  };
  h.closed = [this](uint64_t id) { connections_.erase(id); };
  h.message = [this](uint64_t id, const std::string& payload, bool binary) {
    if (binary) return malformed(id, "a binary message");
    if (payload.size() > options_.maxInputBytes) return malformed(id, "longer than allowed");
    handleInput(id, payload);
  };
  // The library refuses longer messages itself, closing the connection (a little above the limit,
  // so the check above names the fault when it can).
  host_ = std::make_unique<web::WebSocketHost>(RunLoop::main().context(), std::move(h), options_.maxInputBytes * 2);
  return host_->listen(options_.address, options_.port, error);
}

void WindowServer::stop() {
  if (!host_) return;
  RunLoop::main().cancel(tickTimer_);
  RunLoop::main().cancel(settleTimer_);
  tickTimer_ = settleTimer_ = 0;
  host_->stop();
  // Pages answer a close at once; the bound keeps a vanished one from holding the exit.
  if (RunLoop::main().isLoopThread())
    RunLoop::main().runUntil([this] { return host_->connectionCount() == 0; }, std::chrono::seconds(2));
  host_.reset();
  connections_.clear();
}

uint16_t WindowServer::port() const {
  return host_ ? host_->port() : 0;
}

std::string WindowServer::authority() const {
  std::string host = options_.address;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return host + ":" + std::to_string(port());
}

std::string WindowServer::url() const {
  return "http://" + authority() + "/?token=" + token_;
}

size_t WindowServer::connectionCount() const {
  return connections_.size();
}

std::shared_ptr<Window> WindowServer::window() const {
  return Application::shared().keyWindow();
}

bool WindowServer::tokenIn(const std::string& target) const {
  return sameSecret(queryValue(target, "token"), token_);
}

web::HttpAnswer WindowServer::answer(const web::HttpRequest& r) {
  web::HttpAnswer a;
  // The page only reads: its document, the picture for comparison and the socket's upgrade.
  if (r.method != "GET") {
    a.status = 405;
    a.body = "method not allowed\n";
    a.headers.push_back({"Allow", "GET"});
    return a;
  }
  // A page of another site whose name was pointed at this address (DNS rebinding) sends its own
  // name as the Host: only the address the window printed is this server.
  if (r.host != authority()) {
    a.status = 421;
    a.body = "not this server's address\n";
    return a;
  }
  if (!tokenIn(r.target)) {
    a.status = 403;
    a.body = "forbidden\n";
    return a;
  }
  const std::string path = pathOf(r.target);
  if (path == "/") {
    a.status = 200;
    a.contentType = "text/html; charset=utf-8";
    a.body = pageHTML_;
  } else if (path == "/views.json" && options_.describeViews) {
    a.status = 200;
    a.contentType = "application/json";
    a.body = describeViews();
  } else if (path == "/frame.png") {
    // The window as the renderer draws it, for comparing with what the page shows.
    auto w = window();
    if (w) {
      a.status = 200;
      a.contentType = "image/png";
      auto img = render::renderView(*w, scale_);
      const auto png = render::encodePNG(*img);
      a.body.assign(png.begin(), png.end());
    } else {
      a.status = 503;
      a.body = "no window\n";
    }
  } else {
    a.body = "not found\n";
  }
  return a;
}

// What shows where, for a test that drives the page as a person would: each visible control and
// each visible view that names itself (a test id, a text, a button's picture) with its rectangle in the window's points
// and what a touch at its centre reaches. A secure field's text is never in it, nor any field's text.
std::string WindowServer::describeViews() const {
  Value out = Value::array();
  auto w = window();
  if (!w) return out.dump();
  w->layoutIfNeeded();
  const std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& v) {
    if (v->isHidden() || v->alpha() < 0.01) return;
    std::string text, picture;
    if (auto* l = dynamic_cast<const Label*>(v.get())) text = l->text();
    if (auto* b = dynamic_cast<const Button*>(v.get())) {
      text = b->currentTitle();
      if (auto img = b->currentImage()) picture = img->name();
    }
    if (auto* f = dynamic_cast<const TextField*>(v.get())) text = f->placeholder();
    if (!text.empty() || !picture.empty() || !v->testId().empty() || dynamic_cast<const Control*>(v.get())) {
      // A scroll view's bounds start at its offset: what shows of it is its bounds.
      const Rect b = v->bounds();
      const Point o = v->toWindow(b.origin);
      const Point centre = v->toWindow({b.midX(), b.midY()});
      auto hit = w->hitTest(centre);
      // The view itself or what it holds; a view inside a control (a button's title) reaches the control.
      const bool reaches = hit && (hit->isDescendantOfView(v.get()) ||
                                   (dynamic_cast<const Control*>(hit.get()) && v->isDescendantOfView(hit.get())));
      out.push_back({{"class", v->className()},
                     {"id", v->testId()},
                     {"text", text},
                     {"picture", picture},
                     {"x", o.x},
                     {"y", o.y},
                     {"w", b.width()},
                     {"h", b.height()},
                     {"reaches", reaches},
                     {"hit", hit ? hit->className() : std::string()}});
    }
    for (const auto& s : v->subviews()) walk(s);
  };
  walk(w);
  return out.dump();
}

int WindowServer::upgradeRefusal(const web::HttpRequest& r) {
  if (r.method != "GET") return 405;
  if (r.host != authority()) {
    std::fprintf(stderr, "window: socket refused: it names another host than this window's address\n");
    return 421;
  }
  if (!tokenIn(r.target)) return 403;
  if (pathOf(r.target) != "/socket") return 404;
  // Only the page this server gave out may drive the window: a page of another site sends its own
  // origin (a browser always names it on a socket upgrade).
  if (r.host.empty() || r.origin != "http://" + r.host) {
    std::fprintf(stderr, "window: socket refused: origin %s is not this page's\n",
                 r.origin.empty() ? "(none)" : r.origin.c_str());
    return 403;
  }
  return 0;
}

void WindowServer::malformed(uint64_t id, const std::string& why) {
  ++stats_.malformed;
  // The content is never logged: it may be what a person typed.
  std::fprintf(stderr, "window: connection %llu sent a malformed message (%s); connection closed\n",
               static_cast<unsigned long long>(id), why.c_str());
  connections_.erase(id);
  if (host_) host_->close(id, 1008, "malformed message");
}

void WindowServer::scheduleTick(double after) {
  auto& loop = RunLoop::main();
  if (tickTimer_) {
    if (after > 0) return;
    loop.cancel(tickTimer_);
  }
  std::weak_ptr<bool> alive = alive_;
  tickTimer_ = loop.scheduleAfter(std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(after)),
                                  [this, alive] {
                                    if (alive.expired()) return;
                                    tickTimer_ = 0;
                                    tick();
                                  });
}

uint64_t WindowServer::signature(Window& w) const {
  uint64_t h = 0;
  mix(h, scale_);
  const auto visit = [&h](const View& v, const auto& self) -> void {
    mix(h, v.className());
    const Rect f = v.frame(), b = v.bounds();
    for (double d : {f.x(), f.y(), f.width(), f.height(), b.x(), b.y(), v.alpha()}) mix(h, d);
    mix(h, static_cast<uint64_t>(v.isHidden()) | (static_cast<uint64_t>(v.displayRequests()) << 1));
    const Color c = v.backgroundColor();
    for (double d : {c.r, c.g, c.b, c.a}) mix(h, d);
    mix(h, v.describe());
    if (auto* iv = dynamic_cast<const ImageView*>(&v)) {
      mix(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(iv->image().get())));
      mix(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(iv->highlightedImage().get())));
    }
    mix(h, static_cast<uint64_t>(v.subviews().size()));
    for (auto& s : v.subviews()) self(*s, self);
  };
  w.layoutIfNeeded();
  visit(w, visit);
  return h;
}

void WindowServer::tick() {
  auto w = window();
  if (connections_.empty() || !w) return;
  const double period = 1.0 / options_.maxFramesPerSecond;
  scheduleTick(period);
  ++stats_.signatureChecks;
  const uint64_t sig = signature(*w);
  const double now = seconds();
  // The signature sees what views say of themselves; a view that draws a state it does not tell
  // (a progress ring, a spinner's turn) is caught by drawing the window now and then and comparing.
  const bool recheck = now - lastDrawn_ >= kRecheckSeconds;
  if (sig == lastSignature_ && !forced_ && current_ && !recheck) return;
  const bool looked = sig == lastSignature_ && !forced_ && current_;
  lastSignature_ = sig;
  forced_ = false;
  const double t0 = seconds();
  auto drawn = render::renderView(*w, scale_);
  lastDrawn_ = seconds();
  stats_.lastRenderSeconds = lastDrawn_ - t0;
  if (looked) {
    ++stats_.rechecks;
    if (drawn->pixelWidth() == current_->pixelWidth() && drawn->pixels() == current_->pixels()) return;
  }
  current_ = std::move(drawn);
  ++stats_.renders;
  ++seq_;
  if (onRendered) onRendered(seq_, *current_);
  for (auto& [id, c] : connections_) sendTo(id, c);
}

void WindowServer::sendTo(uint64_t id, Connection& c) {
  if (!current_ || !host_ || c.base == current_) return;
  if (c.sentSeq - c.paintedSeq >= static_cast<uint64_t>(options_.maxFramesInFlight) ||
      host_->buffered(id) > options_.maxBufferedBytes) {
    ++stats_.framesSkipped;
    return;  // sent when the page reports a paint, as the newest picture
  }
  const Image& img = *current_;
  const int W = img.pixelWidth(), H = img.pixelHeight();
  if (W <= 0 || H <= 0 || W > 0xFFFF || H > 0xFFFF) return;
  if (c.base && (c.base->pixelWidth() != W || c.base->pixelHeight() != H)) c.base.reset();
  if (!c.base) {
    // The page sizes its canvas from this before the whole picture that follows.
    auto w = window();
    const Rect b = w ? w->bounds() : Rect{0, 0, W / scale_, H / scale_};
    Value m = {{"t", "window"}, {"w", b.width()}, {"h", b.height()}, {"scale", scale_}, {"pw", W}, {"ph", H}};
    host_->sendText(id, m.dump());
  }
  // What changed: a live picture's part goes as JPEG, the rest of the window as PNG, so a clock
  // or a counter changing beside the video does not turn the video's frames into PNG.
  const PixelRect whole{0, 0, W, H};
  std::vector<std::pair<PixelRect, uint8_t>> parts;
  if (!c.base) {
    parts.push_back({whole, 1});
  } else {
    PixelRect video;
    if (auto w = window())
      for (const auto& v : livePictures(*w, scale_))
        if (auto in = v.intersect(whole); in.area() > video.area()) video = in;
    if (!video.empty())
      if (auto r = changedRect(*c.base, img, video); !r.empty()) parts.push_back({r, 2});
    if (auto r = changedRect(*c.base, img, whole, video); !r.empty()) parts.push_back({r, 1});
  }
  c.base = current_;
  for (const auto& [r, wanted] : parts) {
    const double t0 = seconds();
    uint8_t kind = wanted;
    std::vector<uint8_t> bytes;
    if (kind == 2) bytes = encodeJPEG(img, r, options_.jpegQuality);
    if (bytes.empty()) {
      kind = 1;
      bytes = encodePNGRect(img, r);
    }
    stats_.lastEncodeSeconds = seconds() - t0;
    if (bytes.empty()) continue;
    std::vector<uint8_t> msg(kFrameHeaderBytes + bytes.size());
    msg[0] = kind;
    const uint32_t seq = static_cast<uint32_t>(seq_);
    std::memcpy(&msg[4], &seq, 4);
    put16(&msg[8], r.x);
    put16(&msg[10], r.y);
    put16(&msg[12], r.w);
    put16(&msg[14], r.h);
    put16(&msg[16], W);
    put16(&msg[18], H);
    std::memcpy(msg.data() + kFrameHeaderBytes, bytes.data(), bytes.size());
    if (!host_->sendBinary(id, msg.data(), msg.size())) {
      c.base.reset();  // the page may lack this part: the next picture goes whole
      return;
    }
    ++stats_.framesSent;
    c.sentSeq = seq_;
  }
}

bool WindowServer::handleInput(uint64_t id, const std::string& message) {
  auto bad = [&](const std::string& why) {
    malformed(id, why);
    return false;
  };
  auto it = connections_.find(id);
  if (it == connections_.end()) return false;
  if (message.size() > options_.maxInputBytes) return bad("longer than allowed");
  const Value m = Value::parse(message, nullptr, false);
  if (!m.is_object() || !m.contains("t") || !m["t"].is_string()) return bad("not an object with a type");
  const std::string t = m["t"].get<std::string>();
  auto number = [&](const char* key, double lo, double hi, double& out) {
    if (!m.contains(key) || !m[key].is_number()) return false;
    out = m[key].get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
  };
  auto text = [&](const char* key, std::string& out) {
    if (!m.contains(key) || !m[key].is_string()) return false;
    out = m[key].get<std::string>();
    return out.size() <= kMaxTextBytes && isValidUtf8(out);
  };
  auto point = [&](Point& p) {
    return number("x", -kMaxCoordinate, kMaxCoordinate, p.x) && number("y", -kMaxCoordinate, kMaxCoordinate, p.y);
  };
  Connection& c = it->second;
  if (t == "painted") {
    double seq = 0;
    if (!number("seq", 0, 4294967295.0, seq)) return bad("painted without a sequence number");
    const uint64_t s = static_cast<uint64_t>(seq);
    if (s > c.sentSeq) return bad("painted a frame never sent");
    c.paintedSeq = std::max(c.paintedSeq, s);
    if (onPainted) onPainted(s, id);
    sendTo(id, c);  // a picture held back while the page was behind
    return true;
  }
  if (t == "hello") {
    double dpr = 1;
    if (!number("dpr", 0.25, 8, dpr)) return bad("hello without a pixel ratio");
    c.scale = std::clamp(std::round(dpr * 4) / 4, 1.0, 3.0);
    double s = 1;
    for (auto& [cid, conn] : connections_) s = std::max(s, conn.scale);
    if (s != scale_) {
      scale_ = s;
      forced_ = true;
    }
    scheduleTick(0);
    return true;
  }
  auto w = window();
  if (!w) return true;
  ++stats_.inputs;
  testing::Driver driver(w);
  Point p;
  if (t == "down" || t == "move" || t == "up") {
    if (!point(p)) return bad("a touch without a point");
    if (t == "down") {
      double taps = 1;
      if (m.contains("n") && !number("n", 1, 3, taps)) return bad("a touch with a wrong tap count");
      if (touching_) w->touchCancelled();
      touching_ = w->touchBegan(p, static_cast<int>(taps));
    } else if (touching_ && t == "move") {
      w->touchMoved(p);
    } else if (touching_) {
      touching_ = false;
      w->touchEnded(p);
    }
  } else if (t == "cancel") {
    if (touching_) w->touchCancelled();
    touching_ = false;
  } else if (t == "wheel") {
    double dx = 0, dy = 0;
    if (!point(p) || !number("dx", -kMaxCoordinate, kMaxCoordinate, dx) ||
        !number("dy", -kMaxCoordinate, kMaxCoordinate, dy))
      return bad("a wheel without its point or distance");
    const bool ctrl = m.contains("ctrl") && m["ctrl"].is_boolean() && m["ctrl"].get<bool>();
    if (auto target = scrollOrZoomTarget(w->hitTest(p), ctrl)) {
      if (ctrl)
        driver.pinch(target, std::clamp(std::exp(-dy / 200), 0.2, 5.0));
      else if (auto sv = std::dynamic_pointer_cast<ScrollView>(target))
        driver.drag(sv, {-dx, -dy});
    }
  } else if (t == "pinch") {
    double scale = 1;
    if (!point(p) || !number("scale", 0.05, 20, scale)) return bad("a pinch without its point or scale");
    if (auto target = scrollOrZoomTarget(w->hitTest(p), true)) driver.pinch(target, scale);
  } else if (t == "text" || t == "paste") {
    std::string s;
    if (!text("s", s)) return bad("text that is not short UTF-8");
    if (auto field = editingField(w)) {
      if (t == "text")
        driver.typeText(field, s);
      else
        driver.paste(field, s);
    }
  } else if (t == "key") {
    std::string k;
    if (!text("k", k)) return bad("a key without its name");
    auto field = editingField(w);
    if (k == "Backspace") {
      if (field) driver.deleteBackward(field);
    } else if (k == "Enter") {
      if (field) driver.pressReturn(field);
    } else if (k == "Escape") {
      goBack(driver);
    } else {
      return bad("an unknown key");
    }
  } else if (t == "back") {
    goBack(driver);
  } else if (t == "rotate") {
    const bool portrait = Application::shared().statusBarOrientation() == InterfaceOrientation::Portrait ||
                          Application::shared().statusBarOrientation() == InterfaceOrientation::Unknown;
    if (portrait) {
      if (!driver.rotate(InterfaceOrientation::LandscapeRight)) driver.rotate(InterfaceOrientation::LandscapeLeft);
    } else {
      driver.rotate(InterfaceOrientation::Portrait);
    }
  } else {
    --stats_.inputs;
    return bad("an unknown type");
  }
  // Input usually changes what shows; some of it settles a moment later (transitions, answers).
  forced_ = true;
  scheduleTick(0);
  std::weak_ptr<bool> alive = alive_;
  RunLoop::main().cancel(settleTimer_);
  settleTimer_ = RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(kSettleSeconds)), [this, alive] {
        if (alive.expired()) return;
        settleTimer_ = 0;
        forced_ = true;
      });
  return true;
}

}  // namespace platform::ui
