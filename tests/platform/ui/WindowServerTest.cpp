// The window server over real loopback sockets, in process: a small WebSocket client on the test's
// thread, read without blocking while the main loop (the server's thread) runs; ticks on the
// virtual clock.
#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <cctype>
#include <cstring>
#include <optional>

#include "UiTestFixture.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using platform::RunLoop;
using platform::Value;

namespace {

// One connection to the server: an HTTP request, or a WebSocket after the upgrade.
class Client {
 public:
  explicit Client(uint16_t port) : socket_(io_) {
    socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    socket_.non_blocking(true);
  }
  void write(const std::string& bytes) {
    socket_.non_blocking(false);
    asio::write(socket_, asio::buffer(bytes));
    socket_.non_blocking(true);
  }
  // Reads what has arrived; false once the server closed.
  bool pull() {
    char buf[65536];
    for (;;) {
      std::error_code ec;
      const size_t n = socket_.read_some(asio::buffer(buf), ec);
      if (ec == asio::error::would_block) return true;
      if (ec || n == 0) {
        closed_ = true;
        return false;
      }
      in_.append(buf, n);
    }
  }
  bool closed() const { return closed_; }
  std::string& in() { return in_; }
  // The answer's head (after status() saw it), lower-cased.
  std::string head() const {
    std::string h = in_.substr(0, in_.find("\r\n\r\n"));
    for (auto& ch : h) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return h;
  }

  void request(const std::string& target, const std::string& origin, bool upgrade, const std::string& method = "GET",
               std::optional<std::string> hostHeader = std::nullopt) {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: " + hostHeader.value_or(host()) + "\r\n";
    if (!origin.empty()) r += "Origin: " + origin + "\r\n";
    if (upgrade)
      r += "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    write(r + "\r\n");
  }
  // The status of the answer once its head arrived (0 before).
  int status() {
    if (upgraded_) return 101;
    pull();
    const auto end = in_.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    const int s = std::atoi(in_.c_str() + 9);
    if (!upgraded_ && s == 101) {
      in_.erase(0, end + 4);
      upgraded_ = true;
    }
    return upgraded_ ? 101 : s;
  }
  void send(const std::string& text, uint8_t opcode = 0x1) {
    std::string f;
    f += static_cast<char>(0x80 | opcode);
    const uint8_t mask[4] = {1, 2, 3, 4};
    if (text.size() < 126) {
      f += static_cast<char>(0x80 | text.size());
    } else if (text.size() < 65536) {
      f += static_cast<char>(0x80 | 126);
      f += static_cast<char>(text.size() >> 8);
      f += static_cast<char>(text.size() & 0xFF);
    } else {
      f += static_cast<char>(0x80 | 127);
      for (int i = 7; i >= 0; --i) f += static_cast<char>((uint64_t(text.size()) >> (8 * i)) & 0xFF);
    }
    f.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < text.size(); ++i) f += static_cast<char>(text[i] ^ mask[i % 4]);
    write(f);
  }
  struct Frame {
    uint8_t opcode = 0;
    std::string payload;
  };
  // The next whole message from the server, if it has arrived.
  std::optional<Frame> next() {
    pull();
    if (in_.size() < 2) return std::nullopt;
    const auto* b = reinterpret_cast<const uint8_t*>(in_.data());
    size_t len = b[1] & 0x7F, head = 2;
    if (len == 126) {
      if (in_.size() < 4) return std::nullopt;
      len = (size_t(b[2]) << 8) | b[3];
      head = 4;
    } else if (len == 127) {
      if (in_.size() < 10) return std::nullopt;
      len = 0;
      for (int i = 0; i < 8; ++i) len = (len << 8) | b[2 + i];
      head = 10;
    }
    if (in_.size() < head + len) return std::nullopt;
    Frame f{static_cast<uint8_t>(b[0] & 0x0F), in_.substr(head, len)};
    in_.erase(0, head + len);
    return f;
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(socket_.remote_endpoint().port()); }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string in_;
  bool closed_ = false;
  bool upgraded_ = false;
};

