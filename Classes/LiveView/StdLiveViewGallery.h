#pragma once
// The phone live panel in known states, for the ui-render program and the render checks: the
// connecting cover, the streaming picture (568 and 480 screens), full screen with the pan/tilt
// controls, the information overlay, the relay count-down (portrait and full screen), the preset
// and lullaby panels slid in (portrait and full screen), the pan/tilt tutorial, and the camera's
// answers: the toolbar from its settings (a missing group warning-marked), the privacy cover, the
// recording indicator and the lit status strip; the phone page's sub menus slid in (resolution and
// pan/tilt mode in both orientations, the brightness and speaker sliders), its join hint and its
// firmware upgrade offer (alert 2311). The tests stage
// the same states over a panel fed by a simulated camera's stream.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/UIKit/Gallery.h"
#include "StdLiveView.h"
#include "platform/ui/Window.h"

class StdLiveViewGallery {
 public:
  // The phone panel is drawn on a phone also when a tablet is asked for.
  static const Gallery& gallery();
  // The screen's size on the phone: landscape for the "-full" screens, 320 x 480 for "-480".
  static platform::ui::Size screenSize(const std::string& screen);
  // The device record the screens show: a pan/tilt baby camera with presets and the status strip.
  static platform::Value device();
  // Puts a streaming panel into the screen's state (timers advanced so the slides end); false for
  // an unknown screen.
  static bool stage(StdLiveView& panel, const std::string& screen);
  // A key window with the phone page's bars over a panel fed by the caller (the gallery feeds a
  // drawn frame, a test streams from a simulated camera); none for an unknown screen.
  static std::shared_ptr<platform::ui::Window> buildFed(const std::string& screen,
                                                        const std::function<void(StdLiveView&)>& feed);
  // The navigation bar over the panel, as the phone page shows it (portrait only).
  static void addPageBar(platform::ui::View& window, const std::string& title);
};
