#pragma once
// A simulated signalling server on 127.0.0.x: "/tssmw.php", "/tssmg.php", "/tssmc.php",
// "/tssml.php" and "/tssmi.php" with "?msg=". Every request is decoded with the message codec (its
// own implementation, from the shared "signalling" settings), its envelope read, the payload
// decrypted with the key derived from the device's authentication key and "et", and the signature
// checked; a request that fails any step is answered 403 and counted. Replies are scripted per
// path and device: a queue of one-shot replies, then a standing one; each may be codec-encoded
// ("msg=..."), delayed, held until released, answered with another status, or cut.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "peers/HttpPeer.h"

namespace tessara::peers {

// The message codec as the server implements it.
namespace signalling_codec {
std::string encode(const std::vector<uint8_t>& bytes, uint32_t seed);
std::optional<std::vector<uint8_t>> decode(const std::string& text);
}  // namespace signalling_codec

struct SignallingRequest {
  std::string path;       // "/tssmi.php", ...
  std::string tessaraNo;  // "no" of the envelope
  std::string parameter;  // the decrypted parameter text, without the signature
  std::map<std::string, std::string> params;
  long et = 0;
  bool accepted = false;  // decoded, decrypted and correctly signed
};

class SignallingPeer {
 public:
  struct Reply {
    std::string body;
    int status = 200;
    bool encoded = false;  // send "msg=" + codec(body)
    std::chrono::milliseconds delay{0};
    bool hold = false;   // wait for release() before answering
    bool stall = false;  // never answer (until the client goes)
    bool reset = false;  // reset the connection instead of answering
  };

  explicit SignallingPeer(std::string bindAddress = "127.0.0.1");
  ~SignallingPeer();

  // The signalling address a device record carries ("127.0.0.x:port").
  std::string address() const;
  HttpPeer& http() { return *http_; }

  void addDevice(const std::string& tessaraNo, const std::string& authKey);
  // One-shot replies, answered in order, then the standing reply (default: "" with 200).
  void push(const std::string& path, const std::string& tessaraNo, Reply reply);
  void setStanding(const std::string& path, const std::string& tessaraNo, Reply reply);
  // Lets every held request go.
  void release();

  std::vector<SignallingRequest> requests(const std::string& path = {}) const;
  size_t count(const std::string& path, const std::string& tessaraNo = {}) const;
  size_t rejected() const { return rejected_.load(); }
  size_t held() const { return held_.load(); }

  // A relay trigger reply: fields 2 to 7 (host, device id, client id, ports, token).
  static std::string triggerReply(const std::string& host, const std::string& did, const std::string& bid,
                                  uint16_t ctrlPort, uint16_t dataPort, const std::string& token);

 private:
  void serve(HttpExchange& ex);
  std::optional<SignallingRequest> decodeRequest(const HttpPeerRequest& req);
  Reply nextReply(const std::string& path, const std::string& no);

  std::unique_ptr<HttpPeer> http_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  uint64_t releases_ = 0;
  std::map<std::string, std::string> keys_;
  std::map<std::pair<std::string, std::string>, std::deque<Reply>> queued_;
  std::map<std::pair<std::string, std::string>, Reply> standing_;
  std::vector<SignallingRequest> log_;
  std::atomic<size_t> rejected_{0};
  std::atomic<size_t> held_{0};
};

}  // namespace tessara::peers
