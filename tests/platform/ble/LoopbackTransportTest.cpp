// The central role over a radio in another place: the loopback transport against the radio host
// with the simulated setup device, over real sockets on 127.0.0.1. Waits are on what the central
// or the device reports, the central's loop on the virtual clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "peers/ble/RadioHost.h"
#include "peers/ble/SetupPeripheral.h"
#include "platform/ble/Ble.h"
#include "platform/ble/LoopbackTransport.h"
#include "platform/foundation/RunLoop.h"

using namespace platform::ble;
using namespace std::chrono_literals;

namespace {

// Serves as both the scan filter and the discovery filter, so services()[0] of a connected
// peripheral can be taken as this service without a search.
constexpr const char* kService = "EB234F0A-CD44-4126-A024-49A7107F892F";

// Something else on the air, of another service.
class Beacon : public SimulatedPeripheral {
 public:
  std::string identifier() const override { return "BEACON-1"; }
  std::string name() const override { return "beacon"; }
  AdvertisementData advertisement() const override { return {"beacon", {"180F"}}; }
  std::vector<GattService> services() const override { return {{"180F", {"2A19"}}}; }
  Answer read(const std::string&, const std::string&) override { return {{0x55}, std::nullopt, 0}; }
  Answer write(const std::string&, const std::string&, const std::vector<uint8_t>&) override { return {}; }
};

// Turns each callback into data, so a test waits until a count or an entry appears. It plays both
// delegate roles: the central has it from creation, the peripheral only once connectDevice calls
// setDelegate.
struct LoopbackLog : CentralManagerDelegate, PeripheralDelegate {
  std::vector<ManagerState> states;
  std::vector<std::string> found;
  // Null until a matching device is discovered. It is kept after a disconnect, so a test can
  // connect again through the same object.
  std::shared_ptr<Peripheral> peripheral;
  int connects = 0;
  std::vector<int64_t> connectFailures;
  std::vector<std::optional<int64_t>> disconnects;  // the error's code, none for our own
  // Bare service UUIDs and "service:characteristic" entries share this list.
  std::vector<std::string> services;
  std::map<std::string, std::string> values;  // characteristic -> last value read or written back
  std::vector<std::pair<std::string, int64_t>> errors;  // characteristic -> error code
  std::optional<int> rssi;

  void centralManagerDidUpdateState(CentralManager& c) override { states.push_back(c.state()); }
  void didDiscoverPeripheral(CentralManager&, const std::shared_ptr<Peripheral>& p, const AdvertisementData& ad,
                             int) override {
    found.push_back(p->identifier() + "/" + ad.localName);
    // rfind with position 0 is a prefix test: "TC3000-4D01" is kept as the peripheral, "beacon"
    // would only be listed in found.
    if (p->name().rfind("TC", 0) == 0) peripheral = p;
  }
  void didConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&) override { ++connects; }
  void didFailToConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&, const Error& e) override {
    connectFailures.push_back(e.code);
  }
  void didDisconnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&,
                               const std::optional<Error>& e) override {
    // One entry is pushed per disconnect with or without an error, so size() counts both kinds and
    // the entry tells them apart.
    disconnects.push_back(e ? std::optional(e->code) : std::nullopt);
  }
  void didDiscoverServices(Peripheral& p, const std::optional<Error>& e) override {
    if (e) return;
    for (const auto& s : p.services()) services.push_back(s->UUID());
  }
  void didDiscoverCharacteristicsForService(Peripheral&, Service& s, const std::optional<Error>&) override {
    for (const auto& c : s.characteristics()) services.push_back(s.UUID() + ":" + c->UUID());
  }
  void didUpdateValueForCharacteristic(Peripheral&, Characteristic& c, const std::optional<Error>& e) override {
    // A report lands in errors or in values, not in both. A refused read therefore leaves no entry
    // in values, and a test can later wait for the same characteristic to appear there.
    if (e)
      errors.push_back({c.UUID(), e->code});
    else
      values[c.UUID()] = std::string(c.value().begin(), c.value().end());
  }
  void didWriteValueForCharacteristic(Peripheral&, Characteristic& c, const std::optional<Error>& e) override {
    if (e)
      errors.push_back({c.UUID(), e->code});
    else
      values[c.UUID()] = std::string(c.value().begin(), c.value().end());
  }
  void didReadRSSI(Peripheral&, int value, const std::optional<Error>& e) override {
    if (!e) rssi = value;
  }
};

