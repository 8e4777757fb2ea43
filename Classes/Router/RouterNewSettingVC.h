#pragma once
// The tablet router settings page (page code 12 of the router's page bar).
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "platform/ui/ViewController.h"

class RouterNewSettingVC : public platform::ui::ViewController, public ArgumentsPage, public PageBarClient {
 public:
  static constexpr int64_t kPageCode = 12;
  RouterNewSettingVC() : ViewController("RouterNewSettingVC_iPad") {}
  std::string className() const override { return "RouterNewSettingVC"; }

  // "InfoDict": the router's dictionary.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }
  const std::string& tessaraNo() const { return number_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;

 private:
  platform::Value arguments_ = platform::Value::object();
  platform::Value router_ = platform::Value::object();
  std::string number_;
  std::weak_ptr<PageCTLDelegate> pageCTL_;
};
