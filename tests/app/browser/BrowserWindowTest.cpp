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
#include "platform/foundation/Settings.h"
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
    }
    posix_spawn_file_actions_addopen(&fa, 2, errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Output that is not read goes to the log as well (the home network's lines are its log).
    if (!captureOut) posix_spawn_file_actions_adddup2(&fa, 2, 1);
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
  // A browser whose page area is exactly width x height (headless windows have a minimum width,
  // so the size is set through the browser's device emulation).
  bool open(const fs::path& profile, int width, int height) {
    Value args = Value::array(
        {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
         "--window-size=" + std::to_string(std::max(width, 500)) + "," + std::to_string(height + 100),
         "--force-device-scale-factor=1", "--no-first-run", "--no-default-browser-check",
         "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-default-apps",
         "--disable-extensions", "--force-color-profile=srgb",
         // Nothing leaves loopback: every other name fails to resolve.
         "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1", "--user-data-dir=" + profile.string()});
    Value caps = {{"capabilities",
                   {{"alwaysMatch",
                     {{"browserName", "chrome"}, {"goog:chromeOptions", {{"binary", kChromium}, {"args", args}}}}}}}};
    const Value v = call("POST", "/session", caps, false);
    if (!v.is_object() || !v.contains("sessionId")) return false;
    session_ = v["sessionId"].get<std::string>();
    return viewport(width, height);
  }
  bool viewport(int width, int height) {
    call("POST", "/goog/cdp/execute",
         {{"cmd", "Emulation.setDeviceMetricsOverride"},
          {"params", {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}}});
    const Value size = script("return [document.documentElement.clientWidth, innerHeight];");
    return size.is_array() && size.size() == 2 && size[0] == width && size[1] == height;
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
  // A finger's drag in page pixels: down, moved in steps, up.
  void drag(double x0, double y0, double x1, double y1, int steps = 12) {
    Value moves = Value::array({{{"type", "pointerMove"},
                                 {"duration", 0},
                                 {"x", static_cast<int>(x0)},
                                 {"y", static_cast<int>(y0)},
                                 {"origin", "viewport"}},
                                {{"type", "pointerDown"}, {"button", 0}}});
    for (int i = 1; i <= steps; ++i)
      moves.push_back({{"type", "pointerMove"},
                       {"duration", 25},
                       {"x", static_cast<int>(x0 + (x1 - x0) * i / steps)},
                       {"y", static_cast<int>(y0 + (y1 - y0) * i / steps)},
                       {"origin", "viewport"}});
    moves.push_back({{"type", "pointerUp"}, {"button", 0}});
    call("POST", "/actions",
         {{"actions", Value::array({{{"type", "pointer"},
                                     {"id", "mouse"},
                                     {"parameters", {{"pointerType", "mouse"}}},
                                     {"actions", moves}}})}});
  }
  // Keys typed one by one (WebDriver's key values: "\xee\x80\x8c" is Escape).
  void keys(const std::string& text) {
    Value actions = Value::array();
    for (size_t i = 0; i < text.size();) {
      size_t n = 1;
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0xF0)
        n = 4;
      else if (c >= 0xE0)
        n = 3;
      else if (c >= 0xC0)
        n = 2;
      const std::string key = text.substr(i, n);
      actions.push_back({{"type", "keyDown"}, {"value", key}});
      actions.push_back({{"type", "keyUp"}, {"value", key}});
      i += n;
    }
    call("POST", "/actions",
         {{"actions", Value::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", actions}}})}});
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

// What /views.json says of a view: where it shows in the window's points and what a touch at its
// centre reaches.
struct Shown {
  std::string cls, id, text, picture, hit;
  double x = 0, y = 0, w = 0, h = 0;
  bool reaches = false;
  double midX() const { return x + w / 2; }
  double midY() const { return y + h / 2; }
  std::string where() const {
    char b[160];
    std::snprintf(b, sizeof b, "%s \"%s\"%s%s at (%.0f,%.0f %.0fx%.0f)", cls.c_str(), text.c_str(),
                  id.empty() ? "" : " #", id.c_str(), x, y, w, h);
    return b;
  }
};

class BrowserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kChromium) || !fs::exists(kChromeDriver))
      GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/setup.sh installs them)";
    char tmpl[] = "/tmp/tessara-browser-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // The home network, then `tessara --serve` with the arguments; the address it prints.
  void launch(const std::vector<std::string>& appArgs) {
    ASSERT_TRUE(home_.start({besideThisProgram(TESSARA_HOME_PROGRAM), dir_.string()}, {}, dir_ / "home.log", false));
    ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "home.json") && fs::file_size(dir_ / "home.json") > 0; },
                           std::chrono::seconds(60)))
        << "the home network did not start";
    std::vector<std::string> args = {besideThisProgram(TESSARA_APP_PROGRAM), "--serve"};
    args.insert(args.end(), appArgs.begin(), appArgs.end());
    ASSERT_TRUE(app_.start(args, {"TESSARA_HOME=" + dir_.string(), "ALSOFT_DRIVERS=null"}, dir_ / "tessara.log", true));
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
      if (!url_.empty()) {
        const int st = app_.stop();
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
            << "tessara did not end cleanly (status " << st << "): " << tail(dir_ / "tessara.log");
      }
      app_.stop();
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
  // A browser with a page area of width x height on the window's page.
  void startBrowser(int width = 400, int height = 600) {
    const uint16_t port = freePort();
    ASSERT_TRUE(driverProcess_.start({kChromeDriver, "--port=" + std::to_string(port), "--allowed-ips=127.0.0.1"},
                                     {}, dir_ / "chromedriver.log", false));
    driver_ = std::make_unique<WebDriver>("http://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(eventually([&] { return driver_->ready(); }, std::chrono::seconds(30))) << "chromedriver not ready";
    ASSERT_TRUE(driver_->open(dir_ / "profile", width, height)) << driver_->lastAnswer();
    driver_->call("POST", "/url", {{"url", url_}});
    ASSERT_TRUE(eventually(
        [&] {
          const Value v = driver_->script("return window.tessaraWindow ? window.tessaraWindow.frames : 0;");
          return v.is_number() && v.get<double>() > 0;
        },
        std::chrono::seconds(30)))
        << "the page painted no frame";
  }
  // Where a point of the window is on the page (the canvas is scaled to fit the viewport).
  std::pair<double, double> onPage(double x, double y) {
    const Value t = driver_->script("const t = window.tessaraWindow; return [t.left, t.top, t.fit];");
    if (!t.is_array() || t.size() != 3) return {-1, -1};
    return {t[0].get<double>() + x * t[2].get<double>(), t[1].get<double>() + y * t[2].get<double>()};
  }
  void clickWindow(double x, double y) {
    const auto [px, py] = onPage(x, y);
    driver_->click(px, py);
  }
  void dragWindow(double x0, double y0, double x1, double y1) {
    const auto a = onPage(x0, y0), b = onPage(x1, y1);
    driver_->drag(a.first, a.second, b.first, b.second);
  }
  // What the page's canvas holds: the window's picture as the page painted it, at the pixels the
  // server drew it with.
  std::shared_ptr<Image> shownWindow() {
    const Value url = driver_->script("return document.getElementById('screen').toDataURL('image/png');");
    if (!url.is_string()) return nullptr;
    const std::string s = url.get<std::string>();
    const auto comma = s.find(',');
    if (comma == std::string::npos) return nullptr;
    auto png = platform::crypto::base64Decode(std::string_view(s).substr(comma + 1));
    return png ? Image::fromPNG(*png) : nullptr;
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
    if (!s || !r || s->pixelWidth() != r->pixelWidth() || s->pixelHeight() != r->pixelHeight()) return false;
    const double d = platform::ui::render::meanAbsoluteDifference(*s, *r);
    if (shown) *shown = s;
    return d >= 0 && d <= tolerance;
  }
  int64_t painted() {
    const Value v = driver_->script("return window.tessaraWindow.painted;");
    return v.is_number() ? v.get<int64_t>() : -1;
  }
  // The views the window shows (within its bounds unless all), from /views.json.
  std::vector<Shown> views(bool all = false) {
    std::vector<Shown> out;
    const auto a = http("GET", origin_ + "/views.json?token=" + token_);
    const Value list = Value::parse(a.body, nullptr, false);
    if (a.status != 200 || !list.is_array()) return out;
    const Value size = driver_ ? driver_->script("return [window.tessaraWindow.w, window.tessaraWindow.h];")
                               : Value::array({100000, 100000});
    const double W = size.is_array() && size.size() == 2 ? size[0].get<double>() : 100000;
    const double H = size.is_array() && size.size() == 2 ? size[1].get<double>() : 100000;
    for (const auto& v : list) {
      Shown s{v.value("class", ""), v.value("id", ""), v.value("text", ""), v.value("picture", ""), v.value("hit", "")};
      s.x = v.value("x", 0.0);
      s.y = v.value("y", 0.0);
      s.w = v.value("w", 0.0);
      s.h = v.value("h", 0.0);
      s.reaches = v.value("reaches", false);
      if (!all && (s.midX() < 0 || s.midY() < 0 || s.midX() > W || s.midY() > H)) continue;
      out.push_back(s);
    }
    return out;
  }
  std::optional<Shown> find(const std::function<bool(const Shown&)>& match, bool all = false) {
    for (const auto& v : views(all))
      if (match(v)) return v;
    return std::nullopt;
  }
  static std::function<bool(const Shown&)> text(const std::string& t) {
    return [t](const Shown& v) { return v.text == t; };
  }
  static std::function<bool(const Shown&)> id(const std::string& i) {
    return [i](const Shown& v) { return v.id == i; };
  }
  bool shows(const std::function<bool(const Shown&)>& match, std::chrono::seconds deadline = std::chrono::seconds(20)) {
    return eventually([&] { return find(match).has_value(); }, deadline);
  }
  // A person's click on what shows (where it is drawn), then what it must lead to. A control that
  // is drawn but does nothing fails the test with its name, its place and what the touch reached.
  void press(const std::function<bool(const Shown&)>& what, const std::string& name,
             const std::function<bool()>& leadsTo, const std::string& expected,
             std::chrono::seconds deadline = std::chrono::seconds(20)) {
    std::optional<Shown> v;
    ASSERT_TRUE(eventually([&] { return (v = find(what)).has_value(); }, std::chrono::seconds(30)))
        << name << " does not show; the window shows: " << shownTexts();
    // A person waits for a page to come to rest (a page slides in, the screen is still for a moment;
    // a live picture never is) and for the spinner over it to go before touching what is under it.
    settle();
    std::optional<Shown> before;
    eventually(
        [&] {
          before = v;
          v = find(what);
          return v && before && v->x == before->x && v->y == before->y && v->hit != "ProgressHUD";
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(v) << name << " went away";
    clickWindow(v->midX(), v->midY());
    ASSERT_TRUE(eventually(leadsTo, deadline))
        << "a click on " << name << " (" << v->where() << ", a touch there reaches " << v->hit
        << (v->reaches ? "" : ": not the control") << ") did not lead to " << expected
        << "; the window shows: " << shownTexts();
  }
  void settle() {
    int64_t seen = painted();
    auto still = Clock::now();
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end && Clock::now() - still < std::chrono::milliseconds(600)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (const int64_t now = painted(); now != seen) {
        seen = now;
        still = Clock::now();
      }
    }
  }
  std::string shownTexts() {
    std::string all;
    for (const auto& v : views())
      if (!v.text.empty() || !v.id.empty()) all += " [" + v.where() + "]";
    return all;
  }
  void escape() { driver_->keys("\xee\x80\x8c"); }
  size_t homeLogLines(const std::string& prefix) {
    std::ifstream in(dir_ / "home.log");
    size_t n = 0;
    for (std::string l; std::getline(in, l);) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // The page fits its viewport: the window and the page's own controls inside it, no scrollbar.
  void expectFits(const std::string& where) {
    const Value m = driver_->script(R"(
      const d = document.documentElement, c = document.getElementById('screen').getBoundingClientRect();
      const r = [...document.querySelectorAll('#bar button')].map((b) => b.getBoundingClientRect());
      return { vw: d.clientWidth, vh: d.clientHeight, sw: d.scrollWidth, sh: d.scrollHeight,
               c: [c.left, c.top, c.right, c.bottom],
               b: r.map((x) => [x.left, x.top, x.right, x.bottom]), fit: window.tessaraWindow.fit };)");
    ASSERT_TRUE(m.is_object()) << driver_->lastAnswer();
    const double vw = m["vw"].get<double>(), vh = m["vh"].get<double>();
    EXPECT_LE(m["sw"].get<double>(), vw) << where << ": the page scrolls sideways";
    EXPECT_LE(m["sh"].get<double>(), vh) << where << ": the page scrolls down";
    auto inside = [&](const Value& r) {
      return r[0].get<double>() >= 0 && r[1].get<double>() >= 0 && r[2].get<double>() <= vw && r[3].get<double>() <= vh;
    };
    EXPECT_TRUE(inside(m["c"])) << where << ": the window is cut off: " << m.dump();
    for (const auto& b : m["b"]) EXPECT_TRUE(inside(b)) << where << ": a control of the page is cut off: " << m.dump();
    // The window uses the room: one side of it reaches (nearly) across the viewport.
    const double cw = m["c"][2].get<double>() - m["c"][0].get<double>();
    const double ch = m["c"][3].get<double>() - m["c"][1].get<double>();
    EXPECT_TRUE(cw >= vw * 0.85 || ch >= vh * 0.8) << where << ": the window is small in its page: " << m.dump();
  }
  // The page as the browser shows it, kept where TESSARA_BROWSER_SHOTS names a folder.
  void keepScreenshot(const std::string& name) {
    const char* folder = std::getenv("TESSARA_BROWSER_SHOTS");
    if (!folder || !*folder) return;
    const Value v = driver_->call("GET", "/screenshot");
    if (!v.is_string()) return;
    auto png = platform::crypto::base64Decode(v.get<std::string>());
    if (!png) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::ofstream(fs::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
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
  launch({"--after", "list"});
  ASSERT_TRUE(camera_) << "no online camera on the list: " << joined(app_.lines());
  startBrowser();
  std::shared_ptr<Image> list;
  ASSERT_TRUE(eventually([&] { return pageMatchesRender(3.0, &list); }, std::chrono::seconds(30)))
      << "the page's picture does not match the window's own render";

  clickWindow(camera_->first, camera_->second);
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
  launch({"--after", "list"});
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
  launch({"--after", "list"});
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
  launch({"--after", "list"});
  startBrowser();
  ASSERT_TRUE(places_.count("tab-local")) << joined(app_.lines());
  std::shared_ptr<Image> cloud;
  ASSERT_TRUE(eventually([&] { return pageMatchesRender(3.0, &cloud); }, std::chrono::seconds(30)));
  clickWindow(places_["tab-local"].first, places_["tab-local"].second);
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
  clickWindow(297, 158);
  std::shared_ptr<Image> page;
  ASSERT_TRUE(eventually(
      [&] { return pageMatchesRender(3.0, &page) && platform::ui::render::meanAbsoluteDifference(*page, *local) > 3; },
      std::chrono::seconds(20)))
      << "the password page did not open";
  // The password row sits under the navigation bar and the page's prompt.
  clickWindow(200, 94);
  Value keys = Value::array();
  for (char c : std::string("secret")) {
    keys.push_back({{"type", "keyDown"}, {"value", std::string(1, c)}});
    keys.push_back({{"type", "keyUp"}, {"value", std::string(1, c)}});
  }
  driver_->call("POST", "/actions",
                {{"actions", Value::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", keys}}})}});
  // The field as the window draws it once every key is taken: the page paints the window's changes
  // in patches, and a loaded machine can show one while the keys are still coming.
  std::shared_ptr<Image> typed;
  ASSERT_TRUE(eventually(
      [&] {
        if (!pageMatchesRender(3.0, &typed)) return false;
        auto before = crop(*page, 100, 76, 200, 36), after = crop(*typed, 100, 76, 200, 36);
        if (platform::ui::render::meanAbsoluteDifference(*before, *after) <= 1) return false;
        const auto drawn = renderedWindow();
        return drawn && platform::ui::render::meanAbsoluteDifference(*crop(*drawn, 106, 82, 188, 24),
                                                                     *crop(*typed, 106, 82, 188, 24)) < 0.5;
      },
      std::chrono::seconds(20)))
      << "the typed password did not show in the field";
  // Dots: one dark mark per character where the placeholder's grey text was. The field's inside
  // only: its focus ring around the edge is drawn smoothed and brings shades of its own.
  const auto field = crop(*typed, 106, 82, 188, 24);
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

namespace {

// The demo account, as the home network serves it.
std::string demo(const std::string& key) {
  return platform::stringValue(platform::settings("peers").value("demo", Value::object()), key);
}

// The name of the account's online camera, as the home network serves it.
std::string demoCamera() {
  const Value demo = platform::settings("peers").value("demo", Value::object());
  return platform::stringValue(demo.value("camera", Value::object()), "name");
}

// The documented serve path walked as a person walks it, on the page's picture only: every click is
// at a page position where the control is drawn, every key is typed, lists are dragged. A control
// that is drawn but cannot be pressed fails the walk with its name and what the touch reached.
class BrowserWalk : public BrowserWindow {
 protected:
  std::function<bool()> showing(const std::function<bool(const Shown&)>& match) {
    return [this, match] { return find(match).has_value(); };
  }
  std::function<bool()> gone(const std::function<bool(const Shown&)>& match) {
    return [this, match] { return !find(match).has_value(); };
  }
  // The what-is-new pages of a first start, followed link by link.
  void leaveWhatIsNew() {
    // Its page comes from the content server: a person waits for its link before reading on.
    eventually([&] { return find(id("web-link")) || !find(id("newfeature-web")); }, std::chrono::seconds(30));
    for (int i = 0; i < 5; ++i) {
      auto link = find(id("web-link"));
      if (!link) return;
      const std::string name = "the what-is-new page's \"" + link->text + "\"";
      const std::string was = link->text;
      ASSERT_NO_FATAL_FAILURE(press(
          id("web-link"), name,
          [&] {
            auto now = find(id("web-link"));
            return !now || now->text != was;
          },
          "the next page"));
    }
  }
  void signIn() {
    ASSERT_NO_FATAL_FAILURE(press(
        id("signin-email"), "the e-mail field", [] { return true; }, ""));
    driver_->keys(demo("account"));
    ASSERT_NO_FATAL_FAILURE(press(
        id("signin-password"), "the password field", [] { return true; }, ""));
    driver_->keys(demo("password"));
  }
  // A drag up the list scrolls it (a row further down comes up) without opening what is under the
  // finger; a drag down brings the first rows back.
  void dragTheList(const std::string& first, const std::string& further, double x, double from, double to) {
    auto before = find(text(further), true);
    ASSERT_TRUE(before) << further << " is not in the list: " << shownTexts();
    dragWindow(x, from, x, to);
    ASSERT_TRUE(eventually(
        [&] {
          auto after = find(text(further), true);
          return after && after->y <= before->y - (from - to) / 2;
        },
        std::chrono::seconds(10)))
        << "dragging the list up did not scroll it: " << shownTexts();
    ASSERT_TRUE(find(id("listtableView"))) << "the drag opened a page: " << shownTexts();
    dragWindow(x, to, x, from + 60);
    ASSERT_TRUE(eventually(
        [&] {
          auto row = find(text(first));
          return row && row->y > 40 && row->y < 140;
        },
        std::chrono::seconds(10)))
        << "dragging the list down did not bring its first row back: " << shownTexts();
    ASSERT_TRUE(find(id("listtableView"))) << "the drag opened a page: " << shownTexts();
  }
  // The page's picture keeps changing while nothing is touched (a live picture, a count-down).
  bool pictureMoves(std::chrono::seconds deadline) {
    auto first = shownWindow();
    const int64_t seq = painted();
    return first && eventually(
                        [&] {
                          auto now = shownWindow();
                          // A count-down's ring is a few hundred pixels of the window.
                          return now && painted() > seq && now->pixelWidth() == first->pixelWidth() &&
                                 now->pixels() != first->pixels();
                        },
                        deadline);
  }
  // Motion detection switched on and applied on the camera's settings, then read back on the
  // settings page: its row no longer says "Off". `back` leaves the motion page.
  void applyMotionDetection(const std::function<void()>& back) {
    const auto aSwitch = [](const Shown& v) { return v.cls == "Switch" && v.reaches; };
    ASSERT_NO_FATAL_FAILURE(press(text("Motion Detection"), "the settings' Motion Detection row", showing(aSwitch),
                                  "the motion detection page with its switch"));
    ASSERT_NO_FATAL_FAILURE(press(aSwitch, "the motion detection switch", showing(text("Apply")), "the Apply panel"));
    ASSERT_NO_FATAL_FAILURE(press(text("Apply"), "Apply", gone(text("Apply")), "the change applied"));
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_TRUE(shows(text("Motion Detection"))) << "back did not return to the settings: " << shownTexts();
    ASSERT_TRUE(eventually(
        [&] {
          auto row = find(text("Motion Detection"));
          if (!row) return false;
          for (const auto& v : views())
            if (v.cls == "Label" && v.y > row->y && v.y < row->y + row->h + 24 && std::abs(v.x - row->x) < 2)
              return v.text != "Off";
          return false;
        },
        std::chrono::seconds(20)))
        << "motion detection still shows Off after it was applied: " << shownTexts();
  }
  // The navigation bar's own back (its left button, where the page draws it).
  std::function<bool(const Shown&)> barBack(double left) {
    return [left](const Shown& v) {
      return v.cls == "Button" && v.reaches && v.y >= 0 && v.y + v.h <= 44.5 && v.x >= left && v.x < left + 60;
    };
  }
};

TEST_F(BrowserWalk, ThePhonePathAsAPersonWalksIt) {
  launch({"--describe-views"});
  startBrowser(390, 844);
  ASSERT_NO_FATAL_FAILURE(expectFits("phone 390x844"));
  keepScreenshot("phone-390x844-start.png");
  ASSERT_NO_FATAL_FAILURE(leaveWhatIsNew());
  if (!find(id("signin-email")))
    ASSERT_NO_FATAL_FAILURE(press(id("tab-remote"), "the Cloud tab", showing(id("signin-email")), "the sign-in page"));

  // Signed in, the cloud asks to agree to its changed terms: a page from the content server that
  // can also be left (leaving declines and signs out).
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(press(id("signin-button"), "Sign In", showing(id("consents-web")), "the changed terms page",
                                std::chrono::seconds(60)));
  ASSERT_TRUE(shows(text("Terms of Use"), std::chrono::seconds(30))) << "the terms did not load: " << shownTexts();
  ASSERT_TRUE(shows(text("Agree"))) << shownTexts();
  keepScreenshot("phone-390x844-terms.png");
  escape();
  ASSERT_TRUE(shows(id("signin-button"))) << "Escape did not leave the terms page: " << shownTexts();
  if (find(text("OK")))
    ASSERT_NO_FATAL_FAILURE(press(text("OK"), "the alert's OK", gone(text("OK")), "the alert gone"));
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(press(id("signin-button"), "Sign In", showing(text("Agree")), "the changed terms page",
                                std::chrono::seconds(60)));
  ASSERT_NO_FATAL_FAILURE(press(text("Agree"), "Agree", showing(text("Living room router")), "the cloud device list",
                                std::chrono::seconds(60)));
  keepScreenshot("phone-390x844-list.png");

  ASSERT_NO_FATAL_FAILURE(dragTheList(demoCamera(), "Hallway", 160, 460, 160));

  // The camera's live page, its Menu, the camera settings: a setting changed and applied.
  ASSERT_NO_FATAL_FAILURE(press(text(demoCamera()), "the camera's row", showing(id("live-picture")), "the live page",
                                std::chrono::seconds(30)));
  EXPECT_TRUE(pictureMoves(std::chrono::seconds(30))) << "the live picture does not move in the page";
  keepScreenshot("phone-390x844-live.png");
  ASSERT_NO_FATAL_FAILURE(
      press(text("Menu"), "the live page's Menu", showing(id("feature_setting")), "the device menu"));
  ASSERT_NO_FATAL_FAILURE(
      press(id("feature_setting"), "the menu's Settings", showing(text("Motion Detection")), "the camera settings"));
  ASSERT_NO_FATAL_FAILURE(applyMotionDetection(
      [&] { press(barBack(0), "the motion page's back", showing(text("Event Triggers")), "the camera settings"); }));

  // Back to the list; the router page opened and closed again and again, then a change applied.
  for (int i = 0; i < 4 && !find(text("Living room router")); ++i) {
    escape();
    eventually(showing(text("Living room router")), std::chrono::seconds(5));
  }
  ASSERT_TRUE(shows(text("Living room router"))) << "back did not reach the list: " << shownTexts();
  for (int visit = 1; visit <= 12; ++visit) {
    SCOPED_TRACE("router visit " + std::to_string(visit));
    ASSERT_NO_FATAL_FAILURE(press(text("Living room router"), "the router's row", showing(text("LAN")),
                                  "the router page", std::chrono::seconds(40)));
    ASSERT_NO_FATAL_FAILURE(
        press(barBack(0), "the router page's back", showing(id("listtableView")), "the device list"));
  }
  ASSERT_NO_FATAL_FAILURE(press(text("Living room router"), "the router's row", showing(text("LAN")), "the router page",
                                std::chrono::seconds(40)));
  ASSERT_NO_FATAL_FAILURE(press(text("LAN"), "the router's LAN row", showing(id("wifi-5g-switch")), "the Wi-Fi page"));
  ASSERT_NO_FATAL_FAILURE(
      press(id("wifi-5g-switch"), "the 5 GHz switch", showing(text("OK")), "the notice that changes wait for Apply"));
  ASSERT_NO_FATAL_FAILURE(press(text("OK"), "the notice's OK", gone(text("OK")), "the notice gone"));
  ASSERT_NO_FATAL_FAILURE(
      press(barBack(0), "the Wi-Fi page's back", showing(text("Apply")), "the router page offering Apply"));
  const size_t applied = homeLogLines("router: /goform/form_apply");
  ASSERT_NO_FATAL_FAILURE(press(text("Apply"), "the router's Apply", showing(text("Yes")), "the restart question"));
  ASSERT_NO_FATAL_FAILURE(press(
      text("Yes"), "Yes", [&] { return homeLogLines("router: /goform/form_apply") > applied; },
      "the apply reaching the router (home.log)", std::chrono::seconds(30)));
  // The restart's count-down ring moves in the page as it does in the window.
  EXPECT_TRUE(pictureMoves(std::chrono::seconds(10))) << "the count-down stays frozen in the page";
  EXPECT_TRUE(eventually([&] { return pageMatchesRender(6.0); }, std::chrono::seconds(10)));
  keepScreenshot("phone-390x844-router-restart.png");

  // The window turned: still all of it in the page.
  const Value size = driver_->script("return [window.tessaraWindow.w, window.tessaraWindow.h];");
  const Value rotate = driver_->script("return document.getElementById('rotate').getBoundingClientRect().toJSON();");
  ASSERT_TRUE(rotate.is_object());
  driver_->click(rotate["x"].get<double>() + rotate["width"].get<double>() / 2,
                 rotate["y"].get<double>() + rotate["height"].get<double>() / 2);
  eventually([&] { return driver_->script("return [window.tessaraWindow.w, window.tessaraWindow.h];") != size; },
             std::chrono::seconds(5));
  eventually([&] { return pageMatchesRender(6.0); }, std::chrono::seconds(10));
  ASSERT_NO_FATAL_FAILURE(expectFits("phone after Rotate"));
  keepScreenshot("phone-390x844-rotated.png");
}

TEST_F(BrowserWalk, TheTabletPathAsAPersonWalksIt) {
  launch({"--describe-views", "--tablet"});
  startBrowser(1024, 768);
  ASSERT_NO_FATAL_FAILURE(expectFits("tablet 1024x768"));
  keepScreenshot("tablet-1024x768-start.png");
  ASSERT_NO_FATAL_FAILURE(leaveWhatIsNew());
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(press(
      id("signin-button"), "Sign In", [&] { return find(text("Living room router")) || find(text("Agree")); },
      "the cloud device list (or the terms)", std::chrono::seconds(60)));
  if (find(text("Agree")))
    ASSERT_NO_FATAL_FAILURE(press(text("Agree"), "Agree", showing(text("Living room router")), "the cloud device list",
                                  std::chrono::seconds(60)));
  keepScreenshot("tablet-1024x768-list.png");
  ASSERT_NO_FATAL_FAILURE(dragTheList(demoCamera(), "Hallway", 160, 600, 250));

  ASSERT_NO_FATAL_FAILURE(press(text(demoCamera()), "the camera's row", showing(id("live-picture")), "the live page",
                                std::chrono::seconds(30)));
  EXPECT_TRUE(pictureMoves(std::chrono::seconds(30))) << "the live picture does not move in the page";
  keepScreenshot("tablet-1024x768-live.png");
  const auto settings = [](const Shown& v) { return v.text == "Settings" && v.x >= 320 && v.y < 44; };
  ASSERT_NO_FATAL_FAILURE(
      press(settings, "the page bar's Settings", showing(text("Motion Detection")), "the camera settings"));
  ASSERT_NO_FATAL_FAILURE(applyMotionDetection(
      [&] { press(barBack(321), "the motion page's back", showing(text("Event Triggers")), "the camera settings"); }));

  // The router's page opened and closed (another device's page in its place) again and again.
  for (int visit = 1; visit <= 6; ++visit) {
    SCOPED_TRACE("router visit " + std::to_string(visit));
    ASSERT_NO_FATAL_FAILURE(press(text("Living room router"), "the router's row", showing(id("status-table")),
                                  "the router's status page", std::chrono::seconds(40)));
    ASSERT_NO_FATAL_FAILURE(press(text(demoCamera()), "the camera's row", showing(id("live-picture")),
                                  "the camera's live page", std::chrono::seconds(30)));
  }
  ASSERT_NO_FATAL_FAILURE(press(text("Living room router"), "the router's row", showing(id("status-table")),
                                "the router's status page", std::chrono::seconds(40)));
  ASSERT_NO_FATAL_FAILURE(press(settings, "the page bar's Settings", showing(id("settings-5g-switch")),
                                "the router settings", std::chrono::seconds(40)));
  ASSERT_NO_FATAL_FAILURE(
      press(id("settings-5g-switch"), "the 5 GHz switch", showing(text("Apply")), "the Apply panel"));
  const size_t applied = homeLogLines("router: /goform/form_apply");
  ASSERT_NO_FATAL_FAILURE(press(text("Apply"), "the router's Apply", showing(text("OK")), "the restart question"));
  ASSERT_NO_FATAL_FAILURE(press(
      text("OK"), "OK", [&] { return homeLogLines("router: /goform/form_apply") > applied; },
      "the apply reaching the router (home.log)", std::chrono::seconds(30)));
  EXPECT_TRUE(pictureMoves(std::chrono::seconds(10))) << "the count-down stays frozen in the page";
  keepScreenshot("tablet-1024x768-router-restart.png");

  // A larger page, then the window turned.
  ASSERT_TRUE(driver_->viewport(1366, 1024));
  eventually([&] { return pageMatchesRender(6.0); }, std::chrono::seconds(10));
  ASSERT_NO_FATAL_FAILURE(expectFits("tablet 1366x1024"));
  keepScreenshot("tablet-1366x1024.png");
  ASSERT_TRUE(driver_->viewport(1024, 768));
  const Value rotate = driver_->script("return document.getElementById('rotate').getBoundingClientRect().toJSON();");
  ASSERT_TRUE(rotate.is_object());
  driver_->click(rotate["x"].get<double>() + rotate["width"].get<double>() / 2,
                 rotate["y"].get<double>() + rotate["height"].get<double>() / 2);
  eventually([&] { return pageMatchesRender(6.0); }, std::chrono::seconds(10));
  ASSERT_NO_FATAL_FAILURE(expectFits("tablet after Rotate"));
  keepScreenshot("tablet-1024x768-rotated.png");
}

}  // namespace
