// The web view's loader against pages served on 127.0.0.1: what a page shows, redirects and links
// put to the delegate, the failure codes (HTTP status, refused port, bad address, size cap, an
// untrusted certificate), and a page whose DTD or entities would reach outside.
#include <unistd.h>
#include <filesystem>

#include "UiTestFixture.h"
#include "peers/HttpPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"

using namespace platform::ui;

namespace {

// Records what the view asks and reports, in order, so that tests can compare whole lists.
struct WebViewLog : WebViewDelegate {
  std::vector<std::string> asked;
  std::vector<WebNavigationType> types;
  // One address to turn down, compared as a whole string with each address asked about.
  std::string refuse;
  int finished = 0;
  std::vector<int64_t> failures;
  bool webViewShouldStartLoad(WebView&, const std::string& url, WebNavigationType t) override {
    asked.push_back(url);
    types.push_back(t);
    return url != refuse;
  }
  void webViewDidFinishLoad(WebView&) override { ++finished; }
  void webViewDidFailLoad(WebView&, int64_t code) override { failures.push_back(code); }
};

class WebViewLoader : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Carries text that must not show (style and script), runs of white space to collapse, and a
    // link in the middle of a paragraph.
    peer.handle("/page", [](tessara::peers::HttpExchange& ex) {
      ex.respond(200,
                 "<html><head><title>Hello</title><style>p{}</style><script>x()</script></head><body>"
                 "<h1>Heading</h1><p>First   paragraph\n text.</p><ul><li>One</li><li>Two</li></ul>"
                 "<p>See <a href=\"other\">the other page</a> now.</p></body></html>",
                 "text/html");
    });
    peer.handle("/terms", [](tessara::peers::HttpExchange& ex) {
      ex.respond(200, "<title>Terms of Use</title><h1>Terms of Use</h1><p>The terms.</p>", "text/html");
    });
    peer.handle("/other", [](tessara::peers::HttpExchange& ex) {
      ex.respond(200, "<title>Other</title><p>Other text</p>", "text/html");
    });
    peer.handle("/moved", [](tessara::peers::HttpExchange& ex) {
      tessara::peers::HttpFields f;
      f.add("Location", "/page");
      ex.respond(302, "", "text/html", f);
    });
    // Points at another host, so following it would leave the test's server; the test that uses it
    // has the delegate refuse.
    peer.handle("/home", [](tessara::peers::HttpExchange& ex) {
      tessara::peers::HttpFields f;
      f.add("Location", "http://localhost/");
      ex.respond(302, "", "text/html", f);
    });
    peer.handle("/missing", [](tessara::peers::HttpExchange& ex) { ex.respond(404, "<p>gone</p>", "text/html"); });
    // 5000 bytes, above the cap of 4096 set further down.
    peer.handle("/big", [](tessara::peers::HttpExchange& ex) { ex.respond(200, std::string(5000, 'x'), "text/html"); });
    peer.handle("/dtd", [](tessara::peers::HttpExchange& ex) {
      ex.respond(200,
                 "<!DOCTYPE html SYSTEM \"http://127.0.0.1:9/evil.dtd\" [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                 "<html><head><title>T &amp; C</title></head><body><p>a&x;b</p></body></html>",
                 "text/html");
    });
    WebLoadOptions o = WebLoadOptions::fromSettings();
    o.maxBytes = 4096;
    // The options belong to the class, not to one view, so they hold for later views too until
    // TearDown() takes them back.
    WebView::setLoadOptions(o);
    view = std::make_shared<WebView>(Rect{0, 0, 320, 480});
    view->setDelegate(log);
  }
  void TearDown() override {
    // The view goes first, while the server and the delegate it was given still exist.
    view.reset();
    WebView::setLoadOptions(std::nullopt);
    UiTest::TearDown();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(peer.port()) + path; }
  bool loadEnds() {
    // Pages come over real sockets, so this waits in real time, for ten seconds at most. It is
    // true for a failed load as well; the delegate's log tells which it was.
    return platform::RunLoop::main().runUntil([&] { return !view->isLoading(); }, std::chrono::seconds(10));
  }

  tessara::peers::HttpPeer peer;
  std::shared_ptr<WebViewLog> log = std::make_shared<WebViewLog>();
  std::shared_ptr<WebView> view;
};

