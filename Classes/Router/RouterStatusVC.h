#pragma once
// The tablet router status page (page code 10 of the router's page bar): keeps a copy of the
// router's dictionary, stores its number as "g_tessarano", and asks whether to apply and reboot.
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

class RouterStatusVC : public platform::ui::ViewController,
                       public ArgumentsPage,
                       public PageBarClient,
                       public RouterRebootControl,
                       public platform::ui::AlertViewDelegate {
 public:
  static constexpr int64_t kTagReboot = 2310;
  static constexpr int64_t kPageCode = 10;

  RouterStatusVC() : ViewController("RouterStatusVC_iPad") {}
  ~RouterStatusVC() override;
  std::string className() const override { return "RouterStatusVC"; }

  // "InfoDict": the router's dictionary.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }
  void runRebootRouter() override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  const std::string& tessaraNo() const { return number_; }
  // Settings changed and not yet applied.
  void setHasUnappliedSettings(bool on) { unapplied_ = on; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void onJumpToList(const platform::Notification& n);
  platform::Value arguments_ = platform::Value::object();
  platform::Value router_ = platform::Value::object();
  std::string number_;
  bool unapplied_ = false;
  std::weak_ptr<PageCTLDelegate> pageCTL_;
};
