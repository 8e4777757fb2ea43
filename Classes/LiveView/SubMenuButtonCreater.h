#pragma once
// Makes the buttons of the live view's five icon sub menus (resolution, fisheye view mode, pan/tilt
// control mode, night view, white light) and maps a camera setting to the tag of the button that
// shows it. A tap on one of these buttons never calls a page: it posts an application notification
// through NotificationCenterHandler naming the choice ("handleHDClick" "720P", ...), which the open
// live page observes. Every call makes a new set of buttons.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"

class SubMenuButtonCreater : public std::enable_shared_from_this<SubMenuButtonCreater> {
 public:
  using Buttons = std::vector<std::shared_ptr<platform::ui::Button>>;
  // The tag of a setting that no button shows: selects nothing.
  static constexpr int64_t kNoChoice = 0;

  // Resolution buttons: nil (a null value) gives 240p, 480p, 720p and 1080p; otherwise one button
  // per known "RESOLUTION" of the camera's list (any case), each once, in the list's order; a value
  // that is missing or not one of the four is left out.
  Buttons getHDModeButtonArray(const platform::Value& resolutions) const;
  // "240P" 1, "480P" 2, "720P" 3, "1080P" 4 in any case; anything else kNoChoice.
  int64_t getHDMappingValue(const std::string& resolution) const;

  // Fisheye view modes: nil gives 1o, 1r, 1p2r, 1o3r, 4r; a one-element list of the mount type
  // (any case) gives 1o, 1r, 2p, 1o3r, 4r for "CEILING" or "DESKTOP" and 1o, 1r, 1p2r, 1o3r, 4r for
  // "WALL"; any other mount or list gives none.
  Buttons getFEModeButtonArray(const platform::Value& mountTypes) const;
  // "1o" 1, "1r" 2, "1p2r" and "2p" 3 (never both in one list), "1o3r" 4, "4r" 5, in any case;
  // anything else kNoChoice.
  int64_t getFEMappingValue(const std::string& mode) const;

  // Pan/tilt control modes: the gesture button (tag 2), then the direction-button one (tag 1).
  Buttons getPTModeButtonArray(const platform::Value& ignored = {}) const;
  // Integer value 1 (direction buttons) 1, 0 (gestures) 2; anything else, none included, kNoChoice.
  int64_t getPTMappingValue(const platform::Value& mode) const;

  // Night view: auto 1, day 2, night 3.
  Buttons getIRModeButtonArray(const platform::Value& ignored = {}) const;
  int64_t getIRMappingValue(const std::string& mode) const;

  // White light: on 1, off 2, auto 3.
  Buttons getWLEDButtonArray(const platform::Value& ignored = {}) const;
  int64_t getWLEDMappingValue(const std::string& mode) const;
};
