#pragma once
// The page of the maker's other applications: each application name handed in that the hub's
// application table knows becomes one entry (a copy of the table's entry with "Name" set).
#include <string>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "platform/ui/ViewController.h"

class MyAppsVC : public platform::ui::ViewController, public ArgumentsPage, public PageBarClient {
 public:
  MyAppsVC() : ViewController("MyApps_iPad") {}
  std::string className() const override { return "MyAppsVC"; }

  // "useDefaltTitle", "titleAlignment", optional "myAppsVCTitle", "myAppsKeys", "m_page".
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }

  void setMyAppsVCTitle(const std::string& title) { title_ = title; }
  void setMyAppsKeys(const platform::Value& names);
  const platform::Value& apps() const { return apps_; }
  const std::string& myAppsVCTitle() const { return title_; }

  void loadView() override;

 private:
  platform::Value arguments_ = platform::Value::object();
  platform::Value apps_ = platform::Value::array();
  std::string title_;
  std::weak_ptr<PageCTLDelegate> pageCTL_;
};
