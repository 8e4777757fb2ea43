#pragma once
// Simulated devices of the local discovery protocol. Each device has its own UDP socket (its own
// loopback address, or port 5978 inside a network namespace the test made) and answers the
// datagrams it gets: it checks the target MAC and the signature with its admin password, and
// speaks the new (protocol version 2 and later) or the old form. A WcpLan stands for the broadcast
// domain on loopback: what the phone sends to the LAN's address reaches every device on it.
// Misbehaviour on demand: lost requests and replies, duplicated replies, refusals, empty tokens,
// malformed cloud numbers, a DHCP state that will not change, access-point lists in several
// messages with some lost.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessara::peers {

// The datagram format and the packet alphabet, written independently of the module under test.
namespace wcpwire {
std::string packetEncode(const std::string& bytes);
bool packetDecode(const std::string& chars, std::string& out);
std::string b64(const std::string& bytes);
std::string unb64(const std::string& chars);
std::string md5Hex(const std::string& s);
std::vector<uint8_t> macBytes(const std::string& mac);
// A datagram carrying `text` (length prefix added here) from `sender` to `target` MAC bytes.
std::vector<uint8_t> datagram(const std::string& body, const std::vector<uint8_t>& target,
                              const std::vector<uint8_t>& sender);
// Sends one datagram from a fresh socket bound to fromAddress (loopback) to host:port.
bool sendFrom(const std::string& fromAddress, const std::vector<uint8_t>& data, const std::string& host, uint16_t port);
}  // namespace wcpwire

struct WcpAccessPoint {
  std::string ssid;
  int mode = 0, secu = 0, enc = 0;
  int dbm = -60;
};

struct WcpDeviceConfig {
  std::string mac = "00:1A:2B:3C:4D:01";
  std::string model = "TC-3000";
  std::string name = "Front door";
  std::string ip;  // the "I=" field; the device's own address when empty
  float wcpVer = 2.0f;
  std::string password;  // admin password; "" means none set
  bool registered = false;
  int netMode = 0;  // "C=": 0 DHCP
  int connMode = 0;
  std::string agentVer = "VERSION=3.2";
  std::string fwVer = "2.0.7";
  std::string hwVer = "B1";
  std::string token = "dfp-7f3a9c";
  std::string cloudNumber = "31415926.4";
  std::string cloudAddress = "https://cloud.tessara.example/agent";
  // Network settings the device holds.
  bool dhcp = true;
  std::string staticIP = "192.168.1.50", netmask = "255.255.255.0", gateway = "192.168.1.1";
  std::string dns1 = "192.168.1.1", dns2;
  bool pppoe = false;
  std::string pppoeUser, pppoePw;
  bool wireless = false;
  int wirelessMode = 0;
  std::string ssid, wifiKey;
  int secuType = 0, encType = 0;
  std::string curIP = "192.168.1.77";
  int httpPort = 80, httpsPort = 443;
  bool internet = true;
  std::vector<WcpAccessPoint> accessPoints;
  size_t apsPerMessage = 0;  // 0: the whole list in one message
};

struct WcpRequestSeen {
  std::string type;
  std::string text;  // the decoded command (after the length prefix)
  bool signatureOk = false;
  std::string fromHost;
  uint16_t fromPort = 0;
};

class WcpDevicePeer {
 public:
  WcpDevicePeer(WcpDeviceConfig config, std::string bindAddress, uint16_t port);
  ~WcpDevicePeer();
  WcpDevicePeer(const WcpDevicePeer&) = delete;
  WcpDevicePeer& operator=(const WcpDevicePeer&) = delete;

  const std::string& address() const { return address_; }
  uint16_t port() const { return port_; }
  int fd() const { return fd_; }
  std::string mac() const { return config_.mac; }

  // Handles one datagram as if it had arrived on the device's socket (peer thread).
  void handle(const std::vector<uint8_t>& data, const std::string& fromHost, uint16_t fromPort);

