#pragma once
// The device pages of one device (menu, firmware, removal) on the real hub and integrator signed
// in to the simulated home network: open a page by name with its arguments on the idiom's
// navigation, find the cloud list's dictionary of a group, and draw the window for the render check.
#include <filesystem>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/DevicePageInterfaces.h"
#include "DeviceListHome.h"
#include "peers/cloud/CloudRestPeer.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Render.h"

namespace devicetests {

class DevicePagesHome : public DeviceListHome {
 protected:
  void start(bool tablet, bool signIn = true) {
    tablet_ = tablet;
    startHub(tablet, signIn);
  }
  bool tablet() const { return tablet_; }
  bool tablet_ = false;
  std::shared_ptr<platform::ui::NavigationController> nav() const {
    if (auto root = hub->mainRootController()) return root->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  // The cloud list's dictionary of the first device of the group.
  Value cloudDevice(const std::string& group) const {
    const int64_t i = cloudIndexOfGroup(group);
    const Value* d = i >= 0 ? hub->remoteDevice()->dictionaryAt(i) : nullptr;
    return d ? *d : Value::object();
  }
  template <class Page>
  std::shared_ptr<Page> open(const std::string& name, const Value& arguments, bool animated = false) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    EXPECT_NE(page, nullptr) << name;
    if (!page) return nullptr;
    page->setPageArguments(arguments);
    nav()->pushViewController(page, animated);
    settle();
    return page;
  }
  void settle() {
    platform::RunLoop::main().advanceSeconds(1);
    window->layoutIfNeeded();
    platform::RunLoop::main().runUntilIdle();
  }
  std::vector<tessara::peers::HttpPeerRequest> cloudRequests(const std::string& path) const {
    std::vector<tessara::peers::HttpPeerRequest> out;
    for (const auto& r : home()->cloud().requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  // Draws the window: the screen's size, real content, and the PNG reads back the same.
  void render(const std::string& name) { checkWindowRender(*window, name + (tablet() ? "_iPad" : "")); }
};

}  // namespace devicetests
