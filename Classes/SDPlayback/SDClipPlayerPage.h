#pragma once
// What both clip player pages share: the player page for one clip of a camera's SD card, opened
// with the clip's download address and the camera (its device dictionary). The page asks the
// download address itself (SDClipRequest), with the camera account "admin" and the device's
// password, and plays the address the camera redirects to, or the download address when the
// camera answers without a redirect. The account is answered only to challenges of the download
// address's host and port (a relay tunnel's local end included); a redirect elsewhere gets none.
// When the clip cannot be fetched, or does not play, the failure alert (2305) says so and no
// player runs.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/HubPages.h"
#include "SDClipRequest.h"
#include "platform/foundation/Value.h"
#include "platform/ui/VideoPlayerController.h"

class SDClipPlayerPage : public platform::ui::VideoPlayerController, public ArgumentsPage {
 public:
  static constexpr int64_t kFailedAlertTag = 2305;
  static constexpr const char* kAccount = "admin";

  explicit SDClipPlayerPage(std::string nibName = {});
  ~SDClipPlayerPage() override;

  const platform::Value& pageArguments() const override { return arguments_; }

  // The clip address as given, its parts, and the address played (empty before the answer).
  const std::string& clipURL() const { return clipURL_; }
  const SDClipRequest::Address& clipAddress() const { return address_; }
  const std::string& redirectURL() const { return redirectURL_; }
  bool hasPlayer() const { return hasPlayer_; }
  // Whether the failure alert was asked for (tests and the run look at it).
  bool failureShown() const { return failureShown_; }
  // The failure alert (2305): the clip could not be fetched or played.
  void showFailure();

 protected:
  // Takes the clip address and the device dictionary (its "password", and "korvono" or "mac" as
  // the identity its TLS certificate is kept under).
  void setClip(std::string clipURL, platform::Value device);
  // Sends the first request; its answer starts the player (once) or shows the failure.
  void sendClipRequest();

  platform::Value arguments_ = platform::Value::object();
  platform::Value device_ = platform::Value::object();
  std::string password_;
  std::string account_ = kAccount;

 private:
  void onClipAnswer(const SDClipRequest::Result& r);
  platform::net::TlsPolicy tlsPolicy() const;

  std::string clipURL_;
  SDClipRequest::Address address_;
  std::string redirectURL_;
  bool hasPlayer_ = false;
  bool failureShown_ = false;
  std::shared_ptr<SDClipRequest> request_;
  uint64_t observer_ = 0;
};
