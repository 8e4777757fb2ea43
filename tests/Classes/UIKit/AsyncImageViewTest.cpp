// The picture loaders over real sockets against the simulated HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>

#include "Classes/UIKit/AsyncImageSupport.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/AsyncImageView_iPad.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "peers/HttpPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Render.h"

using namespace platform::ui;
using tessara::peers::HttpExchange;
using tessara::peers::HttpFields;
using tessara::peers::HttpPeer;
namespace fs = std::filesystem;

namespace {

platform::RunLoop& loop() {
  return platform::RunLoop::main();
}

const Color kRed = Color::rgba(1, 0, 0);
const Color kGreen = Color::rgba(0, 1, 0);
const Color kBlue = Color::rgba(0, 0, 1);

// A small PNG of one colour, padded after its end chunk to exactly `size` bytes when asked (a
// decoder stops at the end chunk, so the picture stays the same).
std::string png(Color c, size_t size = 160) {
  auto bytes = render::encodePNG(*Image::withColor(c, {4, 4}));
  std::string s(bytes.begin(), bytes.end());
  if (size > s.size()) s.resize(size, '\0');
  return s;
}

std::string jpeg(Color c) {
  const int w = 16, h = 16;
  std::vector<uint8_t> rgb(w * h * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = static_cast<uint8_t>(c.r * 255);
    rgb[i + 1] = static_cast<uint8_t>(c.g * 255);
    rgb[i + 2] = static_cast<uint8_t>(c.b * 255);
  }
  tjhandle t = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(t, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0);
  std::string s(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(t);
  return s;
}

bool near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.05 && std::abs(a.g - b.g) < 0.05 && std::abs(a.b - b.b) < 0.05 && a.a > 0.9;
}

struct Delegate : AsyncImageViewDelegate {
  int calls = 0;
  bool last = false;
  void didLoadAsyncImageView(AsyncImageView&, bool success) override {
    ++calls;
    last = success;
  }
};

struct TabletDelegate : AsyncImageViewDelegate_iPad {
  int finishes = 0;
  void onImageLodingFinish() override { ++finishes; }
};

// The picture a loader shows: the image of its last image view, if any.
ImagePtr shownPicture(View& v) {
  for (auto it = v.subviews().rbegin(); it != v.subviews().rend(); ++it)
    if (auto iv = std::dynamic_pointer_cast<ImageView>(*it)) return iv->image();
  return nullptr;
}

std::vector<std::string> g_trace;
std::mutex g_traceMu;
void captureTrace(const char* line) {
  std::lock_guard lk(g_traceMu);
  g_trace.emplace_back(line);
}

class AsyncImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop().useVirtualClock(true);
    removeCopies();
  }
  void TearDown() override {
    loop().runUntilIdle();
    removeCopies();
  }
  static void removeCopies() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(platform::paths::documentsDirectory(), ec))
      fs::remove_all(e.path(), ec);
  }
  static void servePicture(HttpPeer& peer, const std::string& path, std::string body, std::string type = "image/png") {
    peer.handle(path, [body, type](HttpExchange& ex) { ex.respond(200, body, type); });
  }
  std::shared_ptr<AsyncImageView> makeView() {
    auto v = std::make_shared<AsyncImageView>(Rect{0, 0, 80, 60});
    v->setDelegate(delegate);
    return v;
  }
  bool waitForCall(int n = 1) {
    return loop().runUntil([&] { return delegate->calls >= n; });
  }

  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

