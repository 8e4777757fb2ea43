#pragma once
// The general picture loader of the device lists (device pictures, snapshots, timeline previews):
// loads one picture from a URL over platform/net, shows a spinner meanwhile, keeps a file copy in
// the documents folder (named by a hash of the URL) and draws the picture scaled to fit. It tells
// its delegate once per load whether a picture was drawn.
//
// Credentials written into the URL ("scheme://user:password@host/...") are taken out of it and
// only answer the server's Basic or Digest challenge. A bare name (no scheme, e.g. a filtered MAC)
// is the file of that name in the documents folder and is never requested.
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "AsyncImageFetch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/View.h"

class AsyncImageView;

class AsyncImageViewDelegate {
 public:
  virtual ~AsyncImageViewDelegate() = default;
  // By default nobody listens.
  virtual void didLoadAsyncImageView(AsyncImageView&, bool /*success*/) {}
};

class AsyncImageView : public platform::ui::View {
 public:
  // The smallest answer taken for a picture.
  static constexpr size_t kMinimumBytes = 100;

  explicit AsyncImageView(platform::ui::Rect frame = {});
  ~AsyncImageView() override;
  std::string className() const override { return "AsyncImageView"; }

  // Starts a load: an empty URL does nothing. The default view (may be none) shows while loading
  // and stays when the load fails. A load already running is cancelled.
  void loadImageFromURL(const std::string& url, const std::shared_ptr<platform::ui::View>& defaultImageView,
                        bool cache);
  // Used by the next load: the object-storage customer key, and the local-recording session.
  void setDectyptKey(std::string key) { decryptKey_ = std::move(key); }
  void setLRCookie(std::string cookie) { lrCookie_ = std::move(cookie); }
  // The account the next loads answer a challenge with, for addresses that carry none: a password
  // is never written into an address, where an "@", ":" or "/" in it would change the host.
  void setCredential(std::string username, std::string password) {
    username_ = std::move(username);
    password_ = std::move(password);
  }
  bool notDoLowerCase() const { return notDoLowerCase_; }
  void setNotDoLowerCase(bool keep) { notDoLowerCase_ = keep; }
  std::shared_ptr<AsyncImageViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AsyncImageViewDelegate> d) { delegate_ = std::move(d); }
  void setNetworkOptions(AsyncImageFetch::NetworkOptions o) { network_ = std::move(o); }

  // Adds an aspect-fit image view the size of this view with the picture of the file (or bytes);
  // false (and nothing added) when they hold no PNG or JPEG picture.
  bool drawImage(const std::filesystem::path& file);
  bool drawImageFromData(std::span<const uint8_t> bytes);
  // Removes the first subview, if any.
  void clearImage();

  static std::string MD5(const std::string& data);
  static std::string hmac_md5(const std::string& text, const std::string& secret);

  // What the running (or last) load requested; "" before any.
  const std::string& urlStr() const { return urlStr_; }
  bool isLoading() const { return fetch_ != nullptr; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& loadingView() const { return loadingView_; }

 private:
  void finished(AsyncImageFetch::Result result);
  void stopSpinner();
  void tell(bool success);

  std::string urlStr_;
  std::shared_ptr<AsyncImageFetch> fetch_;
  bool cache_ = false;
  std::shared_ptr<platform::ui::ActivityIndicatorView> loadingView_;
  std::string decryptKey_;
  std::string lrCookie_;
  std::string username_, password_;
  bool notDoLowerCase_ = false;
  std::weak_ptr<AsyncImageViewDelegate> delegate_;
  AsyncImageFetch::NetworkOptions network_;
};
