#pragma once
// The page of the maker's other applications (tablets): a grid of application buttons. Each
// application name handed in that the hub's application table knows becomes one entry (a copy of
// the table's entry with "Name" set); unknown names are left out. A tap opens an installed
// application with the account handed over, or pushes the introduction page of one that is not.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "MyAppsButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MyAppsVC : public platform::ui::ViewController,
                 public ArgumentsPage,
                 public PageBarClient,
                 public MyAppsButtonDataSource {
 public:
  static constexpr double kButtonSide = 140;
  static constexpr double kButtonPitch = 160;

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

  // Where the button of entry i (of count) stands in the scrolling area.
  static platform::ui::Point buttonOrigin(size_t i, size_t count);

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;

  platform::Value fillAppInfoDictinary() override;
  bool isInstalledInDevice(const MyAppsButton& button) override;
  void onMyAppsButtonClick(MyAppsButton& button);
  void launchWebWithAppName(const std::string& name, const std::string& url);

  const std::vector<std::shared_ptr<MyAppsButton>>& buttons() const { return buttons_; }
  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return m_scrollView; }
  const std::shared_ptr<platform::ui::Label>& descriptionLabel() const { return m_description; }

 private:
  platform::Value arguments_ = platform::Value::object();
  platform::Value apps_ = platform::Value::array();
  std::string title_;
  bool useDefaultTitle_ = true;
  int64_t alignment_ = 1;
  int64_t page_ = 0;
  size_t dataSourceIdx_ = 0;
  std::weak_ptr<PageCTLDelegate> pageCTL_;
  std::shared_ptr<platform::ui::ScrollView> m_scrollView;
  std::shared_ptr<platform::ui::Label> m_description, m_title;
  std::vector<std::shared_ptr<MyAppsButton>> buttons_;
};
