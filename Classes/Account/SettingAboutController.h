#pragma once
// The about page: logo, the application's name and version, a short text, the maker's web address,
// the notice line of the current year, and links to the terms of use and the privacy policy (the
// China site's own pages for accounts served there). Three single taps on the logo and then a
// double tap show the build date in preview and ad-hoc builds.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class SettingAboutController : public platform::ui::ViewController, public TessaraAccountDelegate {
 public:
  static std::shared_ptr<SettingAboutController> init();
  SettingAboutController() : ViewController("SettingAboutController") {}
  std::string className() const override { return "SettingAboutController"; }

  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  // A host naming the China site (any case) sets the flag; another host leaves it; none clears it.
  void upDateisCNSiteWithHost(const std::optional<std::string>& host);
  // 16 when the label's text on one line is wider than 320 points, else 0.
  static int64_t labelWrap(const platform::ui::Label& label);
  void labelTap(platform::ui::GestureRecognizer& recognizer);
  void handleTapLogoImageOne();
  void handleTapLogoImageTwo();
  void onClickBackButton();
  // The address a link opens for the tag ("tos" or "privacy"); empty: nothing opens.
  std::string linkAddress(const std::string& tag) const;

  bool isCNSite() const { return isCNSite_; }
  int64_t clickCount() const { return clickCount_; }
  const std::shared_ptr<platform::ui::Label>& debugLabel() const { return debugLable_; }
  const std::shared_ptr<platform::ui::ImageView>& logo() const { return logo_; }
  const std::shared_ptr<platform::ui::Label>& termsLink() const { return terms_; }
  const std::shared_ptr<platform::ui::Label>& privacyLink() const { return privacy_; }
  const std::shared_ptr<platform::ui::Label>& versionLine() const { return version_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

 private:
  std::shared_ptr<platform::ui::Label> makeLabel(platform::ui::Rect frame, bool shadow) const;

  int64_t clickCount_ = 0;
  std::shared_ptr<platform::ui::Label> debugLable_;
  bool isCNSite_ = false;
  bool decorated_ = false;
  std::shared_ptr<platform::ui::Label> version_, terms_, privacy_;
  std::shared_ptr<platform::ui::ImageView> logo_;
};
