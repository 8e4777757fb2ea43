/*
 * Downloads a list of news items from the user's cloud site, shows it as a table and opens a
 * tapped item in a web view. getNews starts a connection whose Download gathers the bytes and
 * hands itself to downloadEnded, which has the body parsed, swaps the list and runs the waiting
 * callbacks. Both addresses go through trustedSite, so an unlisted host yields no request. The
 * user default "newsQueryTime" links page and counter: viewWillAppear stamps it, getNewsNumber
 * counts items dated after it. The list page must be owned by a shared_ptr, because its methods
 * call shared_from_this.
 */
#include "SettingNewsController.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "NewsFeedParser.h"
#include "libs/TessaraServiceIntegrator/CloudHostRules.h"
#include "libs/TessaraServiceIntegrator/OpenAccessAPI.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

// A news file is a few kilobytes; anything far larger is not one.
constexpr uint64_t kMaxNewsBytes = 1u << 20;
constexpr double kNewsTimeoutSeconds = 20;

// The cloud client's network options: the trusted host suffixes, and in tests the names and trust
// anchors of the simulated cloud.
OpenAccessAPI::NetOptions cloudOptions() {
  // The hub's own options win when every link of the chain exists; otherwise they are built from
  // the settings.
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub && hub->tsi() && hub->tsi()->cloudNetOptions()) return *hub->tsi()->cloudNetOptions();
  return OpenAccessAPI::NetOptions::fromSettings();
}

// Reads and checks the stored host anew on each call, so a site changed at a later sign-in counts
// from the next address on.
std::optional<std::string> trustedSite() {
  const std::string host = platform::UserDefaults::standard().stringForKey("oa_usersite");
  if (host.empty() || !cloudhost::isTrustedHost(host, cloudOptions().trustedSuffixes)) return std::nullopt;
  return host;
}

// Escapes what may not stand in a path, once; "/" keeps separating the link's folders.
std::string escapePath(const std::string& link) {
  // The loop variable is an unsigned char because std::isalnum needs a non-negative value and c >>
  // 4 must stay within 0 to 15. A space (0x20) becomes "%20". A "%" is escaped too, so a link that
  // already holds "%20" comes out as "%2520", and "?" becomes "%3F", so a link cannot add a query.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : link) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// One download of the news file: collects the answer and tells the page once it ended.
class SettingNewsController::Download : public platform::net::UrlConnectionDelegate {
 public:
  explicit Download(std::weak_ptr<SettingNewsController> page) : page_(std::move(page)) {}
  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse& r) override {
    status = r.statusCode;
    // The body restarts with each response, so it holds only bytes that belong to the latest
    // status.
    body.clear();
  }
  void didReceiveData(platform::net::UrlConnection& c, std::span<const uint8_t> bytes) override {
    // Checked before the append, so body never grows past 1048576 bytes: exactly that many still
    // fit, one more ends the download. failed must be set before end(), because downloadEnded
    // reads it during that call.
    if (body.size() + bytes.size() > kMaxNewsBytes) {
      c.cancel();
      failed = true;
      end();
      return;
    }
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  void didFinishLoading(platform::net::UrlConnection&) override { end(); }
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override {
    failed = true;
    end();
  }

  // Stays 0 until a response arrives, which can never pass for the 200 that downloadEnded asks
  // for.
  long status = 0;
  bool failed = false;
  std::vector<uint8_t> body;

 private:
  // If the page is already gone the result is dropped, and no callback runs.
  void end() {
    if (auto p = page_.lock()) p->downloadEnded(*this);
  }
  // Weak because the page owns this object through download_; a strong pointer would keep both
  // alive forever.
  std::weak_ptr<SettingNewsController> page_;
};

std::shared_ptr<SettingNewsController> SettingNewsController::initWithNibName() {
  return std::make_shared<SettingNewsController>();
}

SettingNewsController::SettingNewsController() : ViewController("SettingNewsController") {}

SettingNewsController::~SettingNewsController() {
  if (connection_) connection_->cancel();
}

// Parses strictly: with leniency off a month 13 is refused instead of rolling into the next year.
// ICU answers in milliseconds, so "1970/01/02 00:00" gives 86400000 and the method returns 86400.
std::optional<double> SettingNewsController::newsDate(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8("yyyy/MM/dd HH:mm"), icu::Locale::getRoot(), status);
  if (U_FAILURE(status)) return std::nullopt;
  // The formatter takes ownership of the zone. Without it the text would be read in the device's
  // own time zone.
  formatter.adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
  formatter.setLenient(false);
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  icu::ParsePosition pos(0);
  const UDate ms = formatter.parse(input, pos);
  // The error index is -1 after a good parse. The second test refuses text left over after the
  // date, such as trailing seconds.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) return std::nullopt;
  return ms / 1000.0;
}

