#pragma once
// One device in setup mode reached over Bluetooth LE. Every exchange is one text command on one
// characteristic of the setup service: a read, or a write with response of "key=value" parts; the
// answer ("key=value;..." or "error <code>") reaches the delegate with the action's number.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ble/Ble.h"
#include "platform/foundation/Value.h"

class TessaraBLEDevice;

// Action numbers the delegate receives.
enum : int64_t {
  BLE_ACTION_PARTIAL = 0,  // a failure answer, or a page of the access-point list that is not the last
  BLE_ACTION_SET_OPERATION_MODE = 2,
  BLE_ACTION_GET_OPERATION_MODE = 3,
  BLE_ACTION_GET_AP_LIST = 4,
  BLE_ACTION_WIFI_SETTING = 5,
  BLE_ACTION_CONNECT_WIFI = 6,
  BLE_ACTION_GET_DEVICE_INFO = 8,
  BLE_ACTION_GET_WIFI_STATE = 9,
  BLE_ACTION_GET_IP_INFORMATION = 10,
};

// Error codes of actionFailed that do not come from the device.
enum : int64_t {
  BLE_ERROR_NO_WIFI_SETTING = 1,    // wifiSetting without a setting (action 5)
  BLE_ERROR_BAD_AP_LIST_PAGE = -1,  // a list page without its two counters (action 4)
  BLE_ERROR_AP_LIST_TOO_LONG = -2,  // the device kept sending pages past the limit (action 4)
};

class TessaraBLEDeviceDelegate {
 public:
  virtual ~TessaraBLEDeviceDelegate() = default;
  // A failure answer (action 0 and the device's code), or one of the module's own failures above.
  virtual void bleDeviceActionFailed(TessaraBLEDevice& device, int64_t action, int64_t errorCode,
                                     const std::optional<platform::ble::Error>& error) = 0;
  // Every other answer: its entries (the access-point list under "Ap List").
  virtual void bleDeviceActionSuccess(TessaraBLEDevice& device, int64_t action, const platform::Value& resultData) = 0;
  // The characteristics of one service are known: commands can go out.
  virtual void didGetServiceInfo(TessaraBLEDevice&) {}
  // Part of the wizard's interface; this module does not call them.
  virtual void bleDeviceDidReceiveApInfo(TessaraBLEDevice&, const platform::Value& /*apInfo*/, bool /*finished*/) {}
  virtual void bleDeviceDidEndChangingWiFi(TessaraBLEDevice&) {}
  virtual void bleDeviceDidGetSSID(TessaraBLEDevice&, const std::string& /*ssid*/, const std::string& /*password*/,
                                   const std::string& /*encryption*/) {}
  // A discovery, write or notification failure, or a read that failed three times.
  virtual void bleDeviceDidFailWithError(TessaraBLEDevice&, const platform::ble::Error&) {}
};

class TessaraBLEDevice : public std::enable_shared_from_this<TessaraBLEDevice>,
                         public platform::ble::PeripheralDelegate {
 public:
  static std::shared_ptr<TessaraBLEDevice> initWithPeripheral(std::shared_ptr<platform::ble::Peripheral> peripheral,
                                                              const platform::ble::AdvertisementData& advertisement);

  bool isConnected() const;
  // The characteristic when discovered; otherwise starts discovery (of the service's characteristics
  // when the service is known, else of all services) and returns none.
  std::shared_ptr<platform::ble::Characteristic> prepareService(const std::string& serviceUUID,
                                                                const std::optional<std::string>& characteristicUUID);

  void getOperationMode();
  void setOperationMode(bool mode, const std::string& pincode);
  void getDeviceInfo();
  void getApList(bool restart);
  void wifiSetting();
  void connectWiFi();
  void getWiFiState();
  void getIpInformation();

  const std::shared_ptr<platform::ble::Peripheral>& peripheral() const { return peripheral_; }
  const std::string& name() const { return name_; }
  const std::string& macAddr() const { return macAddr_; }
  const platform::Value& wifiAPList() const { return wifiAPList_; }
  void setWifiAPList(platform::Value list) { wifiAPList_ = std::move(list); }
  const std::optional<platform::Value>& wifiSettingInfo() const { return wifiSettingInfo_; }
  void setWifiSettingInfo(std::optional<platform::Value> info) { wifiSettingInfo_ = std::move(info); }
  const std::string& pinCode() const { return pinCode_; }
  void setPinCode(std::string pin) { pinCode_ = std::move(pin); }
  std::shared_ptr<TessaraBLEDeviceDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate> d) { delegate_ = std::move(d); }
  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }
  void setIsSetupLoggingActivate(bool on) { isSetupLoggingActivate_ = on; }

  // The unlock key for a PIN: 16 Base64 characters from MD5(name + PIN + challenge).
  static std::string unlockKeyFor(const std::string& name, const std::string& pin, const std::string& challenge);
  // Hex digit pairs to bytes; other characters are skipped one at a time.
  static std::vector<uint8_t> dataFromHexString(const std::string& hex);
  // The "I" of each entry and its other "key=value" fields; entries without "I" are dropped.
  static platform::Value parserAPList(const std::string& buffer);
  // A text with the values of secret fields ("K=" keys) replaced, for the setup log.
  static std::string maskedForLog(const std::string& text);

  struct Token {};
  TessaraBLEDevice(Token, std::shared_ptr<platform::ble::Peripheral> peripheral, std::string name);

  // PeripheralDelegate (main run loop).
  void didDiscoverServices(platform::ble::Peripheral&, const std::optional<platform::ble::Error>&) override;
  void didDiscoverCharacteristicsForService(platform::ble::Peripheral&, platform::ble::Service&,
                                            const std::optional<platform::ble::Error>&) override;
  void didUpdateValueForCharacteristic(platform::ble::Peripheral&, platform::ble::Characteristic&,
                                       const std::optional<platform::ble::Error>&) override;
  void didWriteValueForCharacteristic(platform::ble::Peripheral&, platform::ble::Characteristic&,
                                      const std::optional<platform::ble::Error>&) override;
  void didUpdateNotificationStateForCharacteristic(platform::ble::Peripheral&, platform::ble::Characteristic&,
                                                   const std::optional<platform::ble::Error>&) override;

 private:
  struct Answer {
    bool failure = false;
    int64_t code = 0;
    platform::Value entries = platform::Value::object();
    std::vector<std::string> parts;
  };
  static Answer parseAnswer(const std::string& text);
  void sendCommand(int64_t action, const std::optional<std::string>& payload);
  std::shared_ptr<platform::ble::Service> serviceWithUUID(const std::string& uuid) const;
  std::shared_ptr<platform::ble::Characteristic> characteristicWithUUID(const std::string& uuid,
                                                                        const std::string& serviceUUID) const;
  void apListPage(const Answer& a, const std::string& text);
  void fail(const platform::ble::Error& e);
  void log(const std::string& text, uint64_t type) const;

  std::shared_ptr<platform::ble::Peripheral> peripheral_;
  std::string name_;
  std::string macAddr_;
  std::string readBuffer_;
  int64_t apPages_ = 0;
  std::string challengeKey_;
  std::string unlockKey_;
  bool isUnlock_ = false;
  int32_t retry_ = 0;
  bool isSetupLoggingActivate_ = false;
  std::weak_ptr<TessaraBLEDeviceDelegate> delegate_;
  platform::Value wifiAPList_ = platform::Value::array();
  std::optional<platform::Value> wifiSettingInfo_;
  std::string pinCode_;
};
