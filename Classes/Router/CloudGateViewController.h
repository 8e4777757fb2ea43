#pragma once
// The phone router main page: keeps its own copy of the router's dictionary; "jumpToList" shows
// the status bar and takes the page off the navigation.
#include "Classes/Core/HubPages.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class CloudGateViewController : public platform::ui::ViewController, public ArgumentsPage {
 public:
  CloudGateViewController() : ViewController("CloudGateViewController") {}
  ~CloudGateViewController() override;
  std::string className() const override { return "CloudGateViewController"; }

  // "routerData": the router's dictionary.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  const platform::Value& routerData() const { return router_; }

  void loadView() override;
  void viewDidLoad() override;

 private:
  void onJumpToList(const platform::Notification& n);
  platform::Value arguments_ = platform::Value::object();
  platform::Value router_ = platform::Value::object();
};
