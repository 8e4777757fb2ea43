#pragma once
// Entering a Wi-Fi network by hand: its name, its security and its password. Next hands an
// access-point record ({"ssid", "wirelessMode" 0, "wirelessSecuType", "wirelessEncType",
// "wirelessSignal" 60}, the survey's own record shape) and the password to the handler, then pops
// the page. The setup wizard and the camera Wi-Fi page open it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

class CustomWiFiSettingTableViewCtrler : public platform::ui::TableViewController,
                                         public platform::ui::TextFieldDelegate {
 public:
  using DoneHandler = std::function<void(const platform::Value& apInfo, const std::string& password)>;
  // One security choice: its title key and the record's security and encryption codes.
  struct Security {
    const char* titleKey;
    uint64_t secuType, encType;
  };
  static const std::vector<Security>& securities();
  // The ciphers a WPA network may use: their title keys and encryption codes (AES 2, TKIP 3).
  struct Cipher {
    const char* titleKey;
    uint64_t encType;
  };
  static const std::vector<Cipher>& ciphers();

  explicit CustomWiFiSettingTableViewCtrler(DoneHandler handler);
  static std::shared_ptr<CustomWiFiSettingTableViewCtrler> initWithDoneHandler(DoneHandler handler) {
    return std::make_shared<CustomWiFiSettingTableViewCtrler>(std::move(handler));
  }
  // A further check of the entry before it is handed on: the message key of a refusal, or none.
  using Validator = std::function<std::optional<std::string>(const platform::Value& apInfo, const std::string& password)>;
  void setValidator(Validator v) { validator_ = std::move(v); }
  std::string className() const override { return "CustomWiFiSettingTableViewCtrler"; }

  // What the fields hold; the tests type into the fields themselves.
  const std::shared_ptr<platform::ui::TextField>& ssidField() const { return ssidField_; }
  const std::shared_ptr<platform::ui::TextField>& passwordField() const { return passwordField_; }
  size_t securityIndex() const { return security_; }
  // A WPA choice keeps the cipher chosen for WPA before and takes AES otherwise; an open or WEP
  // network has no cipher to choose.
  void chooseSecurity(size_t index);
  void chooseCipher(size_t index);
  // The cipher row's index, none while the security has no cipher choice.
  std::optional<size_t> cipherIndex() const { return cipher_; }
  // Next: an empty name or, for a secured network, an empty password is refused with an alert.
  void onNext();

  void viewDidLoad() override;
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;

 private:
  DoneHandler handler_;
  Validator validator_;
  bool hasCipherChoice() const;
  int64_t passwordSection() const;

  size_t security_ = 3;
  std::optional<size_t> cipher_ = 0;
  std::shared_ptr<platform::ui::TextField> ssidField_, passwordField_;
};