int64_t SettingNewsController::countNewerThan(const Value& records, double lastVisit) {
  int64_t count = 0;
  if (!records.is_array()) return 0;
  for (const auto& r : records) {
    const auto date = newsDate(platform::stringValue(r, "date"));
    // A record whose date does not read is left out of the count, and one dated exactly at
    // lastVisit counts as seen.
    if (date && *date > lastVisit) ++count;
  }
  return count;
}

std::optional<std::string> SettingNewsController::newsFileAddress() {
  auto site = trustedSite();
  if (!site) return std::nullopt;
  return "https://" + *site + kNewsFilePath;
}

std::optional<std::string> SettingNewsController::itemAddress(const std::string& link) {
  auto site = trustedSite();
  // An empty link would otherwise give the address of the news folder itself.
  if (!site || link.empty()) return std::nullopt;
  return "https://" + *site + kNewsFolder + escapePath(link);
}

// The callback is queued before anything can fail, so it hears of a missing site as well, in that
// case before getNews returns. Callbacks of a download replaced here stay queued and get the
// result of the new one.
void SettingNewsController::getNews(std::function<void(bool)> done) {
  if (done) waiting_.push_back(std::move(done));
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
  auto url = newsFileAddress();
  if (!url) {
    showFailure();
    // Moved out first so that a callback may call getNews again without changing the vector being
    // walked.
    auto waiting = std::move(waiting_);
    for (auto& w : waiting) w(false);
    return;
  }
  const auto options = cloudOptions();
  platform::net::UrlRequest request;
  request.url = *url;
  request.timeoutSeconds = kNewsTimeoutSeconds;
  // The resolver and CA file come from the same options as the trusted suffixes, so the host check
  // and the connection agree on the cloud they mean.
  request.resolve = options.resolve;
  request.tls.caFile = options.caFile;
  // The file is always on the site itself.
  request.followRedirects = false;
  download_ = std::make_shared<Download>(std::static_pointer_cast<SettingNewsController>(shared_from_this()));
  connection_ = platform::net::UrlConnection::start(std::move(request), download_);
}

// Holds a strong reference to the page throughout, since a callback may release the last other
// one. The connection is cleared before the callbacks run, so isLoading() is already false for
// them and they may start another download.
void SettingNewsController::downloadEnded(const Download& d) {
  auto self = shared_from_this();
  connection_.reset();
  // The order matters: the body is parsed only after a completed transfer with status 200, and any
  // earlier miss leaves the list untouched.
  const bool replaced = !d.failed && d.status == 200 && showNewsFile(d.body);
  if (!replaced) showFailure();
  // d is this very object, so it must not be used after this reset.
  download_.reset();
  auto waiting = std::move(waiting_);
  for (auto& w : waiting) w(replaced);
}

bool SettingNewsController::showNewsFile(std::span<const uint8_t> file) {
  auto parsed = newsfeed::parse(file);
  // A body that is no news file (an error page answered 200, a cut-off file) keeps the list.
  if (!parsed.wellFormed) return false;
  newsArray_ = std::move(parsed.records);
  // The table reads newsArray_ through the data source, so the reload follows the swap. There is
  // no table yet when the file was fetched for the count before the view was loaded.
  if (mainTable_) mainTable_->reloadData();
  return true;
}

void SettingNewsController::showFailure() {
  auto presenter = myUIString::sharedInstance();
  // Repeated failures do not stack alerts while one with this tag is still up.
  if (presenter->hasAlertTagged(kNewsFailAlertTag)) return;
  presenter->errorAlert("", platform::localizedString("ERR_MSG_NEWS_FAIL"), {}, kNewsFailAlertTag);
}

