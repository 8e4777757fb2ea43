#pragma once
// A simulated IP camera on 127.0.0.1: one HTTP and one HTTPS port (self-signed certificate) serving
// the CGIs and streams of a camera family ("ORVEL", "TAVRA", "GANTO", "Z17"):
//   stream information and profiles, MJPEG as multipart/x-mixed-replace, H.264 in ACS video headers,
//   ORVEL ".mpt" multipart H.264 with its 128-byte first part, single JPEG pictures, mu-law audio in
//   ACS audio headers, RIFF/WAVE PCM, KETH V3 video and audio, sound-level bytes, the endless
//   notify text of "/config/notify_stream.cgi", snapshots; the account "admin" with the device
//   password under Digest or Basic.
// A test fills in the content (frames it encoded, levels, status lines) and can make any path
// misbehave through the underlying HttpPeer, or the streams through StreamFault.
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/HttpPeer.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class CameraPeer {
 public:
  struct Options {
    std::string family = "TAVRA";  // "ORVEL", "TAVRA", "GANTO", "Z17"
    std::string password = "cam-secret";
    HttpPeer::Auth auth = HttpPeer::Auth::Digest;
    std::vector<std::string> extraFeatures = {"STATUS"};
  };

  struct Frame {
    std::string bytes;
    bool keyFrame = false;
  };

  // How a live stream ends or misbehaves.
  struct StreamFault {
    int closeAfterFrames = -1;  // close the connection after this many frames (cleanly)
    int cutAfterFrames = -1;    // after this many frames, send half of the next one and reset
    int cutStreams = -1;        // how many streams the cut hits (-1: every one); later ones run whole
    int stallAfterFrames = -1;  // after this many frames, hold the connection without sending
  };

  explicit CameraPeer(Options options);
  ~CameraPeer();
  CameraPeer(const CameraPeer&) = delete;
  CameraPeer& operator=(const CameraPeer&) = delete;

  HttpPeer& http() { return *http_; }
  HttpPeer& https() { return *https_; }
  const Options& options() const { return options_; }

  // Connection information as the integrator makes it for a local camera: "HTTP" and "HTTPS"
  // service entries, "PASSWORD", "FEATURE" (the family tag and the extra features), "MODEL".
  platform::Value connInfo() const;

  // ---- content ----
  // Reply of "/config/stream_info.cgi" (for "Z17": the reply of "/GetMultimedia.cgi?CH=<n>").
  void setStreamInfo(std::string text);
  void setChannelInfo(int channel, std::string text);
  // MJPEG parts sent in order on every MJPEG path, repeated `rounds` times (0: until the client goes).
  void setJpegFrames(std::vector<std::string> parts, int rounds = 1);
  // H.264 access units (Annex B) for the ACS, ".mpt" and KETH streams.
  void setH264Frames(std::vector<Frame> frames, int rounds = 1);
  // The same, made by `make` when a client first asks for a stream: a camera that may never be
  // watched costs nothing to set up (encoding is the slow part of a simulated network's start).
  void setH264FrameSource(std::function<std::vector<Frame>()> make, int rounds = 1);
  // The single picture of "/image/jpeg.cgi" and "/GetImage.cgi".
  void setSnapshot(std::string jpeg);
  // Audio configuration reply ("/audiocfg.cgi", "/config/mic.cgi").
  void setAudioConfig(std::string text);
  // Audio samples: mu-law bytes for ACS and KETH, 16-bit PCM bytes for WAVE; sent in blocks.
  void setAudio(std::string samples, size_t blockSize, int rounds = 1);
  // Bytes of the sound-level stream, one HTTP chunk per entry.
  void setSoundLevelChunks(std::vector<std::string> chunks);
  // Chunks of the notify stream, sent in order, then the stream stays open (endless) until the
  // client goes; each chunk is one write.
  void setNotifyChunks(std::vector<std::string> chunks);
  void setStreamFault(StreamFault fault);
  // Pause between frames or blocks of the live streams.
  void setFrameInterval(std::chrono::milliseconds interval);

  // Streams that are open right now (handlers running), per path prefix.
  int openStreams() const { return openStreams_.load(); }
  // Of those, the status notification streams (a camera with the status feature keeps one open
  // for as long as the controller lives).
  int openNotifyStreams() const { return openNotifyStreams_.load(); }
  // Of those, the sound-level streams.
  int openSoundLevelStreams() const { return openSoundLevelStreams_.load(); }
  // Requests of a path on either port that got past authentication (challenges not counted).
  size_t requestCount(std::string_view path) const;

 private:
  struct Content;
  void install(HttpPeer& peer);
  bool takeCut(const StreamFault& fault);
  bool sendFrames(HttpExchange& ex, const std::vector<std::string>& units, int rounds, bool multipart,
                  const std::string& boundary);

  Options options_;
  std::unique_ptr<HttpPeer> http_;
  std::unique_ptr<HttpPeer> https_;
  std::shared_ptr<Content> content_;
  std::atomic<int> openStreams_{0};
  std::atomic<int> openNotifyStreams_{0};
  std::atomic<int> openSoundLevelStreams_{0};
};

}  // namespace tessara::peers
