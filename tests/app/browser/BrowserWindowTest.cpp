// The window in a real browser: the simulated home network and `tessara --serve` as child
// processes, Debian's chromium driven headless through chromedriver's WebDriver HTTP/JSON API.
// Every wait polls an observable state (a line, a page value, a screenshot) with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/io_context.hpp>
#include <curl/curl.h>

#include "platform/crypto/Base64.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/Render.h"

extern char** environ;

namespace {

using platform::Value;
using platform::ui::Image;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kChromeDriver = "/usr/bin/chromedriver";

// The two programs are built beside this one; only their names are compiled in, so this object is
// the same in every checkout and the compiler cache answers it wherever the tree lies.
std::string besideThisProgram(const char* name) {
  return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Polls with a short pause between looks, until the state holds or the deadline passes.
bool eventually(const std::function<bool()>& state, std::chrono::seconds deadline) {
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    if (state()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return state();
}

class Child {
 public:
  ~Child() { stop(); }
  bool start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& errLog,
             bool captureOut) {
    std::vector<std::string> envs;
    // An entry given here replaces the inherited one (the test's own TESSARA_HOME among them).
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const auto& x : env) replaced = replaced || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
      if (!replaced) envs.push_back(entry);
    }
    for (const auto& e : env) envs.push_back(e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (captureOut) {
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 2, errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (captureOut) {
      close(fds[1]);
      out_ = fds[0];
    }
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }
  bool alive() {
    if (pid_ <= 0) return false;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = st;
      pid_ = -1;
      return false;
    }
    return true;
  }
  // Reads output lines until one matches (kept in lines()), the program ends or the deadline passes.
  std::optional<std::string> waitLine(const std::function<bool(const std::string&)>& match,
                                      std::chrono::seconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
      size_t nl;
      while ((nl = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        lines_.push_back(line);
        if (match(line)) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || out_ < 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) {
        close(out_);
        out_ = -1;
        continue;
      }
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // SIGTERM, then the exit status (SIGKILL after a bound: -1).
  int stop() {
    if (out_ >= 0) {
      close(out_);
      out_ = -1;
    }
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    if (!eventually([this] { return !alive(); }, std::chrono::seconds(15))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      status_ = -1;
    }
    return status_;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = 0;
  std::string buffer_;
  std::vector<std::string> lines_;
};

size_t collect(char* p, size_t s, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, s * n);
  return s * n;
}

struct Answer {
  long status = 0;
  std::string body;
};

Answer http(const std::string& method, const std::string& url, const std::string& body = {},
            const std::vector<std::string>& headers = {}) {
  Answer a;
  CURL* c = curl_easy_init();
  curl_slist* h = nullptr;
  for (const auto& x : headers) h = curl_slist_append(h, x.c_str());
  if (!body.empty() || method == "POST") h = curl_slist_append(h, "Content-Type: application/json");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "POST") curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
  curl_slist_free_all(h);
  curl_easy_cleanup(c);
  return a;
}

uint16_t freePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

class WebDriver {
 public:
  explicit WebDriver(std::string base) : base_(std::move(base)) {}
  ~WebDriver() {
    if (!session_.empty()) http("DELETE", base_ + "/session/" + session_);
  }
  bool ready() {
    const auto a = http("GET", base_ + "/status");
    const Value v = Value::parse(a.body, nullptr, false);
    return a.status == 200 && v.is_object() && v["value"].is_object() && v["value"].value("ready", false);
  }
  bool open(const fs::path& profile) {
    Value args = Value::array({"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                               "--window-size=720,800", "--force-device-scale-factor=1", "--no-first-run",
                               "--no-default-browser-check", "--disable-background-networking",
                               "--disable-component-update", "--disable-sync", "--disable-default-apps",
                               "--disable-extensions", "--force-color-profile=srgb",
                               // Nothing leaves loopback: every other name fails to resolve.
                               "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                               "--user-data-dir=" + profile.string()});
    Value caps = {{"capabilities",
                   {{"alwaysMatch",
                     {{"browserName", "chrome"}, {"goog:chromeOptions", {{"binary", kChromium}, {"args", args}}}}}}}};
    const Value v = call("POST", "/session", caps, false);
    if (!v.is_object() || !v.contains("sessionId")) return false;
    session_ = v["sessionId"].get<std::string>();
    return true;
  }
  Value call(const std::string& method, const std::string& path, const Value& body = Value::object(),
             bool inSession = true) {
    const std::string url = base_ + (inSession ? "/session/" + session_ : "") + path;
    const auto a = http(method, url, method == "GET" ? std::string() : body.dump());
    const Value v = Value::parse(a.body, nullptr, false);
    last_ = a.body;
    return v.is_object() && v.contains("value") ? v["value"] : Value();
  }
  Value script(const std::string& js, const Value& args = Value::array()) {
    return call("POST", "/execute/sync", {{"script", js}, {"args", args}});
  }
  Value asyncScript(const std::string& js, const Value& args = Value::array()) {
    return call("POST", "/execute/async", {{"script", js}, {"args", args}});
  }
  std::shared_ptr<Image> screenshot() {
    const Value v = call("GET", "/screenshot");
    if (!v.is_string()) return nullptr;
    auto png = platform::crypto::base64Decode(v.get<std::string>());
    return png ? Image::fromPNG(*png) : nullptr;
  }
  void click(double x, double y) {
    Value actions = {{"actions",
                      Value::array({{{"type", "pointer"},
                                     {"id", "mouse"},
                                     {"parameters", {{"pointerType", "mouse"}}},
                                     {"actions", Value::array({{{"type", "pointerMove"},
                                                                {"duration", 0},
                                                                {"x", static_cast<int>(x)},
                                                                {"y", static_cast<int>(y)},
                                                                {"origin", "viewport"}},
                                                               {{"type", "pointerDown"}, {"button", 0}},
                                                               {{"type", "pointerUp"}, {"button", 0}}})}}})}};
    call("POST", "/actions", actions);
  }
  const std::string& lastAnswer() const { return last_; }

 private:
  std::string base_;
  std::string session_;
  std::string last_;
};

// The part of a picture at pixel rectangle (x, y, w, h).
std::shared_ptr<Image> crop(const Image& img, int x, int y, int w, int h) {
  if (x + w > img.pixelWidth() || y + h > img.pixelHeight()) return nullptr;
  auto out = Image::blank(w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      out->mutablePixels()[static_cast<size_t>(r) * w + c] =
          img.pixels()[static_cast<size_t>(y + r) * img.pixelWidth() + x + c];
  return out;
}

class BrowserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kChromium) || !fs::exists(kChromeDriver))
      GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/setup.sh installs them)";
    char tmpl[] = "/tmp/tessara-browser-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(home_.start({besideThisProgram(TESSARA_HOME_PROGRAM), dir_.string()}, {}, dir_ / "home.log", false));
    ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "home.json") && fs::file_size(dir_ / "home.json") > 0; },
                           std::chrono::seconds(60)))
        << "the home network did not start";
    ASSERT_TRUE(app_.start({besideThisProgram(TESSARA_APP_PROGRAM), "--serve", "--after", "list"}, {"TESSARA_HOME=" + dir_.string()},
                           dir_ / "tessara.log", true));
    const auto open =
        app_.waitLine([](const std::string& l) { return l.rfind("tessara: open ", 0) == 0; }, std::chrono::seconds(150));
    ASSERT_TRUE(open) << "tessara did not serve its window: " << joined(app_.lines());
    url_ = open->substr(std::string("tessara: open ").size());
    const std::string prefix = "http://127.0.0.1:";
    const auto q = url_.find("/?token=");
    ASSERT_EQ(url_.rfind(prefix, 0), 0u) << url_;
    ASSERT_NE(q, std::string::npos) << url_;
    origin_ = url_.substr(0, q);
    token_ = url_.substr(q + 8);
    ASSERT_EQ(token_.size(), 32u);
    ASSERT_EQ(token_.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Where the run says the online camera's row and the named controls show.
    for (const auto& l : app_.lines()) {
      const auto at = l.find(" shows at ");
      if (at == std::string::npos) continue;
      double x = 0, y = 0;
      if (std::sscanf(l.c_str() + at + 10, "%lf,%lf", &x, &y) != 2) continue;
      const std::string what = l.substr(std::string("tessara: ").size(), at - std::string("tessara: ").size());
      places_[what] = {x, y};
      if (!camera_ && what.find("(camera, online)") != std::string::npos) camera_ = {x, y};
    }
  }
  void TearDown() override {
    driver_.reset();
    driverProcess_.stop();
    if (!dir_.empty()) {
      const int st = app_.stop();
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
          << "tessara did not end cleanly (status " << st << "): " << tail(dir_ / "tessara.log");
      home_.stop();
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  static std::string tail(const fs::path& file) {
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
  }
  void startBrowser() {
    const uint16_t port = freePort();
    ASSERT_TRUE(driverProcess_.start({kChromeDriver, "--port=" + std::to_string(port), "--allowed-ips=127.0.0.1"},
                                     {}, dir_ / "chromedriver.log", false));
    driver_ = std::make_unique<WebDriver>("http://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(eventually([&] { return driver_->ready(); }, std::chrono::seconds(30))) << "chromedriver not ready";
    ASSERT_TRUE(driver_->open(dir_ / "profile")) << driver_->lastAnswer();
    driver_->call("POST", "/url", {{"url", url_}});
    ASSERT_TRUE(eventually(
        [&] {
          const Value v = driver_->script("return window.tessaraWindow ? window.tessaraWindow.frames : 0;");
          return v.is_number() && v.get<double>() > 0;
        },
        std::chrono::seconds(30)))
        << "the page painted no frame";
  }
  // The page's picture of the window (the canvas sits at the page's top left, one pixel a point).
  std::shared_ptr<Image> shownWindow() {
    auto shot = driver_->screenshot();
    const Value size = driver_->script("return [window.tessaraWindow.w, window.tessaraWindow.h];");
    if (!shot || !size.is_array() || size.size() != 2) return nullptr;
    return crop(*shot, 0, 0, size[0].get<int>(), size[1].get<int>());
  }
  // The window as the application's renderer draws it now.
  std::shared_ptr<Image> renderedWindow() {
    const auto a = http("GET", origin_ + "/frame.png?token=" + token_);
    if (a.status != 200) return nullptr;
    return Image::fromPNG(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(a.body.data()), a.body.size()));
  }
  bool pageMatchesRender(double tolerance, std::shared_ptr<Image>* shown = nullptr) {
    auto s = shownWindow();
    auto r = renderedWindow();
    if (!s || !r) return false;
    const double d = platform::ui::render::meanAbsoluteDifference(*s, *r);
    if (shown) *shown = s;
    return d >= 0 && d <= tolerance;
  }
  int64_t painted() {
    const Value v = driver_->script("return window.tessaraWindow.painted;");
    return v.is_number() ? v.get<int64_t>() : -1;
  }

  fs::path dir_;
  Child home_, app_, driverProcess_;
  std::unique_ptr<WebDriver> driver_;
  std::string url_, origin_, token_;
  std::optional<std::pair<double, double>> camera_;
  std::map<std::string, std::pair<double, double>> places_;
};

// The list in the page is the list the renderer draws; a click on the online camera opens its live
// page with a moving decoded picture; the browser's back brings the list again.
TEST_F(BrowserWindow, ShowsTheListOpensTheLiveCameraAndGoesBack) {
  ASSERT_TRUE(camera_) << "no online camera on the list: " << joined(app_.lines());
  startBrowser();
  std::shared_ptr<Image> list;
  ASSERT_TRUE(eventually([&] { return pageMatchesRender(3.0, &list); }, std::chrono::seconds(30)))
      << "the page's picture does not match the window's own render";

  driver_->click(camera_->first, camera_->second);
  // The live picture sits under the navigation bar across the window's width.
  const int width = list->pixelWidth();
  const int top = 64, height = width * 9 / 16;
  std::shared_ptr<Image> first;
  int64_t firstSeq = 0;
  ASSERT_TRUE(eventually(
      [&] {
        auto s = shownWindow();
        auto region = s ? crop(*s, 0, top, width, height) : nullptr;
        if (!region || platform::ui::render::statsOf(*region).distinctColors < 64) return false;
        if (!first) {
          first = region;
          firstSeq = painted();
          return false;
        }
        // A later picture that differs: the video moves.
        return painted() > firstSeq && platform::ui::render::meanAbsoluteDifference(*first, *region) > 0.5;
      },
      std::chrono::seconds(60)))
      << "no changing live picture in the page";
  // The moving picture's rectangles come as JPEG (the first pictures of the page may come whole).
  EXPECT_TRUE(eventually(
      [&] {
        const Value jpeg = driver_->script("return window.tessaraWindow.kinds['image/jpeg'] || 0;");
        return jpeg.is_number() && jpeg.get<int>() > 0;
      },
      std::chrono::seconds(20)))
      << "the live picture's rectangles came without JPEG: "
      << driver_->script("return JSON.stringify(window.tessaraWindow);").dump();

  driver_->call("POST", "/back");
  ASSERT_TRUE(eventually(
      [&] {
        auto s = shownWindow();
        return s && platform::ui::render::meanAbsoluteDifference(*s, *list) <= 3.0;
      },
      std::chrono::seconds(30)))
      << "the list did not come back after the browser's back";
}

// Without the token nothing is served; a socket upgrade from another site's page is refused.
TEST_F(BrowserWindow, RefusesRequestsWithoutTheTokenAndOtherOrigins) {
  EXPECT_EQ(http("GET", origin_ + "/").status, 403);
  EXPECT_EQ(http("GET", origin_ + "/?token=" + std::string(32, '0')).status, 403);
  EXPECT_EQ(http("GET", origin_ + "/frame.png").status, 403);
  EXPECT_EQ(http("GET", origin_ + "/?token=" + token_).status, 200);
  auto upgrade = [&](const std::string& target, const std::string& origin) {
    return http("GET", origin_ + target, {},
                {"Connection: Upgrade", "Upgrade: websocket", "Sec-WebSocket-Version: 13",
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "Origin: " + origin})
        .status;
  };
  EXPECT_EQ(upgrade("/socket", origin_), 403);
  EXPECT_EQ(upgrade("/socket?token=" + token_, "http://evil.example"), 403);
  EXPECT_EQ(upgrade("/socket?token=" + token_, "http://127.0.0.1:1"), 403);
}

// Malformed and random messages close their own connections; the page's connection keeps its
// window and the application keeps answering.
TEST_F(BrowserWindow, SurvivesABurstOfMalformedInput) {
  startBrowser();
  std::mt19937 rng(78);
  Value burst = Value::array({"{", "[]", "null", "{\"t\":5}", "{\"t\":\"down\"}", "{\"t\":\"down\",\"x\":\"a\",\"y\":1}",
                              "{\"t\":\"painted\",\"seq\":99999999}", "{\"t\":\"hello\",\"dpr\":-1}",
                              "{\"t\":\"wheel\",\"x\":1,\"y\":1,\"dx\":1e308,\"dy\":1e400}",
                              "{\"t\":\"key\",\"k\":\"F13\"}", "{\"t\":\"nothing\"}", std::string(70000, 'x')});
  for (int i = 0; i < 20; ++i) {
    std::string s;
    const size_t n = rng() % 200;
    for (size_t k = 0; k < n; ++k) s += static_cast<char>(0x20 + rng() % 0x5f);
    burst.push_back(s);
  }
  const std::string js = R"(
    const [url, messages, done] = arguments;
    let closed = 0;
    for (const m of messages) {
      const ws = new WebSocket(url);
      ws.onopen = () => ws.send(m);
      ws.onclose = () => { if (++closed === messages.length) done(closed); };
    })";
  const std::string socketURL = "ws://127.0.0.1:" + origin_.substr(origin_.rfind(':') + 1) + "/socket?token=" + token_;
  driver_->call("POST", "/timeouts", {{"script", 60000}});
  const Value closed = driver_->asyncScript(js, Value::array({socketURL, burst}));
  ASSERT_TRUE(closed.is_number()) << driver_->lastAnswer();
  EXPECT_EQ(closed.get<size_t>(), burst.size());
  EXPECT_TRUE(app_.alive());
  EXPECT_EQ(driver_->script("return window.tessaraWindow.open;"), Value(true));
  EXPECT_TRUE(eventually([&] { return pageMatchesRender(3.0); }, std::chrono::seconds(30)));
  EXPECT_NE(tail(dir_ / "tessara.log").find("malformed message"), std::string::npos);
}

}  // namespace