// Credentials, case rules and bare names: what the server sees and what is drawn.
TEST_F(AsyncImageViewTest, UrlTable) {
  HttpPeer peer;
  peer.requireAuth(HttpPeer::Auth::Basic, "admin", "Secret:1", "cam", "/Basic/");
  peer.requireAuth(HttpPeer::Auth::Digest, "admin", "Secret:1", "cam", "/Digest/");
  for (const char* path : {"/Basic/Snap.PNG", "/Digest/Snap.PNG", "/Mixed/Case.png"})
    servePicture(peer, path, png(kGreen));
  const std::string hostPort = "127.0.0.1:" + std::to_string(peer.port());

  struct Case {
    std::string url;
    bool notDoLowerCase;
    std::string path, query;
    bool success;
  } cases[] = {
      {"http://admin:Secret:1@" + hostPort + "/Basic/Snap.PNG", false, "/Basic/Snap.PNG", "", true},
      {"HTTP://admin:Secret:1@" + hostPort + "/Digest/Snap.PNG", false, "/Digest/Snap.PNG", "", true},
      {"http://admin:wrong@" + hostPort + "/Digest/Snap.PNG", false, "/Digest/Snap.PNG", "", false},
      {"http://" + hostPort + "/Basic/Snap.PNG", false, "/Basic/Snap.PNG", "", false},
      {"HTTP://" + hostPort + "/Mixed/Case.png?Sig=AbC%2Fx&Expires=9", false, "/Mixed/Case.png",
       "Sig=AbC%2Fx&Expires=9", true},
      {"http://" + hostPort + "/Mixed/Case.png?K=Q", true, "/Mixed/Case.png", "K=Q", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    peer.clearLog();
    delegate->calls = 0;
    auto view = makeView();
    view->setNotDoLowerCase(c.notDoLowerCase);
    view->loadImageFromURL(c.url, nullptr, false);
    EXPECT_EQ(view->urlStr().find("Secret"), std::string::npos);
    ASSERT_TRUE(waitForCall());
    EXPECT_EQ(delegate->last, c.success);
    auto last = peer.lastRequest();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->path, c.path);
    EXPECT_EQ(last->query, c.query);
    EXPECT_EQ(last->authorized, c.success);
    auto shown = shownPicture(*view);
    EXPECT_EQ(shown != nullptr, c.success);
    if (shown) {
      EXPECT_TRUE(near(shown->pixelAt(1, 1), kGreen));
    }
  }

  // A bare name is the file of that name in the documents folder: drawn, nothing requested, no
  // report (nothing was loaded).
  peer.clearLog();
  delegate->calls = 0;
  const std::string mac = "00626e4f1a2b";
  ASSERT_TRUE(platform::paths::writeFileAtomically(platform::paths::documentsDirectory() / mac, png(kBlue)));
  auto bare = makeView();
  bare->loadImageFromURL(mac, nullptr, true);
  auto shown = shownPicture(*bare);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(near(shown->pixelAt(1, 1), kBlue));
  EXPECT_FALSE(bare->isLoading());
  // A name that is not a plain file name is refused, and a missing file is a failed load.
  for (const std::string& bad : std::vector<std::string>{"../" + mac, "a/b", "missing-file"}) {
    auto v = makeView();
    v->loadImageFromURL(bad, nullptr, true);
    EXPECT_EQ(shownPicture(*v), nullptr) << bad;
  }
  loop().runUntilIdle();
  EXPECT_EQ(delegate->calls, 3);
  EXPECT_FALSE(delegate->last);
  EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(AsyncImageViewTest, CopyIsWrittenOnceAndDrawnWithoutARequest) {
  HttpPeer peer;
  servePicture(peer, "/pic.jpg", jpeg(kRed), "image/jpeg");
  auto view = makeView();
  view->loadImageFromURL(peer.url("/pic.jpg"), nullptr, true);
  EXPECT_TRUE(view->loadingView() && view->loadingView()->isAnimating());
  ASSERT_TRUE(waitForCall());
  EXPECT_TRUE(delegate->last);
  EXPECT_EQ(view->loadingView(), nullptr);
  auto copy = AsyncImageSupport::cachePathForURL(peer.url("/pic.jpg"));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(fs::exists(*copy));
  EXPECT_TRUE(near(shownPicture(*view)->pixelAt(8, 8), kRed));

  auto again = makeView();
  again->loadImageFromURL(peer.url("/pic.jpg"), nullptr, true);
  EXPECT_FALSE(again->isLoading());
  ASSERT_TRUE(shownPicture(*again));
  EXPECT_EQ(peer.requestCount("/pic.jpg"), 1u);
  // A copy that holds no picture is fetched again and replaced.
  ASSERT_TRUE(platform::paths::writeFileAtomically(*copy, "not a picture"));
  auto refetch = makeView();
  refetch->loadImageFromURL(peer.url("/pic.jpg"), nullptr, true);
  ASSERT_TRUE(waitForCall(2));
  EXPECT_TRUE(delegate->last);
  EXPECT_EQ(peer.requestCount("/pic.jpg"), 2u);
  EXPECT_TRUE(refetch->drawImage(*copy));
  // Another URL with the same file name has a copy of its own.
  servePicture(peer, "/other/pic.jpg", jpeg(kGreen), "image/jpeg");
  auto other = makeView();
  other->loadImageFromURL(peer.url("/other/pic.jpg"), nullptr, true);
  ASSERT_TRUE(waitForCall(3));
  EXPECT_TRUE(near(shownPicture(*other)->pixelAt(8, 8), kGreen));
}

TEST_F(AsyncImageViewTest, ByteThresholds) {
  HttpPeer peer;
  // General loader: 99 bytes fail, 100 succeed.
  for (size_t n : {99, 100}) {
    SCOPED_TRACE(n);
    servePicture(peer, "/g" + std::to_string(n), png(kGreen, n));
    delegate->calls = 0;
    auto defaultView = std::make_shared<View>(Rect{0, 0, 80, 60});
    auto view = makeView();
    view->loadImageFromURL(peer.url("/g" + std::to_string(n)), defaultView, false);
    ASSERT_TRUE(waitForCall());
    EXPECT_EQ(delegate->last, n >= 100);
    EXPECT_EQ(defaultView->superview().get() == view.get(), n < 100);
  }
  // Tablet loader: 128 bytes store and draw nothing and report nothing; 129 bytes do all three.
  for (size_t n : {128, 129}) {
    SCOPED_TRACE(n);
    const std::string path = "/t" + std::to_string(n);
    servePicture(peer, path, png(kGreen, n));
    auto tablet = std::make_shared<TabletDelegate>();
    auto view = std::make_shared<AsyncImageView_iPad>(Rect{0, 0, 57, 57});
    view->setAsyncImageViewDelegate(tablet);
    auto defaultView = std::make_shared<View>();
    view->loadImageFromURL(peer.url(path), defaultView, false, true);
    EXPECT_EQ(view->viewWithTag(AsyncImageView_iPad::kDefaultImageTag), defaultView);
    EXPECT_EQ(defaultView->frame(), view->bounds());
    EXPECT_TRUE(view->viewWithTag(AsyncImageView_iPad::kLoadingViewTag));
    ASSERT_TRUE(loop().runUntil([&] { return !view->isLoading(); }));
    loop().runUntilIdle();
    EXPECT_EQ(view->viewWithTag(AsyncImageView_iPad::kLoadingViewTag), nullptr);
    EXPECT_EQ(tablet->finishes, n > 128 ? 1 : 0);
    EXPECT_EQ(defaultView->superview().get() == view.get(), n <= 128);
    EXPECT_EQ(fs::exists(*AsyncImageView_iPad::getFilePathByURL(peer.url(path))), n > 128);
    EXPECT_EQ(shownPicture(*view) != nullptr, n > 128);
  }
  // Enough bytes that are no picture: nothing drawn, stored or reported either.
  peer.handle("/t-text", [](HttpExchange& ex) { ex.respond(200, std::string(300, 'z'), "image/png"); });
  auto tablet = std::make_shared<TabletDelegate>();
  auto view = std::make_shared<AsyncImageView_iPad>(Rect{0, 0, 57, 57});
  view->setAsyncImageViewDelegate(tablet);
  auto defaultView = std::make_shared<View>();
  view->loadImageFromURL(peer.url("/t-text"), defaultView, false, true);
  ASSERT_TRUE(loop().runUntil([&] { return !view->isLoading(); }));
  loop().runUntilIdle();
  EXPECT_EQ(tablet->finishes, 0);
  EXPECT_EQ(defaultView->superview().get(), view.get());
  EXPECT_TRUE(view->allFilePaths().empty());
  EXPECT_FALSE(fs::exists(*AsyncImageView_iPad::getFilePathByURL(peer.url("/t-text"))));
}

// Every way a load can go wrong leaves the default picture and tells the delegate exactly once.
TEST_F(AsyncImageViewTest, FailuresKeepTheDefaultPictureAndReportOnce) {
  HttpPeer peer;
  HttpPeer::Fault close{HttpPeer::Misbehaviour::CloseMidBody};
  close.bytes = 200;
  peer.misbehave("/close", close);
  peer.misbehave("/stall", {HttpPeer::Misbehaviour::Stall});
  peer.serveEndlessChunked("/endless", std::string(64 * 1024, 'x'), std::chrono::milliseconds(1), "image/png");
  peer.handle("/notpicture", [](HttpExchange& ex) { ex.respond(200, std::string(500, 'z'), "image/png"); });

  tessara::peers::TestCA ours, foreign("Foreign Root");
  HttpPeer::Options tls;
  tls.tls = true;
  tls.certificate = foreign.issue({"pictures.cloud.test"});
  HttpPeer impostor(tls);
  servePicture(impostor, "/p.png", png(kGreen));
  const fs::path caFile =
      ours.writeRoot(fs::temp_directory_path() / ("pictures-ca-" + std::to_string(::getpid()) + ".pem"));

  struct Case {
    std::string name;
    std::string url;
    std::function<void()> drive;  // what moves the load to its end
    AsyncImageFetch::NetworkOptions net;
  };
  std::vector<Case> cases = {
      {"404", peer.url("/missing.png"), [] {}, {}},
      {"close mid-body", peer.url("/close"), [] {}, {}},
      {"stall",
       peer.url("/stall"),
       [&] {
         ASSERT_TRUE(loop().runUntil([&] { return peer.requestCount("/stall") >= 1; }));
         loop().advanceSeconds(AsyncImageFetch::timeoutSeconds() - 1);
         loop().runUntilIdle();
         EXPECT_EQ(delegate->calls, 0);  // not before the time-out
         loop().advanceSeconds(1.5);
       },
       {}},
      {"endless body", peer.url("/endless"), [] {}, {}},
      {"no picture", peer.url("/notpicture"), [] {}, {}},
      {"refused connection", "http://127.0.0.1:1/x.png", [] {}, {}},
      {"foreign certificate",
       "https://pictures.cloud.test:" + std::to_string(impostor.port()) + "/p.png",
       [] {},
       {{"pictures.cloud.test:" + std::to_string(impostor.port()) + ":127.0.0.1"}, caFile.string()}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->calls = 0;
    auto view = makeView();
    view->setNetworkOptions(c.net);
    auto defaultView = std::make_shared<View>(Rect{0, 0, 80, 60});
    view->loadImageFromURL(c.url, defaultView, true);
    c.drive();
    ASSERT_TRUE(waitForCall());
    loop().runUntilIdle();
    loop().advanceSeconds(AsyncImageFetch::timeoutSeconds() * 2);
    loop().runUntilIdle();
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_FALSE(delegate->last);
    EXPECT_EQ(defaultView->superview().get(), view.get());
    EXPECT_EQ(view->loadingView(), nullptr);
    EXPECT_EQ(shownPicture(*view), nullptr);
  }
  EXPECT_EQ(impostor.requestCount(), 0u);  // nothing was sent to the impostor
  // No copy of a failed load was kept.
  for (const auto& e : fs::directory_iterator(platform::paths::documentsDirectory()))
    ADD_FAILURE() << "unexpected copy " << e.path();
  fs::remove(caFile);
}

TEST_F(AsyncImageViewTest, TrustedServerNameAndDeviceAddressOverHttps) {
  tessara::peers::TestCA ca;
  HttpPeer::Options named;
  named.tls = true;
  named.certificate = ca.issue({"pictures.cloud.test"});
  HttpPeer server(named);
  servePicture(server, "/p.png", png(kGreen));
  const fs::path caFile =
      ca.writeRoot(fs::temp_directory_path() / ("pictures-ca2-" + std::to_string(::getpid()) + ".pem"));
  auto view = makeView();
  view->setNetworkOptions({{"pictures.cloud.test:" + std::to_string(server.port()) + ":127.0.0.1"}, caFile.string()});
  view->loadImageFromURL("https://pictures.cloud.test:" + std::to_string(server.port()) + "/p.png", nullptr, false);
  ASSERT_TRUE(waitForCall());
  EXPECT_TRUE(delegate->last);
  fs::remove(caFile);

  // A device on a loopback address with its own certificate: the device policy, Digest answered.
  HttpPeer::Options tls;
  tls.tls = true;
  HttpPeer device(tls);
  device.requireAuth(HttpPeer::Auth::Digest, "admin", "pw");
  servePicture(device, "/snapshot.jpg", jpeg(kBlue), "image/jpeg");
  auto cam = makeView();
  cam->loadImageFromURL("https://admin:pw@127.0.0.1:" + std::to_string(device.port()) + "/snapshot.jpg", nullptr,
                        false);
  ASSERT_TRUE(waitForCall(2));
  EXPECT_TRUE(delegate->last);
  EXPECT_TRUE(device.lastRequest()->tls);
}

TEST_F(AsyncImageViewTest, KeyAndCookieHeadersOnlyWhenSetAndNeverTraced) {
  HttpPeer peer;
  peer.requireAuth(HttpPeer::Auth::Basic, "viewer", "TopSecretPw");
  servePicture(peer, "/a.png", png(kGreen));
  g_trace.clear();
  mytrace::setSink(&captureTrace);
  const uint64_t mask = mytrace::mask();
  mytrace::setMask(~0ull);

  auto plain = makeView();
  plain->loadImageFromURL("http://viewer:TopSecretPw@127.0.0.1:" + std::to_string(peer.port()) + "/a.png", nullptr,
                          false);
  ASSERT_TRUE(waitForCall());
  auto r = peer.lastRequest("/a.png");
  ASSERT_TRUE(r);
  for (const auto& [name, value] : r->headers.list) {
    EXPECT_EQ(name.find("x-amz"), std::string::npos) << name;
    EXPECT_NE(name, "Cookie");
  }

  auto keyed = makeView();
  keyed->setDectyptKey("CustomerKey-0123456789");
  keyed->setLRCookie("SessionCookie42");
  keyed->loadImageFromURL("http://viewer:TopSecretPw@127.0.0.1:" + std::to_string(peer.port()) + "/a.png", nullptr,
                          false);
  ASSERT_TRUE(waitForCall(2));
  r = peer.lastRequest("/a.png");
  ASSERT_TRUE(r);
  const auto expected = AsyncImageSupport::customerKeyHeaders("CustomerKey-0123456789");
  for (const auto& [name, value] : expected) EXPECT_EQ(r->header(name), value) << name;
  EXPECT_EQ(r->header("Cookie"), "uid=SessionCookie42");

  mytrace::setMask(mask);
  mytrace::setSink(nullptr);
  ASSERT_FALSE(g_trace.empty());
  const std::string secrets[] = {"TopSecretPw", "CustomerKey", expected.at("x-amz-server-side-encryption-customer-key"),
                                 "SessionCookie42"};
  for (const auto& line : g_trace)
    for (const auto& s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
}

// A load started while another runs cancels it: only the new picture is drawn, once.
TEST_F(AsyncImageViewTest, NewLoadCancelsTheRunningOne) {
  HttpPeer peer;
  const std::string red = png(kRed, 300);
  std::atomic<bool> halfSent{false}, sawClientGone{false};
  peer.handle("/slow.png", [&](HttpExchange& ex) {
    HttpFields f;
    f.add("Content-Type", "image/png");
    f.add("Content-Length", std::to_string(red.size()));
    ex.writeHead(200, f);
    ex.write(red.substr(0, 150));
    halfSent = true;
    for (int i = 0; i < 2000 && !ex.clientGone(); ++i) ex.sleepFor(std::chrono::milliseconds(5));
    sawClientGone = ex.clientGone();
    ex.write(red.substr(150));
  });
  servePicture(peer, "/fast.png", png(kGreen));
  auto view = makeView();
  view->loadImageFromURL(peer.url("/slow.png"), nullptr, true);
  ASSERT_TRUE(loop().runUntil([&] { return halfSent.load(); }));
  loop().runUntilIdle();
  view->loadImageFromURL(peer.url("/fast.png"), nullptr, true);
  ASSERT_TRUE(waitForCall());
  ASSERT_TRUE(loop().runUntil([&] { return sawClientGone.load(); }));
  loop().runUntilIdle();
  EXPECT_EQ(delegate->calls, 1);
  EXPECT_TRUE(delegate->last);
  int pictures = 0;
  for (const auto& v : view->subviews())
    if (auto iv = std::dynamic_pointer_cast<ImageView>(v)) {
      ++pictures;
      EXPECT_TRUE(near(iv->image()->pixelAt(1, 1), kGreen));
    }
  EXPECT_EQ(pictures, 1);
  EXPECT_FALSE(fs::exists(*AsyncImageSupport::cachePathForURL(peer.url("/slow.png"))));
}

TEST_F(AsyncImageViewTest, DestroyedViewStopsItsLoad) {
  HttpPeer peer;
  peer.misbehave("/stall", {HttpPeer::Misbehaviour::Stall});
  {
    auto view = makeView();
    view->loadImageFromURL(peer.url("/stall"), nullptr, true);
    ASSERT_TRUE(loop().runUntil([&] { return peer.requestCount("/stall") >= 1; }));
  }
  EXPECT_TRUE(loop().runUntil([&] { return peer.openConnections() == 0; }));
  loop().advanceSeconds(AsyncImageFetch::timeoutSeconds() * 2);
  loop().runUntilIdle();
  EXPECT_EQ(delegate->calls, 0);
}

TEST_F(AsyncImageViewTest, TabletEmptyURLShowsNoIconAndRemoveCacheDeletesOnlyItsOwnCopies) {
  HttpPeer peer;
  auto view = std::make_shared<AsyncImageView_iPad>(Rect{0, 0, 57, 57});
  view->loadImageFromURL(std::optional<std::string>{});
  EXPECT_TRUE(view->subviews().empty());
  view->loadImageFromURL(std::string());
  auto icon = shownPicture(*view);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->name(), "no_icon");
  EXPECT_FALSE(icon->isPlaceholder());
  EXPECT_EQ(peer.requestCount(), 0u);

  servePicture(peer, "/Icons/A.png", png(kRed, 200));
  servePicture(peer, "/icons/b.png", png(kGreen, 200));
  auto a = std::make_shared<AsyncImageView_iPad>(Rect{0, 0, 57, 57});
  auto b = std::make_shared<AsyncImageView_iPad>(Rect{0, 0, 57, 57});
  // The icon load lower-cases scheme and host only: the path keeps its case.
  a->loadImageFromURL(std::optional<std::string>("HTTP://127.0.0.1:" + std::to_string(peer.port()) + "/Icons/A.png"));
  b->loadImageFromURL(peer.url("/icons/b.png"), nullptr, true, false);
  ASSERT_TRUE(loop().runUntil([&] { return !a->isLoading() && !b->isLoading(); }));
  EXPECT_EQ(peer.requestCount("/Icons/A.png"), 1u);
  ASSERT_EQ(a->allFilePaths().size(), 1u);
  ASSERT_EQ(b->allFilePaths().size(), 1u);
  const fs::path other = platform::paths::documentsDirectory() / "user-file.txt";
  ASSERT_TRUE(platform::paths::writeFileAtomically(other, "keep me"));
  const auto aCopy = a->allFilePaths()[0], bCopy = b->allFilePaths()[0];
  a->removeCache();
  EXPECT_FALSE(fs::exists(aCopy));
  EXPECT_TRUE(fs::exists(bCopy));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(a->allFilePaths().empty());
}

TEST_F(AsyncImageViewTest, DecodesPngAndJpegFromMemory) {
  auto view = makeView();
  const std::string p = png(kBlue), j = jpeg(kRed);
  EXPECT_TRUE(view->drawImageFromData(std::span(reinterpret_cast<const uint8_t*>(p.data()), p.size())));
  EXPECT_TRUE(near(shownPicture(*view)->pixelAt(0, 0), kBlue));
  EXPECT_TRUE(view->drawImageFromData(std::span(reinterpret_cast<const uint8_t*>(j.data()), j.size())));
  EXPECT_TRUE(near(shownPicture(*view)->pixelAt(0, 0), kRed));
  auto iv = std::dynamic_pointer_cast<ImageView>(view->subviews().back());
  EXPECT_EQ(iv->contentMode(), ContentMode::ScaleAspectFit);
  EXPECT_EQ(iv->frame(), view->bounds());
  // Truncated, foreign and oversize pictures are refused without drawing.
  std::string bomb = p;
  bomb[16] = bomb[17] = bomb[20] = bomb[21] = '\x7f';  // IHDR: 2 billion by 2 billion
  for (const std::string& bad : {p.substr(0, 40), j.substr(0, 60), std::string("GIF89a....."), bomb})
    EXPECT_FALSE(view->drawImageFromData(std::span(reinterpret_cast<const uint8_t*>(bad.data()), bad.size())));
  EXPECT_EQ(view->subviews().size(), 2u);
  view->clearImage();
  EXPECT_EQ(view->subviews().size(), 1u);
  EXPECT_TRUE(near(shownPicture(*view)->pixelAt(0, 0), kRed));
}

TEST(AsyncImageSupportTls, DevicesOnPrivateOrLoopbackAddressesGetTheDevicePolicy) {
  using platform::net::TlsTrust;
  struct Case {
    std::string url;
    TlsTrust trust;
  } cases[] = {
      {"https://127.0.0.1:8443/a", TlsTrust::Device},
      {"https://192.168.1.20/a", TlsTrust::Device},
      {"https://10.0.0.1/a", TlsTrust::Device},
      {"https://172.16.5.5/a", TlsTrust::Device},
      {"https://172.32.0.1/a", TlsTrust::System},
      {"https://169.254.1.1/a", TlsTrust::Device},
      {"https://[::1]:443/a", TlsTrust::Device},
      {"https://[fd00::1]/a", TlsTrust::Device},
      {"https://8.8.8.8/a", TlsTrust::System},
      {"https://images.cloud.example/a", TlsTrust::System},
      {"https://192.168.1.20.evil.example/a", TlsTrust::System},
  };
  for (const auto& c : cases) EXPECT_EQ(AsyncImageSupport::tlsPolicyForURL(c.url).trust, c.trust) << c.url;
  EXPECT_EQ(AsyncImageSupport::percentEscaped("http://h/a b/é?q=%41"), "http://h/a%20b/%C3%A9?q=%41");
}

}  // namespace
