#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

namespace {

// A picture whose every pixel differs from its neighbours, as a camera's scene or a gradient does.
std::shared_ptr<Image> gradient(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(40 + x % 200);
      p[1] = static_cast<uint8_t>(30 + (y * 3) % 200);
      p[2] = static_cast<uint8_t>(200 - x % 150);
    }
  return Image::fromRGB24(w, h, rgb);
}

struct ContrastCase {
  const char* name;
  bool overPicture;  // the panel lies over a gradient picture, else over the plain page
  Color panel;       // the panel under the text
  Color ink;         // the text's colour
  bool readable;
};

class LayoutCheckContrast : public UiTest, public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(LayoutCheckContrast, JudgesTheTextAgainstWhatIsDrawnUnderIt) {
  const ContrastCase& c = GetParam();
  auto root = std::make_shared<View>(Rect{0, 0, 240, 80});
  root->setBackgroundColor(Color::white());
  if (c.overPicture) {
    auto scene = std::make_shared<ImageView>(Rect{0, 0, 240, 80});
    scene->setImage(gradient(240, 80));
    root->addSubview(scene);
  }
  auto panel = std::make_shared<View>(Rect{0, 0, 220, 60});
  panel->setBackgroundColor(c.panel);
  root->addSubview(panel);
  auto line = std::make_shared<Label>(Rect{10, 20, 185, 20});
  line->setBackgroundColor(Color::clear());
  line->setFont(Font::systemFont(13));
  line->setTextColor(c.ink);
  line->setText("Resolution: 320 x 240");
  panel->addSubview(line);
  auto drawn = render::renderView(*root);
  size_t contrast = 0;
  for (const auto& f : layout::check(*root, drawn.get()))
    if (f.kind == layout::Kind::Contrast) ++contrast;
  EXPECT_EQ(contrast, c.readable ? 0u : 1u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutCheckContrast,
    ::testing::Values(
        // Over a gradient no background colour is the most common one; the glyphs' own must not be taken for it.
        ContrastCase{"white over a dark panel over a gradient", true, Color::rgba(0, 0, 0, 0.7), Color::white(), true},
        ContrastCase{"white over a dark panel", false, Color::rgba(0, 0, 0, 0.7), Color::white(), true},
        ContrastCase{"white over white", false, Color::white(), Color::white(), false},
        ContrastCase{"white over a clear panel over a light gradient", true, Color::clear(), Color::white(), false},
        ContrastCase{"light grey over white", false, Color::white(), Color::rgba(0.85, 0.85, 0.85, 1), false}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