class LoopbackRadio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop is the process-wide main one, so the clock is switched before the central is
    // created on it.
    loop().useVirtualClock(true);
    // Port 0 lets the system pick a free port; start() asks the host for the number it got.
    host = std::make_unique<tessara::peers::RadioHost>("127.0.0.1", 0);
    // A host without a port ends the test here, because start() could not reach it.
    ASSERT_NE(host->port(), 0);
    tessara::peers::SetupPeripheralConfig config;
    device = std::make_shared<tessara::peers::SetupPeripheral>(config);
    host->addPeripheral(device);
    host->addPeripheral(std::make_shared<Beacon>());
    log = std::make_shared<LoopbackLog>();
  }
  void TearDown() override {
    // The central goes first, then the loop runs what is still queued while the log and the device
    // exist. Without this, leftovers could run in the next test, which uses the same loop.
    central.reset();
    loop().runUntilIdle();
  }
  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  // Real sockets: the reports arrive in real time, the loop's timers stay on the virtual clock.
  bool pump(const std::function<bool()>& done) {
    // 250 slices of 20 ms add up to 5 s, the limit for a report that does not come; a condition
    // that holds ends the wait at once.
    for (int i = 0; i < 250; ++i) {
      if (loop().runUntil(done, 20ms)) return true;
    }
    // One last look, for a condition that came true at the end of the final slice.
    return done();
  }
  void start(uint16_t port = 0) {
    // Port 0 stands for the fixture's own host. With any other port the host is not touched, so it
    // need not be the one being connected to. A central from an earlier call is replaced.
    central = CentralManager::create(log, LoopbackTransport::create("127.0.0.1", port ? port : host->port()));
  }
  // Scans, connects to the setup device and discovers its setup service's characteristics.
  void connectDevice() {
    start();
    // Each step waits for the report of the one before it: the adapter state before the scan, the
    // device before the connect, the link before discovery.
    ASSERT_TRUE(pump([&] { return !log->states.empty(); }));
    central->scanForPeripheralsWithServices({kService});
    ASSERT_TRUE(pump([&] { return log->peripheral != nullptr; }));
    // Must come before discoverServices, since the peripheral's own reports go to this delegate
    // and not to the central's.
    log->peripheral->setDelegate(log);
    central->connectPeripheral(log->peripheral);
    // Expects the first connect of this log, so the helper fits once per log; a test that
    // reconnects waits for 2 itself.
    ASSERT_TRUE(pump([&] { return log->connects == 1; }));
    log->peripheral->discoverServices({kService});
    ASSERT_TRUE(pump([&] { return !log->peripheral->services().empty(); }));
    log->peripheral->discoverCharacteristics(log->peripheral->services()[0]);
    ASSERT_TRUE(pump([&] { return !log->peripheral->services()[0]->characteristics().empty(); }));
  }
  std::shared_ptr<Characteristic> ch(const std::string& uuid) const {
    // Needs connectDevice to have finished, as services()[0] is read without a check. A UUID that
    // was not discovered gives nullptr.
    for (const auto& c : log->peripheral->services()[0]->characteristics())
      if (c->UUID() == uuid) return c;
    return nullptr;
  }

  // Declared first and so destroyed last, after the central and the log. A test may reset it
  // earlier to play a host that goes away.
  std::unique_ptr<tessara::peers::RadioHost> host;
  // Shared with the host, so a test can change the device's behaviour and check its side of the
  // link directly.
  std::shared_ptr<tessara::peers::SetupPeripheral> device;
  std::shared_ptr<LoopbackLog> log;
  std::shared_ptr<CentralManager> central;
};

