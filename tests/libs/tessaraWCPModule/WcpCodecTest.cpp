// The datagram codec: both alphabets, size limits, the discovery datagram, the signature, the
// filler rotation, and the replies that must be dropped.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "WcpFixture.h"
#include "platform/crypto/Digest.h"
#include "wcp_base64.h"

using namespace tessara::peers;

TEST(WcpBase64, RoundTripsBothAlphabetsAtEveryPaddingLength) {
  ASSERT_EQ(wcp_base64_init(), 0);
  // Lengths 0 to 6 cover each remainder of a division by 3, and so each amount of padding. The
  // last sample starts with a zero byte, which is why its length is given.
  const std::string samples[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x80", 3)};
  for (int alphabet : {0, 1}) {
    for (const auto& s : samples) {
      char out[64];
      const int n = wcp_base64_encode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), out, sizeof out, alphabet);
      // Each started group of three bytes gives four characters: the 4 bytes of "foob" make 2
      // groups and 8 characters. The terminating zero is written but not counted.
      ASSERT_EQ(n, static_cast<int>(4 * ((s.size() + 2) / 3))) << s;
      EXPECT_EQ(out[n], '\0');
      // Empty input encodes to nothing, and the decoder refuses a length of 0.
      if (s.empty()) continue;
      uint8_t back[64];
      // Goes in as the size of the buffer and comes back as the number of bytes decoded, so it has
      // to be set again before each call.
      size_t cap = sizeof back;
      ASSERT_EQ(wcp_base64_decode(out, static_cast<size_t>(n), back, &cap, alphabet), static_cast<int>(s.size()));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(back), cap), s);
      EXPECT_EQ(back[cap], 0);
    }
  }
  // The standard alphabet is RFC 4648's; the packet alphabet pads with "$" and differs from it.
  EXPECT_EQ(wcp::encode("foobar", 1), "Zm9vYmFy");
  EXPECT_EQ(wcp::encode("fo", 1), "Zm8=");
  EXPECT_EQ(wcp::encode("fo", 0).back(), '$');
  EXPECT_NE(wcp::encode("foobar", 0), "Zm9vYmFy");
  // The simulated devices' own implementation reads what the module writes.
  std::string dev;
  // Encoding and decoding with the same code would hide a mistake made in both directions, so a
  // second implementation reads the text here.
  ASSERT_TRUE(wcpwire::packetDecode(wcp::encode("27,1;M=FF:FF:FF:FF:FF:FF;D=ALL", 0), dev));
  EXPECT_EQ(dev, "27,1;M=FF:FF:FF:FF:FF:FF;D=ALL");
}

TEST(WcpBase64, SizeLimits) {
  ASSERT_EQ(wcp_base64_init(), 0);
  std::vector<char> out(1500);
  // 1122 bytes are 374 groups, so 1496 characters and a terminator fit into 1500. One byte more
  // starts group 375, and its 1500 characters leave no room for the terminator.
  const std::string fits(1122, 'a'), over(1123, 'a');
  EXPECT_EQ(wcp_base64_encode(reinterpret_cast<const uint8_t*>(fits.data()), fits.size(), out.data(), 1500, 0), 1496);
  out[0] = 'Q';
  EXPECT_EQ(wcp_base64_encode(reinterpret_cast<const uint8_t*>(over.data()), over.size(), out.data(), 1500, 0), -1);
  EXPECT_EQ(out[0], 'Q') << "nothing is written on failure";
  uint8_t buf[1500];
  size_t cap = sizeof buf;
  EXPECT_EQ(wcp_base64_decode("QUJD", 0, buf, &cap, 1), -1);
  const std::string big(2000, 'A');
  cap = 1500;
  EXPECT_EQ(wcp_base64_decode(big.data(), big.size(), buf, &cap, 1), -1) << "3 * 2000 / 4 is not below 1500";
  // The same input decodes once there is one byte more than the 1500 of data; the decoder puts a
  // zero after its output.
  std::vector<uint8_t> roomy(1501);
  cap = roomy.size();
  EXPECT_EQ(wcp_base64_decode(big.data(), big.size(), roomy.data(), &cap, 1), 1500);
  // A group of padding yields nothing; characters outside the alphabet are not refused.
  for (const auto& [in, n] :
       std::vector<std::pair<std::string, int>>{{"QQ==", 1}, {"QUI=", 2}, {"Q===", 0}, {"QUI", 2}}) {
    cap = 16;
    EXPECT_EQ(wcp_base64_decode(in.data(), in.size(), buf, &cap, 1), n) << in;
  }
  cap = 16;
  // Only the absence of an error is checked; which bytes come out is left open.
  EXPECT_GE(wcp_base64_decode("!!!!", 4, buf, &cap, 1), 0);
}