namespace {

// The device password page of the local list's joinable camera: typed keys reach its field and
// the page shows them as dots; Escape goes back to the list.
TEST_F(BrowserWindow, TypesIntoThePasswordPageAndEscapesBack) {
  startBrowser();
  ASSERT_TRUE(places_.count("tab-local")) << joined(app_.lines());
  std::shared_ptr<Image> cloud;
  ASSERT_TRUE(eventually([&] { return pageMatchesRender(3.0, &cloud); }, std::chrono::seconds(30)));
  driver_->click(places_["tab-local"].first, places_["tab-local"].second);
  // The local list once the scan has listed both cameras (the second, not in the account, has its
  // join button at the right end of its row).
  std::shared_ptr<Image> local;
  ASSERT_TRUE(eventually(
      [&] {
        return pageMatchesRender(3.0, &local) && platform::ui::render::meanAbsoluteDifference(*local, *cloud) > 1 &&
               platform::ui::render::statsOf(*crop(*local, 270, 140, 50, 36)).nonBackgroundFraction > 0.2;
      },
      std::chrono::seconds(40)))
      << "the local list with a joinable camera did not show";
  driver_->click(297, 158);
  std::shared_ptr<Image> page;
  ASSERT_TRUE(eventually(
      [&] { return pageMatchesRender(3.0, &page) && platform::ui::render::meanAbsoluteDifference(*page, *local) > 3; },
      std::chrono::seconds(20)))
      << "the password page did not open";
  // The password row sits under the navigation bar and the page's prompt.
  driver_->click(200, 94);
  Value keys = Value::array();
  for (char c : std::string("secret")) {
    keys.push_back({{"type", "keyDown"}, {"value", std::string(1, c)}});
    keys.push_back({{"type", "keyUp"}, {"value", std::string(1, c)}});
  }
  driver_->call("POST", "/actions",
                {{"actions", Value::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", keys}}})}});
  std::shared_ptr<Image> typed;
  ASSERT_TRUE(eventually(
      [&] {
        if (!pageMatchesRender(3.0, &typed)) return false;
        auto before = crop(*page, 100, 76, 200, 36), after = crop(*typed, 100, 76, 200, 36);
        return platform::ui::render::meanAbsoluteDifference(*before, *after) > 1;
      },
      std::chrono::seconds(20)))
      << "the typed password did not show in the field";
  // Dots: one dark mark per character where the placeholder's grey text was.
  const auto field = crop(*typed, 100, 76, 200, 36);
  EXPECT_LT(platform::ui::render::statsOf(*field).distinctColors, 40u);

  const std::string escape = "\xee\x80\x8c";  // WebDriver's Escape key
  driver_->call("POST", "/actions",
                {{"actions", Value::array({{{"type", "key"},
                                            {"id", "keyboard"},
                                            {"actions", Value::array({{{"type", "keyDown"}, {"value", escape}},
                                                                      {{"type", "keyUp"}, {"value", escape}}})}}})}});
  EXPECT_TRUE(eventually(
      [&] {
        auto s = shownWindow();
        return s && platform::ui::render::meanAbsoluteDifference(*s, *local) <= 3.0;
      },
      std::chrono::seconds(20)))
      << "Escape did not bring the local list back";
}

}  // namespace