struct Picture {
  uint8_t kind = 0;
  uint32_t seq = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

Picture headOf(const std::string& p) {
  Picture f;
  const auto* b = reinterpret_cast<const uint8_t*>(p.data());
  f.kind = b[0];
  std::memcpy(&f.seq, b + 4, 4);
  f.x = b[8] | (b[9] << 8);
  f.y = b[10] | (b[11] << 8);
  f.w = b[12] | (b[13] << 8);
  f.h = b[14] | (b[15] << 8);
  return f;
}

class WindowServerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    driver_ = std::make_unique<platform::ui::testing::Driver>();
    driver_->window().setBackgroundColor(Color::white());
    button_ = Button::buttonWithType(ButtonType::System);
    button_->setFrame({20, 100, 120, 44});
    button_->setTitle("Go");
    button_->addTarget(nullptr, [this](Control&) { ++taps_; }, TouchUpInside);
    field_ = std::make_shared<TextField>(Rect{20, 200, 200, 30});
    field_->setSecureTextEntry(true);
    driver_->window().addSubview(button_);
    driver_->window().addSubview(field_);
    auto o = WindowServer::Options::fromSettings();
    server_ = std::make_unique<WindowServer>(o);
    std::string error;
    ASSERT_TRUE(server_->start(error)) << error;
  }
  void TearDown() override {
    server_.reset();
    driver_.reset();
    UiTest::TearDown();
  }
  bool pump(const std::function<bool()>& until) {
    return RunLoop::main().runUntil(until, std::chrono::seconds(10));
  }
  std::string socketTarget() const { return "/socket?token=" + server_->token(); }
  std::unique_ptr<Client> openSocket() {
    auto c = std::make_unique<Client>(server_->port());
    c->request(socketTarget(), "http://" + c->host(), true);
    EXPECT_TRUE(pump([&] { return c->status() != 0; }));
    EXPECT_EQ(c->status(), 101);
    c->send(R"({"t":"hello","dpr":1})");
    return c;
  }
  // The next picture message (the window's size message before it is skipped).
  std::optional<Picture> picture(Client& c, bool ack = true) {
    std::optional<Picture> got;
    pump([&] {
      advance(0.034);
      while (auto f = c.next()) {
        if (f->opcode == 0x2) {
          got = headOf(f->payload);
          if (ack) c.send(R"({"t":"painted","seq":)" + std::to_string(got->seq) + "}");
          return true;
        }
      }
      return c.closed();
    });
    return got;
  }
  std::unique_ptr<platform::ui::testing::Driver> driver_;
  std::shared_ptr<Button> button_;
  std::shared_ptr<TextField> field_;
  std::unique_ptr<WindowServer> server_;
  int taps_ = 0;
};

TEST_F(WindowServerTest, ServesThePageOnlyWithTheToken) {
  struct Case {
    std::string target;
    int status;
  };
  for (const Case& k : {Case{"/", 403}, Case{"/?token=", 403}, Case{"/?token=" + std::string(32, 'a'), 403},
                        Case{"/frame.png", 403}, Case{"/?token=" + server_->token(), 200},
                        Case{"/frame.png?token=" + server_->token(), 200},
                        Case{"/other?token=" + server_->token(), 404}}) {
    Client c(server_->port());
    c.request(k.target, "", false);
    ASSERT_TRUE(pump([&] { return c.status() != 0; })) << k.target;
    EXPECT_EQ(c.status(), k.status) << k.target;
  }
  EXPECT_NE(server_->url().find("http://127.0.0.1:" + std::to_string(server_->port()) + "/?token="),
            std::string::npos);
}

TEST_F(WindowServerTest, RefusesSocketsWithoutTheTokenOrFromAnotherOrigin) {
  struct Case {
    std::string target, origin;
  };
  Client probe(server_->port());
  const std::string own = "http://" + probe.host();
  for (const Case& k : {Case{"/socket", own}, Case{"/socket?token=bad", own}, Case{socketTarget(), ""},
                        Case{socketTarget(), "http://evil.example"}, Case{socketTarget(), "null"}}) {
    Client c(server_->port());
    c.request(k.target, k.origin, true);
    ASSERT_TRUE(pump([&] { return c.status() != 0; }));
    EXPECT_EQ(c.status(), 403) << k.target << " from " << k.origin;
  }
  EXPECT_EQ(server_->connectionCount(), 0u);
}

