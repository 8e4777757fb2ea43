#pragma once
// Pictures named by the screens (buttons, icons, backgrounds, device pictures) that are not shipped
// as files are drawn from the Material Design icon font: resources/images/pictures.json maps each
// name to a glyph, a size and colours, and device pictures to a device group ("CAMERA", "ROUTER",
// "NVR", ...). A name without an entry is drawn as a neutral shape of the placeholder size; its
// name is never written on screen.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace platform::ui {

struct PictureEntry {
  std::string glyph;       // the icon's name in the font (for people reading the table)
  char32_t codepoint = 0;  // 0: no glyph (a plain button background)
  Size size;               // points
  Color color = Color::black();
  Color background = Color::clear();
  double radius = 0;      // corners of the background
  std::string text = {};  // a short caption drawn in bold instead of a glyph ("720p"), where no glyph says it
};

class Pictures {
 public:
  // The table of resources/images/pictures.json (read once).
  static const Pictures& shared();
  explicit Pictures(const Value& table);

  std::optional<PictureEntry> entry(const std::string& name) const;
  // The picture of a device group; the table's "default" for a group it does not list.
  std::optional<PictureEntry> deviceEntry(const std::string& group) const;
  std::vector<std::string> names() const;
  std::vector<std::string> deviceGroups() const;
  const std::string& fontFamily() const { return family_; }

  // Draws an entry at twice its point size (the image's scale is 2).
  ImagePtr draw(const std::string& name, const PictureEntry& e) const;
  // What a name without an entry shows: a light rounded box with a thin frame, nothing written.
  static ImagePtr neutral(const std::string& name, Size size = Image::kPlaceholderSize);
  // True when the icon font is installed and holds a glyph for the character.
  bool fontHasGlyph(char32_t codepoint) const;

 private:
  static std::optional<PictureEntry> parse(const Value& v);
  ImagePtr drawLocked(const PictureEntry& e) const;
  std::string family_ = "Material Icons";
  std::map<std::string, PictureEntry> pictures_;
  std::map<std::string, PictureEntry> devices_;
};

// The picture of a device group, drawn from the table.
ImagePtr deviceGroupImage(const std::string& group);

}  // namespace platform::ui