// One session from scan to disconnect, where order matters: the refused read must come before the
// unlock, and the same read is repeated after it to show the difference.
TEST_F(LoopbackRadio, ScanFilterConnectUnlockAndReadTheList) {
  // A failed ASSERT inside the helper only leaves the helper. This wrapper ends the test as well,
  // before log->peripheral is used while it may still be null.
  ASSERT_NO_FATAL_FAILURE(connectDevice());
  EXPECT_EQ(log->states, std::vector<ManagerState>{ManagerState::PoweredOn});
  EXPECT_EQ(central->state(), ManagerState::PoweredOn);
  // Only the device of the setup service was heard.
  EXPECT_EQ(log->found, std::vector<std::string>{"6F1C2A34-0000-4000-8000-00000000C0DE/TC3000-4D01"});
  EXPECT_TRUE(device->connected());
  EXPECT_TRUE(host->isConnected(device->identifier()));
  EXPECT_EQ(ch("A101")->serviceUUID(), kService);

  // Locked: the list is refused with "insufficient authentication".
  log->peripheral->readValueForCharacteristic(ch("A100"));
  ASSERT_TRUE(pump([&] { return !log->errors.empty(); }));
  EXPECT_EQ(log->errors[0], (std::pair<std::string, int64_t>{"A100", ErrorCode::InsufficientAuthentication}));

  // The unlock with the key made from the PIN; what the device holds is read back with the write.
  const std::string key = tessara::peers::SetupPeripheral::keyFor("TC3000-4D01", "482913", "c7f291ab");
  // The C field repeats the value given to keyFor, so the key and the message that carries it
  // belong together.
  const std::string unlock = "M=0;C=c7f291ab;K=" + key;
  log->peripheral->writeValue(std::vector<uint8_t>(unlock.begin(), unlock.end()), ch("A001"), true);
  ASSERT_TRUE(pump([&] { return log->values.count("A001") > 0; }));
  // Only the leading field is compared; the rest of what the device holds is left open.
  EXPECT_EQ(log->values["A001"].substr(0, 4), "M=0;");
  EXPECT_FALSE(device->locked());
  // Bytes of every value travel whole (the challenge's line feed, the list's escapes).
  log->peripheral->readValueForCharacteristic(ch("A100"));
  ASSERT_TRUE(pump([&] { return log->values.count("A100") > 0; }));
  // %C3%A9 is the percent-escaped UTF-8 form of é. Finding it unchanged shows that the escapes
  // were not decoded on the way.
  EXPECT_NE(log->values["A100"].find("Caf%C3%A9"), std::string::npos) << log->values["A100"];
  log->peripheral->readRSSI();
  ASSERT_TRUE(pump([&] { return log->rssi.has_value(); }));
  EXPECT_EQ(*log->rssi, -55);

  // Our own disconnect: no error, and the device sees the link go.
  central->cancelPeripheralConnection(log->peripheral);
  ASSERT_TRUE(pump([&] { return !log->disconnects.empty(); }));
  EXPECT_EQ(log->disconnects[0], std::nullopt);
  EXPECT_FALSE(device->connected());
}

// Three ways to lose or miss a link, on one central and one peripheral object. The log is not
// cleared in between, so the expected counts run on: connects and disconnects go from 1 to 2.
TEST_F(LoopbackRadio, RefusedConnectionDroppedLinkAndAdapterOff) {
  ASSERT_NO_FATAL_FAILURE(connectDevice());
  host->dropConnection(device->identifier());
  ASSERT_TRUE(pump([&] { return log->disconnects.size() == 1; }));
  // A link dropped by the other side carries an error code, unlike a disconnect asked for by the
  // central, which has none.
  EXPECT_EQ(log->disconnects[0], std::optional<int64_t>(ErrorCode::PeripheralDisconnected));
  EXPECT_EQ(log->peripheral->state(), PeripheralState::Disconnected);

  device->refuseConnections(true);
  central->connectPeripheral(log->peripheral);
  // A refusal arrives as a failed connect; disconnects stays at 1, which the later wait for 2
  // relies on.
  ASSERT_TRUE(pump([&] { return log->connectFailures.size() == 1; }));
  EXPECT_EQ(log->connectFailures[0], ErrorCode::ConnectionFailed);
  EXPECT_FALSE(device->connected());

  device->refuseConnections(false);
  central->connectPeripheral(log->peripheral);
  ASSERT_TRUE(pump([&] { return log->connects == 2; }));
  host->setState(ManagerState::PoweredOff);
  // Waits for both reports together, so the test does not depend on which comes first.
  ASSERT_TRUE(pump([&] { return log->states.size() == 2 && log->disconnects.size() == 2; }));
  EXPECT_EQ(log->states.back(), ManagerState::PoweredOff);
  EXPECT_EQ(central->state(), ManagerState::PoweredOff);
  EXPECT_FALSE(device->connected());
}

