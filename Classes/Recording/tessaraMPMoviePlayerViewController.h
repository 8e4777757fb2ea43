#pragma once
// The clip player page of the timeline and event pages: the platform's streaming movie player as a
// page of its own. It turns with the device (portrait and both landscapes, never upside down).
// Shown full screen it closes itself once its clip has finished, played, failed or left by the
// player's Done; embedded in a page, only its player's view is used and the page decides.
#include <memory>
#include <string>

#include <functional>

#include "platform/ui/GestureRecognizer.h"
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

  // How the timeline and event pages play a clip address: the previous player of the page stops
  // and leaves first; phones present the new one full screen from the page's navigation
  // controller; tablets put its view at `frame` in the page's view (a double tap makes it full
  // screen) and call `finished` once it ends. The page is the observer key of that notification.
  static std::shared_ptr<tessaraMPMoviePlayerViewController> playForPage(
      platform::ui::ViewController& page, const std::string& address, platform::ui::Rect frame,
      const std::shared_ptr<tessaraMPMoviePlayerViewController>& previous,
      std::weak_ptr<platform::ui::GestureRecognizerDelegate> gestures, std::function<void()> finished);
  // Stops an embedded player and takes its view off the page.
  static void removeEmbedded(const void* page, const std::shared_ptr<tessaraMPMoviePlayerViewController>& player);
  // A clip address as the recording service gave it, with only the characters a URL cannot hold
  // escaped: an address that already carries escapes keeps them ("%" stays "%").
  static std::string urlSafe(const std::string& address);

  bool shouldAutorotate() const override { return true; }
  unsigned supportedInterfaceOrientations() const override;

  void loadView() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  std::shared_ptr<platform::ui::MoviePlayerController> player_;
  bool observing_ = false;
};
