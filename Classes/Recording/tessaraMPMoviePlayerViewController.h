#pragma once
// The clip player page of the timeline and event pages: the platform's streaming movie player as a
// page of its own. It turns with the device (portrait and both landscapes, never upside down).
// Shown full screen it closes itself once its clip has finished, played or failed; embedded in a
// page, only its player's view is used and the page decides.
#include <memory>
#include <string>

#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/ViewController.h"

class tessaraMPMoviePlayerViewController : public platform::ui::ViewController {
 public:
  explicit tessaraMPMoviePlayerViewController(std::string contentURL);
  ~tessaraMPMoviePlayerViewController() override;
  static std::shared_ptr<tessaraMPMoviePlayerViewController> initWithContentURL(const std::string& url) {
    return std::make_shared<tessaraMPMoviePlayerViewController>(url);
  }
  std::string className() const override { return "tessaraMPMoviePlayerViewController"; }
  const std::shared_ptr<platform::ui::MoviePlayerController>& moviePlayer() const { return player_; }

  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override;

  void loadView() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  std::shared_ptr<platform::ui::MoviePlayerController> player_;
  bool observing_ = false;
};