TEST_F(WebViewLoader, APageShowsItsTextAndLinks) {
  // True here only means that the load began. Even a malformed address returns true in the failure
  // test, with its code arriving later.
  ASSERT_TRUE(view->loadRequest(url("/page")));
  ASSERT_TRUE(loadEnds());
  EXPECT_EQ(log->finished, 1);
  EXPECT_EQ(view->pageTitle(), "Hello");
  std::vector<std::string> texts;
  for (const auto& b : view->page().blocks) texts.push_back(b.text);
  // The link splits its paragraph into three blocks, and the spaces and line break in "First
  // paragraph\n text." come down to single spaces.
  EXPECT_EQ(texts, (std::vector<std::string>{"Heading", "First paragraph text.", "One", "Two", "See", "the other page",
                                             "now."}));
  // The views for the blocks are looked for only after a layout pass.
  view->layoutIfNeeded();
  int buttons = 0, labels = 0;
  std::function<void(const View&)> walk = [&](const View& v) {
    if (dynamic_cast<const Button*>(&v)) ++buttons;
    // The test id keeps other labels out of the count, such as the one showing the title.
    if (dynamic_cast<const Label*>(&v) && v.testId() == "web-text") ++labels;
    for (auto& s : v.subviews()) walk(*s);
  };
  walk(*view);
  // Of the seven blocks, the link becomes the one button and the other six become labels.
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(labels, 6);
  // A tapped link asks the delegate as a link and loads the page it names, relative to this one.
  ASSERT_TRUE(view->followLink("the other page"));
  EXPECT_EQ(log->asked.back(), url("/other"));
  EXPECT_EQ(log->types.back(), WebNavigationType::LinkClicked);
  ASSERT_TRUE(loadEnds());
  EXPECT_EQ(view->pageTitle(), "Other");
  EXPECT_TRUE(view->canGoBack());
}

// The title is drawn above the text unless the page opens with it as its heading: then it shows
// once, in the heading.
TEST_F(WebViewLoader, APageOpeningWithItsTitleShowsItOnce) {
  // Finds the first text label depth first and gives its y within its parent, or -1 when a branch
  // has none, which makes the search go on to the next branch.
  auto firstTextY = [&] {
    view->layoutIfNeeded();
    std::function<double(const View&)> find = [&](const View& v) -> double {
      if (v.testId() == "web-text") return v.frame().y();
      for (auto& s : v.subviews())
        if (double y = find(*s); y >= 0) return y;
      return -1;
    };
    return find(*view);
  };
  ASSERT_TRUE(view->loadRequest(url("/page")));
  ASSERT_TRUE(loadEnds());
  // Measured before the second load, which replaces the page's views.
  const double underTitle = firstTextY();
  ASSERT_TRUE(view->loadRequest(url("/terms")));
  ASSERT_TRUE(loadEnds());
  EXPECT_EQ(view->pageTitle(), "Terms of Use");
  const double headingFirst = firstTextY();
  EXPECT_GE(underTitle, 24) << "\"Hello\" is drawn above the heading \"Heading\"";
  EXPECT_LT(headingFirst, underTitle) << "no title band over a heading repeating it";
}

TEST_F(WebViewLoader, ARedirectAsksTheDelegateFirst) {
  ASSERT_TRUE(view->loadRequest(url("/moved")));
  ASSERT_TRUE(loadEnds());
  // The delegate is asked twice for one load: for the address requested and again for the
  // redirect's target, already made absolute.
  EXPECT_EQ(log->asked, (std::vector<std::string>{url("/moved"), url("/page")}));
  EXPECT_EQ(log->types.back(), WebNavigationType::Other);
  EXPECT_EQ(view->currentURL(), url("/page"));
  EXPECT_EQ(view->pageTitle(), "Hello");
  // Refused, the redirect is not followed and the load ends as cancelled.
  log->refuse = "http://localhost/";
  ASSERT_TRUE(view->loadRequest(url("/home")));
  ASSERT_TRUE(loadEnds());
  EXPECT_EQ(log->asked.back(), "http://localhost/");
  EXPECT_EQ(log->failures, std::vector<int64_t>{-999});
  // The refused load leaves the earlier page's address in place.
  EXPECT_EQ(view->currentURL(), url("/page"));
}

