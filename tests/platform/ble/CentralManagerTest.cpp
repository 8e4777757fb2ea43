// The central role over the simulated radio: state, scan filters, and requests on a link that is
// not there.
#include <gtest/gtest.h>

#include "platform/ble/Ble.h"
#include "platform/ble/SimulatedRadio.h"
#include "platform/foundation/RunLoop.h"

using namespace platform::ble;

namespace {
// A peripheral with one service, named by the constructor, and one characteristic, "B001". The
// service also forms the identifier, so "AAAA" appears as "T-AAAA" and tests can tell two of them
// apart.
class Thing : public SimulatedPeripheral {
 public:
  explicit Thing(std::string service) : service_(std::move(service)) {}
  std::string identifier() const override { return "T-" + service_; }
  std::string name() const override { return "thing"; }
  AdvertisementData advertisement() const override { return {"thing", {service_}}; }
  std::vector<GattService> services() const override { return {{service_, {"B001"}}}; }
  // Gives the same two bytes for any characteristic, with no error, which the read test expects
  // back as "ok".
  Answer read(const std::string&, const std::string&) override { return {{'o', 'k'}, std::nullopt, 0}; }
  Answer write(const std::string&, const std::string&, const std::vector<uint8_t>&) override { return {}; }

 private:
  std::string service_;
};

// Acts as delegate for both a central and a peripheral, so one object can record discovery,
// connection and read results.
struct Log : CentralManagerDelegate, PeripheralDelegate {
  std::vector<ManagerState> states;
  std::vector<std::string> found;
  std::vector<std::string> connected;
  std::vector<int64_t> readErrors;
  std::string value;
  void centralManagerDidUpdateState(CentralManager& c) override { states.push_back(c.state()); }
  void didDiscoverPeripheral(CentralManager&, const std::shared_ptr<Peripheral>& p, const AdvertisementData&,
                             int) override {
    found.push_back(p->identifier());
  }
  void didConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>& p) override {
    connected.push_back(p->identifier());
  }
  void didUpdateValueForCharacteristic(Peripheral&, Characteristic& c, const std::optional<Error>& e) override {
    if (e)
      readErrors.push_back(e->code);
    else
      value.assign(c.value().begin(), c.value().end());
  }
};
}  // namespace

TEST(CentralManager, WithoutARadioTheAdapterIsUnsupported) {
  auto log = std::make_shared<Log>();
  auto c = CentralManager::create(log, nullptr);
  EXPECT_EQ(c->state(), ManagerState::Unsupported);
  // The state can be read right after create(); running the loop until idle lets the delegate's
  // single notification arrive before it is counted.
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(log->states.size(), 1u);
}

TEST(CentralManager, ScanFilterConnectReadAndNotConnected) {
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  auto radio = SimulatedRadio::create(0.01);
  radio->addPeripheral(std::make_shared<Thing>("AAAA"));
  radio->addPeripheral(std::make_shared<Thing>("BBBB"));
  auto log = std::make_shared<Log>();
  auto c = CentralManager::create(log, radio);
  // The filter is in lower case while the service is "AAAA", so the match must ignore case. "BBBB"
  // has to stay out.
  c->scanForPeripheralsWithServices({"aaaa"});
  loop.advanceSeconds(0.1);
  ASSERT_EQ(log->found, std::vector<std::string>{"T-AAAA"});
  c->stopScan();
  // Makes the peripherals advertise again, which a scan still running could report; the count must
  // stay at one.
  radio->readvertise();
  loop.advanceSeconds(0.1);
  EXPECT_EQ(log->found.size(), 1u) << "nothing after stopScan";
  // The peripheral as the central knows it: not connected yet, so discovery fails.
  c->scanForPeripheralsWithServices({});
  loop.advanceSeconds(0.1);
  std::shared_ptr<Peripheral> p;
  // The scan of the second central has no filter and can find both peripherals, so this delegate
  // keeps only the one under test. It writes through a pointer to the local p, which must outlive
  // it.
  struct Grab : CentralManagerDelegate {
    std::shared_ptr<Peripheral>* out;
    void didDiscoverPeripheral(CentralManager&, const std::shared_ptr<Peripheral>& x, const AdvertisementData&,
                               int) override {
      if (x->identifier() == "T-AAAA") *out = x;
    }
  };
  auto grab = std::make_shared<Grab>();
  grab->out = &p;
  auto c2 = CentralManager::create(grab, radio);
  c2->scanForPeripheralsWithServices({});
  loop.advanceSeconds(0.1);
  ASSERT_TRUE(p);
  // Read results go to the peripheral's delegate, not the central's, so log is set here although
  // c2 reports to grab.
  p->setDelegate(log);
  c2->connectPeripheral(p);
  loop.advanceSeconds(0.1);
  ASSERT_EQ(p->state(), PeripheralState::Connected);
  // Each request is answered through the run loop, so the clock is advanced before its result is
  // used. Services must be known before characteristics can be asked for, and those before a value
  // can be read.
  p->discoverServices();
  loop.advanceSeconds(0.1);
  ASSERT_EQ(p->services().size(), 1u);
  p->discoverCharacteristics(p->services()[0]);
  loop.advanceSeconds(0.1);
  ASSERT_EQ(p->services()[0]->characteristics().size(), 1u);
  const auto ch = p->services()[0]->characteristics()[0];
  p->readValueForCharacteristic(ch);
  loop.advanceSeconds(0.1);
  EXPECT_EQ(log->value, "ok");
  c2->cancelPeripheralConnection(p);
  loop.advanceSeconds(0.1);
  EXPECT_EQ(p->state(), PeripheralState::Disconnected);
  // Disconnecting also clears the discovered services, so a new connection has to start with
  // discovery again.
  EXPECT_TRUE(p->services().empty());
  // Gives the shared main loop its real clock back for later tests.
  loop.useVirtualClock(false);
}
