#pragma once
// The settings side of the simulated camera: installed on a CameraPeer, it answers every settings
// CGI of the camera's family from a settings state it keeps, so a write followed by a read returns
// what was written. Text answers are "key=value" lines with CR LF; the recorder configuration, and
// the snapshot-by-mail configuration of the families other than ORVEL, are XML. The SD card has a
// status, a tree of days / hours / clips listed in pages, downloads, deletes and a format; the
// password change takes effect on the camera's account at once.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "peers/camera/CameraPeer.h"

namespace tessara::peers {

class CameraSettingsPeer {
 public:
  // Ordered "key=value" state of one CGI.
  using Fields = std::vector<std::pair<std::string, std::string>>;

  struct Card {
    std::string status = "ready";
    std::string total = "7823744KB", used = "1024KB", free = "7822720KB";
    // day -> hour -> clip names, in listing order.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> tree;
    int pageSize = 100;
    // Misbehaviour: every listing answers this page number (0: the page asked for).
    int stuckPage = 0;
  };

  explicit CameraSettingsPeer(CameraPeer& camera);
  CameraSettingsPeer(const CameraSettingsPeer&) = delete;
  CameraSettingsPeer& operator=(const CameraSettingsPeer&) = delete;

  // The stored value of a key of a CGI's state ("" when absent); thread-safe.
  std::string value(const std::string& cgi, const std::string& key) const;
  void set(const std::string& cgi, const std::string& key, const std::string& value);
  std::string cameraName() const;
  void setCameraName(const std::string& name);
  std::string password() const;
  // The recorder's state as written by the last recorder write ("recordEnable", "byMotion", items…).
  Fields recorder() const;
  Fields mail() const;
  void setCard(Card card);
  Card card() const;
  // The bytes served for a clip by the download CGI.
  static std::string clipBytes(const std::string& path, const std::string& name);

 private:
  struct State;
  void install(HttpPeer& peer);
  CameraPeer& camera_;
  std::shared_ptr<State> state_;
};

}  // namespace tessara::peers
