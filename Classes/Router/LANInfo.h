#pragma once
// The phone's Wi-Fi page of a router: the LAN address and, per band, the radio switch, the network
// name and the security mode. It edits the band dictionaries of the router's pool in place; when
// the user leaves it, each band that really changed waits as a settings form in the pool's
// postCGIDictionary ("wireless", "wireless_5g") until the main page applies it.
#include <array>
#include <memory>
#include <string>

#include "RouterWifiPage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TextField.h"

class LANInfo : public RouterWifiPage, public platform::ui::TextFieldDelegate {
 public:
  LANInfo() : RouterWifiPage("LANInfo", "lan-table") {}
  std::string className() const override { return "LANInfo"; }

  // Sections: 1 the LAN address only, 2 with the 2.4 GHz band, 3 with the 5 GHz band as well.
  void setLanConnectType(uint64_t type) { lanConnectType_ = std::min<uint64_t>(std::max<uint64_t>(type, 1), 3); }
  // Whether the bands' names and security may change (not over a relay).
  void setBEditable(bool on) { editable_[0] = on; }
  void setB5gEditable(bool on) { editable_[1] = on; }
  uint64_t lanConnectType() const { return lanConnectType_; }

  // The band's controls (none before the page loaded, or for a band it does not show).
  std::shared_ptr<platform::ui::Switch> bandSwitch(bool fiveGHz) const { return switches_[fiveGHz]; }
  std::shared_ptr<platform::ui::TextField> ssidField(bool fiveGHz) const { return fields_[fiveGHz]; }
  // Whether the band's name and security can be edited here.
  bool canEditBand(bool fiveGHz) const;
  // The settings form of a band as it would be filed now (empty for a mode the pages do not know).
  platform::Value postEntry(bool fiveGHz) const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override { return 36; }
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 44; }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;

  // The keyboard comes with a name field taking the input and goes with it: the lower rows are
  // lifted above it while it shows.
  void keyboardWillShow();
  void keyboardWillHide();
  bool isKeyboardShown() const { return keyboardShown_; }
  // How far the page is lifted while the keyboard shows over a lower name row.
  static double liftDistance();
  // A 568-point phone: its keyboard covers less of the page's lower rows.
  static bool onShortPhone();

 private:
  struct Captured {
    std::string enable, ssid, key;
    int64_t type = 0;
  };
  bool hasBand(bool fiveGHz) const { return lanConnectType_ >= (fiveGHz ? 3u : 2u); }
  bool isFiveField(const platform::ui::TextField& field) const { return fields_[1].get() == &field; }
  void capture(bool fiveGHz);
  void makeControls(bool fiveGHz);
  void onSwitch(bool fiveGHz);
  // Stores the field's name in its band; an empty field gets the band's name back.
  void storeName(bool fiveGHz);
  void fileChangedBand(bool fiveGHz);

  uint64_t lanConnectType_ = 1;
  std::array<bool, 2> editable_{false, false};
  std::array<Captured, 2> captured_;
  std::array<std::shared_ptr<platform::ui::Switch>, 2> switches_;
  std::array<std::shared_ptr<platform::ui::TextField>, 2> fields_;
  bool keyboardShown_ = false;
  int liftCount_ = 0;
  double lifted_ = 0;
};