TEST(WcpSignature, DigestOfTextThenPassword) {
  EXPECT_EQ(platform::crypto::toHex(tessaraWCPController::md5Hash("abc", "")), "900150983cd24fb0d6963f7d28e17f72");
  // The password follows the text directly with no separator, so only the joined text decides the
  // digest.
  EXPECT_EQ(tessaraWCPController::md5Hash("ab", "c"), tessaraWCPController::md5Hash("abc", ""));
  // Inputs past 255 bytes are hashed whole (no fixed buffer to overflow or cut).
  const std::string body(400, 'x');
  EXPECT_EQ(tessaraWCPController::md5Hash(body, "pw"), platform::crypto::md5(body + "pw"));
  EXPECT_NE(tessaraWCPController::md5Hash(body, "pw"), tessaraWCPController::md5Hash(body, "pX"));
}

namespace {
// A plain socket that stands where the broadcast goes, to look at the bytes themselves.
struct RawListener {
  int fd = -1;
  uint16_t port = 0;
  // The port in the address is 0, so the system picks a free one, and getsockname is needed to
  // learn which.
  RawListener() {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // A datagram that never arrives ends the wait after five seconds instead of hanging the test.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawListener() { ::close(fd); }
  // A timeout or an error gives an empty vector, which then fails the caller's size check.
  std::vector<uint8_t> receive() {
    std::vector<uint8_t> b(2048);
    const ssize_t n = ::recv(fd, b.data(), b.size(), 0);
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return b;
  }
};
}  // namespace

TEST_F(WcpTest, DiscoveryDatagramBytes) {
  RawListener raw;
  transport.broadcastAddress = "127.0.0.1";
  transport.broadcastPort = raw.port;
  transport.ownMac = "02:11:22:33:44:55";
  makeController();
  ASSERT_EQ(ctl->discovery(3, false, false, false, std::nullopt), 0);
  const auto d = raw.receive();
  // 14 bytes of header and 40 of text: the 30 characters of the command encode to 4 * 10. The two
  // leading bytes hold this text length, 0x0028, and not the size of the whole datagram.
  ASSERT_EQ(d.size(), 54u);
  EXPECT_EQ(d[0], 0x00);
  EXPECT_EQ(d[1], 0x28);
  // The receiver's address comes first, here the broadcast address, and the sender's own address
  // takes the next six bytes.
  for (int i = 2; i < 8; ++i) EXPECT_EQ(d[i], 0xFF);
  const std::vector<uint8_t> own{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 8, d.begin() + 14), own);
  std::string text;
  ASSERT_TRUE(wcpwire::packetDecode(std::string(d.begin() + 14, d.end()), text));
  EXPECT_EQ(text, "27,1;M=FF:FF:FF:FF:FF:FF;D=ALL");
}

TEST_F(WcpTest, OwnMacIsRandomPerControllerUnlessGiven) {
  makeController();
  auto other = tessaraWCPController::initWithDelegate(rec, transport);
  ASSERT_TRUE(other);
  EXPECT_NE(ctl->myMac(), other->myMac());
}

TEST_F(WcpTest, FillersRotateAndSignaturesVerify) {
  WcpDeviceConfig cfg;
  cfg.password = "s3cret!";
  auto& dev = lan.addDevice(cfg);
  makeController();
  // Six requests are one more than the five filler lengths, so the last one shows where the
  // rotation starts over.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(ctl->checkDeviceInternet(cfg.mac, cfg.model, cfg.password, 5), 0);
  advance(0.1);
  const auto seen = dev.requests();
  ASSERT_EQ(seen.size(), 6u);
  std::vector<std::string> fillers;
  for (const auto& r : seen) {
    EXPECT_TRUE(r.signatureOk) << r.text;
    const auto zz = r.text.find(";ZZ=");
    const auto x = r.text.find(";X=");
    ASSERT_NE(zz, std::string::npos);
    // Takes what lies between ";ZZ=" and ";X=": the marker is 4 characters long, so with zz at 10
    // and x at 16 the filler has 2.
    fillers.push_back(r.text.substr(zz + 4, x - zz - 4));
  }
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(fillers[i].size(), i + 1);
  // The whole text is compared, so the first filler itself returns and not just its length.
  EXPECT_EQ(fillers[5], fillers[0]);
}

