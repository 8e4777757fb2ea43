// The icon sub menus and their buttons as a user meets them: each mode button posts its choice
// through the application's notification front, the menu keeps the current choice selected, lays
// itself out per idiom, orientation and screen, and a slider reports only the value it is let go
// at. The creator's lists and mappings offer and select only what a camera really reports.
#include <gtest/gtest.h>

#include "Classes/LiveView/FeatureMenuView.h"
#include "Classes/LiveView/SubMenuButtonCreater.h"
#include "Classes/LiveView/SubMenuIconViewController.h"
#include "LiveFixture.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using platform::Value;
using Post = PostedNotifications::Post;

namespace {

// Every recorder in these tests listens to this whole list, so comparing its posts with a single
// expected one also proves that no other menu notification went out with it. A notification left
// out of the list would go unheard and make such a check weaker.
const std::vector<std::string> kMenuNotifications = {
    kHandleHDClickNotification,          kHandleFEClickNotification,         kHandlePTModeSettingNotification,
    kHandleIRClickNotification,          kHandleWLEDClickNotification,       kHandleButtonFadeOutNotification,
    kHandleBrightnessChangeNotification, kHandleCamSpeakerChangeNotification};

// Keeps the buttons' order, so a comparison with the result checks the order of the list as well
// as its content.
std::vector<int64_t> tagsOf(const SubMenuButtonCreater::Buttons& buttons) {
  std::vector<int64_t> out;
  for (const auto& b : buttons) out.push_back(b->tag());
  return out;
}

// The fisheye lists are compared by test id because their tags cannot tell them apart: the 1p2r
// and the 2p button both carry tag 3.
std::vector<std::string> idsOf(const SubMenuButtonCreater::Buttons& buttons) {
  std::vector<std::string> out;
  for (const auto& b : buttons) out.push_back(b->testId());
  return out;
}

// A screen the menus are laid out for.
struct MenuScreen {
  const char* name;
  bool tablet;
  Size portrait;  // the screen in portrait
};
// Tests also pick entries by index: 0 is the short phone, 1 the tall phone, 2 the tablet. Add new
// screens at the end, or those tests run on another screen and their fixed numbers fail.
const MenuScreen kMenuScreens[] = {
    {"phone480", false, {320, 480}},
    {"phone568", false, {320, 568}},
    {"tablet", true, {768, 1024}},
};

// Puts the application on the screen in portrait or, for full screen, landscape, and makes a window
// of that shape.
std::shared_ptr<Window> windowFor(const MenuScreen& s, bool fullScreen) {
  auto& app = Application::shared();
  // The application object is shared by all tests, so what an earlier one set is cleared first.
  // The setters have to come after this call.
  app.reset();
  app.setIdiom(s.tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
  app.setScreenSize(s.portrait);
  // The tablet live page is laid out in landscape whether full screen or not.
  const bool landscape = fullScreen || s.tablet;
  app.setStatusBarOrientation(landscape ? InterfaceOrientation::LandscapeRight : InterfaceOrientation::Portrait);
  // The bounds are read only after size and orientation are set. For the 320 by 568 phone in full
  // screen that gives a window 568 wide and 320 high.
  auto w = std::make_shared<Window>(app.screenBounds());
  w->makeKeyAndVisible();
  return w;
}

// Shows the menu as the page does: slid up to the window's bottom edge.
void slideUp(Window& window, SubMenuIconViewController& menu) {
  auto v = menu.view();
  Rect f = v->frame();
  // Only y changes; width and height stay as the menu laid itself out. In full screen on the tall
  // phone the menu starts at y 320, just below a window 320 high, and 320 - 82 puts it at 238,
  // where touches can reach it.
  f.origin.y = window.bounds().height() - f.height();
  v->setFrame(f);
  window.addSubview(v);
}

class SubMenuTest : public LiveViewTest {};

// ---- the creator's lists and mappings ----

struct HDCase {
  const char* name;
  Value list;
  std::vector<int64_t> tags;
};

TEST_F(SubMenuTest, ResolutionListOffersOnlyTheKnownResolutionsEachOnce) {
  SubMenuButtonCreater creater;
  // No list at all means every resolution, while an empty list or a value that is no list means
  // none. In the mixed case the order of the list is kept: 240p gives 1, 1080P gives 4 and 720P
  // gives 3. The second 720p, the unknown 4K, the number 720 and the bare text outside an object
  // add nothing.
  const HDCase cases[] = {
      {"nil", Value(), {1, 2, 3, 4}},
      {"lower case 720p", Value::array({{{"RESOLUTION", "720p"}}}), {3}},
      {"360P is not offered", Value::array({{{"RESOLUTION", "360P"}}}), {}},
      {"no RESOLUTION", Value::array({Value::object()}), {}},
      {"empty", Value::array(), {}},
      {"mixed, repeated and unknown",
       Value::array({{{"RESOLUTION", "240p"}},
                     {{"RESOLUTION", "1080P"}},
                     {{"RESOLUTION", "4K"}},
                     {{"RESOLUTION", "720P"}},
                     {{"RESOLUTION", "720p"}},
                     {{"RESOLUTION", 720}},
                     "480P"}),
       {1, 4, 3}},
      {"not a list", Value("720P"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto buttons = creater.getHDModeButtonArray(c.list);
    EXPECT_EQ(tagsOf(buttons), c.tags);
    // Compares the button pointers of each pair, so it catches one object placed twice in the
    // list, which equal tags alone would not show.
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) EXPECT_NE(buttons[i], buttons[j]) << "one button twice";
  }
  // A new set of buttons on every call.
  EXPECT_NE(creater.getHDModeButtonArray(nullptr)[0], creater.getHDModeButtonArray(nullptr)[0]);
}

TEST_F(SubMenuTest, FisheyeListFollowsTheMountType) {
  SubMenuButtonCreater creater;
  // The two lists differ only in their third entry: 1p2r when there is no mount list or the mount
  // is wall, 2p for ceiling and desktop.
  const std::vector<std::string> withOnePlusTwo = {"liveview_sub_1o", "liveview_sub_1r", "liveview_sub_1p2r",
                                                   "liveview_sub_1o3r", "liveview_sub_4r"};
  const std::vector<std::string> withTwoPanoramas = {"liveview_sub_1o", "liveview_sub_1r", "liveview_sub_2p",
                                                     "liveview_sub_1o3r", "liveview_sub_4r"};
  // A mount counts only as the single text element of the list, in either case. Two elements give
  // no buttons even though each of them would be known alone, and so do an empty list, an unknown
  // mount and a number.
  const struct {
    const char* name;
    Value mounts;
    std::vector<std::string> ids;
  } cases[] = {
      {"nil", Value(), withOnePlusTwo},
      {"ceiling in lower case", Value::array({"ceiling"}), withTwoPanoramas},
      {"desktop", Value::array({"DESKTOP"}), withTwoPanoramas},
      {"WALL", Value::array({"WALL"}), withOnePlusTwo},
      {"Wall in mixed case", Value::array({"wAlL"}), withOnePlusTwo},
      {"another mount", Value::array({"floor"}), {}},
      {"two elements", Value::array({"ceiling", "wall"}), {}},
      {"empty", Value::array(), {}},
      {"not a text", Value::array({3}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idsOf(creater.getFEModeButtonArray(c.mounts)), c.ids);
  }
  // The 2p button takes tag 3 in place of 1p2r, so the tags run from 1 to 5 without a gap here
  // too.
  EXPECT_EQ(tagsOf(creater.getFEModeButtonArray(Value::array({"ceiling"}))), (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST_F(SubMenuTest, EachMappingInEitherCaseAndUnknownValuesSelectNothing) {
  SubMenuButtonCreater c;
  // The value every mapping returns for a text it does not know. Given to a menu as its default,
  // it leaves all buttons unselected.
  constexpr int64_t none = SubMenuButtonCreater::kNoChoice;
  const struct {
    const char* op;
    std::string value;
    int64_t tag;
  } cases[] = {
      {"HD", "240P", 1},    {"HD", "240p", 1},    {"HD", "480p", 2},  {"HD", "720p", 3},   {"HD", "720P", 3},
      {"HD", "1080p", 4},   {"HD", "360P", none}, {"HD", "", none},   {"FE", "1O", 1},     {"FE", "1o", 1},
      {"FE", "1R", 2},      {"FE", "1P2R", 3},    {"FE", "2p", 3},    {"FE", "1O3R", 4},   {"FE", "4r", 5},
      {"FE", "8r", none},   {"IR", "auto", 1},    {"IR", "Auto", 1},  {"IR", "DAY", 2},    {"IR", "night", 3},
      {"IR", "dusk", none}, {"WLED", "on", 1},    {"WLED", "OFF", 2}, {"WLED", "Auto", 3}, {"WLED", "blink", none},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.op) + " " + k.value);
    const std::string op = k.op;
    // WLED is the fallback of this chain, so a new kind of row needs its own branch or it is
    // silently looked up as a white light mode.
    const int64_t got = op == "HD"   ? c.getHDMappingValue(k.value)
                        : op == "FE" ? c.getFEMappingValue(k.value)
                        : op == "IR" ? c.getIRMappingValue(k.value)
                                     : c.getWLEDMappingValue(k.value);
    EXPECT_EQ(got, k.tag);
  }
  // The pan-tilt mapping takes a number or its text and does not return the value itself: 1 maps
  // to tag 1, but 0 maps to tag 2. Anything else, a nil value included, selects nothing.
  EXPECT_EQ(c.getPTMappingValue(1), 1);
  EXPECT_EQ(c.getPTMappingValue("1"), 1);
  EXPECT_EQ(c.getPTMappingValue(0), 2);
  EXPECT_EQ(c.getPTMappingValue("0"), 2);
  EXPECT_EQ(c.getPTMappingValue(5), none);
  EXPECT_EQ(c.getPTMappingValue(Value()), none);
}

// Every picture a sub-menu button names, formatted names included, is in the picture table.
TEST_F(SubMenuTest, EveryButtonPictureIsInThePictureTable) {
  SubMenuButtonCreater c;
  std::vector<SubMenuButtonCreater::Buttons> lists = {c.getHDModeButtonArray(nullptr),
                                                      c.getFEModeButtonArray(nullptr),
                                                      c.getFEModeButtonArray(Value::array({"ceiling"})),
                                                      c.getPTModeButtonArray(),
                                                      c.getIRModeButtonArray(),
                                                      c.getWLEDButtonArray()};
  // Counts the pictures checked. Without it the loops would pass just as well if a list came back
  // empty.
  size_t seen = 0;
  for (const auto& list : lists)
    for (const auto& b : list)
      for (unsigned state : {unsigned(StateNormal), unsigned(StateSelected)}) {
        auto img = b->backgroundImageForState(state);
        // Stops the test here, because the next lines read the picture's name through this
        // pointer.
        ASSERT_TRUE(img) << b->testId();
        EXPECT_TRUE(Pictures::shared().entry(img->name())) << img->name();
        EXPECT_FALSE(img->isPlaceholder()) << img->name();
        ++seen;
      }
  // Two states for each of 4 + 5 + 5 + 2 + 3 + 3 = 22 buttons make 44 pictures. A button added to
  // any of the lists has to be added to this sum.
  EXPECT_EQ(seen, 2u * (4 + 5 + 5 + 2 + 3 + 3));
  // The normal and the selected picture of a choice differ.
  auto b = c.getIRModeButtonArray()[0];
  EXPECT_NE(b->backgroundImageForState(StateNormal)->name(), b->backgroundImageForState(StateSelected)->name());
}

// ---- the menus on screen ----

struct Expected {
  // Ties a button, found by its test id, to the one post its tap must cause, given as notification
  // name and text.
  std::string testId;
  Post post;
};

TEST_F(SubMenuTest, EveryModeButtonPostsItsChoiceOnEveryScreenAndOrientation) {
  // The posted texts are compared exactly, so case matters: the first fisheye button posts a
  // capital 1O while the others post lower case. The ceiling row lists only 2p, since the other
  // four choices are already tapped in the FE row.
  const std::vector<std::pair<const char*, std::vector<Expected>>> menus = {
      {"HD",
       {{"liveview_sub_240p", {"handleHDClick", "240P"}},
        {"liveview_sub_480p", {"handleHDClick", "480P"}},
        {"liveview_sub_720p", {"handleHDClick", "720P"}},
        {"liveview_sub_1080p", {"handleHDClick", "1080P"}}}},
      {"FE",
       {{"liveview_sub_1o", {"handleFEClick", "1O"}},
        {"liveview_sub_1r", {"handleFEClick", "1r"}},
        {"liveview_sub_1p2r", {"handleFEClick", "1p2r"}},
        {"liveview_sub_1o3r", {"handleFEClick", "1o3r"}},
        {"liveview_sub_4r", {"handleFEClick", "4r"}}}},
      {"FE ceiling", {{"liveview_sub_2p", {"handleFEClick", "2p"}}}},
      {"PT",
       {{"liveview_sub_pt_gesture", {"handlePTModeSetting", "0"}}, {"liveview_sub_pt", {"handlePTModeSetting", "1"}}}},
      {"IR",
       {{"liveview_sub_nightview_auto", {"handleIRClick", "auto"}},
        {"liveview_sub_nightview_day", {"handleIRClick", "day"}},
        {"liveview_sub_nightview_night", {"handleIRClick", "night"}}}},
      {"WLED",
       {{"liveview_sub_whitelight_on", {"handleWLEDClick", "on"}},
        {"liveview_sub_whitelight_off", {"handleWLEDClick", "off"}},
        {"liveview_sub_whitelight_auto", {"handleWLEDClick", "auto"}}}},
  };
  for (const auto& screen : kMenuScreens)
    for (bool fullScreen : {false, true}) {
      SCOPED_TRACE(std::string(screen.name) + (fullScreen ? " full screen" : " portrait"));
      auto window = windowFor(screen, fullScreen);
      platform::ui::testing::Driver driver(window);
      SubMenuButtonCreater creater;
      for (const auto& [kind, expected] : menus) {
        SCOPED_TRACE(kind);
        // Made a string so that the comparisons below look at the characters; comparing the plain
        // pointers with literals would compare addresses.
        const std::string k = kind;
        auto prototypes = k == "HD"           ? creater.getHDModeButtonArray(nullptr)
                          : k == "FE"         ? creater.getFEModeButtonArray(nullptr)
                          : k == "FE ceiling" ? creater.getFEModeButtonArray(Value::array({"CEILING"}))
                          : k == "PT"         ? creater.getPTModeButtonArray()
                          : k == "IR"         ? creater.getIRModeButtonArray()
                                              : creater.getWLEDButtonArray();
        auto menu = SubMenuIconViewController::initwithBtnArray(prototypes, fullScreen);
        slideUp(*window, *menu);
        for (const auto& e : expected) {
          // A new recorder for each button, so the list of posts starts empty and must hold
          // exactly one entry after the tap.
          PostedNotifications heard(kMenuNotifications);
          // The search is limited to this menu's view, so a button elsewhere in the window cannot
          // be found by mistake.
          auto button = driver.findByTestId(e.testId, menu->view());
          ASSERT_TRUE(button) << driver.dump(menu->view());
          ASSERT_TRUE(driver.tap(button)) << driver.lastError();
          EXPECT_EQ(heard.posts, std::vector<Post>{e.post});
          // The tapped choice is the one selected.
          for (const auto& b : menu->shownButtons())
            EXPECT_EQ(b->isSelected(), b->tag() == button->tag()) << b->testId();
          // The tags within one list are all different, so the loop above allows just one selected
          // button, and the menu's state has to be that button's tag.
          EXPECT_EQ(menu->state(), button->tag());
        }
        // The window serves all kinds of menu in turn, each at the same bottom edge, so the old
        // one is taken away before the next is shown there.
        menu->view()->removeFromSuperview();
      }
    }
}

TEST_F(SubMenuTest, DefaultChoiceShowsSelectedAndSurvivesARelayoutWithANewArray) {
  auto window = windowFor(kMenuScreens[1], false);
  SubMenuButtonCreater creater;
  auto menu = SubMenuIconViewController::initwithBtnArray(creater.getHDModeButtonArray(nullptr), false);
  // Set before the menu is first shown: selected when it loads.
  menu->setDefaultValue(creater.getHDMappingValue("720p"));
  slideUp(*window, *menu);
  // Asks the menu for its buttons on every call, so after a new layout it looks at the new buttons
  // and not at the ones shown earlier.
  auto selected = [&] {
    std::vector<std::string> out;
    for (const auto& b : menu->shownButtons())
      if (b->isSelected()) out.push_back(b->testId());
    return out;
  };
  EXPECT_EQ(selected(), std::vector<std::string>{"liveview_sub_720p"});
  // The camera's own list: the old buttons go, the choice stays selected among the new ones.
  const auto before = menu->shownButtons();
  menu->updateLayout(creater.getHDModeButtonArray(Value::array({{{"RESOLUTION", "720P"}}, {{"RESOLUTION", "1080P"}}})),
                     false);
  // The list was copied before the new layout, so it still holds the old buttons and can show that
  // each has left its parent view.
  for (const auto& old : before) EXPECT_FALSE(old->superview()) << "an old button stays";
  EXPECT_EQ(menu->shownButtons().size(), 2u);
  EXPECT_EQ(selected(), std::vector<std::string>{"liveview_sub_720p"});
  // A choice no button shows selects nothing.
  menu->setDefaultValue(creater.getHDMappingValue("360P"));
  // 360P maps to no choice, so the selection of 720p must also be cleared, not just left as it
  // was.
  EXPECT_TRUE(selected().empty());
  // Tag 4 is 1080P. The next list offers only 240P with tag 1, so nothing is selected, yet the
  // menu still remembers 4 as its state.
  menu->setDefaultValue(4);
  menu->updateLayout(creater.getHDModeButtonArray(Value::array({{{"RESOLUTION", "240P"}}})), false);
  EXPECT_TRUE(selected().empty()) << "the choice is not offered any more";
  EXPECT_EQ(menu->state(), 4);
}

// Checks the geometry without a window, so the frames are those the menu gives itself before it is
// slid up. They depend on the application's idiom, screen size, system version and orientation,
// which are set anew for each case.
TEST_F(SubMenuTest, FramesPerIdiomOrientationAndScreen) {
  SubMenuButtonCreater creater;
  const auto three = creater.getIRModeButtonArray();
  auto four = creater.getHDModeButtonArray(nullptr);
  const struct {
    const char* name;
    bool tablet;
    Size portrait;
    bool fullScreen;
    size_t buttons;
    double systemVersion;
    Rect frame;
    // The row of buttons is centred: x is half of what the buttons leave free, as a whole number.
    // Three of 64 on 320 leave 128, so x is 64; three of 60 on the tablet page's 703 leave 523, so
    // x is 261. Six need 384 on 320, so x is -32 and the row runs over both edges instead of
    // shrinking.
    int64_t x, y, w, h;
    double alpha;
  } cases[] = {
      {"phone 480 portrait, three", false, {320, 480}, false, 3, 9, {0, 416, 320, 65}, 64, 7, 64, 50, 1.0},
      {"phone 568 portrait, three", false, {320, 568}, false, 3, 9, {0, 504, 320, 65}, 64, 7, 64, 50, 1.0},
      {"phone 568 full screen, four", false, {320, 568}, true, 4, 9, {0, 320, 568, 82}, 156, 33, 64, 50, 0.8},
      {"phone 480 full screen, four", false, {320, 480}, true, 4, 9, {0, 320, 480, 82}, 112, 33, 64, 50, 0.8},
      {"phone six buttons", false, {320, 568}, false, 6, 9, {0, 504, 320, 65}, -32, 7, 64, 50, 1.0},
      {"tablet full screen", true, {768, 1024}, true, 4, 9, {0, 768, 1024, 160}, 392, 67, 60, 60, 0.8},
      {"tablet full screen, system 6", true, {768, 1024}, true, 4, 6, {0, 748, 1024, 160}, 392, 67, 60, 60, 0.8},
      {"tablet page", true, {768, 1024}, false, 3, 9, {0, 703, 703, 176}, 261, 58, 60, 60, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& app = Application::shared();
    app.reset();
    app.setIdiom(c.tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
    app.setScreenSize(c.portrait);
    app.setSystemVersion(c.systemVersion);
    app.setStatusBarOrientation(c.fullScreen ? InterfaceOrientation::LandscapeLeft : InterfaceOrientation::Portrait);
    SubMenuButtonCreater::Buttons prototypes;
    // Six buttons repeat the first two prototypes. The menu must still show six separate buttons,
    // each with its own frame, so it cannot simply place the given objects themselves.
    for (size_t i = 0; i < c.buttons; ++i) prototypes.push_back(four[i % four.size()]);
    // Loaded in portrait first, then re-laid out as the page does before showing it.
    auto menu = SubMenuIconViewController::initwithBtnArray(three, false);
    menu->view();
    menu->updateLayout(prototypes, c.fullScreen);
    EXPECT_EQ(menu->view()->frame(), c.frame);
    EXPECT_EQ(menu->iconXOffset(), c.x);
    EXPECT_EQ(menu->iconYOffset(), c.y);
    EXPECT_EQ(menu->iconWidth(), c.w);
    EXPECT_EQ(menu->iconHeight(), c.h);
    EXPECT_DOUBLE_EQ(menu->view()->alpha(), c.alpha);
    const auto shown = menu->shownButtons();
    ASSERT_EQ(shown.size(), c.buttons);
    // Each button starts where the one before ends. Four in full screen on the tall phone stand at
    // 156, 220, 284 and 348 and end at 412, which leaves 156 free on the right as well.
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i]->frame(), (Rect{double(c.x + int64_t(i) * c.w), double(c.y), double(c.w), double(c.h)}));
  }
}

TEST_F(SubMenuTest, LongestListFitsThePhoneAndEachButtonIsReachable) {
  auto window = windowFor(kMenuScreens[0], false);
  platform::ui::testing::Driver driver(window);
  SubMenuButtonCreater creater;
  auto menu = SubMenuIconViewController::initwithBtnArray(creater.getFEModeButtonArray(Value::array({"wall"})), false);
  slideUp(*window, *menu);
  // Five buttons of 64 fill the 320 of the phone exactly, so nothing is left to centre. A sixth
  // choice or a wider button would push the row off the screen.
  EXPECT_EQ(menu->iconXOffset(), 0);
  const auto shown = menu->shownButtons();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown.back()->frame().x() + shown.back()->frame().width(), 320);
  PostedNotifications heard(kMenuNotifications);
  for (const auto& b : shown) EXPECT_TRUE(driver.tap(b)) << b->testId() << ": " << driver.lastError();
  EXPECT_EQ(heard.posts.size(), 5u);
}

TEST_F(SubMenuTest, LandscapePanelLoadsWithTheLandscapeTitleBar) {
  auto window = windowFor(kMenuScreens[1], true);
  SubMenuButtonCreater creater;
  auto menu = SubMenuIconViewController::initwithBtnArray(creater.getPTModeButtonArray(), true);
  // The menu's view is itself the feature panel, so its mode, arrow and frame can be read
  // directly. The cast gives null if the menu ever loads another kind of view.
  auto panel = std::dynamic_pointer_cast<FeatureMenuView>(menu->view());
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->isPortrait());
  EXPECT_TRUE(panel->downArrowImg());
  EXPECT_EQ(panel->frame(), (Rect{0, 320, 568, 82}));
  // On a tablet the panel is always laid out as in portrait.
  auto tablet = windowFor(kMenuScreens[2], true);
  auto tabletMenu = SubMenuIconViewController::initwithBtnArray(creater.getPTModeButtonArray(), true);
  auto tabletPanel = std::dynamic_pointer_cast<FeatureMenuView>(tabletMenu->view());
  ASSERT_TRUE(tabletPanel);
  EXPECT_TRUE(tabletPanel->isPortrait());
}

// ---- the slider menus ----

TEST_F(SubMenuTest, SliderReportsOnlyTheValueItIsLetGoAt) {
  auto window = windowFor(kMenuScreens[1], false);
  const struct {
    int64_t tag;
    // The tag decides what the slider reports: 1 is brightness, 2 is the speaker. With null here
    // the test expects no post at all, as for the tags 0 and 3.
    const char* notification;
  } cases[] = {{1, "handleBrightnessChange"}, {2, "handleCamSpeakerChange"}, {0, nullptr}, {3, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    auto menu = SubMenuIconViewController::initSliderControlWithMaxImg(
        Image::named("liveview_brightness_control_brighter_normal"),
        Image::named("liveview_brightness_control_darker_normal"), false, 50);
    menu->setTag(c.tag);
    slideUp(*window, *menu);
    auto slider = menu->slider();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(slider->frame().size, (Size{252, 33}));
    // The middle of the portrait panel, 320 by 65.
    EXPECT_EQ(slider->center(), (Point{160, 32.5}));
    const Rect track = slider->trackRect();
    // Turns a slider value into a window point for the finger, taking the track as running from 0
    // to 100. Value 40 lies at 40 percent of the track's width, and 16 is about half the slider's
    // height of 33.
    auto at = [&](double v) { return slider->toWindow({track.x() + track.width() * v / 100, 16}); };
    PostedNotifications heard(kMenuNotifications);
    // The touches go to the window one by one, so the posts can be checked while the finger is
    // still down. The first lands at 50, where the slider already stands.
    ASSERT_TRUE(window->touchBegan(at(50)));
    window->touchMoved(at(40));
    window->touchMoved(at(57.9));
    EXPECT_TRUE(heard.posts.empty()) << "nothing while the finger is down";
    window->touchEnded(at(57.9));
    if (c.notification) {
      // The value is cut, not rounded: let go at 57.9 it is posted as the text 57. The stop at 40
      // on the way must not appear.
      EXPECT_EQ(heard.posts, (std::vector<Post>{{c.notification, "57"}}));
      EXPECT_EQ(menu->sliderValue(), 57);
    } else {
      EXPECT_TRUE(heard.posts.empty());
      // With a tag that reports nothing, the menu also keeps its old value of 50 although the
      // slider was moved.
      EXPECT_EQ(menu->sliderValue(), 50);
    }
    menu->view()->removeFromSuperview();
  }
}

TEST_F(SubMenuTest, SliderTakesItsValueOnAppearanceAndCentresForFullScreen) {
  auto window = windowFor(kMenuScreens[1], true);
  auto menu = SubMenuIconViewController::initSliderControlWithMaxImg(nullptr, nullptr, true, 50);
  menu->setTag(1);
  menu->view();
  EXPECT_FALSE(menu->slider()->minimumValueImage());
  // The view is already loaded with 50 at this point, so the new value has to reach an existing
  // slider. It is checked after viewWillAppear, which the test calls itself because no page shows
  // the menu here.
  menu->setSliderDefaultValue(80);
  menu->updateLayoutWithFullScreen(true);
  menu->viewWillAppear(false);
  EXPECT_EQ(menu->slider()->value(), 80);
  EXPECT_EQ(menu->view()->frame(), (Rect{0, 320, 568, 82}));
  EXPECT_DOUBLE_EQ(menu->view()->alpha(), 0.8);
  // 284 is half of 568. Vertically the slider sits 16 below the middle of the 82 high panel, at
  // 57, so with its height of 33 it starts at 40.5 and stays clear of the title bar, which ends at
  // 33.
  EXPECT_EQ(menu->slider()->center(), (Point{284, 41 + 16}));
  // The application is still in landscape here, yet the slider moves to the middle of a 320 wide
  // panel, so the flag passed in decides the layout.
  menu->updateLayoutWithFullScreen(false);
  EXPECT_EQ(menu->slider()->center(), (Point{160, 32.5}));
  EXPECT_DOUBLE_EQ(menu->view()->alpha(), 1.0);
}

TEST_F(SubMenuTest, TouchOnTheMenuOutsideItsControlsRestartsTheHiding) {
  auto window = windowFor(kMenuScreens[1], false);
  platform::ui::testing::Driver driver(window);
  SubMenuButtonCreater creater;
  auto menu = SubMenuIconViewController::initwithBtnArray(creater.getIRModeButtonArray(), false);
  slideUp(*window, *menu);
  PostedNotifications heard(kMenuNotifications);
  // The three buttons start at x 64, so a point at x 10 is beside them on the bare panel.
  ASSERT_TRUE(driver.tap(menu->view(), Point{10, 50}));
  EXPECT_EQ(heard.posts, (std::vector<Post>{{"handleButtonFadeOut", ""}}));
  heard.posts.clear();
  ASSERT_TRUE(driver.tap(menu->shownButtons()[1]));
  EXPECT_EQ(heard.posts, (std::vector<Post>{{"handleIRClick", "day"}})) << "a button's tap is the button's";
  heard.posts.clear();
  auto slider = SubMenuIconViewController::initSliderControlWithMaxImg(nullptr, nullptr, false, 30);
  slider->setTag(1);
  // The slider menu is laid over the first menu, which stays in the window; both are the same size
  // at the same bottom edge, so the tap goes to the one on top.
  slideUp(*window, *slider);
  // The slider is 252 wide around 160 and so begins at x 34, and it ends above y 50. The point
  // misses it on both counts, and tag 1 would have posted a brightness change had the slider been
  // hit.
  ASSERT_TRUE(driver.tap(slider->view(), Point{4, 60}));
  EXPECT_EQ(heard.posts, (std::vector<Post>{{"handleButtonFadeOut", ""}}));
}

// ---- the feature menu and the feature-button status ----

struct RemovalCounter : FeatureMenuViewDelegate {
  // A count and not a flag, so that a panel reporting its removal twice is noticed.
  int removed = 0;
  void didFeatureMenuViewRemoved() override { ++removed; }
};

TEST_F(SubMenuTest, LandscapePanelRetractsOnceFromItsTitleBar) {
  for (const char* how : {"tap", "swipe", "swiped twice"}) {
    SCOPED_TRACE(how);
    auto window = windowFor(kMenuScreens[1], true);
    platform::ui::testing::Driver driver(window);
    auto counter = std::make_shared<RemovalCounter>();
    // The width of 300 is deliberately wrong for the screen: the panel replaces it with the full
    // 568 and keeps the position and height it was given.
    auto panel = FeatureMenuView::initWithFrame({0, 238, 300, 82}, false, counter);
    window->addSubview(panel);
    EXPECT_EQ(panel->frame(), (Rect{0, 238, 568, 82})) << "a phone panel spans the long side in landscape";
    EXPECT_DOUBLE_EQ(panel->backgroundColor().a, 0.8);
    ASSERT_TRUE(panel->titleLabel());
    EXPECT_EQ(panel->titleLabel()->frame(), (Rect{0, 0, 568, 33}));
    ASSERT_TRUE(panel->downArrowImg());
    EXPECT_EQ(panel->downArrowImg()->frame(), (Rect{273.5, 13, 14, 8}));
    const std::string h = how;
    // Time already spent on the slide before the common checks below, so that they look at the
    // same moment in all three runs.
    double elapsed = 0;
    if (h == "tap") {
      ASSERT_TRUE(driver.tap(panel->titleLabel())) << driver.lastError();
    } else {
      ASSERT_TRUE(driver.swipe(panel->titleLabel(), SwipeDown)) << driver.lastError();
      if (h == "swiped twice") {
        driver.advance(0.1);
        elapsed = 0.1;
        // The panel is sliding: a second swipe on its title bar changes nothing.
        auto swipe = std::make_shared<SwipeGestureRecognizer>();
        // Calls the swipe handler directly, so the second swipe arrives during the slide whatever
        // a touch on the moving title bar would hit.
        panel->downSwipeGestureCaptured(*swipe);
      }
    }
    EXPECT_EQ(panel->center().y, 238 + 41 + 568) << "moved down by its own width";
    // Brings the clock to 0.49 s after the first gesture, and the next step to 0.51 s, around the
    // slide's length of 0.5 s. Had the second swipe at 0.1 s started the slide again, the panel
    // would still be there at 0.51 s.
    driver.advance(0.5 - elapsed - 0.01);
    EXPECT_TRUE(panel->superview()) << "still sliding";
    EXPECT_EQ(counter->removed, 0);
    driver.advance(0.02);
    EXPECT_FALSE(panel->superview());
    EXPECT_EQ(counter->removed, 1);
    // Leaves time for a late second report, which would raise the count to 2.
    driver.advance(1);
    EXPECT_EQ(counter->removed, 1);
  }
}

TEST_F(SubMenuTest, PortraitPanelIgnoresItsTitleBar) {
  auto window = windowFor(kMenuScreens[1], false);
  platform::ui::testing::Driver driver(window);
  auto counter = std::make_shared<RemovalCounter>();
  auto panel = FeatureMenuView::initWithFrame({0, 300, 200, 65}, true, counter);
  window->addSubview(panel);
  EXPECT_EQ(panel->frame(), (Rect{0, 300, 320, 65}));
  EXPECT_DOUBLE_EQ(panel->backgroundColor().a, 1.0);
  EXPECT_EQ(panel->titleLabel()->frame(), (Rect{0, 0, 320, 29}));
  EXPECT_FALSE(panel->downArrowImg());
  ASSERT_TRUE(driver.tap(panel->titleLabel()));
  ASSERT_TRUE(driver.swipe(panel->titleLabel(), SwipeDown));
  // Four times the length of a slide, so a retraction started by the tap or the swipe would have
  // finished and been counted.
  driver.advance(2);
  EXPECT_TRUE(panel->superview());
  EXPECT_EQ(panel->frame(), (Rect{0, 300, 320, 65}));
  EXPECT_EQ(counter->removed, 0);
  // Turned to landscape, the same panel retracts.
  Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  panel->subMenuMode(false);
  EXPECT_EQ(panel->frame().width(), 568);
  // Called directly this time, without a gesture, so it shows that the mode set by subMenuMode is
  // enough to let the same panel retract and report.
  panel->retractFeatureMenuView();
  driver.advance(0.5);
  EXPECT_EQ(counter->removed, 1);
}

TEST_F(SubMenuTest, FeatureButtonStatusIsTheWarningMark) {
  auto button = std::make_shared<Button>(Rect{0, 0, 64, 50});
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*button), 0u);
  UIButton_TessaraFeatureButton::setStatus(*button, 1);
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*button), 1u);
  ASSERT_TRUE(button->imageForState(StateNormal));
  EXPECT_EQ(button->imageForState(StateNormal)->name(), "liveview_control_warning");
  ASSERT_TRUE(button->imageForState(StateHighlighted));
  EXPECT_EQ(button->imageForState(StateHighlighted)->name(), "liveview_control_warning");
  EXPECT_FALSE(button->imageForState(StateNormal)->isPlaceholder());
  // The mark sits in the top right corner, over the button's own picture.
  button->layoutIfNeeded();
  const Rect mark = button->imageView()->frame();
  // The limits describe the corner and not exact numbers: on a button 64 wide the mark must begin
  // in the right half and within the top 10, and must not stick out at the right or the top.
  EXPECT_GT(mark.x(), 32);
  EXPECT_LT(mark.y(), 10);
  EXPECT_LE(mark.x() + mark.width(), 64);
  EXPECT_GE(mark.y(), 0);
  UIButton_TessaraFeatureButton::setStatus(*button, 0);
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*button), 0u);
  EXPECT_FALSE(button->imageForState(StateHighlighted));
  // Status 1 is set first so that the next call has something to clear. Starting from 0, a status
  // of 2 that was simply ignored would pass the check too.
  UIButton_TessaraFeatureButton::setStatus(*button, 1);
  UIButton_TessaraFeatureButton::setStatus(*button, 2);
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*button), 0u);
  // Any foreground picture reads as a mark.
  button->setImage(Image::named("zoom_slider"));
  EXPECT_EQ(UIButton_TessaraFeatureButton::status(*button), 1u);
}

}  // namespace
