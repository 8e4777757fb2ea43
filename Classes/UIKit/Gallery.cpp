/*
 * Finds a named screen among the groups and builds or draws it, resetting the shared application
 * around the work so that one screen's state does not reach the next. A render looks up the group,
 * resets, runs the group's builder, draws the window, lets the group clean up and resets again.
 * The static helpers are building blocks for the builders: idiom first, then a window of matching
 * size, and settle once the content is in place.
 */
#include "Gallery.h"

#include <algorithm>

#include "Classes/Utility/myUIString.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

Gallery::Gallery(std::vector<Screens> groups) : groups_(std::move(groups)) {}

std::vector<std::string> Gallery::screens() const {
  std::vector<std::string> all;
  for (const auto& g : groups_) all.insert(all.end(), g.names.begin(), g.names.end());
  return all;
}

// The pointer leads into groups_ and is valid as long as the gallery. If two groups list the same
// name, the first one wins.
const Gallery::Screens* Gallery::groupOf(const std::string& screen) const {
  for (const auto& g : groups_)
    if (std::find(g.names.begin(), g.names.end(), screen) != g.names.end()) return &g;
  return nullptr;
}

bool Gallery::has(const std::string& screen) const {
  return groupOf(screen) != nullptr;
}

// An unknown name returns before the reset and leaves the application as it was.
std::shared_ptr<Window> Gallery::build(const std::string& screen, bool tablet) const {
  const Screens* group = groupOf(screen);
  if (!group) return nullptr;
  Application::shared().reset();
  return group->build(screen, tablet);
}

// group needs no null check of its own: build returns a window only if the same lookup succeeded.
// The group's clear runs after drawing, while the window still exists and before the application
// is reset.
std::shared_ptr<Image> Gallery::render(const std::string& screen, bool tablet) const {
  const Screens* group = groupOf(screen);
  auto window = build(screen, tablet);
  if (!window) return nullptr;
  auto img = render::renderView(*window, 1);
  if (group->clear) group->clear(screen, *window);
  Application::shared().reset();
  return img;
}

void Gallery::useIdiom(bool tablet, InterfaceOrientation orientation) {
  auto& app = Application::shared();
  app.setIdiom(tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  if (tablet) {
    // The screen size is given upright, and the orientation turns it; screenSize returns the
    // turned 1024 x 768. A phone keeps the size and orientation already in place.
    app.setScreenSize({768, 1024});
    app.setStatusBarOrientation(orientation);
  }
}

Size Gallery::screenSize(bool tablet) {
  return tablet ? Size{1024, 768} : Size{320, 568};
}

std::shared_ptr<Window> Gallery::whiteWindow(Size size) {
  auto window = std::make_shared<Window>(Rect{{0, 0}, size});
  window->setBackgroundColor(Color::white());
  return window;
}

std::shared_ptr<Window> Gallery::stage(bool tablet, InterfaceOrientation orientation) {
  useIdiom(tablet, orientation);
  return whiteWindow(screenSize(tablet));
}

void Gallery::clearAlerts() {
  auto presenter = myUIString::sharedInstance();
  presenter->discardQueuedAlerts();
  presenter->reSetAlert();
}

// The title leaves 16 points on each side, so a 320-wide bar has a 288-wide label, and it sits low
// in the bar, from 24 to 56.
std::shared_ptr<View> Gallery::pageBar(double width, const std::string& title) {
  auto bar = make<View>(Rect{0, 0, width, 64});
  bar->setBackgroundColor(Color::rgba(0.21, 0.30, 0.39, 1));
  auto label = make<Label>(Rect{16, 24, width - 32, 32});
  label->setText(title);
  label->setTextColor(Color::white());
  label->setFont(Font::boldSystemFont(18));
  label->setTextAlignment(TextAlignment::Center);
  bar->addSubview(label);
  return bar;
}

// Layout comes last so that it takes in what the pending work and the extra second of timers
// changed.
void Gallery::settle(Window& window) {
  platform::RunLoop::main().runUntilIdle();
  platform::RunLoop::main().advanceSeconds(1);
  window.layoutIfNeeded();
}
