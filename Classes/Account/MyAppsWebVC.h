/*
 * Declares two small controllers: a web page that acts as its own web view's delegate, and a hint
 * with a title and a description. The web page's name and address are plain stored values until it
 * appears, so they are to be set before it is shown. Its views are made in loadView, and its
 * indicator later, in viewWillAppear.
 */
#pragma once
// The introduction page of an application that is not installed, with back and forward buttons
// through the pages visited; and the small hint page that points at the other-applications page.
#include <memory>
#include <string>

#include "Classes/Utility/myActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class MyAppsWebVC : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
 public:
  static std::shared_ptr<MyAppsWebVC> initWithNibName();
  MyAppsWebVC() : ViewController("MyAppsWebVC_iPad") {}
  std::string className() const override { return "MyAppsWebVC"; }

  // Read in viewWillAppear; an empty name leaves the title alone.
  void setAppName(const std::string& name) { m_appName = name; }
  // Escaped once: an address already escaped keeps its "%XX".
  void setURLString(const std::string& url);
  const std::string& urlString() const { return m_urlString; }
  void GoBack();
  void GoForward();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  // Every navigation is allowed, so links on the page can be followed and then retraced with
  // GoBack and GoForward.
  bool webViewShouldStartLoad(platform::ui::WebView&, const std::string&, platform::ui::WebNavigationType) override {
    return true;
  }
  void webViewDidStartLoad(platform::ui::WebView&) override;
  void webViewDidFinishLoad(platform::ui::WebView&) override;
  void webViewDidFailLoad(platform::ui::WebView&, int64_t) override;

  const std::shared_ptr<platform::ui::WebView>& webView() const { return m_webView; }
  // Null until the first appearance and replaced at each later one, so a kept pointer may be to an
  // old indicator.
  const std::shared_ptr<myActivityIndicatorView>& indicatorView() const { return m_indicatorView; }

 private:
  std::shared_ptr<platform::ui::WebView> m_webView;
  std::shared_ptr<myActivityIndicatorView> m_indicatorView;
  // The address is held in its escaped form, so urlString() can differ from the text passed in.
  std::string m_appName, m_urlString;
};

class MyAppsHintVC : public platform::ui::ViewController {
 public:
  MyAppsHintVC() : ViewController("MyAppsHintVC_iPad") {}
  std::string className() const override { return "MyAppsHintVC"; }
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return title_; }
  const std::shared_ptr<platform::ui::Label>& descriptionLabel() const { return description_; }

 private:
  // Null until loadView; the texts are filled in when the page appears.
  std::shared_ptr<platform::ui::Label> title_, description_;
};