  // Misbehaviour, settable from the test thread at any time.
  void dropRequests(const std::string& type, int count);  // type "*" for any
  void dropReplies(const std::string& type, int count);
  void setDuplicateReplies(bool on);
  void refuse(const std::string& type, int count);  // answer "R=0" this many times
  void setEmptyTokenTimes(int count);
  void setBadCloudNumberTimes(int count);
  void setDhcpStuck(bool on);  // writes never change the DHCP state
  void setSilent(bool on);     // answers nothing at all
  void dropApMessage(size_t index);
  void setInternet(bool ok);
  // A factory reset: no admin password, not registered (the device is out of its box again).
  void factoryReset();
  // A refused "S" says "R=0" instead of leaving the result flag out.
  void setRefuseSWithFlag(bool on);
  // The next search is answered with these bodies as they stand ("{mac}" becomes the device's
  // MAC): hostile counts and entries a real device would not send.
  void scriptApReplies(std::vector<std::string> bodies);

  // Observations.
  std::vector<WcpRequestSeen> requests() const;
  size_t requestCount(const std::string& type) const;
  size_t repliesSent() const { return replies_.load(); }
  // Datagrams handled to the end (answered, ignored or dropped).
  size_t datagramsHandled() const { return handled_.load(); }
  WcpDeviceConfig state() const;

 private:
  void reply(const std::string& type, const std::string& body, const std::vector<uint8_t>& phoneMac,
             const std::string& host, uint16_t port);
  bool take(std::map<std::string, int>& counters, const std::string& type);
  std::string discoveryReply() const;
  std::string cloudReply(const std::map<std::string, std::string>& f, bool sigOk);
  std::string passwordReply(const std::map<std::string, std::string>& f, bool sigOk);
  std::string networkReply(const std::map<std::string, std::string>& f, bool sigOk, bool write);
  std::vector<std::string> apReplies();
  std::string settingsFields() const;

  WcpDeviceConfig config_;
  std::string address_;
  uint16_t port_ = 0;
  int fd_ = -1;
  mutable std::mutex mu_;
  std::vector<WcpRequestSeen> seen_;
  std::map<std::string, int> dropReq_, dropRep_, refuse_;
  bool duplicate_ = false, dhcpStuck_ = false, silent_ = false;
  int emptyToken_ = 0, badNumber_ = 0;
  std::vector<size_t> dropApMessages_;
  bool refuseSWithFlag_ = false;
  std::vector<std::string> scriptedAp_;
  std::atomic<size_t> replies_{0};
  std::atomic<size_t> handled_{0};
  void handleOne(const std::vector<uint8_t>& data, const std::string& fromHost, uint16_t fromPort);
};

// The broadcast domain on loopback: one socket at the "broadcast address" that hands each datagram
// to every device, and the devices' own sockets for anything sent to them directly. One thread.
class WcpLan {
 public:
  explicit WcpLan(std::string broadcastAddress = "127.0.0.1");
  ~WcpLan();
  WcpLan(const WcpLan&) = delete;
  WcpLan& operator=(const WcpLan&) = delete;

  // Adds a device at its own loopback address (127.0.0.N). Call before traffic starts or between
  // exchanges; the device lives as long as the LAN.
  WcpDevicePeer& addDevice(WcpDeviceConfig config, const std::string& address = {});
  // A device bound to address:port that receives by itself (real broadcast inside a network
  // namespace: create it while the calling thread is in that namespace).
  WcpDevicePeer& addDevice(WcpDeviceConfig config, const std::string& address, uint16_t port);
  const std::string& broadcastAddress() const { return address_; }
  uint16_t port() const { return port_; }
  // Datagrams that reached the broadcast address and were handed to every device.
  size_t datagramsHandled() const { return handled_.load(); }
  size_t repliesSent() const;
  // Loss on the broadcast domain itself: the next `count` datagrams reach no device.
  void loseNext(int count) { lose_.store(count); }

 private:
  void run();

  std::string address_;
  uint16_t port_ = 0;
  int fd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> handled_{0};
  std::atomic<int> lose_{0};
  mutable std::mutex mu_;
  std::vector<std::unique_ptr<WcpDevicePeer>> devices_;
  int nextHost_ = 2;
  std::thread thread_;
};

}  // namespace tessara::peers