TEST_F(WindowServerTest, DrawsOnlyWhenTheWindowChangesAndSendsTheChangedRectangle) {
  auto c = openSocket();
  auto first = picture(*c);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, 1);  // PNG
  EXPECT_EQ(first->w, 320);
  EXPECT_EQ(first->h, 568);
  // Nothing moves: the tree is looked at, nothing is drawn or sent.
  const auto renders = server_->stats().renders;
  const auto checks = server_->stats().signatureChecks;
  for (int i = 0; i < 30; ++i) {
    advance(0.034);
    RunLoop::main().runUntilIdle();
  }
  EXPECT_EQ(server_->stats().renders, renders);
  EXPECT_GT(server_->stats().signatureChecks, checks + 20);
  EXPECT_FALSE(c->next());
  // A label appears: only its rectangle goes out.
  auto label = std::make_shared<Label>(Rect{20, 300, 100, 20});
  label->setText("Hello");
  driver_->window().addSubview(label);
  auto second = picture(*c);
  ASSERT_TRUE(second) << server_->stats().renders << " drawn, " << server_->stats().framesSent << " sent";
  EXPECT_GT(second->seq, first->seq);
  EXPECT_GE(second->x, 20);
  EXPECT_GE(second->y, 300);
  EXPECT_LE(second->x + second->w, 120);
  EXPECT_LE(second->y + second->h, 320);
}

// A live picture's change goes as JPEG, a label changing beside it as PNG: a counter next to the
// video does not make the video's frames PNG.
TEST_F(WindowServerTest, ALivePictureGoesAsJPEGAndTheRestAsPNG) {
  auto video = std::make_shared<ImageView>(Rect{0, 300, 320, 180});
  auto frame = [](uint8_t shade) {
    std::vector<uint8_t> rgb(160 * 90 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(shade + i % 97);
    return Image::fromRGB24(160, 90, rgb);
  };
  video->setImage(frame(0));
  auto counter = std::make_shared<Label>(Rect{20, 500, 100, 20});
  counter->setText("1 frame");
  driver_->window().addSubview(video);
  driver_->window().addSubview(counter);
  auto c = openSocket();
  ASSERT_TRUE(picture(*c));
  video->setImage(frame(60));
  counter->setText("2 frames");
  std::vector<Picture> parts;
  ASSERT_TRUE(pump([&] {
    advance(0.034);
    while (auto f = c->next())
      if (f->opcode == 0x2) parts.push_back(headOf(f->payload));
    return parts.size() >= 2;
  }));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].kind, 2);  // JPEG, inside the picture
  EXPECT_GE(parts[0].y, 300);
  EXPECT_LE(parts[0].y + parts[0].h, 480);
  EXPECT_EQ(parts[1].kind, 1);  // PNG, the label only
  EXPECT_GE(parts[1].y, 500);
  EXPECT_LE(parts[1].y + parts[1].h, 520);
  EXPECT_EQ(parts[0].seq, parts[1].seq);
}

TEST_F(WindowServerTest, APageThatFallsBehindGetsTheNewestPictureNotAQueue) {
  auto c = openSocket();
  auto label = std::make_shared<Label>(Rect{20, 300, 200, 20});
  driver_->window().addSubview(label);
  uint64_t got = 0;
  uint32_t last = 0;
  auto drain = [&] {
    while (auto f = c->next())
      if (f->opcode == 0x2) {
        ++got;
        last = headOf(f->payload).seq;
      }
  };
  for (int i = 0; i < 10; ++i) {
    label->setText("frame " + std::to_string(i));
    advance(0.034);
    RunLoop::main().runUntilIdle();
    drain();
  }
  // Each picture here is one part; the page acknowledges the newest one it has, so it must have
  // all that were sent, or it would acknowledge an older one and be sent one already in flight.
  ASSERT_TRUE(pump([&] {
    drain();
    return got == server_->stats().framesSent;
  }));
  EXPECT_LE(got, 2u);  // never more unacknowledged frames than allowed
  EXPECT_GT(server_->stats().framesSkipped, 0u);
  c->send(R"({"t":"painted","seq":)" + std::to_string(last) + "}");
  auto newest = picture(*c);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->seq, server_->stats().renders);
}

TEST_F(WindowServerTest, TouchesAndTypingReachTheViewsLikeTheDriversTaps) {
  auto c = openSocket();
  ASSERT_TRUE(picture(*c));
  c->send(R"({"t":"down","x":80,"y":122,"n":1})");
  c->send(R"({"t":"up","x":80,"y":122})");
  EXPECT_TRUE(pump([&] { return taps_ == 1; }));
  // A touch that lifts outside the button does not press it.
  c->send(R"({"t":"down","x":80,"y":122})");
  c->send(R"({"t":"move","x":300,"y":500})");
  c->send(R"({"t":"up","x":300,"y":500})");
  c->send(R"({"t":"down","x":100,"y":215})");
  c->send(R"({"t":"up","x":100,"y":215})");
  ASSERT_TRUE(pump([&] { return field_->isFirstResponder(); }));
  EXPECT_EQ(taps_, 1);
  c->send(R"({"t":"text","s":"s"})");
  c->send(R"({"t":"text","s":"é"})");
  c->send(R"({"t":"paste","s":"cret"})");
  c->send(R"({"t":"key","k":"Backspace"})");
  EXPECT_TRUE(pump([&] { return field_->text() == "sécre"; })) << field_->text();
  // What the page gets of a password field is its dots, drawn; the text never goes out.
  auto p = picture(*c);
  ASSERT_TRUE(p);
  EXPECT_EQ(server_->stats().malformed, 0u);
}

