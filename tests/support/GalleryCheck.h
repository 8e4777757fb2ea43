#pragma once
// What the render checks of the galleries share: a screen is drawn by the same code as the ui-render
// program (Classes/UIKit/Gallery.h) and checked for the window's size, real content, its layout and a
// PNG that reads back the same.
#include <gtest/gtest.h>

#include <string>

#include "Classes/UIKit/Gallery.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

namespace gallery_check {

// A gallery's screens are drawn on the virtual clock with the resources' strings.
inline void start() {
  platform::RunLoop::main().useVirtualClock(true);
  platform::reloadLocalizedStrings();
}

// The fixture of a render check over a table of screens: each starts as above and leaves the
// application as it found it.
template <class Param>
class Check : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { platform::ui::Application::shared().reset(); }
};

// A screen's name as a test's name: "devicelist-rows" on a tablet is "devicelist_rows_tablet".
inline std::string testName(std::string screen) {
  for (auto& c : screen)
    if (c == '-') c = '_';
  return screen;
}
inline std::string testName(const std::string& screen, bool tablet) {
  return testName(screen) + (tablet ? "_tablet" : "_phone");
}

// The picture has the size asked for and real content: not blank, not one flat colour, and (with a
// share given) that much of it off the background.
inline void expectRealPicture(const platform::ui::Image& img, int width, int height, size_t minColors = 20,
                              double minNonBackground = 0) {
  EXPECT_EQ(img.pixelWidth(), width);
  EXPECT_EQ(img.pixelHeight(), height);
  const auto st = platform::ui::render::statsOf(img);
  EXPECT_GT(st.distinctColors, minColors) << "a blank or flat picture";
  if (minNonBackground > 0) EXPECT_GT(st.nonBackgroundFraction, minNonBackground);
}
// As on a phone (320 x 568) or a tablet (1024 x 768).
inline void expectRealScreen(const platform::ui::Image& img, bool tablet, size_t minColors = 20,
                             double minNonBackground = 0) {
  const auto size = Gallery::screenSize(tablet);
  expectRealPicture(img, static_cast<int>(size.width), static_cast<int>(size.height), minColors, minNonBackground);
}

// Written as the PNG ui-render would write for the screen (in the temporary folder), it reads back
// the same picture.
inline void expectPNGReadsBack(const platform::ui::Image& img, const std::string& screen, bool tablet) {
  const auto file = platform::paths::temporaryDirectory() / (screen + (tablet ? "_iPad" : "") + ".png");
  ASSERT_TRUE(platform::ui::render::writePNG(img, file.string()));
  auto back = platform::ui::Image::fromPNGFile(file.string());
  ASSERT_TRUE(back);
  EXPECT_EQ(platform::ui::render::meanAbsoluteDifference(img, *back), 0);
}

// Every layout finding on the drawn screen that the allow list does not hold under `checked`
// ("phone/<screen>" or "tablet/<screen>") fails the test.
inline void expectCleanLayout(platform::ui::View& root, const platform::ui::Image& img, const std::string& checked) {
  namespace layout = platform::ui::layout;
  for (const auto& f : layout::AllowList::standard().filter(checked, layout::check(root, &img, 1)))
    ADD_FAILURE() << checked << ": " << f.line();
}
inline std::string checkedName(const std::string& screen, bool tablet) {
  return std::string(tablet ? "tablet/" : "phone/") + screen;
}

// The screen shows the text (a localisation key or a literal), on screen or in the alert over it.
inline bool showsText(platform::ui::testing::Driver& driver, const std::string& keyOrText) {
  const std::string text = platform::localizedString(keyOrText);
  return driver.findByText(text) ||
         (driver.hasAlert() && (driver.alertTitle() == text || driver.alertMessage() == text));
}

// The gallery lists as many screens as the check holds and draws none for a name it does not have.
inline void expectListedAndUnknownRefused(const Gallery& gallery, size_t checked) {
  EXPECT_EQ(gallery.screens().size(), checked);
  EXPECT_FALSE(gallery.has("nothing"));
  EXPECT_FALSE(gallery.render("nothing", false));
}

}  // namespace gallery_check
