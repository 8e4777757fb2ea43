#pragma once
// What every gallery shares: the screens of a folder in known states, for a person to look at (the
// ui-render program) and for the render checks of the tests. A gallery names its screens and how to
// build each; finding a screen, starting it from a clean application, drawing it and putting the
// application back are done here, once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

class Gallery {
 public:
  // Builds a key window showing the screen, on a clean application (reset, no idiom set yet).
  using Build = std::function<std::shared_ptr<platform::ui::Window>(const std::string& screen, bool tablet)>;
  // Puts back what building the screen changed beyond the application (the hub, stored settings,
  // files), once it is drawn.
  using Clear = std::function<void(const std::string& screen, platform::ui::Window& window)>;
  // Screens built by one function, in the order they are listed.
  struct Screens {
    std::vector<std::string> names;
    Build build;
    Clear clear = {};
  };

  explicit Gallery(std::vector<Screens> groups);

  std::vector<std::string> screens() const;
  bool has(const std::string& screen) const;
  // Resets the application and builds the screen; none for a screen this gallery does not have.
  std::shared_ptr<platform::ui::Window> build(const std::string& screen, bool tablet) const;
  // Renders the screen at scale 1, then clears what it left and resets the application.
  std::shared_ptr<platform::ui::Image> render(const std::string& screen, bool tablet) const;

  // The pieces most screens start with ------------------------------------------------------------

  // Puts the application in the idiom; a tablet lies in landscape on its 768 x 1024 screen.
  static void useIdiom(
      bool tablet, platform::ui::InterfaceOrientation orientation = platform::ui::InterfaceOrientation::LandscapeRight);
  // The window of the idiom's screen as the galleries draw it: 1024 x 768 on a tablet, 320 x 568 on
  // a phone.
  static platform::ui::Size screenSize(bool tablet);
  // A window of that size with a white background, not yet shown.
  static std::shared_ptr<platform::ui::Window> whiteWindow(platform::ui::Size size);
  // useIdiom and a white window of the idiom's size.
  static std::shared_ptr<platform::ui::Window> stage(
      bool tablet, platform::ui::InterfaceOrientation orientation = platform::ui::InterfaceOrientation::LandscapeRight);
  // No alert left shown or queued by a screen drawn before.
  static void clearAlerts();
  // The bar a gallery draws over a page shown without its navigation: 64 high across the width, the
  // title centred in white.
  static std::shared_ptr<platform::ui::View> pageBar(double width, const std::string& title);
  // Lets what the screen started end on the virtual clock (loads, transitions, slides) and lays the
  // window out.
  static void settle(platform::ui::Window& window);

 private:
  const Screens* groupOf(const std::string& screen) const;
  std::vector<Screens> groups_;
};