TEST_F(LoopbackRadio, AHostThatGoesEndsTheLinksAndSwitchesTheAdapterOff) {
  ASSERT_NO_FATAL_FAILURE(connectDevice());
  host.reset();
  ASSERT_TRUE(pump([&] { return log->states.size() == 2; }));
  EXPECT_EQ(log->states.back(), ManagerState::PoweredOff);
  // There is no further wait here: the disconnect has to be reported no later than the PoweredOff
  // state that ended the wait above.
  ASSERT_EQ(log->disconnects.size(), 1u);
  EXPECT_EQ(log->disconnects[0], std::optional<int64_t>(ErrorCode::PeripheralDisconnected));
  // Later requests are answered as for a device out of reach, never left hanging.
  central->connectPeripheral(log->peripheral);
  ASSERT_TRUE(pump([&] { return log->connectFailures.size() == 1; }));
  EXPECT_EQ(log->connectFailures[0], ErrorCode::ConnectionFailed);
}

TEST_F(LoopbackRadio, NobodyListeningIsAnAdapterThatIsNotThere) {
  // A port nothing listens on: taken from a host that has gone.
  uint16_t port = 0;
  {
    tessara::peers::RadioHost gone("127.0.0.1", 0);
    port = gone.port();
  }
  // The fixture's own host is still running on another port, so the port has to be passed
  // explicitly.
  start(port);
  ASSERT_TRUE(pump([&] { return !log->states.empty(); }));
  // A host that was never reached gives Unsupported; one that is lost after connecting gives
  // PoweredOff.
  EXPECT_EQ(log->states[0], ManagerState::Unsupported);
  EXPECT_EQ(central->state(), ManagerState::Unsupported);
}

// The test plays the radio host by hand on a raw socket: a good report, the bad line, then another
// good report. How the central's state moves on tells whether the transport gave up or skipped the
// line.
TEST_F(LoopbackRadio, ReportsThatDoNotParseEndTheConnectionWithoutACrash) {
  struct Case {
    const char* name;
    std::string line;
    bool ends;  // the transport gives the host up
  };
  // The first three lines are no usable JSON object at all and end the connection. The last three
  // are JSON objects with unusable content, and cost only that one report.
  const std::vector<Case> cases = {
      {"not json", "{op: state", true},
      {"not an object", "[1,2,3]", true},
      {"too long", std::string(70000, 'x'), true},
      {"bad bytes", R"({"op":"valueRead","id":"X","service":"A","ch":"B","value":"zz9"})", false},
      {"state out of range", R"({"op":"state","state":99})", false},
      {"unknown op", R"({"op":"hello","id":"X"})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so the system picks one; getsockname then writes
    // the real number back into addr for start().
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // A fresh log for each case, so the state counts below start from 0 again.
    log = std::make_shared<LoopbackLog>();
    start(ntohs(addr.sin_port));
    // Blocks until the transport connects. The loop is not pumped here, so the connection has to
    // come about without it.
    const int fd = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(loopback::writeLine(fd, R"({"op":"state","state":5})"));
    ASSERT_TRUE(pump([&] { return log->states.size() == 1; }));
    ASSERT_TRUE(loopback::writeLine(fd, c.line));
    // A well-formed report after it: heard only while the transport still listens.
    loopback::writeLine(fd, R"({"op":"state","state":4})");
    // Both kinds of case reach a second state, PoweredOff: by giving up the host, or by hearing
    // state 4. The branches below tell them apart.
    ASSERT_TRUE(pump([&] { return log->states.size() == 2; }));
    EXPECT_EQ(log->states.back(), ManagerState::PoweredOff);
    if (c.ends) {
      // Given up: the transport closed its side.
      char byte;
      // recv returns 0 when the peer has closed in order. The central is still alive, so the close
      // comes from giving up and not from its destruction.
      EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
    } else {
      // Skipped: the next report is heard.
      ASSERT_TRUE(loopback::writeLine(fd, R"({"op":"state","state":5})"));
      ASSERT_TRUE(pump([&] { return log->states.size() == 3; }));
      EXPECT_EQ(log->states.back(), ManagerState::PoweredOn);
    }
    // Dropped before fd is closed, so a live central does not take that for a host that has gone.
    central.reset();
    ::close(fd);
    ::close(listener);
  }
}

}  // namespace
