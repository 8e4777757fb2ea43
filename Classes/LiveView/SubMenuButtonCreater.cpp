/*
 * Builds the sub menu buttons and turns camera settings into button tags from the same constant
 * tables, one row per choice. The button functions run a table through makeAll, and those for
 * resolution and fisheye mode then keep just the rows that the camera's data allows. The mapping
 * functions find a setting by the object text of a row, so a setting and its button share one tag.
 * Pan/tilt mode is the exception: its mapping is a switch that must be kept in step with its
 * table. Nothing is stored between calls.
 */
#include "SubMenuButtonCreater.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "libs/myDebugModule/myDebugPrint.h"

using namespace platform::ui;

namespace {

constexpr uint64_t kTrace = 0x8;

// One choice of a sub menu: its pictures, tag, action name, and the notification it posts.
struct Choice {
  const char* picture;  // "<picture>_normal" and "<picture>_focus"
  int64_t tag;
  const char* selector;
  const char* notification;
  const char* object;
};

// The objects must stay upper case: getHDModeButtonArray upper-cases the camera's text and then
// compares it exactly.
constexpr Choice kHD[] = {
    {"liveview_sub_240p", 1, "_240P_clicked:", kHandleHDClickNotification, "240P"},
    {"liveview_sub_480p", 2, "_480P_clicked:", kHandleHDClickNotification, "480P"},
    {"liveview_sub_720p", 3, "_720P_clicked:", kHandleHDClickNotification, "720P"},
    {"liveview_sub_1080p", 4, "_1080P_clicked:", kHandleHDClickNotification, "1080P"},
};
// The fisheye mode names (lower case) in the order of kFE, and their objects.
constexpr Choice kFE[] = {
    {"liveview_sub_1o", 1, "_1o_clicked:", kHandleFEClickNotification, "1O"},
    {"liveview_sub_1r", 2, "_1r_clicked:", kHandleFEClickNotification, "1r"},
    {"liveview_sub_1p2r", 3, "_1p2r_clicked:", kHandleFEClickNotification, "1p2r"},
    {"liveview_sub_2p", 3, "_2p_clicked:", kHandleFEClickNotification, "2p"},
    {"liveview_sub_1o3r", 4, "_1o3r_clicked:", kHandleFEClickNotification, "1o3r"},
    {"liveview_sub_4r", 5, "_4r_clicked:", kHandleFEClickNotification, "4r"},
};
// Indexes into kFE, not tags: k2p is 3 and k1o3r is 4, while their tags are 3 and 4 only because
// two rows share tag 3. Reordering kFE without this enum would make pick return the wrong buttons.
enum FE { k1o, k1r, k1p2r, k2p, k1o3r, k4r };
// Here the tag differs from the posted object: gestures post "0" but have tag 2. getPTMappingValue
// repeats this pairing by hand.
constexpr Choice kPT[] = {
    {"liveview_sub_pt_gesture", 2, "ptModeTouchSeleced:", kHandlePTModeSettingNotification, "0"},
    {"liveview_sub_pt", 1, "ptModeButtonSeleced:", kHandlePTModeSettingNotification, "1"},
};
constexpr Choice kIR[] = {
    {"liveview_sub_nightview_auto", 1, "_auto_clicked:", kHandleIRClickNotification, "auto"},
    {"liveview_sub_nightview_day", 2, "_day_clicked:", kHandleIRClickNotification, "day"},
    {"liveview_sub_nightview_night", 3, "_night_clicked:", kHandleIRClickNotification, "night"},
};
constexpr Choice kWLED[] = {
    {"liveview_sub_whitelight_on", 1, "wled_on_clicked:", kHandleWLEDClickNotification, "on"},
    {"liveview_sub_whitelight_off", 2, "wled_off_clicked:", kHandleWLEDClickNotification, "off"},
    {"liveview_sub_whitelight_auto", 3, "wled_auto_clicked:", kHandleWLEDClickNotification, "auto"},
};

std::string upperCased(std::string s) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lowerCased(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The creator pointer serves only as the target's identity. The action holds its own copies of
// both strings, so it can be copied to another button, as SubMenuIconViewController does with
// these prototypes.
std::shared_ptr<Button> makeButton(const void* creator, const Choice& c) {
  auto b = Button::buttonWithType(ButtonType::Custom);
  const std::string picture = c.picture;
  b->setBackgroundImage(Image::named(picture + "_normal"), StateNormal);
  b->setBackgroundImage(Image::named(picture + "_focus"), StateSelected);
  b->setTag(c.tag);
  b->setTestId(picture);
  // The choice goes to whichever live page listens; the button needs nothing of its creator.
  b->addTarget(
      creator,
      [notification = std::string(c.notification), object = std::string(c.object)](Control&) {
        NotificationCenterHandler::sharedInstance().postNotificationName(notification, object);
      },
      TouchUpInside, c.selector);
  return b;
}

// N is deduced from the table, so a new row gets its button without a count to update. Button i
// belongs to row i, which both filtering functions rely on when they index the result.
template <size_t N>
SubMenuButtonCreater::Buttons makeAll(const void* creator, const Choice (&choices)[N]) {
  SubMenuButtonCreater::Buttons out;
  for (const auto& c : choices) out.push_back(makeButton(creator, c));
  return out;
}

// The tag of the choice whose object matches the value in any case; kNoChoice when none does.
template <size_t N>
int64_t tagOf(const Choice (&choices)[N], const std::string& value) {
  // Both sides are lower-cased, so the object "1O" is found by "1o" as well. The first matching
  // row wins.
  const std::string v = lowerCased(value);
  for (const auto& c : choices)
    if (lowerCased(c.object) == v) return c.tag;
  return SubMenuButtonCreater::kNoChoice;
}

}  // namespace

SubMenuButtonCreater::Buttons SubMenuButtonCreater::getHDModeButtonArray(const platform::Value& resolutions) const {
  auto all = makeAll(this, kHD);
  if (resolutions.is_null()) return all;
  Buttons out;
  // Unlike null, a value of another type gives an empty menu rather than the full one.
  if (!resolutions.is_array()) return out;
  for (const auto& entry : resolutions) {
    std::string name;
    if (entry.is_object())
      if (auto r = entry.find("RESOLUTION"); r != entry.end() && r->is_string())
        name = upperCased(r->get<std::string>());
    // The name is still empty when the entry is not an object or has no text under "RESOLUTION".
    // An empty name equals no object, so such entries take the same skip as unknown resolutions.
    const auto known = std::find_if(std::begin(kHD), std::end(kHD), [&](const Choice& c) { return name == c.object; });
    if (known == std::end(kHD)) {
      // A camera that offers a resolution we have no button for is not shown a choice it never had.
      myDebugPrint(kTrace, "SubMenuButtonCreater resolution \"%.32s\" has no button", name.c_str());
      continue;
    }
    // The row's offset picks the button: "720p" becomes "720P", found at offset 2, so all[2] with
    // tag 3 is taken.
    const auto& button = all[static_cast<size_t>(known - std::begin(kHD))];
    // Duplicates are found by comparing pointers. This works because the buttons are made once,
    // before the loop, so a repeated resolution leads to the same object.
    if (std::find(out.begin(), out.end(), button) == out.end()) out.push_back(button);
  }
  return out;
}

int64_t SubMenuButtonCreater::getHDMappingValue(const std::string& resolution) const {
  return tagOf(kHD, resolution);
}

SubMenuButtonCreater::Buttons SubMenuButtonCreater::getFEModeButtonArray(const platform::Value& mountTypes) const {
  auto all = makeAll(this, kFE);
  auto pick = [&](std::initializer_list<FE> which) {
    Buttons out;
    for (FE f : which) out.push_back(all[f]);
    return out;
  };
  if (mountTypes.is_null()) return pick({k1o, k1r, k1p2r, k1o3r, k4r});
  // The order of the tests matters: the element is read only once the value is known to be an
  // array of exactly one.
  if (!mountTypes.is_array() || mountTypes.size() != 1 || !mountTypes[0].is_string()) return {};
  const std::string mount = upperCased(mountTypes[0].get<std::string>());
  // The third place holds 2p here and 1p2r for a wall mount. Both have tag 3, so a stored mode of
  // "1p2r" still selects the 2p button on a ceiling camera.
  if (mount == "CEILING" || mount == "DESKTOP") return pick({k1o, k1r, k2p, k1o3r, k4r});
  if (mount == "WALL") return pick({k1o, k1r, k1p2r, k1o3r, k4r});
  return {};
}

int64_t SubMenuButtonCreater::getFEMappingValue(const std::string& mode) const {
  return tagOf(kFE, mode);
}

SubMenuButtonCreater::Buttons SubMenuButtonCreater::getPTModeButtonArray(const platform::Value&) const {
  return makeAll(this, kPT);
}

int64_t SubMenuButtonCreater::getPTMappingValue(const platform::Value& mode) const {
  // Null is answered before the conversion, so the result does not depend on what intValue makes
  // of it.
  if (mode.is_null()) return kNoChoice;
  switch (platform::intValue(mode)) {
    case 1:
      return 1;
    case 0:
      return 2;
    default:
      return kNoChoice;
  }
}

SubMenuButtonCreater::Buttons SubMenuButtonCreater::getIRModeButtonArray(const platform::Value&) const {
  return makeAll(this, kIR);
}

int64_t SubMenuButtonCreater::getIRMappingValue(const std::string& mode) const {
  return tagOf(kIR, mode);
}

SubMenuButtonCreater::Buttons SubMenuButtonCreater::getWLEDButtonArray(const platform::Value&) const {
  return makeAll(this, kWLED);
}

int64_t SubMenuButtonCreater::getWLEDMappingValue(const std::string& mode) const {
  return tagOf(kWLED, mode);
}
