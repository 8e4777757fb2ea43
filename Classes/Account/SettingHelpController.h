#pragma once
// The help pages: the help web page of the feature file's mobile pages (with back and forward
// buttons on tablets), and the built-in help texts that need no network (type 1: one paragraph;
// type 2: the symbols of the live view and the device list). No page of the application opens
// them yet; they are registered for their callers.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class SettingHelpController : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
 public:
  static std::shared_ptr<SettingHelpController> initWithNibName();
  SettingHelpController();
  std::string className() const override { return "SettingHelpController"; }
  static void registerLayouts();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  void GoBack();
  void GoForward();
  void onClickBackButton();

  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoad(platform::ui::WebView&, int64_t) override;

  const std::shared_ptr<platform::ui::WebView>& helpView() const { return helpView_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& activity() const { return activity_; }

 private:
  std::shared_ptr<platform::ui::WebView> helpView_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> activity_;
};

class SettingHelpDetailController : public platform::ui::ViewController {
 public:
  static std::shared_ptr<SettingHelpDetailController> initWithFrame(platform::ui::Rect frame, int64_t type);
  SettingHelpDetailController(platform::ui::Rect frame, int64_t type)
      : ViewController(""), myFrame_(frame), initType_(type) {}
  std::string className() const override { return "SettingHelpDetailController"; }

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }
  void onClickBackButton();
  // Sets font and text and sizes the label to the text within 270 by 200 points, keeping its origin.
  static void changeUILabelFrame(platform::ui::Label& label, const std::string& text, const platform::ui::Font& font);

  int64_t initType() const { return initType_; }
  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }

 private:
  void buildParagraph();
  void buildSymbols();

  platform::ui::Rect myFrame_;
  int64_t initType_;
  std::shared_ptr<platform::ui::ScrollView> scrollView_;
};
