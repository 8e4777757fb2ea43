// Every picture the screens ask for by name is in the picture table: none would show a neutral
// shape. The names are read from the sources, where pictures are asked for with a literal name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/foundation/Paths.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Render.h"

using namespace platform::ui;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namesAskedFor() {
  const fs::path root = platform::paths::resourcesDirectory().parent_path();
  // Image::named("x"), and the styled buttons' helpers that take picture names first.
  // A literal followed by more text ("prefix_" + state) is the start of a composed name, not a name.
  static const std::regex call(
      R"re((?:Image::named|stretch|imageItem)\(\s*"([^"]+)"(?!\s*\+)(?:\s*,\s*"([^"]+)"(?!\s*\+))?)re");
  std::set<std::string> names;
  for (const char* dir : {"Classes", "libs", "app"}) {
    std::error_code ec;
    if (!fs::exists(root / dir, ec)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / dir, ec)) {
      const auto ext = e.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      const std::string text = ss.str();
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
        for (size_t g = 1; g < it->size(); ++g)
          if ((*it)[g].matched) names.insert((*it)[g]);
    }
  }
  return names;
}

TEST(PictureNamesTest, EveryNameTheCodeAsksForIsMapped) {
  const auto names = namesAskedFor();
  // The loaders' and bar buttons' pictures at least.
  for (const char* known : {"no_icon", "button_back", "back_button_normal", "button_square"})
    EXPECT_TRUE(names.count(known)) << known;
  std::vector<std::string> unmapped;
  for (const auto& name : names) {
    auto img = Image::named(name);
    if (img->isPlaceholder()) {
      unmapped.push_back(name);
      continue;
    }
    auto view = std::make_shared<ImageView>(img);
    EXPECT_GT(render::statsOf(*render::renderView(*view, 2)).distinctColors, 1u) << name;
  }
  EXPECT_TRUE(unmapped.empty()) << ::testing::PrintToString(unmapped);
}

}  // namespace
