#pragma once
// The faults a person sees at once on a screen, found by walking a drawn view tree: text cut where
// its label does not truncate, text over other text or over a picture, views partly outside the
// window or their scroll content, text too faint for what is drawn under it (4.5:1, 3:1 for large
// text) and touch targets smaller than 44×44 points. The application's run and the screen gallery
// check every screen they draw with it; a finding that is right for a screen goes in the allow list
// (resources/layout-allow.json) with its reason.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui::layout {

enum class Kind {
  Clipped,   // text cut off: a single line too long for a label that does not truncate, lines dropped,
             // glyphs cut at the top or bottom, or the text cut by a clipping ancestor
  Overlap,   // text drawn over other text, or a picture over text / text partly over a picture
  Outside,   // a drawn view partly outside the checked tree's bounds, or beyond its scroll content
  Contrast,  // text against the colour drawn under it below 4.5:1 (3:1 from 18 pt, or 14 pt bold)
  Target,    // an enabled control smaller than 44×44 points
};
const char* kindName(Kind kind);

struct Finding {
  Kind kind = Kind::Clipped;
  std::string view;    // the view as a person finds it: class, text or picture name, frame on screen
  std::string detail;  // what is wrong, with the numbers
  std::string line() const;  // "<kind>: <view>: <detail>"
};

struct Options {
  double minTarget = 44;   // points
  double minContrast = 4.5;
  double minLargeContrast = 3;
};

// Checks the tree as it is drawn; drawn is the tree rendered at the scale (rendered here when null).
std::vector<Finding> check(View& root, const Image* drawn = nullptr, double scale = 1, const Options& options = {});

// What a person sees on the drawn tree: texts of labels not hidden, cut away or covered, the names
// of pictures that show, and the classes of the pages (controllers) whose views show.
struct Shown {
  std::vector<std::string> texts;
  std::vector<std::string> pictures;
  std::vector<std::string> pages;
  bool hasText(const std::string& part) const;  // a shown text holds the part
  bool hasPicture(const std::string& name) const;
  bool hasPage(const std::string& className) const;
};
Shown shownOn(View& root);

// Findings that are right for a screen, each with its reason. Entries match a screen name by a
// pattern ("*" for any run of characters: "phone/*", "run/*/live"), a kind by name and the
// finding's line by substring.
class AllowList {
 public:
  struct Entry {
    std::string screen;  // pattern over the whole screen name, "*" any run of characters
    std::string kind;    // kindName, or "" for any
    std::string match;   // substring of the finding's line
    std::string reason;
  };
  static AllowList load(const std::filesystem::path& file);
  // resources/layout-allow.json.
  static AllowList standard();
  bool allows(const std::string& screen, const Finding& f) const;
  std::vector<Finding> filter(const std::string& screen, const std::vector<Finding>& findings) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Lets a program look at every tree the renderer draws (the screen gallery's check): the observer
// gets the tree and its drawn image. One at a time; an empty function stops observing.
using RenderObserver = std::function<void(View& root, const Image& drawn, double scale)>;
void setRenderObserver(RenderObserver observer);
const RenderObserver& renderObserver();

}  // namespace platform::ui::layout
