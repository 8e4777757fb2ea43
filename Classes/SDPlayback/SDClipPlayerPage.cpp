/*
 * Fetches a clip's playable address and starts the player with it, or shows the failure alert.
 * setClip must come first, as it stores the address, password and device that sendClipRequest
 * uses. The answer arrives in onClipAnswer, which starts playback at most once per page. Playback
 * errors come separately, through a notification observer that lives as long as the page.
 */
#include "SDClipPlayerPage.h"

#include <any>

#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"

using platform::Value;
using namespace platform::ui;

SDClipPlayerPage::SDClipPlayerPage(std::string nibName) : VideoPlayerController({}, std::move(nibName)) {
  observer_ = platform::NotificationCenter::defaultCenter().addObserver(
      this, kPlaybackDidFinish, [this](const platform::Notification& n) {
        // The observer hears of other players too, so only a notice carrying this very object
        // counts.
        auto* from = std::any_cast<VideoPlayerController*>(&n.object);
        if (!from || *from != this) return;
        if (platform::intValue(n.userInfo["reason"]) == static_cast<int>(PlaybackFinishReason::PlaybackError))
          showFailure();
      });
}

SDClipPlayerPage::~SDClipPlayerPage() {
  // The observer's callback holds a plain this pointer and must be gone before the page is.
  platform::NotificationCenter::defaultCenter().removeToken(observer_);
  if (request_) request_->cancel();
}

void SDClipPlayerPage::setClip(std::string clipURL, Value device) {
  clipURL_ = std::move(clipURL);
  device_ = device.is_object() ? std::move(device) : Value::object();
  // Read from device_, because device may have been moved from on the line above.
  password_ = platform::stringValue(device_, "password");
  address_ = SDClipRequest::split(clipURL_);
}

platform::net::TlsPolicy SDClipPlayerPage::tlsPolicy() const {
  // The camera's own certificate, kept under the camera's identity (a relay tunnel's local port is
  // shared by every camera, so host and port do not name it).
  std::string key = platform::stringValue(device_, "korvono");
  if (key.empty()) key = platform::stringValue(device_, "mac");
  // An identity "X" gives the key "camera:X"; with neither identity the key stays empty, without
  // the prefix.
  return platform::net::TlsPolicy::device(key.empty() ? std::string() : "camera:" + key);
}

void SDClipPlayerPage::sendClipRequest() {
  if (clipURL_.empty()) return;
  if (request_) request_->cancel();
  // The callback holds the page weakly, so a pending request does not keep a closed page alive and
  // a late answer is dropped.
  std::weak_ptr<ViewController> weak = weak_from_this();
  request_ = SDClipRequest::start(clipURL_, platform::net::Credentials{account_, password_}, tlsPolicy(),
                                  [weak](const SDClipRequest::Result& r) {
                                    if (auto p = weak.lock()) static_cast<SDClipPlayerPage*>(p.get())->onClipAnswer(r);
                                  });
}

void SDClipPlayerPage::onClipAnswer(const SDClipRequest::Result& r) {
  request_.reset();
  if (!r.ok) {
    showFailure();
    return;
  }
  redirectURL_ = r.playURL;
  // Later answers (after the page appeared again) only note the address; the player goes on.
  if (hasPlayer_) return;
  hasPlayer_ = true;
  // Address, account and certificate policy are all set before play, so the player has them when
  // it starts.
  setContentURL(redirectURL_);
  setAccount({account_, password_}, address_.host, static_cast<int>(address_.port));
  setTlsPolicy(tlsPolicy());
  play();
}

void SDClipPlayerPage::showFailure() {
  failureShown_ = true;
  myUIString::sharedInstance()->errorAlert(platform::localizedString("SDPLAYBACK_PLAY_FAILED_TITLE"),
                                           platform::localizedString("SDPLAYBACK_PLAY_FAILED_MSG"), {},
                                           kFailedAlertTag);
}
