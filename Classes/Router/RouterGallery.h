#pragma once
// The router pages in known states: the phone's main page after a read, the same with changes
// waiting (its Reset / Apply panel), the Wi-Fi page with both bands (the 5 GHz one off), the
// security mode page and the key page; the client list (with clients, and empty with its hint rows) and a client's
// page (with visits, without, and for the phone itself); the tablet settings page (both bands, one
// off, over a relay) and its detail pages; the remote access pages, the notification page (with
// and without a sender), the e-mail page (a preset proposing an address, "Other") and its pickers.
// The router's data is a fixed pool, no router is asked.
#include <memory>
#include <string>

#include "Classes/UIKit/Gallery.h"
#include "platform/ui/NavigationController.h"

class routerDataPool;

class RouterGallery {
 public:
  // The phone pages on a phone and the tablet pages on a tablet, whatever idiom is asked for.
  static const Gallery& gallery();
  // The pool the screens show: a router with both bands, two clients and notification on.
  static std::shared_ptr<routerDataPool> samplePool();
  // The clients the client screens show: two connected (one blocked by a waiting choice), a
  // suspect, an active and an inactive filter entry.
  static std::shared_ptr<routerDataPool> clientPool();
  // The client list and a client's page.
  static void pushClientScreens(platform::ui::NavigationController& nav, const std::string& screen);
  // The remote access, notification and e-mail pages over the sample pool's copy.
  static void pushMailScreens(platform::ui::NavigationController& nav, routerDataPool& sample,
                              const std::string& screen);
};
