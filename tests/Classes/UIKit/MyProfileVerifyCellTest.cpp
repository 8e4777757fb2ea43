/*
 * Checks that a cell built from its layout has its caption label and image inside the content
 * view, and that the two stay apart at phone and tablet widths. The fixture puts the run loop on a
 * virtual clock and resets the shared application around each test. The geometry test sets
 * padding, frame, text and picture first and then forces a layout pass, because the frames it
 * reads come out of that pass.
 */
#include <gtest/gtest.h>

#include "Classes/UIKit/MyProfileVerifyCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

using namespace platform::ui;

namespace {

class MyProfileVerifyCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    Application::shared().reset();
  }
  void TearDown() override { Application::shared().reset(); }
};

TEST_F(MyProfileVerifyCellTest, LoadsWithItsOutletsUnderTheUsersIdentifier) {
  for (std::string id : {"MyProfileVerifyCell", "bleDevice"}) {
    auto cell = MyProfileVerifyCell::loadFromLayout(id);
    ASSERT_TRUE(cell) << id;
    EXPECT_EQ(cell->reuseIdentifier(), id);
    ASSERT_TRUE(cell->titleLabel());
    ASSERT_TRUE(cell->rightImg());
    EXPECT_EQ(cell->titleLabel()->superview(), cell->contentView());
    EXPECT_EQ(cell->rightImg()->superview(), cell->contentView());
  }
  // Every load is a cell of its own: two rows never share their outlets.
  auto a = MyProfileVerifyCell::loadFromLayout("bleDevice");
  auto b = MyProfileVerifyCell::loadFromLayout("bleDevice");
  EXPECT_NE(a, b);
  EXPECT_NE(a->titleLabel(), b->titleLabel());
  // The base cell's selection behaviour is kept.
  EXPECT_NE(a->selectionStyle(), TableViewCellSelectionStyle::None);
}

// Widened to a padded tablet row, the image stays at the right end and the caption never runs
// under it.
TEST_F(MyProfileVerifyCellTest, ImageKeepsToTheRightEndOfAnyWidth) {
  struct Case {
    double width, height;
    float padding;
  };
  for (auto c : {Case{320, 44, 0}, Case{768, 66, 50}, Case{1024, 66, 50}}) {
    auto cell = MyProfileVerifyCell::loadFromLayout("bleDevice");
    cell->setPadding(c.padding);
    cell->setFrame({0, 0, c.width, c.height});
    // A long caption pushes the label towards the image; a short one could pass the overlap check
    // by its length alone.
    cell->titleLabel()->setText("A device name long enough to reach the image at the end of the row");
    cell->rightImg()->setImage(Image::named("verified"));
    cell->layoutIfNeeded();
    // The padding comes off both sides of the frame that was set: 768 with 50 leaves 668, and 1024
    // leaves 924.
    EXPECT_DOUBLE_EQ(cell->frame().width(), c.width - 2 * c.padding);
    auto content = cell->contentView()->bounds();
    auto img = cell->rightImg()->frame();
    auto title = cell->titleLabel()->frame();
    EXPECT_GT(img.width(), 0);
    // The image may end up to 20 short of the content's right edge, but not past it.
    EXPECT_LE(img.maxX(), content.maxX()) << c.width;
    EXPECT_GE(img.maxX(), content.maxX() - 20) << c.width;
    EXPECT_LE(title.maxX(), img.minX()) << c.width;
    EXPECT_GE(img.minY(), 0);
    EXPECT_LE(img.maxY(), content.maxY());
    EXPECT_NEAR(img.midY(), content.midY(), 1);
  }
}

}  // namespace
