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
    // The bytes of files on the card, by "/day/hour/name"; a listed clip without bytes here is
    // served as clipBytes(). A listing gives each file's size in bytes (so "" lists as 0) and each
    // folder's count of entries as the third field.
    std::map<std::string, std::string> files;

    // Listing shapes a card may send.
    bool statusLine = true;        // false: listings carry no "sd_status" line
    bool itemsBeforePath = false;  // the "items" line comes before "path"
    bool reversedLines = false;    // every line of a listing in reverse order

    // Deletes. The answer names each asked entry with "1" (deleted) or "0" (not deleted: refused,
    // or not on the card).
    std::vector<std::string> undeletable;  // names the card refuses to delete
    int deleteHttpStatus = 0;              // non-zero: deletes answered with this status, nothing removed
    bool holdDelete = false;               // delete answers wait for releaseDelete() (the card deletes at once)

    // Formats. After "format=go" the card reads "formatting" for this many status reads, then
    // "ready"; -1: it never finishes.
    int formatReads = 0;
  };

  // How the download CGI answers a file that exists.
  enum class Download {
    Direct,        // 200 with the file's bytes at the download address itself
    Redirect,      // 302 to the file's own address on the same port (and host the client named)
    OtherPort,     // 302 to the file's address under redirectBase (another server)
    Unauthorized,  // 401 with the challenge, whatever account is given
  };
  struct DownloadBehaviour {
    Download mode = Download::Direct;
    std::string redirectBase;  // OtherPort: "http://127.0.0.1:<port>"
    // The file's body goes out in this many pieces, each one only once the test released it
    // (releaseFileStep), so a test sees the progress between them; 1: all at once.
    int steps = 1;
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
  // The admin account's password in force at once on both ports, as after a change (a test puts
  // the camera's own back with it).
  void setPassword(const std::string& password);
  // While non-zero, password changes are answered with this HTTP status and leave the account as
  // it was (400 a refusal, 500 the camera's own failure).
  void setPasswordChangeAnswer(int httpStatus);
  // The recorder's state as written by the last recorder write ("recordEnable", "byMotion", items…).
  Fields recorder() const;
  // Replaces the named recorder keys, as a write would.
  void setRecorder(const Fields& fields);
  // What the recorder configuration reports: without recording support it has no on/off of its
  // own, without a schedule mode no schedule switch (both present by default).
  void setRecorderSupport(bool recording, bool scheduleMode);
  // Recorder keys a write leaves as they were: a camera that answers the write but does not take
  // those settings (none by default).
  void setRecorderKeepsOnWrite(std::vector<std::string> keys);
  Fields mail() const;
  void setCard(Card card);
  Card card() const;
  // The bytes served for a clip by the download CGI.
  static std::string clipBytes(const std::string& path, const std::string& name);
  // A file's bytes on the card ("/day/hour", "name"); the clip need not be listed for its file to
  // be served at its own address.
  void setFile(const std::string& path, const std::string& name, std::string bytes);
  void setDownload(DownloadBehaviour behaviour);
  // Lets a held delete answer go out.
  void releaseDelete();
  // Delete requests the card has taken (and deleted for) so far, answered or held.
  int deletesTaken() const;
  // Card status reads (sdcard.cgi) answered so far.
  int statusReads() const;
  // Lets the next piece of a stepped file body go out.
  void releaseFileStep();
  // Pieces of file bodies sent so far.
  int fileStepsSent() const;
  // A network of the camera's site survey: its name, whether it is secured (WPA2 with AES, else
  // open) and its signal in percent.
  struct Network {
    std::string ssid;
    bool secured = false;
    int signal = 50;
  };
  // The survey both survey CGIs answer from now on (by default the joined "home" and an open "guest
  // net").
  void setSurvey(std::vector<Network> networks);
  // While set, every Wi-Fi write is refused (400) and the state left as it was.
  void setRefuseWirelessWrite(bool refuse);
  // Wi-Fi writes the camera took or refused so far.
  int wirelessWrites() const;
  // Where the card's files are served: "/sdcard/" + day/hour/name (each part percent-encoded).
  static std::string fileAddress(const std::string& path, const std::string& name);

 private:
  struct State;
  void install(HttpPeer& peer);
  CameraPeer& camera_;
  std::shared_ptr<State> state_;
};

}  // namespace tessara::peers