void SettingNewsController::getNewsNumber(std::function<void(int64_t)> completion) {
  // The closure is stored in the page's own waiting_, so a strong pointer here would form a cycle.
  // Once the page is gone, completion is not called.
  std::weak_ptr<SettingNewsController> weak = std::static_pointer_cast<SettingNewsController>(shared_from_this());
  getNews([weak, completion = std::move(completion)](bool) {
    auto self = weak.lock();
    if (!self) return;
    auto& d = platform::UserDefaults::standard();
    // Without a recorded visit the limit is 0, so each item dated after the start of 1970 counts.
    // The count runs after a failed download too, over the list held so far.
    const double lastVisit = d.hasKey("newsQueryTime") ? d.doubleForKey("newsQueryTime") : 0;
    self->latestNewsCount_ = countNewerThan(self->newsArray_, lastVisit);
    if (completion) completion(self->latestNewsCount_);
  });
}

void SettingNewsController::loadView() {
  mainTable_ = account::setTablePageView(*this, TableViewStyle::Plain, "news-table");
}

void SettingNewsController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingNewsController>(shared_from_this());
  setTitle(platform::localizedString("SETTING_NEWS"));
  account::setSettingsBack(self);
  if (mainTable_) {
    mainTable_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    mainTable_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
  }
  getNews();
  myGoogleAnalyticsWrapper::sendEvent("News", "Enter_News", "Enter_News", 1);
}

void SettingNewsController::viewWillAppear(bool) {
  auto& d = platform::UserDefaults::standard();
  // Stamped at each appearance, so the next getNewsNumber counts only items dated after this
  // moment.
  d.setObject("newsQueryTime", nowSeconds());
  d.synchronize();
}

unsigned SettingNewsController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool SettingNewsController::shouldAutorotate() const {
  return isPad();
}

void SettingNewsController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

int64_t SettingNewsController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(newsArray_.size());
}

std::shared_ptr<TableViewCell> SettingNewsController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "Cell");
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  // A row outside the list gets an empty record instead of an out-of-range read.
  const Value& record = ip.row >= 0 && ip.row < static_cast<int64_t>(newsArray_.size())
                            ? newsArray_[static_cast<size_t>(ip.row)]
                            : Value::object();
  cell->textLabel()->setText(platform::stringValue(record, "title"));
  cell->textLabel()->setBackgroundColor(Color::clear());
  if (auto detail = cell->detailTextLabel()) {
    detail->setText(platform::stringValue(record, "date"));
    detail->setBackgroundColor(Color::clear());
  }
  return cell;
}

std::shared_ptr<View> SettingNewsController::viewForFooterInSection(TableView&, int64_t) {
  return std::make_shared<View>(Rect{0, 0, 0, 0.01});
}

void SettingNewsController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  // The list can be replaced between drawing and tapping, so the row is checked again.
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(newsArray_.size())) return;
  // An item without its own link opens nothing (never another item's page).
  auto url = itemAddress(platform::stringValue(newsArray_[static_cast<size_t>(ip.row)], "link"));
  auto nav = navigationController();
  if (!url || !nav) return;
  auto detail = std::make_shared<SettingNewsDetailController>();
  // Asking for view() builds the page at screen size; its flexible masks then let it follow the
  // navigation controller's frame.
  detail->view()->setFrame(nav->view()->frame());
  detail->goLink(*url);
  auto stack = nav->viewControllers();
  stack.push_back(detail);
  nav->setViewControllers(stack, true);
}

void SettingNewsDetailController::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(v);
}

void SettingNewsDetailController::viewDidLoad() {
  setTitle(platform::localizedString("SETTING_NEWS_CONTENT"));
  // The page owns its bar button, so the button's closure holds the page weakly.
  std::weak_ptr<SettingNewsDetailController> weak =
      std::static_pointer_cast<SettingNewsDetailController>(shared_from_this());
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  webView_ = std::make_shared<WebView>(view()->bounds());
  webView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  webView_->setTestId("news-web");
  view()->addSubview(webView_);
}

unsigned SettingNewsDetailController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool SettingNewsDetailController::shouldAutorotate() const {
  return isPad();
}

void SettingNewsDetailController::goLink(const std::string& url) {
  linkURL_ = url;
  // webView_ is created in viewDidLoad, so the view is requested first to make it exist; a link
  // can thus be given before the page is on screen.
  if (!webView_) (void)view();
  if (webView_) webView_->loadRequest(url);
}

void SettingNewsDetailController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
