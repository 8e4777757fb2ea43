/*
 * Checks drawing by reading pixels back. Most tests build a small view tree, pass its root to
 * renderView and then sample points, gather statistics or compare two results; the others make
 * images straight from raw bytes and look at how these are decoded. Blended colours are compared
 * with a tolerance, while copied pixels must match exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "UiTestFixture.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Render.h"

using namespace platform::ui;

class RenderTest : public UiTest {};

TEST_F(RenderTest, DrawsBackgroundsCornersAlphaAndHiddenViews) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  root->setBackgroundColor(Color::white());
  auto red = std::make_shared<View>(Rect{10, 10, 40, 40});
  red->setBackgroundColor(Color::red());
  red->setCornerRadius(10);
  auto half = std::make_shared<View>(Rect{60, 60, 20, 20});
  half->setBackgroundColor(Color::black());
  half->setAlpha(0.5);
  auto hidden = std::make_shared<View>(Rect{60, 10, 20, 20});
  hidden->setBackgroundColor(Color::blue());
  hidden->setHidden(true);
  for (auto& v : {red, half, hidden}) root->addSubview(v);
  auto img = render::renderView(*root);
  // One pixel per unit at the default scale, so the points sampled below are also view
  // coordinates.
  ASSERT_EQ(img->pixelWidth(), 100);
  // A tolerance of 0.03 is about 7 steps of 255, enough to absorb rounding when colours are
  // blended. Alpha is not compared.
  auto near = [](Color c, Color want) {
    return std::abs(c.r - want.r) < 0.03 && std::abs(c.g - want.g) < 0.03 && std::abs(c.b - want.b) < 0.03;
  };
  EXPECT_TRUE(near(img->pixelAt(30, 30), Color::red()));
  // The corner's arc has its centre at (20, 20) and radius 10; this pixel's centre lies about 13.4
  // away, so the white root shows.
  EXPECT_TRUE(near(img->pixelAt(10, 10), Color::white()));  // the rounded corner is cut
  // Black at alpha 0.5 over white leaves a grey of 0.5.
  EXPECT_TRUE(near(img->pixelAt(70, 70), Color::white(0.5)));
  EXPECT_TRUE(near(img->pixelAt(70, 20), Color::white()));
}

TEST_F(RenderTest, TextIsDrawnAndMeasuredWithTheSameFont) {
  auto root = std::make_shared<View>(Rect{0, 0, 200, 40});
  root->setBackgroundColor(Color::white());
  auto l = std::make_shared<Label>(Rect{0, 0, 200, 40});
  l->setText("Hello");
  root->addSubview(l);
  auto st = render::statsOf(*render::renderView(*root));
  EXPECT_GT(st.nonBackgroundFraction, 0.01);
  Font f = Font::systemFont(17);
  EXPECT_GT(f.widthOfText("Hello"), 30);
  EXPECT_LT(f.widthOfText("Hello"), 60);
  // Just wide enough for the wider of the two expected lines, with 1 to spare for rounding.
  double w = std::max(f.widthOfText("one two"), f.widthOfText("three four")) + 1;
  // If "three" also fitted on the first line, the wrapping expected below would be wrong, so this
  // stops the test first.
  ASSERT_GT(f.widthOfText("one two three"), w);
  EXPECT_EQ(f.wrapLines("one two three four", w), (std::vector<std::string>{"one two", "three four"}));
  EXPECT_EQ(f.sizeOfText("one two three four", w).height, std::ceil(f.lineHeight() * 2));
  // A word wider than the line breaks between characters.
  EXPECT_GT(f.wrapLines("abcdefghijklmnop", 40).size(), 2u);
  // An explicit newline breaks the line even when the width given is 0.
  EXPECT_EQ(f.wrapLines("a\nb", 0).size(), 2u);
  // Holds only if glyphs are measured one by one rather than by a fixed advance.
  EXPECT_LT(Font::boldSystemFont(17).widthOfText("i"), Font::boldSystemFont(17).widthOfText("W"));
}

TEST_F(RenderTest, MissingPicturesBecomeNeutralShapesOfAFixedSize) {
  auto img = Image::named("no_such_picture");
  EXPECT_TRUE(img->isPlaceholder());
  EXPECT_EQ(img->size(), Image::kPlaceholderSize);
  auto iv = std::make_shared<ImageView>(img);
  auto drawn = render::renderView(*iv);
  // More than one colour means a shape is visible, not a flat or empty area.
  EXPECT_GT(render::statsOf(*drawn).distinctColors, 1u);
  // Nothing of the name is written: another missing name draws the very same pixels.
  auto other = std::make_shared<ImageView>(Image::named("a_completely_different_name"));
  EXPECT_EQ(render::meanAbsoluteDifference(*drawn, *render::renderView(*other)), 0);
}

TEST_F(RenderTest, PngRoundTripKeepsThePixels) {
  auto v = std::make_shared<View>(Rect{0, 0, 16, 8});
  // These channels fall on whole bytes (51, 102 and 153), so storing them loses nothing.
  v->setBackgroundColor(Color::rgba(0.2, 0.4, 0.6, 1));
  auto img = render::renderView(*v, 2);
  EXPECT_EQ(img->pixelWidth(), 32);
  auto file = platform::paths::temporaryDirectory() / "roundtrip.png";
  ASSERT_TRUE(render::writePNG(*img, file.string()));
  auto back = Image::fromPNGFile(file.string());
  ASSERT_TRUE(back);
  // PNG is lossless, so the difference must be exactly 0.
  EXPECT_EQ(render::meanAbsoluteDifference(*img, *back), 0);
  auto bytes = render::encodePNG(*img);
  // Guards the index below. A PNG begins with an eight-byte signature whose second byte is 'P'.
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes[1], 'P');
}

TEST_F(RenderTest, DecodedFramesKeepTheirColours) {
  std::vector<uint8_t> rgb(4 * 2 * 3, 0);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255;  // red frame
  auto frame = Image::fromRGB24(4, 2, rgb);
  ASSERT_TRUE(frame);
  // The last pixel of the last row, so the whole buffer must have been read with the right row
  // length.
  EXPECT_EQ(frame->pixelAt(3, 1), Color::red());
  // A 4 x 2 frame needs 24 bytes; given 5, it yields no image.
  EXPECT_FALSE(Image::fromRGB24(4, 2, std::span<const uint8_t>(rgb).first(5)));
  EXPECT_FALSE(Image::fromJPEG(std::vector<uint8_t>{1, 2, 3}));

  // Rows a decoder padded: 3 pixels of 9 bytes in rows of 16, the padding never read as colour;
  // the last row needs no padding after it.
  std::vector<uint8_t> padded(16 + 9, 0xAA);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Rows start 16 bytes apart although their pixels fill only 9.
      uint8_t* p = padded.data() + y * 16 + x * 3;
      p[0] = static_cast<uint8_t>(10 * x);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = 200;
    }
  // The third argument is the distance between row starts in bytes. The least this needs is 16 + 3
  // * 3 = 25 bytes, exactly what the buffer holds.
  auto rows = Image::fromRGB24(3, 2, 16, padded);
  ASSERT_TRUE(rows);
  // Each stored pixel is alpha, red, green, blue from the top byte down, and stored rows have no
  // padding. Pixel (2, 1) is 20, 101, 200, so 0xFF1465C8.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(rows->pixels()[static_cast<size_t>(y) * 3 + x], 0xFF000000u | (10u * x) << 16 | (100u + y) << 8 | 200u)
          << x << "," << y;
  EXPECT_FALSE(Image::fromRGB24(3, 2, 8, padded)) << "a row shorter than its pixels";
  EXPECT_FALSE(Image::fromRGB24(3, 2, 16, std::span<const uint8_t>(padded).first(24))) << "the last row cut";
}

// Frames follow one another at one size, and a large image's rows serve the next image of their size:
// nothing of an image that went may show in the next, whichever way it is made.
TEST_F(RenderTest, ImagesOfOneSizeShowNothingOfTheOneBefore) {
  const int w = 640, h = 360;  // a live stream's frame, large enough to have its rows kept
  std::vector<uint8_t> blue(static_cast<size_t>(w) * h * 3, 0), green(blue.size(), 0);
  for (size_t i = 0; i < blue.size(); i += 3) blue[i + 2] = 255, green[i + 1] = 255;
  std::vector<uint8_t> bgrx(static_cast<size_t>(w) * h * 4, 0);
  // The order is blue, green, red and a fourth byte, so red sits at offset 2.
  for (size_t i = 0; i < bgrx.size(); i += 4) bgrx[i + 2] = 255, bgrx[i + 3] = 255;  // red
  // Samples the corners, the edge middles and the centre, so rows left over at the top, middle or
  // bottom would be noticed. The match is exact, as every channel is 0 or full.
  const auto everywhere = [&](const Image& img, Color want) {
    for (int y : {0, h / 2, h - 1})
      for (int x : {0, w / 2, w - 1})
        if (img.pixelAt(x, y) != want) return false;
    return true;
  };
  // From the second round on, the blue frame also follows the white image of the round before.
  for (int round = 0; round < 3; ++round) {
    auto first = Image::fromRGB24(w, h, blue);
    ASSERT_TRUE(first && everywhere(*first, Color::blue())) << round;
    // Let go before the next image is made; while this one is held, its rows cannot serve another.
    first.reset();
    auto second = Image::fromRGB24(w, h, green);
    ASSERT_TRUE(second && everywhere(*second, Color::rgba(0, 1, 0))) << round;
    second.reset();
    auto third = Image::fromBGRX(w, h, w * 4, bgrx);
    ASSERT_TRUE(third && everywhere(*third, Color::red())) << round;
    third.reset();
    // Nothing is copied into a blank image, so it must be cleared itself or the red frame could
    // show through.
    auto blank = Image::blank(w, h);
    ASSERT_TRUE(blank && everywhere(*blank, Color::clear())) << round;
    blank.reset();
    auto white = Image::withColor(Color::white(), {static_cast<double>(w), static_cast<double>(h)});
    ASSERT_TRUE(white && everywhere(*white, Color::white())) << round;
  }
}

// A disabled button must look unlike an enabled one, unless it was given pictures for that state.
TEST_F(RenderTest, DisabledButtonsDrawTheirPicturesDimmed) {
  auto solid = [](Color c) { return Image::withColor(c, {20, 20}); };
  auto near = [](Color c, Color want) {
    return std::abs(c.r - want.r) < 0.03 && std::abs(c.g - want.g) < 0.03 && std::abs(c.b - want.b) < 0.03;
  };
  struct Case {
    const char* name;
    bool useImage;  // the picture as image (a subview) or as background
    bool enabled;
    bool disabledPicture;
    // The expected 0.6 grey is black drawn at 0.4 opacity over the white root: 1 - 0.4 = 0.6.
    Color want;
  } cases[] = {
      {"background enabled", false, true, false, Color::black()},
      {"background disabled", false, false, false, Color::white(0.6)},
      {"image enabled", true, true, false, Color::black()},
      {"image disabled", true, false, false, Color::white(0.6)},
      {"own disabled picture", false, false, true, Color::red()},
  };
  for (const auto& c : cases) {
    auto root = std::make_shared<View>(Rect{0, 0, 20, 20});
    root->setBackgroundColor(Color::white());
    auto b = std::make_shared<Button>(Rect{0, 0, 20, 20});
    if (c.useImage)
      b->setImage(solid(Color::black()));
    else
      b->setBackgroundImage(solid(Color::black()));
    // This picture must appear undimmed: at 0.4 opacity over white, red would come out as (1, 0.6,
    // 0.6).
    if (c.disabledPicture) b->setBackgroundImage(solid(Color::red()), StateDisabled);
    b->setEnabled(c.enabled);
    root->addSubview(b);
    auto px = render::renderView(*root)->pixelAt(10, 10);
    EXPECT_TRUE(near(px, c.want)) << c.name << ": " << px.r << "," << px.g << "," << px.b;
    // Enabled again, the picture is whole again.
    if (!c.enabled && !c.disabledPicture) {
      // The same button is drawn again, which shows that dimming follows the state and does not
      // alter the picture.
      b->setEnabled(true);
      EXPECT_TRUE(near(render::renderView(*root)->pixelAt(10, 10), Color::black())) << c.name;
    }
  }
}
