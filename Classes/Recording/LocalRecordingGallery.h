#pragma once
// The local recording setup and settings pages in known states, screens of the recording gallery:
// the introduction on both sites, the not-supported page, the camera picker pairing and unpairing,
// the volume page with a volume too small to choose, the recording type, the event triggers, the
// connection-failed sheet, the storage settings, both storage-full variants and the success page.
// Made records over a hub without network.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

class LocalRecordingGallery {
 public:
  static std::vector<std::string> screens();
  // Builds the screen in the given window (the application's idiom already set).
  static std::shared_ptr<platform::ui::Window> build(const std::string& screen,
                                                     const std::shared_ptr<platform::ui::Window>& window);
  // Lets the recording pages' loads, answers and slides end, a quarter second at a time on the
  // virtual clock.
  static void settle();
  // Puts back what build changed (the hub, the site).
  static void tearDown();
};
