// The datagram socket over loopback, and the interface list stored for the device modules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkInterfaces.h"
#include "platform/net/UdpSocket.h"
#include "support/TestHome.h"

using platform::net::UdpSocket;

namespace {
// Sends datagrams between two sockets on loopback and checks what arrives, then checks the list of
// network interfaces as it is read and stored. A receiving socket is created with an Inbox, bound,
// and told to begin receiving; datagrams reach the Inbox while the main run loop is being run. The
// Inbox keeps every datagram as an entry of its own but only the latest sender's address. The
// interface test writes to a settings file of its own and reads the entries back by key.
struct Inbox : platform::net::UdpSocketDelegate {
  std::vector<std::string> data;
  std::string host;
  uint16_t port = 0;
  void udpSocketDidReceiveData(UdpSocket&, std::span<const uint8_t> d, const std::string& h, uint16_t p) override {
    data.emplace_back(d.begin(), d.end());
    host = h;
    port = p;
  }
};
}  // namespace

TEST(UdpSocket, SendsAndReceivesWithTheSendersAddress) {
  auto inbox = std::make_shared<Inbox>();
  auto a = UdpSocket::create(inbox);
  auto b = UdpSocket::create({});
  std::string err;
  // Port 0 lets the system choose a free one, so parallel runs do not collide; localPort then
  // tells the sender where to go. The bind has to come before anything is sent.
  ASSERT_TRUE(a->bindToPort(0, "127.0.0.1", err)) << err;
  ASSERT_TRUE(a->beginReceiving(err));
  ASSERT_TRUE(b->enableBroadcast(true, err));
  // The sender is bound as well, so that its port is known and can be compared with the one the
  // receiver reports.
  ASSERT_TRUE(b->bindToPort(0, "127.0.0.1", err));
  const std::string big(1400, 'x');
  // The length 5 leaves out the literal's closing zero byte, which would otherwise arrive as part
  // of the text.
  ASSERT_TRUE(b->sendData(std::span(reinterpret_cast<const uint8_t*>("hello"), 5), "127.0.0.1", a->localPort()));
  ASSERT_TRUE(
      b->sendData(std::span(reinterpret_cast<const uint8_t*>(big.data()), big.size()), "127.0.0.1", a->localPort()));
  // Two sends must give two entries: datagrams keep their limits and are not joined as stream data
  // could be.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return inbox->data.size() == 2; }));
  EXPECT_EQ(inbox->data[0], "hello");
  EXPECT_EQ(inbox->data[1], big);
  EXPECT_EQ(inbox->host, "127.0.0.1");
  EXPECT_EQ(inbox->port, b->localPort());
  EXPECT_FALSE(b->sendData(std::span(reinterpret_cast<const uint8_t*>("x"), 1), "localhost", a->localPort()))
      << "only IPv4 address texts";
  a->close();
  EXPECT_TRUE(a->isClosed());
  // Sending after close returns false instead of reopening the socket.
  EXPECT_FALSE(a->sendData(std::span(reinterpret_cast<const uint8_t*>("x"), 1), "127.0.0.1", b->localPort()));
}

TEST(UdpSocket, BadBindAddressAndHostSplitting) {
  auto s = UdpSocket::create({});
  std::string err;
  // 300 does not fit in one byte of an IPv4 address, so the bind fails and must leave a reason in
  // err.
  EXPECT_FALSE(s->bindToPort(0, "300.1.1.1", err));
  EXPECT_FALSE(err.empty());
  std::string host;
  uint16_t port = 0;
  EXPECT_TRUE(UdpSocket::getHost("10.0.0.7:5978", host, port));
  EXPECT_EQ(host, "10.0.0.7");
  EXPECT_EQ(port, 5978);
  // In turn: no colon, no port, no host, a port one above the largest 65535, and a port with a
  // letter after its digits.
  for (const char* bad : {"10.0.0.7", "10.0.0.7:", ":80", "10.0.0.7:65536", "10.0.0.7:8a"})
    EXPECT_FALSE(UdpSocket::getHost(bad, host, port)) << bad;
}

TEST(NetworkInterfaces, ListHasNoLoopbackAndIsStoredUnderItsKeys) {
  const auto list = platform::net::networkInterfaces();
  EXPECT_LE(list.size(), platform::net::kMaxNetworkInterfaces);
  // A machine with loopback alone gives an empty list, and the loop then checks nothing.
  for (const auto& i : list) {
    EXPECT_NE(i.ip, "127.0.0.1");
    EXPECT_FALSE(i.name.empty());
  }
  // The process id in the name keeps test processes running side by side out of each other's file.
  platform::UserDefaults defaults(std::filesystem::temp_directory_path() /
                                  ("tessara-netif-" + std::to_string(::getpid()) + ".json"));
  // Made-up interfaces give known values to look up whatever hardware the test runs on.
  defaults.setObject("net_interface", platform::net::networkInterfaceList(
                                          {{"en0", "a4:83:e7:01:02:03", "192.168.1.20"}, {"wlan0", "", "10.1.2.3"}}));
  const auto stored = defaults.objectForKey("net_interface");
  ASSERT_TRUE(stored.is_array());
  EXPECT_EQ(stored[0]["NetworkInterfaceInfo_Name"], "en0");
  EXPECT_EQ(stored[0]["NetworkInterfaceInfo_Mac"], "a4:83:e7:01:02:03");
  EXPECT_EQ(stored[0]["NetworkInterfaceInfo_Ip"], "192.168.1.20");
  EXPECT_EQ(platform::net::storedInterfaceMac("en0", defaults), "a4:83:e7:01:02:03");
  // An unknown interface gives an empty string, the same as a stored one without a hardware
  // address.
  EXPECT_EQ(platform::net::storedInterfaceMac("eth9", defaults), "");
  platform::net::storeNetworkInterfaceInfo(defaults);
  // Storing the real list replaces the two made-up entries instead of adding to them, so the count
  // equals that of the list read at the start.
  EXPECT_EQ(defaults.objectForKey("net_interface").size(), list.size());
}
