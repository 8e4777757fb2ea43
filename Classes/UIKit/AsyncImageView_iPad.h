#pragma once
// The icon loader of the other-applications page on tablets: loads one picture over platform/net
// with a spinner, writes a file copy (named by a hash of the URL) into the documents folder and
// remembers it, so removeCache deletes exactly the copies this view wrote. An empty URL shows the
// "no_icon" picture. The delegate hears of a load only when a picture was drawn.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AsyncImageFetch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/View.h"

class AsyncImageViewDelegate_iPad {
 public:
  virtual ~AsyncImageViewDelegate_iPad() = default;
  virtual void onImageLodingFinish() = 0;
};

class AsyncImageView_iPad : public platform::ui::View {
 public:
  static constexpr int64_t kLoadingViewTag = 4356;
  static constexpr int64_t kDefaultImageTag = 4887;
  // Answers of this size or less are no icon.
  static constexpr size_t kMaximumIgnoredBytes = 128;

  explicit AsyncImageView_iPad(platform::ui::Rect frame = {});
  ~AsyncImageView_iPad() override;
  std::string className() const override { return "AsyncImageView_iPad"; }

  // No URL: nothing; an empty one: "no_icon". Scheme and host are lower-cased.
  void loadImageFromURL(const std::optional<std::string>& url);
  // Keeps the URL's case; the default view (tag 4887) shows until a picture arrives and is then
  // removed when removeDefault is set.
  void loadImageFromURL(const std::string& url, const std::shared_ptr<platform::ui::View>& defaultImageView,
                        bool doCache, bool removeDefault);
  // The copy of a URL; none for no URL or an address that cannot name a copy.
  static std::optional<std::filesystem::path> getFilePathByURL(const std::string& url);
  // Deletes the copies this view wrote (errors ignored).
  void removeCache();
  void setAsyncImageViewDelegate(std::weak_ptr<AsyncImageViewDelegate_iPad> d) { delegate_ = std::move(d); }
  void setNetworkOptions(AsyncImageFetch::NetworkOptions o) { network_ = std::move(o); }
  // The account the next loads answer a challenge with, for addresses that carry none: a password
  // is never written into an address, where an "@", ":" or "/" in it would change the host.
  void setCredential(std::string username, std::string password) {
    username_ = std::move(username);
    password_ = std::move(password);
  }

  bool drawImage(const std::filesystem::path& file);
  bool drawImageFromData(std::span<const uint8_t> bytes);

  const std::vector<std::filesystem::path>& allFilePaths() const { return allFilePaths_; }
  const std::string& urlStr() const { return urlStr_; }
  bool isLoading() const { return fetch_ != nullptr; }
  bool shouldDoCache() const { return shouldDoCache_; }

 private:
  void start(const std::string& url, const std::shared_ptr<platform::ui::View>& defaultImageView);
  void finished(AsyncImageFetch::Result result);
  void stopSpinner();

  std::weak_ptr<AsyncImageViewDelegate_iPad> delegate_;
  std::vector<std::filesystem::path> allFilePaths_;
  bool shouldDoCache_ = false;  // kept for callers; copies are always written
  bool shouldRemoveDefaultImage_ = false;
  std::string urlStr_;
  std::shared_ptr<AsyncImageFetch> fetch_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> loadingView_;
  AsyncImageFetch::NetworkOptions network_;
  std::string username_, password_;
};