TEST_F(WindowServerTest, AMalformedMessageClosesOnlyItsConnection) {
  auto good = openSocket();
  ASSERT_TRUE(picture(*good));
  const std::vector<std::string> bad = {"{", "[]", R"({"t":5})", R"({"t":"down"})", R"({"t":"down","x":1e999,"y":1})",
                                        R"({"t":"painted","seq":12345})", R"({"t":"hello","dpr":0})",
                                        R"({"t":"key","k":"F1"})", R"({"t":"text","s":"\udc00"})",
                                        R"({"t":"unknown"})", std::string(70000, '{')};
  // The server's close frame (policy violation, 1008), or the connection gone.
  auto closedForPolicy = [&](Client& c) {
    bool closed = false;
    pump([&] {
      while (auto f = c.next())
        if (f->opcode == 0x8) {
          closed = f->payload.size() >= 2 && ((uint8_t(f->payload[0]) << 8) | uint8_t(f->payload[1])) == 1008;
          return true;
        }
      return c.closed();
    });
    return closed;
  };
  for (const auto& m : bad) {
    auto c = openSocket();
    c->send(m);
    EXPECT_TRUE(closedForPolicy(*c)) << m.substr(0, 40);
  }
  {
    auto c = openSocket();
    c->send("binary", 0x2);
    EXPECT_TRUE(closedForPolicy(*c));
  }
  EXPECT_EQ(server_->stats().malformed, bad.size() + 1);
  // The first page still drives the window.
  good->send(R"({"t":"down","x":80,"y":122})");
  good->send(R"({"t":"up","x":80,"y":122})");
  EXPECT_TRUE(pump([&] { return taps_ == 1; }));
  EXPECT_FALSE(good->closed());
  EXPECT_EQ(server_->connectionCount(), 1u);
}

}  // namespace

// A page of another site whose name was pointed at the loopback address (DNS rebinding) names its
// own host: nothing is served to it and no socket opens for it. Only GET is answered, and no answer
// may be shown inside another page.
TEST_F(WindowServerTest, AnswersOnlyItsOwnHostOnlyGetAndForbidsFraming) {
  struct Case {
    std::string method, target, host;
    bool upgrade;
    int status;
  };
  const std::string own = "127.0.0.1:" + std::to_string(server_->port());
  const std::string page = "/?token=" + server_->token();
  const std::vector<Case> cases = {
      {"GET", page, own, false, 200},
      {"GET", page, "evil.example:" + std::to_string(server_->port()), false, 421},
      {"GET", page, "localhost:" + std::to_string(server_->port()), false, 421},
      {"GET", page, "127.0.0.1", false, 421},
      {"GET", page, "127.0.0.1:1", false, 421},
      {"GET", "/frame.png?token=" + server_->token(), "evil.example", false, 421},
      {"GET", socketTarget(), "evil.example:" + std::to_string(server_->port()), true, 421},
      {"POST", page, own, false, 405},
      {"PUT", page, own, false, 405},
      {"DELETE", page, own, false, 405},
      {"OPTIONS", page, own, false, 405},
      {"HEAD", page, own, false, 405},
      {"GET", "/", own, false, 403},
      {"GET", "/other?token=" + server_->token(), own, false, 404},
      {"GET", "/socket", own, true, 403},
  };
  for (const Case& k : cases) {
    Client c(server_->port());
    // The origin a page under that name sends with its socket.
    c.request(k.target, k.upgrade ? "http://" + k.host : "", k.upgrade, k.method, k.host);
    ASSERT_TRUE(pump([&] { return c.status() != 0 || c.closed(); })) << k.method << " " << k.host;
    EXPECT_EQ(c.status(), k.status) << k.method << " " << k.target << " Host " << k.host;
    const std::string head = c.head();
    EXPECT_NE(head.find("content-security-policy: frame-ancestors 'none'"), std::string::npos)
        << k.method << " " << k.host << ":\n"
        << head;
    EXPECT_NE(head.find("x-frame-options: deny"), std::string::npos) << head;
    if (k.status == 405) EXPECT_NE(head.find("allow: get"), std::string::npos) << head;
  }
  EXPECT_EQ(server_->connectionCount(), 0u);
  // A socket upgrade that is not a GET opens nothing either.
  Client post(server_->port());
  post.request(socketTarget(), "http://" + own, true, "POST");
  ASSERT_TRUE(pump([&] { return post.status() != 0 || post.closed(); }));
  EXPECT_NE(post.status(), 101);
  EXPECT_EQ(server_->connectionCount(), 0u);
}

