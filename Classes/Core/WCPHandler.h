#pragma once
// The hub's local discovery adapter: turns the hub's discovery and device operations into the
// integrator's, keeps the current device's identity and the devices' passwords (in memory, and in
// the keychain for the devices whose password the user chose to keep), and turns discovery events
// into calls on the hub. Main thread only.
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceWCPInfo.h"
#include "Handlers.h"
#include "libs/TessaraServiceIntegrator/TSIDelegates.h"
#include "libs/TessaraServiceIntegrator/tsiWCPRecords.h"
#include "platform/foundation/Value.h"

class WCPHandlerDelegate {
 public:
  virtual ~WCPHandlerDelegate() = default;
  // ---- discovery and router roads ----
  // The cameras of a discovery list (none when it held no camera).
  virtual void onDiscoverDeviceByWCP(const std::optional<std::vector<DeviceWCPInfo>>& /*devices*/) {}
  virtual void didSetDevicePasswordFinished(bool /*success*/, const std::string& /*message*/) {}
  virtual void didGetDeviceInternetConnectivity(bool /*success*/, const std::string& /*message*/) {}
  virtual void didGetDeviceInternetInfoFinished(bool /*success*/, const std::string& /*message*/) {}
  virtual void didGetDeviceTessaraInfoFinished(bool /*success*/, const std::string& /*message*/) {}
  virtual void didSetDeviceInternetTypeFinished(bool /*success*/, const std::string& /*message*/) {}
  virtual void didCheckDevicePasswordFinished(bool /*success*/, const std::string& /*message*/) {}
  virtual void didDeviceBindingFinished(bool /*success*/, const std::string& /*message*/) {}
};

class WCPHandler : public HubHandler<WCPHandler, WCPHandlerDelegate>, public TSIWCPDelegate {
 public:
  // The cloud information of the device being set up (its number and model).
  struct TessaraInfo {
    std::string tessaraID;
    std::string model;
  };

  // Forgets the current device and its cloud information.
  void clearLocalDevice();
  const std::optional<TessaraInfo>& currWCPDeviceTessaraInfo() const { return currInfo_; }
  void setCurrWCPDeviceTessaraInfo(std::optional<TessaraInfo> info) { currInfo_ = std::move(info); }
  const std::string& currWCPDeviceMac() const { return currMac_; }
  void setCurrWCPDeviceMac(std::string mac) { currMac_ = std::move(mac); }

  // Password store by location (0: the in-memory cache), keyed by filtered MAC.
  void saveDevicePassword(const std::string& mac, const std::string& password, int location);
  std::optional<std::string> devicePassword(const std::string& mac, int location) const;
  void removePasswordInLocation(int location, const std::vector<std::string>& macs);

  // ---- discovery and router roads ----
  // Password store location 1 is the keychain (service "wcp_device_password", account the filtered
  // MAC); the user default of that name only marks which MACs have an item there.
  static constexpr const char* kPasswordDefaultsKey = "wcp_device_password";
  static constexpr const char* kPasswordService = "wcp_device_password";
  // The discovery list of the devices seen, archived for later launches.
  static constexpr const char* kDeviceDefaultsKey = "wcp_device";

  ~WCPHandler() override;
  void didInitWithTSI() override;
  // Moves passwords an older version kept in the clear in the user defaults into the keychain,
  // once, and leaves only the presence markers behind.
  static void migrateStoredPasswords();

  bool scanWCPDevice(double seconds, bool isCheckPW, bool isNeedCache, bool isOneTarget, bool isRealTimeReply,
                     const std::string& filterMAC);
  bool setDeviceNewPassword(const std::string& newPassword, const std::string& originPassword, const std::string& model,
                            const std::string& mac);
  bool checkDeviceInternetConnectivity(uint64_t timeoutSeconds, const std::string& model, const std::string& mac);
  bool getDeviceNetworkInfo(const std::string& model, const std::string& mac);
  bool getDeviceNetworkInfoV2(const std::string& model, const std::string& mac);
  bool getTessaraInfoOfWCPDevice(const std::string& model, const std::string& mac, bool isNeedRenew);
  bool checkDevicePassword(const std::string& model, const std::string& mac);
  bool setDeviceInternetType(const std::shared_ptr<const tsiDeviceNetInfo>& netInfo, const std::string& model,
                             const std::string& mac);
  void setWCPDeviceToUserDefault(const std::vector<DeviceWCPInfo>& devices);
  // Registers the current device with the integrator as a local camera (its address and ports from
  // the last network read, its known password).
  bool addLiveViewInfo();

  // The password store by location: 0 memory, 1 keychain.
  bool isDevicePasswordSaved(const std::string& mac) const;
  // Location 0 takes the password; location 1 takes the device's known password (the one given is
  // not used). Always true.
  bool saveDevicePasswordToLocation(const std::string& password, int location, const std::string& mac);
  // The known password: location 0, filled from location 1 when only that one has it.
  std::optional<std::string> getDevicePasswordWithMac(const std::string& mac);
  // Location 0 under the MAC as given; location 1 too when it holds that MAC.
  bool updatePasswordByMac(const std::string& mac, const std::string& password);

  // TSIWCPDelegate
  void onTSIWCP(int64_t event, const std::any& param) override;

  const platform::Value& currWCPDeviceInfo() const { return currWCPDeviceInfo_; }
  const std::shared_ptr<const tsiDeviceNetInfo>& currWCPDeviceNetworkInfo() const { return currNetInfo_; }
  const std::shared_ptr<const tsiTessaraInfo>& currWCPDeviceRegistrationInfo() const { return currRegInfo_; }
  bool needCache() const { return needCache_; }

 private:
  void setCurrentDevice(const std::string& model, const std::string& mac);
  std::string knownPassword(const std::string& mac) { return getDevicePasswordWithMac(mac).value_or(""); }
  static std::optional<std::string> keychainPassword(const std::string& filteredMac);
  static void removeFromKeychain(const std::string& filteredMac);
  void devicesFound(const std::any& param);

  platform::Value currWCPDeviceInfo_ = platform::Value::object();
  std::shared_ptr<const tsiDeviceNetInfo> currNetInfo_;
  std::shared_ptr<const tsiTessaraInfo> currRegInfo_;
  bool needCache_ = false;
  std::optional<TessaraInfo> currInfo_;
  std::string currMac_;
  std::map<int, std::map<std::string, std::string>> passwords_;
};
