#include "AsyncImageView_iPad.h"

#include "AsyncImageSupport.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/ImageView.h"

using namespace platform::ui;

namespace {

constexpr uint64_t kTraceIPad = 0x8;

std::shared_ptr<ImageView> iPadPictureView(const ImagePtr& image, const Rect& bounds) {
  auto iv = std::make_shared<ImageView>(bounds);
  iv->setImage(image);
  iv->setContentMode(ContentMode::ScaleAspectFit);
  iv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  return iv;
}

}  // namespace

AsyncImageView_iPad::AsyncImageView_iPad(Rect frame) : View(frame) {}

AsyncImageView_iPad::~AsyncImageView_iPad() {
  if (fetch_) fetch_->cancel();
}

void AsyncImageView_iPad::loadImageFromURL(const std::optional<std::string>& url) {
  shouldDoCache_ = true;
  shouldRemoveDefaultImage_ = false;
  if (!url) return;
  if (url->empty()) {
    addSubview(iPadPictureView(Image::named("no_icon"), bounds()));
    return;
  }
  start(AsyncImageSupport::lowerCaseSchemeAndHost(*url), nullptr);
}

void AsyncImageView_iPad::loadImageFromURL(const std::string& url, const std::shared_ptr<View>& defaultImageView,
                                           bool doCache, bool removeDefault) {
  shouldDoCache_ = doCache;
  shouldRemoveDefaultImage_ = removeDefault;
  if (url.empty()) return;
  start(url, defaultImageView);
}

std::optional<std::filesystem::path> AsyncImageView_iPad::getFilePathByURL(const std::string& url) {
  return AsyncImageSupport::cachePathForURL(url);
}

void AsyncImageView_iPad::start(const std::string& url, const std::shared_ptr<View>& defaultImageView) {
  if (fetch_) {
    fetch_->cancel();
    fetch_.reset();
    stopSpinner();
  }
  urlStr_ = url;
  const auto copy = getFilePathByURL(urlStr_);
  std::error_code ec;
  if (copy && std::filesystem::is_regular_file(*copy, ec)) {
    if (drawImage(*copy) || url.find("://") == std::string::npos) return;
    std::filesystem::remove(*copy, ec);  // no picture in it: fetched again
  }
  if (!copy || url.find("://") == std::string::npos) return;  // nothing that can be fetched

  AsyncImageFetch::Order order;
  const auto target = AsyncImageSupport::stripCredentials(urlStr_);
  order.url = target.url;
  order.username = target.username;
  order.password = target.password;
  if (order.username.empty() && order.password.empty()) {
    order.username = username_;
    order.password = password_;
  }
  order.network = network_;
  std::weak_ptr<View> weak = weak_from_this();
  fetch_ = AsyncImageFetch::start(std::move(order), [weak](AsyncImageFetch::Result r) {
    if (auto self = std::static_pointer_cast<AsyncImageView_iPad>(weak.lock())) self->finished(std::move(r));
  });
  myDebugPrint(kTraceIPad, "%p <> AsyncImageView_iPad load %s", static_cast<void*>(this), fetch_->url().c_str());

  if (defaultImageView) {
    defaultImageView->setTag(kDefaultImageTag);
    defaultImageView->setFrame(bounds());
    addSubview(defaultImageView);
  }
  loadingView_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  loadingView_->setFrame({0, 0, bounds().width(), bounds().height()});
  loadingView_->setTag(kLoadingViewTag);
  addSubview(loadingView_);
  loadingView_->startAnimating();
}

void AsyncImageView_iPad::finished(AsyncImageFetch::Result result) {
  auto keep = shared_from_this();
  fetch_.reset();
  stopSpinner();
  if (result.error || result.status != 200 || result.body.size() <= kMaximumIgnoredBytes) {
    myDebugPrint(kTraceIPad, "%p <> AsyncImageView_iPad no icon (%ld, %zu bytes)", static_cast<void*>(this),
                 result.error ? result.error->code : result.status, result.body.size());
    return;
  }
  auto image = Image::fromData(result.body);
  if (!image) return;
  if (shouldRemoveDefaultImage_) {
    const auto children = subviews();
    for (const auto& v : children)
      if (v->tag() == kDefaultImageTag) v->removeFromSuperview();
  }
  const auto copy = getFilePathByURL(urlStr_);
  std::error_code ec;
  if (copy && !std::filesystem::exists(*copy, ec) &&
      platform::paths::writeFileAtomically(
          *copy, std::string_view(reinterpret_cast<const char*>(result.body.data()), result.body.size())))
    allFilePaths_.push_back(*copy);
  addSubview(iPadPictureView(image, bounds()));
  if (auto d = delegate_.lock()) d->onImageLodingFinish();
}

void AsyncImageView_iPad::stopSpinner() {
  if (!loadingView_) return;
  loadingView_->stopAnimating();
  loadingView_->removeFromSuperview();
  loadingView_.reset();
}

void AsyncImageView_iPad::removeCache() {
  for (const auto& file : allFilePaths_) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  allFilePaths_.clear();
}

bool AsyncImageView_iPad::drawImage(const std::filesystem::path& file) {
  std::string s;
  if (!platform::paths::readFile(file, s)) return false;
  return drawImageFromData(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

bool AsyncImageView_iPad::drawImageFromData(std::span<const uint8_t> bytes) {
  auto image = Image::fromData(bytes);
  if (!image) return false;
  addSubview(iPadPictureView(image, bounds()));
  return true;
}