TEST_F(WcpTest, EmptyPasswordSignsTheBodyAlone) {
  WcpDeviceConfig cfg;  // no admin password
  auto& dev = lan.addDevice(cfg);
  makeController();
  ASSERT_EQ(ctl->getDeviceToken(cfg.mac, cfg.model, ""), 0);
  advance(0.1);
  const auto seen = dev.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].signatureOk);
  const auto x = seen[0].text.find(";X=");
  // The signature covers everything before ";X=". With no password, the digest of that part alone
  // must match.
  EXPECT_EQ(seen[0].text.substr(x + 3), wcpwire::md5Hex(seen[0].text.substr(0, x)));
  EXPECT_EQ(rec->count(WCP_EVENT_DEVICE_TOKEN_SUCCESS), 1u);
}

TEST_F(WcpTest, MalformedRepliesAreDroppedAndTheRequestStaysPending) {
  WcpDeviceConfig cfg;
  auto& dev = lan.addDevice(cfg);
  // The device's one reply is dropped, so the request is still open when the hand-made replies
  // arrive.
  dev.dropReplies("8", 1);
  makeController();
  ASSERT_EQ(ctl->checkDeviceInternet(cfg.mac, cfg.model, "", 5), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 0u);
  const auto phone = std::vector<uint8_t>(ctl->myMac().begin(), ctl->myMac().end());
  const auto devMac = wcpwire::macBytes(cfg.mac);
  const std::string good = "8;M=" + cfg.mac + ";R=1";
  // The datagrams do not come from the simulated device, so each is added to extraDatagrams before
  // sync() is called. The events can then be checked straight after each send.
  auto send = [&](const std::vector<uint8_t>& d) {
    ASSERT_TRUE(wcpwire::sendFrom("127.0.0.1", d, "127.0.0.1", ctl->localPort()));
    ++extraDatagrams;
    ASSERT_TRUE(sync());
  };
  auto valid = wcpwire::datagram(good, phone, devMac);
  auto longer = valid;
  // Byte 1 is the low byte of the text length: the header now promises one byte more than was
  // sent, and further down one byte less.
  longer[1] = static_cast<uint8_t>(longer[1] + 1);
  send(longer);
  auto shorter = valid;
  shorter[1] = static_cast<uint8_t>(shorter[1] - 1);
  send(shorter);
  send(wcpwire::datagram(good, devMac, devMac));  // addressed to another phone
  send(std::vector<uint8_t>(valid.begin(), valid.begin() + 14));
  send(wcpwire::datagram("8;M=" + cfg.mac + ";R=1;N=\xc3\xa9", phone, devMac));  // not ASCII
  send(wcpwire::datagram("8", phone, devMac));                                   // a single field
  send(wcpwire::datagram("8;M=00:00:00:00:00:09;R=1", phone, devMac));           // no request for that MAC
  // Keeps a valid header and sets the length to the 8 characters that follow, so the length check
  // passes and only the content is wrong.
  auto garbage = valid;
  garbage.resize(14);
  for (int i = 0; i < 8; ++i) garbage.push_back('!');
  garbage[0] = 0;
  garbage[1] = 8;
  send(garbage);
  // None of the bad replies may use up the request either; the good one sent next still finds it
  // and gives the single event.
  EXPECT_EQ(rec->events.size(), 0u);
  send(valid);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].event, WCP_EVENT_INTERNET_SUCCESS);
  EXPECT_EQ(std::any_cast<std::string>(rec->events[0].result), cfg.mac);
  // A matching reply removes its request: the same reply again is dropped.
  send(valid);
  EXPECT_EQ(rec->events.size(), 1u);
}
