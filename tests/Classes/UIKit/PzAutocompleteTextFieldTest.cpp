/*
 * Exercises a text field that shows the rest of a guessed word behind the typed text and adds it
 * to the text when editing ends. A small data source supplies the guesses, either set on the field
 * itself or shared by the whole class. The fixture puts the field and a second one in a window,
 * types and moves focus through a driver, and counts the change notifications sent for the field.
 * The tests follow a suggestion from focus through typing to the commit, then the cases where
 * there is none.
 */
#include "Classes/UIKit/PzAutocompleteTextField.h"

#include <gtest/gtest.h>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;

namespace {

// Completes "ali" to "alice"; counts the questions it was asked.
struct NameSource : PzAutocompleteDataSource {
  std::string name;
  int asked = 0;
  explicit NameSource(std::string n) : name(std::move(n)) {}
  std::string textFieldCompletionForPrefix(PzAutocompleteTextField&, const std::string& prefix, bool) override {
    ++asked;
    // An empty prefix, one as long as the name or longer, and one that differs all give an empty
    // answer. The comparison is case sensitive here, even though the field ignores case by
    // default.
    if (prefix.empty() || prefix.size() >= name.size() || name.compare(0, prefix.size(), prefix) != 0) return "";
    // What comes back is the missing tail, not the whole word: "ali" against "alice" gives "ce".
    return name.substr(prefix.size());
  }
};

class PzAutocompleteTextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    Application::shared().reset();
    window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    driver = std::make_unique<platform::ui::testing::Driver>(window);
    field = PzAutocompleteTextField::create({10, 10, 300, 30});
    other = std::make_shared<TextField>(Rect{10, 60, 300, 30});
    window->addSubview(field);
    window->addSubview(other);
    // Registering with the field as the sender keeps changes to the other field out of the count.
    NotificationCenterHandler::sharedInstance().addObserver(this, kTextFieldTextDidChangeNotification, field.get(),
                                                            [this](const platform::Notification&) { ++posts; });
  }
  void TearDown() override {
    NotificationCenterHandler::sharedInstance().removeObserver(this);
    // The default source belongs to the class and outlives a single field, so it is cleared before
    // the next test.
    PzAutocompleteTextField::setDefaultAutocompleteDataSource({});
    platform::RunLoop::main().runUntilIdle();
    Application::shared().reset();
  }
  // Ends the edit as a person does: by moving to the next field.
  void endEdit() { ASSERT_TRUE(driver->focus(other)) << driver->lastError(); }

  std::shared_ptr<Window> window;
  std::unique_ptr<platform::ui::testing::Driver> driver;
  std::shared_ptr<PzAutocompleteTextField> field;
  std::shared_ptr<TextField> other;
  int posts = 0;
};

TEST_F(PzAutocompleteTextFieldTest, SetUpDefaults) {
  EXPECT_TRUE(field->ignoreCase());
  ASSERT_TRUE(field->autocompleteLabel());
  EXPECT_TRUE(field->autocompleteLabel()->isHidden());
  EXPECT_EQ(field->autocompleteLabel()->textColor(), Color::lightGray());
  field->setFont(Font::systemFont(12));
  EXPECT_EQ(field->autocompleteLabel()->font(), Font::systemFont(12));
}

TEST_F(PzAutocompleteTextFieldTest, GreySuggestionFollowsTypedTextAndIsCommittedOnEnd) {
  auto source = std::make_shared<NameSource>("alice");
  field->setAutocompleteDataSource(source);
  ASSERT_TRUE(driver->focus(field));
  EXPECT_FALSE(field->autocompleteLabel()->isHidden());
  EXPECT_EQ(driver->typeText(field, "ali"), 3u);
  EXPECT_EQ(field->autocompleteString(), "ce");
  EXPECT_EQ(field->autocompleteLabel()->text(), "ce");
  const Font f = field->font();
  EXPECT_DOUBLE_EQ(field->autocompleteLabel()->frame().x(), 7 + f.widthOfText("ali"));  // after the text inset
  EXPECT_DOUBLE_EQ(field->autocompleteLabel()->frame().width(), f.widthOfText("ce"));
  const int typingPosts = posts;
  EXPECT_EQ(typingPosts, 3);
  endEdit();
  EXPECT_EQ(field->text(), "alice");
  EXPECT_EQ(field->autocompleteString(), "");
  EXPECT_TRUE(field->autocompleteLabel()->isHidden());
  // Committing the suggestion changes the text once more and posts exactly one notification, on
  // top of the three for the typed characters.
  EXPECT_EQ(posts - typingPosts, 1);
}

TEST_F(PzAutocompleteTextFieldTest, EmptyAnswerLeavesTextUnchanged) {
  auto source = std::make_shared<NameSource>("alice");
  field->setAutocompleteDataSource(source);
  driver->focus(field);
  driver->typeText(field, "bob");
  EXPECT_EQ(field->autocompleteLabel()->text(), "");
  endEdit();
  EXPECT_EQ(field->text(), "bob");
}

TEST_F(PzAutocompleteTextFieldTest, DisabledFieldAsksNothingShowsNothingCommitsNothing) {
  auto source = std::make_shared<NameSource>("alice");
  field->setAutocompleteDataSource(source);
  field->setAutocompleteDisabled(true);
  driver->focus(field);
  EXPECT_TRUE(field->autocompleteLabel()->isHidden());
  driver->typeText(field, "ali");
  EXPECT_EQ(source->asked, 0);
  // A suggestion is forced in by hand, so the unchanged text proves that the commit itself is
  // blocked, not just that nothing was suggested.
  field->setAutocompleteString("ce");
  endEdit();
  EXPECT_EQ(field->text(), "ali");
}

TEST_F(PzAutocompleteTextFieldTest, OwnThenClassWideThenReleasedSources) {
  auto own = std::make_shared<NameSource>("alice");
  auto shared = std::make_shared<NameSource>("albert");
  PzAutocompleteTextField::setDefaultAutocompleteDataSource(shared);
  field->setAutocompleteDataSource(own);
  driver->focus(field);
  driver->typeText(field, "al");
  EXPECT_EQ(field->autocompleteString(), "ice");
  // The field must not keep its source alive. Dropping the last reference here hands "alb" to the
  // shared source, which answers "ert"; "alice" would have had no answer for it.
  own.reset();  // released: the class-wide source answers
  driver->typeText(field, "b");
  EXPECT_EQ(field->autocompleteString(), "ert");
  shared.reset();  // neither: typing changes no suggestion
  driver->typeText(field, "e");
  // A live source would have answered "rt" for "albe". The old value shows that nobody was asked
  // and nothing was cleared.
  EXPECT_EQ(field->autocompleteString(), "ert");
}

TEST_F(PzAutocompleteTextFieldTest, ReleasedFieldHearsNothing) {
  const void* id = field.get();
  field->removeFromSuperview();
  field.reset();
  // The one observer left is the fixture's own, so the field has taken its registration with it.
  // The post afterwards uses the old address merely as a sender to match; a registration left
  // behind would be called on a destroyed field.
  EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(kTextFieldTextDidChangeNotification), 1u);
  NotificationCenterHandler::sharedInstance().postNotificationName(kTextFieldTextDidChangeNotification, id);
}

}  // namespace
