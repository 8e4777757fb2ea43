// The picture table: every entry is drawn from the icon font, with the glyph its name says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/ui/ImageView.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

namespace {

// The font package's style sheet names every glyph with its character.
std::map<std::string, char32_t> fontCodepoints() {
  // If the file cannot be opened the text stays empty, and so does the map; the caller asserts on
  // that instead of failing for each glyph.
  std::ifstream in("/usr/share/fonts-material-design-icons-iconfont/css/material-design-icons.css");
  std::stringstream ss;
  ss << in.rdbuf();
  // The text needs a name of its own: the regex iterators point into it, so it must outlive the
  // loop.
  const std::string css = ss.str();
  std::map<std::string, char32_t> out;
  // Group 1 is the glyph's name and group 2 its hex digits, so a rule for "apps" with content
  // "\e5c3" gives apps -> 0xE5C3.
  static const std::regex rule(R"(\.material-icons\.([a-z0-9_]+):before\s*\{\s*content:\s*"\\([0-9a-f]+)\")");
  // A default-constructed iterator marks the end of the matches.
  for (auto it = std::sregex_iterator(css.begin(), css.end(), rule); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = static_cast<char32_t>(std::stoul((*it)[2], nullptr, 16));
  return out;
}

// Counts the pixels that are more than half opaque and within 0.1 of the entry's colour in each
// channel. Faint edge pixels and a background of another colour are thus left out.
size_t inkPixels(const Image& img, const PictureEntry& e) {
  size_t n = 0;
  for (int y = 0; y < img.pixelHeight(); ++y)
    for (int x = 0; x < img.pixelWidth(); ++x) {
      const Color c = img.pixelAt(x, y);
      if (c.a > 0.5 && std::abs(c.r - e.color.r) < 0.1 && std::abs(c.g - e.color.g) < 0.1 &&
          std::abs(c.b - e.color.b) < 0.1)
        ++n;
    }
  return n;
}

TEST(PicturesTest, EveryEntryIsAGlyphOfTheInstalledIconFont) {
  const auto& table = Pictures::shared();
  ASSERT_FALSE(table.names().empty());
  const auto css = fontCodepoints();
  ASSERT_FALSE(css.empty()) << "fonts-material-design-icons-iconfont is not installed (scripts/setup.sh)";
  // An ASSERT in this lambda returns from the lambda alone, so a failing entry ends its own check
  // and the loops below go on to the next.
  auto check = [&](const std::string& name, const PictureEntry& e) {
    SCOPED_TRACE(name);
    // Codepoint 0 marks an entry without a glyph, which must have something else to show.
    if (e.codepoint == 0) {
      EXPECT_TRUE(!e.background.isClear() || !e.text.empty());  // a plain button background or a caption
    } else {
      // Checked before at(), which would throw for a name the style sheet lacks.
      ASSERT_TRUE(css.count(e.glyph)) << e.glyph;
      EXPECT_EQ(css.at(e.glyph), e.codepoint) << e.glyph;
      EXPECT_TRUE(table.fontHasGlyph(e.codepoint));
    }
    auto img = table.draw(name, e);
    ASSERT_TRUE(img);
    EXPECT_FALSE(img->isPlaceholder());
    EXPECT_EQ(img->size(), e.size);
    EXPECT_EQ(img->scale(), 2);
    // An entry with just a background has no ink in its colour to count.
    if (e.codepoint != 0 || !e.text.empty()) {
      EXPECT_GT(inkPixels(*img, e), 20u);  // drawn in its colour
    }
  };
  for (const auto& name : table.names()) check(name, *table.entry(name));
  // The prefix keeps a group's failure trace apart from that of a picture with the same name.
  for (const auto& group : table.deviceGroups()) check("device:" + group, *table.deviceEntry(group));
}

TEST(PicturesTest, NamedPicturesComeFromTheTable) {
  auto back = Image::named("button_back");
  EXPECT_FALSE(back->isPlaceholder());
  EXPECT_EQ(back->size(), (Size{40, 40}));
  EXPECT_EQ(back->name(), "button_back");
  // Stretchable backgrounds keep their size and caps.
  auto square = Image::named("button_square")->stretchableImage(20, 20);
  EXPECT_EQ(square->size(), (Size{44, 30}));
  EXPECT_FALSE(square->isPlaceholder());
}

TEST(PicturesTest, DevicePicturesPerGroupAndADefault) {
  const auto& table = Pictures::shared();
  ASSERT_TRUE(table.deviceEntry("CAMERA"));
  EXPECT_EQ(table.deviceEntry("CAMERA")->glyph, "videocam");
  EXPECT_EQ(table.deviceEntry("ROUTER")->glyph, "router");
  EXPECT_EQ(table.deviceEntry("NVR")->glyph, "dvr");
  // A group the table does not know gets the default entry, not an empty result.
  EXPECT_EQ(table.deviceEntry("TOASTER")->glyph, table.deviceEntry("default")->glyph);
  auto cam = deviceGroupImage("CAMERA"), router = deviceGroupImage("ROUTER");
  ASSERT_TRUE(cam && router);
  // Different glyph names would not prove different pictures, so the drawn pixels are compared
  // too.
  EXPECT_GT(render::meanAbsoluteDifference(*cam, *router), 1);
}

TEST(PicturesTest, CaptionsAreDrawnInsteadOfAGlyphAndFitTheWidth) {
  // A table built from its own JSON keeps this test independent of the entries in the shared one.
  Pictures table(platform::Value::parse(R"({"pictures": {
    "short": {"text": "1O", "size": [64, 50], "color": "#FFFFFF"},
    "long": {"text": "1080p", "size": [40, 40], "color": "#FFFFFF"}}})"));
  for (const char* name : {"short", "long"}) {
    SCOPED_TRACE(name);
    const auto e = table.entry(name);
    ASSERT_TRUE(e);
    auto img = table.draw(name, *e);
    ASSERT_FALSE(img->isPlaceholder());
    EXPECT_GT(inkPixels(*img, *e), 40u);
    // Nothing drawn in the outer tenth on either side: the caption is narrowed to fit.
    const int margin = img->pixelWidth() / 10;
    // For a picture 80 pixels wide the margin is 8, and columns 0, 7, 72 and 79 are checked: both
    // edges of each outer tenth, over the full height.
    for (int y = 0; y < img->pixelHeight(); ++y)
      for (int x : {0, margin - 1, img->pixelWidth() - margin, img->pixelWidth() - 1})
        ASSERT_LT(img->pixelAt(x, y).a, 0.5) << x << "," << y;
  }
}

TEST(PicturesTest, BrokenTableEntriesAreSkipped) {
  // A missing size, a width of 100000 and a codepoint that is not hex each drop their own entry;
  // the others are still read.
  Pictures table(platform::Value::parse(R"({"pictures": {
    "ok": {"glyph": "apps", "codepoint": "e5c3", "size": [10, 10], "color": "#112233"},
    "nosize": {"codepoint": "e5c3"},
    "hugesize": {"codepoint": "e5c3", "size": [100000, 10]},
    "badcode": {"codepoint": "zz", "size": [10, 10]},
    "badcolor": {"codepoint": "e5c3", "size": [10, 10], "color": "red"}}})"));
  EXPECT_TRUE(table.entry("ok"));
  // Each pair of hex digits is one channel over 255, so 0x11 becomes 17 / 255, about 0.067. The
  // same division here lets the colours compare exactly.
  EXPECT_EQ(table.entry("ok")->color, Color::rgba(0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1));
  EXPECT_FALSE(table.entry("nosize"));
  EXPECT_FALSE(table.entry("hugesize"));
  EXPECT_FALSE(table.entry("badcode"));
  ASSERT_TRUE(table.entry("badcolor"));  // the colour falls back, the entry stays
  EXPECT_EQ(table.entry("badcolor")->color, Color::black());
  // A glyph the font does not have draws the neutral shape, not an empty picture.
  PictureEntry missing{"none", 0x4E00, {10, 10}};  // a CJK character: no icon
  // Confirms the premise of the next check: the placeholder must come from a glyph the font lacks.
  EXPECT_FALSE(table.fontHasGlyph(0x4E00));
  EXPECT_TRUE(table.draw("x", missing)->isPlaceholder());
}

}  // namespace
