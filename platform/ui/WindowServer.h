#pragma once
// The key window shown to a person in a browser page. A loopback HTTP listener serves one page
// (resources/web/window.html) and a WebSocket over which the window goes out as pictures and the
// person's pointer, wheel and keys come back in as touches and typing, through the same hit
// testing, gesture recognisers and first responder the test driver uses.
//
// Everything runs on the main run loop's thread: the listener lives on the loop's asio context, so
// input reaches the views with no locks and frames are drawn between the loop's other work. The
// window is drawn when a cheap signature of its view tree (frames, texts, pictures, scroll
// offsets, visibility) changed or input just arrived, and a few times a second besides, for what a
// view draws without telling (a progress ring): a picture the same as the last is not sent. Each
// connection gets the rectangle that changed since the picture it last painted (PNG, or JPEG where
// it lies on a live picture), with at most a few frames in flight: a page that falls behind skips
// to the newest picture.
//
// Every request needs the random token made at start (403 otherwise), must name the printed
// address as its Host (421 otherwise: a rebound DNS name) and be a GET (405); the socket upgrade
// must also come from the page's own origin. No answer may be framed by another page.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace web {
class WebSocketHost;
struct HttpRequest;
struct HttpAnswer;
}  // namespace web

class WindowServer {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    uint16_t port = 0;  // 0: one the system picks
    int maxFramesPerSecond = 30;
    int maxFramesInFlight = 2;
    size_t maxBufferedBytes = 4u << 20;
    size_t maxInputBytes = 64u << 10;
    int jpegQuality = 80;
    std::filesystem::path page;  // the HTML file served at "/"
    // Serves "/views.json": where the named views show (for tests that drive the page by its
    // coordinates). Off unless asked for.
    bool describeViews = false;
    // From resources/settings/window.json.
    static Options fromSettings();
  };

  struct Stats {
    uint64_t signatureChecks = 0;
    uint64_t renders = 0;   // pictures that differed from the one before
    uint64_t rechecks = 0;  // drawings of a window whose views told no change
    uint64_t framesSent = 0;
    uint64_t framesSkipped = 0;  // a connection was behind: it gets the newer picture later
    uint64_t inputs = 0;
    uint64_t malformed = 0;
    double lastRenderSeconds = 0;
    double lastEncodeSeconds = 0;
  };

  explicit WindowServer(Options options);
  ~WindowServer();
  WindowServer(const WindowServer&) = delete;
  WindowServer& operator=(const WindowServer&) = delete;

  bool start(std::string& error);
  // Closes the connections (waiting a bounded time for them to go) and stops listening.
  void stop();

  uint16_t port() const;
  const std::string& token() const { return token_; }
  // What a person opens: "http://<address>:<port>/?token=<token>".
  std::string url() const;
  // "<address>:<port>" as the printed address names it: the only Host a request may name.
  std::string authority() const;
  size_t connectionCount() const;
  const Stats& stats() const { return stats_; }
  // Called with a frame's sequence number when a page reports it painted.
  std::function<void(uint64_t seq, uint64_t connection)> onPainted;
  // Called after each frame is rendered, with the window's state as sent.
  std::function<void(uint64_t seq, const Image& picture)> onRendered;

  // Input as the page sends it (one JSON message); false when it is malformed. Public for tests
  // that feed the window without a browser.
  bool handleInput(uint64_t connection, const std::string& message);

 private:
  struct Connection {
    uint64_t sentSeq = 0;
    uint64_t paintedSeq = 0;
    std::shared_ptr<Image> base;  // what the page shows (after its frames in flight)
    bool needsWindowMessage = true;
    double scale = 1;
  };
  std::shared_ptr<Window> window() const;
  web::HttpAnswer answer(const web::HttpRequest& r);
  int upgradeRefusal(const web::HttpRequest& r);
  std::string describeViews() const;
  bool tokenIn(const std::string& target) const;
  void scheduleTick(double afterSeconds);
  void tick();
  uint64_t signature(Window& w) const;
  void sendTo(uint64_t id, Connection& c);
  void malformed(uint64_t id, const std::string& why);

  Options options_;
  std::string token_;
  std::string pageHTML_;
  std::unique_ptr<web::WebSocketHost> host_;
  std::map<uint64_t, Connection> connections_;
  std::shared_ptr<Image> current_;
  uint64_t seq_ = 0;
  uint64_t lastSignature_ = 0;
  bool forced_ = true;
  double scale_ = 1;
  uint64_t tickTimer_ = 0;
  uint64_t settleTimer_ = 0;
  double lastTick_ = -1;
  double lastDrawn_ = 0;
  bool touching_ = false;
  Stats stats_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::ui
