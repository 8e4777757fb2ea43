#pragma once
// The tablet router settings page's detail pages. Each edits, in place, one group of the settings
// page's edited copies (a shared dictionary), which the settings page compares with the router's
// values when it shows again; none of them posts anything.
//  - RouterSettingSecurityVC: a band's security mode and its network key, the key entered on
//    RouterMustFieldVC and checked by the router's rules before it reaches the band;
//  - RouterSettingWirelessVC: a band's channel, automatic or one of the band's channels;
//  - RouterSettingRemoteVC and RouterSettingRemotePortVC: remote web access and its port.
#include <memory>
#include <string>
#include <vector>

#include "RouterTabletPages.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

using RouterGroup = std::shared_ptr<platform::Value>;

// A landscape page of one table of white padded cells (the look of the tablet router pages).
class RouterTablePage : public platform::ui::ViewController,
                        public platform::ui::TableViewDataSource,
                        public platform::ui::TableViewDelegate {
 public:
  explicit RouterTablePage(std::string nibName) : ViewController(std::move(nibName)) {}
  void loadView() override;
  void viewDidLoad() override;
  // A selected row is deselected and the table shows the group as it is now.
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskLandscape; }
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 56; }

 protected:
  std::shared_ptr<platform::ui::TableView> table_;
};

class RouterMustFieldVC;

// Checks the key typed on a required-field page and hears of its Cancel.
class RouterMustFieldDelegate {
 public:
  virtual ~RouterMustFieldDelegate() = default;
  virtual bool checkValue(const std::string&) { return true; }
  virtual void cancelFormNullKey(RouterMustFieldVC&) {}
};

class RouterSettingSecurityVC : public RouterTablePage, public RouterMustFieldDelegate {
 public:
  explicit RouterSettingSecurityVC(RouterGroup band);
  std::string className() const override { return "RouterSettingSecurityVC"; }
  void viewDidLoad() override;

  int64_t lastSelectedRow() const { return last_; }
  // Row 0 none, 1 WEP, 2 WPA, as a tap.
  void selectSecurityRow(int64_t row);
  void pushToSetNetworkKey();
  bool checkValue(const std::string& text) override;
  void cancelFormNullKey(RouterMustFieldVC& page) override;
  const std::shared_ptr<RouterMustFieldVC>& keyPage() const { return keyPage_; }

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override { return section == 0 ? 3 : 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  int64_t type() const;
  RouterGroup band_;
  int64_t last_ = -1, previous_ = -1;
  std::shared_ptr<std::string> newKey_ = std::make_shared<std::string>();
  std::shared_ptr<RouterMustFieldVC> keyPage_;
};

// One required text field with Cancel and Done: Done asks the delegate to check the text and stays
// on a refusal with the starting value shown again; Cancel puts the starting value back.
class RouterMustFieldVC : public RouterTablePage, public platform::ui::TextFieldDelegate {
 public:
  RouterMustFieldVC(std::string title, std::string fieldName, std::shared_ptr<std::string> value,
                    std::optional<std::string> description, std::string placeholder,
                    std::weak_ptr<RouterMustFieldDelegate> delegate);
  std::string className() const override { return "RouterMustFieldVC"; }
  void viewDidLoad() override;
  void cancelButtonClick();
  void doneButtonClick();
  const std::shared_ptr<platform::ui::TextField>& field() const { return field_; }
  const std::optional<std::string>& description() const { return description_; }

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 76; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

 private:
  std::string fieldName_, placeholder_, start_;
  std::shared_ptr<std::string> value_;
  std::optional<std::string> description_;
  std::weak_ptr<RouterMustFieldDelegate> delegate_;
  std::shared_ptr<platform::ui::TextField> field_;
};

class RouterSettingWirelessVC : public RouterTablePage {
 public:
  RouterSettingWirelessVC(RouterGroup band, bool fiveGHz);
  std::string className() const override { return "RouterSettingWirelessVC"; }
  const std::vector<std::string>& channels() const { return rows_; }
  // The row carrying the checkmark; none when the band's channel is not offered.
  std::optional<int64_t> markedRow() const;
  void chooseRow(int64_t row);

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return static_cast<int64_t>(rows_.size());
  }
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  RouterGroup band_;
  std::vector<std::string> rows_;
  std::string choice_, found_;
};

class RouterSettingRemoteVC : public RouterTablePage {
 public:
  RouterSettingRemoteVC(std::string wanAddress, RouterGroup remote);
  std::string className() const override { return "RouterSettingRemoteVC"; }
  void rwaSwitchClick();
  std::string addressText() const;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  bool isOn() const;
  std::string address_, foundPort_;
  RouterGroup remote_;
};

class RouterSettingRemotePortVC : public RouterTablePage {
 public:
  explicit RouterSettingRemotePortVC(RouterGroup remote);
  std::string className() const override { return "RouterSettingRemotePortVC"; }
  int64_t markedRow() const { return marked_; }
  static const std::vector<std::string>& ports();

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return static_cast<int64_t>(ports().size());
  }
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  RouterGroup remote_;
  int64_t marked_ = -1;
};
