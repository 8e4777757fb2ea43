#pragma once
// A simulated network video recorder on 127.0.0.1 speaking "NUSP/2.0" over TCP on one live-view
// port: USERLOGIN with the RC4-encrypted password (checked), GETPROFILES, DESCRIBE, SETUP (which
// makes its connection the stream of a session), PLAY (which starts that stream), PTZCONTROL,
// TEARDOWN and KEEPALIVE. The request connection is closed after each reply, as the recorder does.
// Streams carry a video description unit and then one packet per frame the test gave (H.264 made
// by the test), with an audio packet after each frame; the client's FF FF FF FF acknowledgements
// are counted.
// Misbehaviour on demand: refusals per request kind, the old protocol version, writes split at
// every byte, a stream that ends mid-frame (cleanly or with a reset), raw stream bytes, silence.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Value.h"

namespace tessara::peers {

class RecorderPeer {
 public:
  struct Camera {
    std::string id;
    std::string name;
    std::string ptzs = "1";
    std::string tag = "H264";  // of the video description
    uint16_t width = 320, height = 240;
    std::vector<std::string> frames;  // payloads, sent in order on PLAY
  };

  struct Options {
    std::string user = "admin";
    std::string password = "nvr-secret";
    std::string bindAddress = "127.0.0.1";
    std::string sessionNo = "5001";
    std::vector<Camera> cameras;
    bool oldProtocol = false;  // answer the login as a "NUSP/1.0" recorder
  };

  struct Faults {
    std::map<std::string, int> refuse;  // request kind ("USERLOGIN", "SETUP", ...) -> refusals left
    std::map<std::string, int> silent;  // request kind -> requests read and never answered
    bool splitWrites = false;           // every write leaves one byte at a time
    int closeMidFrameAfter = -1;        // after this many frames, half of the next unit, then end
    bool resetMidFrame = false;         // end with a reset instead of a clean close
    std::string rawStream;              // when set, sent as the stream instead of the camera's units
    bool audioPackets = true;           // an audio packet (type 0x4000) after every frame
  };

  explicit RecorderPeer(Options options);
  ~RecorderPeer();
  RecorderPeer(const RecorderPeer&) = delete;
  RecorderPeer& operator=(const RecorderPeer&) = delete;

  uint16_t port() const { return port_; }
  // Connection information as the integrator makes it: {"LIVEVIEW": {"servip", "servport"}}.
  platform::Value connInfo() const;
  void setFaults(Faults faults);
  void stop();

  // ---- observations (thread-safe) ----
  // Every request as received: the header block (and no password bytes).
  std::vector<std::string> requests() const;
  size_t count(const std::string& kind) const;
  std::vector<std::string> ptzControls() const;
  std::string lastLoginPassword() const;  // decrypted
  size_t keepAlives() const { return keepAlives_.load(); }
  size_t framesSent() const { return framesSent_.load(); }
  size_t acks() const { return ackBytes_.load() / 4; }
  size_t streamsEnded() const { return streamsEnded_.load(); }
  size_t connectionsAccepted() const { return accepted_.load(); }

  // One unit of the media stream, as the recorder frames it.
  static std::string descriptionUnit(const std::string& tag, uint16_t width, uint16_t height);
  static std::string packetUnit(uint16_t packetType, const std::string& payload, uint32_t stamp = 0);
  // The recorder's password cipher (RC4 with the family key from the settings), both ways.
  static std::string rc4(const std::string& bytes);

 private:
  struct Conn;
  struct Session {
    std::string cameraID;
    bool play = false;
    bool torn = false;
  };
  void acceptLoop();
  void serve(std::shared_ptr<Conn> c);
  void serveRequests(Conn& c);
  bool answer(Conn& c, const std::string& kind, const std::string& head, const std::string& extra);
  void stream(Conn& c, const std::string& session);
  bool send(Conn& c, const std::string& bytes);
  bool takeFault(std::map<std::string, int> Faults::*which, const std::string& kind);
  const Camera* camera(const std::string& id) const;

  Options options_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  int stopFd_ = -1;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::condition_variable cv_;
  Faults faults_;
  std::vector<std::string> requests_;
  std::vector<std::string> ptz_;
  std::string lastPassword_;
  std::map<std::string, Session> sessions_;
  int nextSession_ = 1;
  std::atomic<size_t> keepAlives_{0}, framesSent_{0}, ackBytes_{0}, streamsEnded_{0}, accepted_{0};
  std::list<std::pair<std::thread, std::shared_ptr<Conn>>> workers_;
  std::thread acceptThread_;
};

}  // namespace tessara::peers