namespace {
// A ring that draws its progress without telling anyone (no text, no frame change, no request to
// be drawn): only its pixels change.
class QuietRing : public View {
 public:
  using View::View;
  double progress = 0;
  void draw(Canvas& c) override {
    c.fillRect({0, 0, bounds().width() * progress, bounds().height()}, Color::rgba(0.1, 0.5, 0.9, 1));
  }
};
}  // namespace

// Every drawn change reaches the page, also one no view tells of; a window that stays the same is
// not sent again.
TEST_F(WindowServerTest, AChangeOnlyThePixelsShowReachesThePage) {
  auto ring = std::make_shared<QuietRing>(Rect{20, 300, 200, 20});
  driver_->window().addSubview(ring);
  auto c = openSocket();
  ASSERT_TRUE(picture(*c));
  const auto sent = server_->stats().framesSent;
  ring->progress = 0.5;
  auto p = picture(*c);
  ASSERT_TRUE(p) << "the ring's change was never sent";
  EXPECT_GE(p->x, 20);
  EXPECT_GE(p->y, 300);
  EXPECT_LE(p->y + p->h, 320);
  EXPECT_EQ(server_->stats().framesSent, sent + 1);
  // Nothing changes: looked at again, nothing goes out.
  const auto rechecks = server_->stats().rechecks;
  ASSERT_TRUE(pump([&] {
    advance(0.034);
    return server_->stats().rechecks >= rechecks + 2;
  }));
  EXPECT_FALSE(c->next());
  EXPECT_EQ(server_->stats().framesSent, sent + 1);
}

// Where the named views show, only when asked for: the button with its rectangle and whether a touch
// at its centre reaches it; a field shows its placeholder, never what was typed.
TEST_F(WindowServerTest, DescribesWhereViewsShowOnlyWhenAskedTo) {
  field_->setPlaceholder("Password");
  field_->setText("secret");
  const std::string target = "/views.json?token=" + server_->token();
  {
    Client c(server_->port());
    c.request(target, "", false);
    ASSERT_TRUE(pump([&] { return c.status() != 0; }));
    EXPECT_EQ(c.status(), 404);
  }
  server_.reset();
  auto o = WindowServer::Options::fromSettings();
  o.describeViews = true;
  server_ = std::make_unique<WindowServer>(o);
  std::string error;
  ASSERT_TRUE(server_->start(error)) << error;
  auto cover = std::make_shared<View>(Rect{0, 190, 320, 60});  // over the field: it cannot be touched
  driver_->window().addSubview(cover);
  Client c(server_->port());
  c.request("/views.json?token=" + server_->token(), "", false);
  ASSERT_TRUE(pump([&] {
    c.pull();
    return c.status() == 200 && c.in().find("]") != std::string::npos;
  }));
  const Value views = Value::parse(c.in().substr(c.in().find("\r\n\r\n") + 4), nullptr, false);
  ASSERT_TRUE(views.is_array()) << c.in();
  bool button = false, field = false;
  for (const auto& v : views) {
    if (v["text"] == "Go" && v["class"] == "Button") {
      button = true;
      EXPECT_EQ(v["x"], 20);
      EXPECT_EQ(v["y"], 100);
      EXPECT_EQ(v["w"], 120);
      EXPECT_EQ(v["h"], 44);
      EXPECT_EQ(v["reaches"], true);
    }
    if (v["class"] == "TextField") {
      field = true;
      EXPECT_EQ(v["text"], "Password");
      EXPECT_EQ(v["reaches"], false);
    }
  }
  EXPECT_TRUE(button) << views.dump();
  EXPECT_TRUE(field) << views.dump();
  EXPECT_EQ(c.in().find("secret"), std::string::npos);
}
