#pragma once
// What the wizard's two device setting pages (the device's admin password, the device's Wi-Fi)
// share: a grouped table on the wizard's grey as their view, rows of borderless blue fields whose
// typing the page follows, their navigation bar, alerts that may answer the page, and the end both
// come to: the device bound to the signed-in account once the user agreed and the account is
// verified. Main thread only; the device and the cloud through the hub.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/Setup/WCPDeviceBaseViewController.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class DeviceSettingTablePage : public WCPDeviceBaseViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::TextFieldDelegate,
                               public platform::ui::AlertViewDelegate,
                               public WCPDelegate,
                               public TessaraAccountDelegate,
                               public CameraDelegate {
 public:
  static constexpr int64_t kTagError = 2305;
  static constexpr int64_t kTagBinding = 2315;
  static constexpr int64_t kTagNotVerified = 2319;

  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

  void loadView() override;
  unsigned supportedInterfaceOrientations() const override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  // A row field's text changed (its editing-changed action).
  virtual void textFieldDidChange(platform::ui::TextField& field) = 0;
  // The binding's alerts are answered here, the page's own by pageAlertAnswered.
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 protected:
  // `tableTestId`: the test id of the table in the page's built-in layout.
  DeviceSettingTablePage(std::string nibName, const DeviceWCPInfo& info, const char* tableTestId);
  // The built-in layout under each name that has none registered yet.
  static void registerTableLayout(std::initializer_list<std::string> names, const char* tableTestId);

  // The styled back button running `back`, and the title, also as a white bold label of that width
  // and font size in the bar's middle.
  void setUpNavigationBar(const std::string& title, double titleWidth, double fontSize, std::function<void()> back);
  // The table's rows come from this page from now on.
  void showTable();
  // A row as the pages draw it: value style, padded in on tablets, not selectable.
  static std::shared_ptr<PaddingTableViewCell> rowCell();
  // A borderless field in the pages' blue with a Done key, added to the cell's content; this page
  // is its delegate and hears each change of its text.
  std::shared_ptr<platform::ui::TextField> addRowField(platform::ui::TableViewCell& cell, platform::ui::Rect frame,
                                                       int64_t tag, const std::string& text, bool secure);

  void alert(const std::string& title, const std::string& message, int64_t tag, bool withDelegate);
  // The user agreed to the binding: it goes out when the account is verified, otherwise the
  // not-verified alert (kTagNotVerified) asks first.
  void bindWhenVerified();
  // The not-verified alert's answer: button 1 sends the verification mail again; the binding goes
  // out either way.
  void notVerifiedAnswered(int64_t index);
  // The device bound to the signed-in account; the answer comes back to this page.
  void bindToAccount();
  // The binding question (kTagBinding) answered with its first button.
  virtual void bindingDeclined() = 0;
  // An alert of the page's own answered (any tag but the binding's).
  virtual void pageAlertAnswered(int64_t tag, int64_t index) = 0;

  // The sign-in flow for the binding, presented on the page's navigation; its end comes to
  // accountFlowEnded.
  void presentAccountFlow();
  // The flow ended: `withoutAccount` when the user went on without one (skipped, went on without
  // an account, cancelled), otherwise an account is signed in.
  virtual void accountFlowEnded(bool withoutAccount) = 0;

  std::shared_ptr<platform::ui::TableView> tableView_;
  std::weak_ptr<platform::ui::TextField> tfCurrEditing_;

 private:
  std::shared_ptr<DeviceSettingTablePage> base();

  const char* tableTestId_;
};
