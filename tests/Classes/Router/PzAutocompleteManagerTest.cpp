/*
 * Checks e-mail and colour completion on two levels. A table of inputs goes straight to the shared
 * manager's completion function, and then a text field in a window is typed into by a test driver.
 * The second test installs that same manager as the default data source of the text fields, so the
 * suggestion passes from the manager through the field to its label and, when focus moves on, into
 * its text. That default and the application object are shared by the process, so the test clears
 * both before it ends.
 */
#include "Classes/Router/PzAutocompleteManager.h"

#include <gtest/gtest.h>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

namespace {

struct Case {
  // Signed, so that the table can also pass -1 as a kind that doesn't exist.
  uint64_t type;
  int64_t emailType;
  std::string text;
  bool ignoreCase;
  // Only the part to append, not the whole text: "bob@gm" with kind 0 expects "ail.com".
  std::string expected;
};

TEST(PzAutocompleteManagerTest, CompletionTable) {
  const Case cases[] = {
      // E-mail: kinds 0-3 in the provider table's order, kind 4 ("Other") and any other kind
      // one empty domain.
      {0, 0, "bob", true, "@gmail.com"},
      {0, 1, "bob", true, "@hotmail.com"},
      {0, 2, "bob", true, "@yahoo.com"},
      {0, 3, "bob", true, "@sina.com"},
      {0, 4, "bob", true, "@"},
      {0, 4, "bob@", true, ""},
      {0, 4, "bob@x", true, ""},
      {0, -1, "bob", true, "@"},
      {0, 9, "bob", true, "@"},
      {0, 0, "", true, ""},
      {0, 4, "", true, ""},
      {0, 0, "@", true, "gmail.com"},
      {0, 0, "bob@", true, "gmail.com"},
      {0, 1, "bob@", true, "hotmail.com"},
      {0, 0, "bob@gm", true, "ail.com"},
      {0, 0, "bob@GM", true, "ail.com"},
      {0, 0, "bob@GM", false, ""},
      {0, 0, "bob@x", true, ""},
      {0, 0, "bob@gmail.", true, ""},
      {0, 0, "bob@.g", true, ""},
      {0, 0, "b@b@", true, ""},
      {0, 0, "b@b@g", true, ""},
      // The third and fourth Hotmail domains by their first letters.
      {0, 1, "bob@l", true, "ive.com"},
      {0, 1, "bob@m", true, "sn.com"},
      {0, 1, "bob@MS", true, "n.com"},
      {0, 1, "bob@o", true, "utlook.com"},
      {0, 1, "bob@hotmail", true, ".com"},
      // Colours, first name in list order.
      {1, 0, "Ye", false, "llow"},
      {1, 0, "ye", true, "llow"},
      {1, 0, "ye", false, ""},
      {1, 0, "C", false, "yan"},
      {1, 0, "Blue", false, ""},
      {1, 0, "Purple", true, ""},
      // Other kinds.
      {2, 0, "bob", true, ""},
  };
  auto m = PzAutocompleteManager::sharedManager();
  EXPECT_EQ(m, PzAutocompleteManager::sharedManager());
  for (const auto& c : cases)
    EXPECT_EQ(m->completion(c.type, c.emailType, c.text, c.ignoreCase), c.expected)
        << c.type << "/" << c.emailType << " '" << c.text << "' " << c.ignoreCase;
  EXPECT_EQ(PzAutocompleteManager::domainsForEmailType(1).size(), 4u);
  // One empty domain is not the same as no domain: "bob" still gets "@" from it, and "bob@" gets
  // nothing more.
  EXPECT_EQ(PzAutocompleteManager::domainsForEmailType(4), std::vector<std::string>{""});
}

TEST(PzAutocompleteManagerTest, FieldWithSharedManagerCompletesTheServiceDomain) {
  platform::RunLoop::main().useVirtualClock(true);
  platform::ui::Application::shared().reset();
  auto window = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  platform::ui::testing::Driver driver(window);
  // The field is given no source of its own, so what its label shows can only come from this
  // default.
  PzAutocompleteTextField::setDefaultAutocompleteDataSource(PzAutocompleteManager::sharedManager());
  auto field = PzAutocompleteTextField::create({10, 10, 300, 30});
  auto next = std::make_shared<platform::ui::TextField>(platform::ui::Rect{10, 60, 300, 30});
  window->addSubview(field);
  window->addSubview(next);
  field->setEmailType(1);
  ASSERT_TRUE(driver.focus(field));
  driver.typeText(field, "Ann@HO");
  EXPECT_EQ(field->autocompleteLabel()->text(), "tmail.com");
  ASSERT_TRUE(driver.focus(next));
  EXPECT_EQ(field->text(), "Ann@HOtmail.com");
  // The default outlives the field, so a later test would otherwise start with this manager
  // installed.
  PzAutocompleteTextField::setDefaultAutocompleteDataSource({});
  platform::RunLoop::main().runUntilIdle();
  // The key window must go before the process's statics do, as the field leaves the centre then.
  platform::ui::Application::shared().reset();
}

}  // namespace