TEST_F(WebViewLoader, FailuresEndWithTheirCodes) {
  struct Row {
    const char* name;
    std::string address;
    int64_t code;
  };
  // The rows cover an answer that came but is not accepted, a connection that cannot be made, and
  // addresses that are never fetched at all.
  const Row rows[] = {
      {"httpStatus", url("/missing"), kWebErrorHTTPStatus},           {"tooBig", url("/big"), -1103},
      {"refusedPort", "http://127.0.0.1:1/", kWebErrorCannotConnect}, {"badAddress", "http://[bad/", kWebErrorBadURL},
      {"otherScheme", "ftp://127.0.0.1/x", kWebErrorBadURL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // One view and one log serve all rows, so the list is emptied to make sure that each load
    // reports exactly one failure.
    log->failures.clear();
    ASSERT_TRUE(view->loadRequest(row.address));
    ASSERT_TRUE(loadEnds());
    ASSERT_EQ(log->failures.size(), 1u);
    EXPECT_EQ(log->failures[0], row.code);
  }
}

TEST_F(WebViewLoader, ACertificateNobodyTrustsFailsTheLoad) {
  // The root is made for this test, so no trust store on the machine knows it.
  tessara::peers::TestCA ca("Web View Test Root");
  tessara::peers::HttpPeer::Options o;
  o.tls = true;
  o.certificate = ca.issue({"pages.web.test"});
  tessara::peers::HttpPeer tls(o);
  tls.handle("/p", [](tessara::peers::HttpExchange& ex) { ex.respond(200, "<title>Secure</title>", "text/html"); });
  WebLoadOptions options = WebLoadOptions::fromSettings();
  // The entry has the form host:port:address and sends the name to loopback without a DNS lookup.
  // The name has to be kept because the certificate is issued to it.
  options.resolve = {"pages.web.test:" + std::to_string(tls.port()) + ":127.0.0.1"};
  // Replaces the fixture's options, so the small size cap no longer applies in this test.
  WebView::setLoadOptions(options);
  const std::string address = "https://pages.web.test:" + std::to_string(tls.port()) + "/p";
  ASSERT_TRUE(view->loadRequest(address));
  ASSERT_TRUE(loadEnds());
  ASSERT_EQ(log->failures.size(), 1u);
  EXPECT_EQ(log->failures[0], -1202);
  // With the test root trusted, the same page loads.
  const auto root = std::filesystem::temp_directory_path() / ("webview-root-" + std::to_string(::getpid()) + ".pem");
  // The file must be there before the load that names it as its CA file; the process id in its
  // name keeps parallel runs apart.
  ca.writeRoot(root);
  options.caFile = root.string();
  WebView::setLoadOptions(options);
  ASSERT_TRUE(view->loadRequest(address));
  ASSERT_TRUE(loadEnds());
  EXPECT_EQ(view->pageTitle(), "Secure");
  std::filesystem::remove(root);
}

TEST_F(WebViewLoader, APageNeverLoadsItsDtdOrOutsideEntities) {
  ASSERT_TRUE(view->loadRequest(url("/dtd")));
  ASSERT_TRUE(loadEnds());
  // The built-in entity is still decoded, so turning outside entities away does not switch off
  // entities as such.
  EXPECT_EQ(view->pageTitle(), "T & C");
  // Lines of a passwd file commonly start with "root:", so that text in a block would show that
  // the file had been read in.
  for (const auto& b : view->page().blocks) EXPECT_EQ(b.text.find("root:"), std::string::npos) << b.text;
}

TEST(WebAddresses, ReferencesResolveAgainstThePage) {
  // The base has a port, a folder, a query and a fragment, so each line below shows which of these
  // a reference keeps.
  const std::string base = "https://h.test:8443/a/b/page.html?q=1#f";
  EXPECT_EQ(resolveWebAddress(base, "http://x/y"), "http://x/y");
  EXPECT_EQ(resolveWebAddress(base, "//o.test/z"), "https://o.test/z");
  EXPECT_EQ(resolveWebAddress(base, "/root"), "https://h.test:8443/root");
  // Only the last part of the path is replaced, and the old query and fragment go with it.
  EXPECT_EQ(resolveWebAddress(base, "next.html"), "https://h.test:8443/a/b/next.html");
  // A query alone keeps the page's path but drops its old query and fragment; a fragment alone, on
  // the next line, keeps the query too.
  EXPECT_EQ(resolveWebAddress(base, "?p=2"), "https://h.test:8443/a/b/page.html?p=2");
  EXPECT_EQ(resolveWebAddress(base, "#g"), "https://h.test:8443/a/b/page.html?q=1#g");
  EXPECT_EQ(resolveWebAddress("https://h.test", "x"), "https://h.test/x");
  // This base has no host or path to build on, so the result is empty.
  EXPECT_EQ(resolveWebAddress("about:blank", "x"), "");
}

// Without a loader nothing leaves the process: the load waits for whoever finishes it.
TEST_F(WebViewLoader, WithoutALoaderNothingIsFetched) {
  // Undoes the options from SetUp(), which are what gives the view a loader.
  WebView::setLoadOptions(std::nullopt);
  ASSERT_TRUE(view->loadRequest(url("/page")));
  // The predicate never holds, so the loop runs for the full 200 ms and gives a stray request time
  // to arrive.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(view->isLoading());
  EXPECT_EQ(peer.requestCount("/page"), 0u);
}

}  // namespace
