#pragma once
// A camera in Bluetooth LE setup mode on the simulated radio. It advertises the setup service with
// its name, answers "A001" with its challenge and lock state, unlocks with the key derived from its
// name, the PIN and the challenge, serves its access-point list in pages on "A100", takes the Wi-Fi
// setting on "A101", joins on "A102" (its state on "A103" moves from "0" through "2" to "1"), tells
// its address on "A104" and its MAC and firmware on "A200". While locked it refuses everything but
// "A001" and "A200" with the ATT error "insufficient authentication" (14).
// Misbehaviour on demand: failing reads and writes, "error <code>" answers, slow answers, refused
// connections, an unlock with the right key that leaves it locked, and (through the radio) a
// dropped link.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ble/SimulatedRadio.h"

namespace tessara::peers {

struct SetupPeripheralConfig {
  std::string identifier = "6F1C2A34-0000-4000-8000-00000000C0DE";
  std::string name = "TC3000-4D01";
  std::string pin = "482913";
  std::string challenge = "c7f2\n91ab";  // what the device sends; the line feed is part of its form
  std::string deviceKey = "devkey01";
  std::string mac = "00:1A:2B:3C:4D:01";
  std::string firmware = "3.1.4";
  std::string ip = "192.168.1.64";
  bool locked = true;
  // The access-point list text, served in pieces of this many characters.
  std::string apList =
      "0=I=Home%20Net,M=9,S=4,E=3,p=80&1=I=Caf%C3%A9,M=1,S=0,E=0,p=40&noname,M=1&2=I=Attic,M=9,S=4,E=3,p=12";
  size_t pieceSize = 0;  // 0: the whole list in one read
  int notJoinedReads = 0;  // state reads answered "0" after the join request, before the "2"s
  int joinReads = 2;       // state reads answered "2" before "1"
  bool advertiseSetupService = true;
  // Told once, when the join is reported done ("1"), with the Wi-Fi setting the device took (on
  // the radio's thread, under the device's lock: it must not call the device back).
  std::function<void(const std::map<std::string, std::string>&)> onJoined;
};

class SetupPeripheral : public platform::ble::SimulatedPeripheral {
 public:
  explicit SetupPeripheral(SetupPeripheralConfig config = {});

  // The key the device expects for a PIN with its current challenge.
  static std::string keyFor(const std::string& name, const std::string& pin, const std::string& challenge);

  // Misbehaviour.
  void failReads(const std::string& ch, int count, int64_t code = 0x0E);
  void failWrites(const std::string& ch, int count, int64_t code = 3);
  void answerError(const std::string& ch, int64_t code, int count = 1);  // "error <code>"
  void setDelay(const std::string& ch, double seconds);
  void refuseConnections(bool on);
  // The next unlocks with the right key are taken and answered, but the device stays locked.
  void stayLockedOnUnlock(int count);
  // Counters never meet: every page says more is coming.
  void setEndlessList(bool on);

  // Observations.
  bool locked() const;
  std::map<std::string, std::string> wifiSetting() const;
  std::vector<std::string> requests() const;  // "R A100", "W A101 <payload>"
  size_t count(const std::string& prefix) const;
  bool connected() const;

  // SimulatedPeripheral.
  std::string identifier() const override { return config_.identifier; }
  std::string name() const override { return config_.name; }
  platform::ble::AdvertisementData advertisement() const override;
  std::vector<GattService> services() const override;
  std::optional<platform::ble::Error> acceptConnection() override;
  void connectionChanged(bool connected) override;
  Answer read(const std::string& service, const std::string& ch) override;
  Answer write(const std::string& service, const std::string& ch, const std::vector<uint8_t>& value) override;

 private:
  Answer answer(const std::string& ch, std::string text);
  std::optional<platform::ble::Error> injected(std::map<std::string, std::pair<int, int64_t>>& table,
                                               const std::string& ch);
  std::string readValue(const std::string& ch);

  SetupPeripheralConfig config_;
  mutable std::mutex mu_;
  std::map<std::string, std::pair<int, int64_t>> failReads_, failWrites_, errorAnswers_;
  std::map<std::string, double> delays_;
  std::map<std::string, std::string> values_;     // what a read of each characteristic returns now
  std::map<std::string, std::string> writeBack_;  // the answer to the last write, read back once
  std::map<std::string, std::string> wifi_;
  std::vector<std::string> log_;
  size_t page_ = 0;
  int stateReads_ = -1;  // -1: not joining
  int notJoined_ = 0;
  int stayLocked_ = 0;
  bool refuse_ = false, endless_ = false, connected_ = false, joinTold_ = false;
};

}  // namespace tessara::peers
