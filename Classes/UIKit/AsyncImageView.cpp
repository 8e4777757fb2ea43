#include "AsyncImageView.h"

#include "AsyncImageSupport.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/ImageView.h"

using namespace platform::ui;

namespace {

// The loaders' trace bit (detail level): one line per load and per outcome, never a credential,
// key or cookie (the URL traced is the one requested, without them; header values are not traced).
constexpr uint64_t kTrace = 0x8;

std::shared_ptr<ImageView> pictureView(const ImagePtr& image, const Rect& bounds) {
  auto iv = std::make_shared<ImageView>(bounds);
  iv->setImage(image);
  iv->setContentMode(ContentMode::ScaleAspectFit);
  iv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  return iv;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
  std::string s;
  if (!platform::paths::readFile(file, s)) return {};
  return {s.begin(), s.end()};
}

// A URL names a file to fetch only with something after its host.
bool hasPath(const std::string& url) {
  const auto slashes = url.find("//");
  if (slashes == std::string::npos) return false;
  const auto path = url.find('/', slashes + 2);
  return path != std::string::npos;
}

}  // namespace

AsyncImageView::AsyncImageView(Rect frame) : View(frame) {}

AsyncImageView::~AsyncImageView() {
  if (fetch_) fetch_->cancel();
}

void AsyncImageView::loadImageFromURL(const std::string& url, const std::shared_ptr<View>& defaultImageView,
                                      bool cache) {
  if (url.empty()) return;
  cache_ = cache;
  // A new load replaces the old one: nothing of the old one may land here any more.
  if (fetch_) {
    fetch_->cancel();
    fetch_.reset();
    stopSpinner();
  }
  const auto target = AsyncImageSupport::stripCredentials(url);
  urlStr_ = notDoLowerCase_ ? target.url : AsyncImageSupport::lowerCaseSchemeAndHost(target.url);

  const auto copy = AsyncImageSupport::cachePathForURL(urlStr_);
  std::error_code ec;
  if (copy && std::filesystem::is_regular_file(*copy, ec)) {
    if (drawImage(*copy)) return;
    // A copy that holds no picture (cut short, overwritten) would block the picture for good: a
    // URL's copy is fetched again; a bare name's file belongs to whoever wrote it.
    if (url.find("://") == std::string::npos) {
      tell(false);
      return;
    }
    std::filesystem::remove(*copy, ec);
  }
  if (!copy || !hasPath(urlStr_)) {
    // A bare name without its file, or a URL that names no file: nothing to fetch.
    myDebugPrint(kTrace, "%p <> AsyncImageView no picture for this address", static_cast<void*>(this));
    if (url.find("://") == std::string::npos) tell(false);
    return;
  }

  AsyncImageFetch::Order order;
  order.url = urlStr_;
  order.username = target.username;
  order.password = target.password;
  if (order.username.empty() && order.password.empty()) {
    order.username = username_;
    order.password = password_;
  }
  order.headers = AsyncImageSupport::customerKeyHeaders(decryptKey_);
  if (!lrCookie_.empty()) order.headers["Cookie"] = "uid=" + lrCookie_;
  order.network = network_;
  std::weak_ptr<View> weak = weak_from_this();
  fetch_ = AsyncImageFetch::start(std::move(order), [weak](AsyncImageFetch::Result r) {
    if (auto self = std::static_pointer_cast<AsyncImageView>(weak.lock())) self->finished(std::move(r));
  });
  myDebugPrint(kTrace, "%p <> AsyncImageView load %s", static_cast<void*>(this), fetch_->url().c_str());

  loadingView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  loadingView_->setFrame({0, 0, bounds().width(), bounds().height()});
  loadingView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  loadingView_->setBackgroundColor(Color::clear());
  if (defaultImageView) addSubview(defaultImageView);
  addSubview(loadingView_);
  loadingView_->startAnimating();
}

void AsyncImageView::finished(AsyncImageFetch::Result result) {
  auto keep = shared_from_this();
  fetch_.reset();
  stopSpinner();
  if (result.error) {
    myDebugPrint(kTrace, "%p <> AsyncImageView failed %ld", static_cast<void*>(this), result.error->code);
    tell(false);
    return;
  }
  if (result.status != 200 || result.body.size() < kMinimumBytes) {
    myDebugPrint(kTrace, "%p <> AsyncImageView answer %ld of %zu bytes", static_cast<void*>(this), result.status,
                 result.body.size());
    tell(false);
    return;
  }
  // Only a picture replaces the default one; bytes that are none are neither kept nor shown.
  auto image = Image::fromData(result.body);
  if (!image) {
    myDebugPrint(kTrace, "%p <> AsyncImageView answer is no picture", static_cast<void*>(this));
    tell(false);
    return;
  }
  if (!subviews().empty()) {
    auto first = subviews().front();
    first->removeFromSuperview();
  }
  if (cache_) {
    const auto copy = AsyncImageSupport::cachePathForURL(urlStr_);
    std::error_code ec;
    if (copy && !std::filesystem::exists(*copy, ec))
      platform::paths::writeFileAtomically(
          *copy, std::string_view(reinterpret_cast<const char*>(result.body.data()), result.body.size()));
  }
  addSubview(pictureView(image, bounds()));
  tell(true);
}

void AsyncImageView::stopSpinner() {
  if (!loadingView_) return;
  loadingView_->stopAnimating();
  loadingView_->removeFromSuperview();
  loadingView_.reset();
}

void AsyncImageView::tell(bool success) {
  if (auto d = delegate_.lock()) d->didLoadAsyncImageView(*this, success);
}

bool AsyncImageView::drawImage(const std::filesystem::path& file) {
  return drawImageFromData(readBytes(file));
}

bool AsyncImageView::drawImageFromData(std::span<const uint8_t> bytes) {
  auto image = Image::fromData(bytes);
  if (!image) return false;
  addSubview(pictureView(image, bounds()));
  return true;
}

void AsyncImageView::clearImage() {
  if (subviews().empty()) return;
  auto first = subviews().front();
  first->removeFromSuperview();
}

std::string AsyncImageView::MD5(const std::string& data) {
  return AsyncImageSupport::MD5(data);
}

std::string AsyncImageView::hmac_md5(const std::string& text, const std::string& secret) {
  return AsyncImageSupport::hmac_md5(text, secret);
}
