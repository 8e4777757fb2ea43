// The presence detector on the simulated radio.
#include "BLEDetector.h"
#include "BleFixture.h"

namespace {
// A peripheral that advertises but offers no services and gives empty answers to reads and writes.
// rssi_ is public so that a test can change the signal strength between two readings.
class Beacon : public platform::ble::SimulatedPeripheral {
 public:
  // Members are initialised in declaration order, and rssi_ is declared before the private ones,
  // so the list follows that order.
  Beacon(std::string id, std::vector<std::string> uuids, int rssi)
      : rssi_(rssi), id_(std::move(id)), uuids_(std::move(uuids)) {}
  std::string identifier() const override { return id_; }
  std::string name() const override { return "beacon"; }
  platform::ble::AdvertisementData advertisement() const override { return {"beacon", uuids_}; }
  int rssi() const override { return rssi_; }
  std::vector<GattService> services() const override { return {}; }
  Answer read(const std::string&, const std::string&) override { return {}; }
  Answer write(const std::string&, const std::string&, const std::vector<uint8_t>&) override { return {}; }
  int rssi_;

 private:
  std::string id_;
  std::vector<std::string> uuids_;
};

// Appends each report, so a test can check the count as well as the latest value.
struct Detections : BLEDetectorDelegate {
  std::vector<std::pair<std::string, int>> seen;
  void detectorDidDetectDevice(BLEDetector&, const std::string& id, int rssi) override { seen.emplace_back(id, rssi); }
};

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

TEST_F(BleTest, DetectorServiceUuids) {
  const std::string u = BLEDetector::serviceUUIDFor("31415926");
  // 32 hexadecimal digits and four hyphens.
  EXPECT_EQ(u.size(), 36u);
  EXPECT_EQ(u, BLEDetector::serviceUUIDFor("31415926"));
  // Identifiers are case-sensitive, although the advertised UUIDs are not, as the next test shows.
  EXPECT_NE(BLEDetector::serviceUUIDFor("abc"), BLEDetector::serviceUUIDFor("ABC"));
  // md5("abc") = 900150983cd24fb0d6963f7d28e17f72, its bytes reversed.
  EXPECT_EQ(BLEDetector::serviceUUIDFor("abc"), "727fe128-7d3f-96d6-b04f-d23c98500190");
}

TEST_F(BleTest, DetectorReportsWatchedDevicesByTheirFirstServiceOnly) {
  auto det = BLEDetector::create(radio);
  auto rec = std::make_shared<Detections>();
  det->setDelegate(rec);
  const std::string a = BLEDetector::serviceUUIDFor("dev-A"), b = BLEDetector::serviceUUIDFor("dev-B");
  // Advertised in capitals while the computed UUID is lower case, and still matched.
  auto near = std::make_shared<Beacon>("P1", std::vector<std::string>{upper(a)}, -48);
  // The watched UUID comes second here, so P2 is neither reported nor given a stored reading.
  auto late = std::make_shared<Beacon>("P2", std::vector<std::string>{"0000180A-0000-1000-8000-00805F9B34FB", b}, -70);
  radio->addPeripheral(near);
  radio->addPeripheral(late);
  det->detectWithDeviceIDs({"dev-A", "dev-B"});
  run(0.1);
  ASSERT_EQ(rec->seen.size(), 1u);
  EXPECT_EQ(rec->seen[0], (std::pair<std::string, int>{"dev-A", -48}));
  EXPECT_EQ(det->rssiForDevice("dev-A"), -48);
  EXPECT_FALSE(det->rssiForDevice("dev-B").has_value());
  near->rssi_ = -60;
  // The new strength of -60 is reported after this call and a turn of the loop.
  det->updateRSSI();
  run(0.1);
  EXPECT_EQ(rec->seen.back(), (std::pair<std::string, int>{"dev-A", -60}));
  // A known identifier while detecting changes nothing.
  const size_t n = rec->seen.size();
  det->detectDevice("dev-A");
  run(0.1);
  EXPECT_EQ(rec->seen.size(), n);
  det->clearDevices();
  // Makes the beacons advertise again, so the unchanged count shows the report was dropped, not
  // merely that nothing was sent.
  radio->readvertise();
  run(0.1);
  EXPECT_EQ(rec->seen.size(), n) << "cleared identifiers map to nothing until the next start";
  det->stop();
  EXPECT_FALSE(det->isDetecting());
  // No reading is left after clearing and stopping, although this device had one earlier.
  EXPECT_FALSE(det->rssiForDevice("dev-A").has_value());
}
