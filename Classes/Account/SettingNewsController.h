#pragma once
// The maker's news: the list of the news file on the user's cloud site (title and date per item)
// and the page of one item. The hub makes the list page once at start-up and keeps it; the
// application menu shows that same page.
//
// The file is fetched over HTTPS on the run loop, never blocking it: the list is replaced once an
// answer has been read as the news file. A failed load, an HTTP error status or a body that is no
// news file shows "ERR_MSG_NEWS_FAIL" and keeps the list shown before. The site comes from the
// user default "oa_usersite" (stored at sign-in) and must be one of the cloud's hosts; any other
// site, or none, sends nothing and shows the same alert.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/UrlConnection.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class SettingNewsController : public platform::ui::ViewController,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate {
 public:
  // Alert tag of a failed news download.
  static constexpr int64_t kNewsFailAlertTag = 2305;
  static constexpr const char* kNewsFilePath = "/_news/fp_news_US.xml";
  static constexpr const char* kNewsFolder = "/_news/";
  static constexpr double kRowHeight = 60;

  static std::shared_ptr<SettingNewsController> initWithNibName();
  SettingNewsController();
  ~SettingNewsController() override;
  std::string className() const override { return "SettingNewsController"; }

  // Starts a download of the news file; a download under way is replaced. done (optional) hears
  // whether the list was replaced.
  void getNews(std::function<void(bool replaced)> done = {});
  // Reads a news file and lists its items; false, the list kept, when it is no news file.
  bool showNewsFile(std::span<const uint8_t> file);
  // Downloads the file afresh and answers how many items are dated later than the last visit.
  void getNewsNumber(std::function<void(int64_t count)> completion);
  // The count of the records dated strictly later than lastVisit (seconds since 1970, GMT dates).
  static int64_t countNewerThan(const platform::Value& records, double lastVisit);
  // "yyyy/MM/dd HH:mm" in GMT as seconds since 1970; none when the text does not read.
  static std::optional<double> newsDate(const std::string& text);
  // The address of the news file on the stored site; none when no trusted site is stored.
  static std::optional<std::string> newsFileAddress();
  // The address of an item's page: its link escaped once under the site's news folder.
  static std::optional<std::string> itemAddress(const std::string& link);

  const platform::Value& newsArray() const { return newsArray_; }
  int64_t latestNewsCount() const { return latestNewsCount_; }
  bool isLoading() const { return connection_ != nullptr; }
  const std::shared_ptr<platform::ui::TableView>& mainTable() const { return mainTable_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  void onClickBackButton();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 private:
  class Download;
  void downloadEnded(const Download& d);
  void showFailure();

  std::shared_ptr<platform::ui::TableView> mainTable_;
  platform::Value newsArray_ = platform::Value::array();
  int64_t latestNewsCount_ = 0;
  std::shared_ptr<Download> download_;
  std::shared_ptr<platform::net::UrlConnection> connection_;
  std::vector<std::function<void(bool)>> waiting_;
};

// One news item's page: a web view filling the page.
class SettingNewsDetailController : public platform::ui::ViewController {
 public:
  SettingNewsDetailController() : ViewController("") {}
  std::string className() const override { return "SettingNewsDetailController"; }
  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  void goLink(const std::string& url);
  void onClickBackButton();
  const std::string& linkURL() const { return linkURL_; }
  const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }

 private:
  std::string linkURL_;
  std::shared_ptr<platform::ui::WebView> webView_;
};
