/*
 * Builds the views of the SD-card pages in code and registers each builder under a layout name,
 * then turns the card's folder names into titles. A builder receives the page that owns the view,
 * casts it to the type it expects, stores the views in that page's members and ties the buttons to
 * its methods. With no owner, or one of another type, the same view is built but left unconnected.
 * The small helpers share one coordinate system, the 704 by 768 page, and the autoresizing masks
 * adapt it to the real size. The date helpers stand apart and keep no state.
 */
#include "SDPlaybackLayouts.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "SDPlayback_FileListCell.h"
#include "SDPlayback_FirstLevelVC.h"
#include "SDPlayback_QuickSearchVC.h"
#include "SDPlayback_RemoveFilesVC.h"
#include "SDPlayback_RootFormVC.h"
#include "SDPlayback_Setting_IfFullVC.h"
#include "SDPlayback_SpaceVC.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

// The detail side of the landscape tablet, beside the 320-point master column.
constexpr double kWidth = 704, kHeight = 768;
// The strip of buttons under the navigation bar, and the list below it.
// The page's view starts under the navigation bar.
constexpr double kBarTop = 0, kBarHeight = 60, kListTop = kBarTop + kBarHeight;
const Color kBarColor = Color::rgba(0.93, 0.95, 0.96, 1);
const Color kTextColor = Color::rgba(0.21, 0.30, 0.39, 1);

// Children are placed against this size (704 is 1024 less the 320 master column), so it has to be
// set before they are added; their masks then follow when the page is resized.
std::shared_ptr<View> page() {
  auto v = std::make_shared<View>(Rect{0, 0, kWidth, kHeight});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  return v;
}

// The button is neither added to a view nor given an action; the caller does both. The title is
// shown as passed, so it has to be localized already.
std::shared_ptr<Button> barButton(Rect frame, const std::string& title, const std::string& id) {
  auto b = std::make_shared<Button>(frame, ButtonType::System);
  b->setTitle(title);
  b->setTitleColor(kTextColor);
  b->setBackgroundColor(Color::white());
  b->setCornerRadius(6);
  b->setTestId(id);
  return b;
}

// Only a weak reference goes into the button. The page owns its view and so the button, and a
// strong one would close a circle that keeps the page alive. The owner must already be held by a
// shared_ptr: during its constructor weak_from_this() is empty, and the taps would silently do
// nothing.
template <class Page>
void onTap(const std::shared_ptr<Button>& b, Page* owner, void (Page::*action)()) {
  if (!owner) return;
  std::weak_ptr<ViewController> weak = owner->weak_from_this();
  b->addTarget(
      owner,
      [weak, action](Control&) {
        // A tap that arrives after the page is gone fails the lock and is dropped.
        if (auto self = std::dynamic_pointer_cast<Page>(weak.lock())) ((*self).*action)();
      },
      TouchUpInside);
}

// The strip: the settings switch on the left; refresh, and on the days page the date search, on the
// right.
void addBar(View& v, SDPlayback_RootFormVC* owner, bool settings, bool quickSearch, bool remove = false) {
  // Positions count from the right edge: refresh spans 578 to 688. Remove (456 to 566) and the
  // date search (416 to 566) share the place to its left, so a caller may ask for one of them, not
  // both.
  auto bar = std::make_shared<View>(Rect{0, kBarTop, kWidth, kBarHeight});
  bar->setBackgroundColor(kBarColor);
  bar->setAutoresizingMask(FlexibleWidth);
  v.addSubview(bar);
  if (settings) {
    auto arrow = std::make_shared<ImageView>(Rect{16, 15, 30, 30});
    arrow->setImage(Image::named("SDPB_settings_expand"));
    arrow->setTestId("sdplayback-settings-arrow");
    bar->addSubview(arrow);
    auto b = barButton({50, 8, 220, 44}, platform::localizedString("PLAYBACK_SETTING_TITLE"), "sdplayback-settings");
    // Clear, so the strip's colour shows through and arrow and title read as one switch.
    b->setBackgroundColor(Color::clear());
    bar->addSubview(b);
    if (owner) {
      // The page keeps the arrow to change it with the settings. A strip without settings leaves
      // this member untouched.
      owner->m_imgv_settingExpand = arrow;
      onTap<SDPlayback_RootFormVC>(b, owner, &SDPlayback_RootFormVC::onSetting);
    }
  }
  auto refresh =
      barButton({kWidth - 16 - 110, 8, 110, 44}, platform::localizedString("UI_BTN_REFRESH"), "sdplayback-refresh");
  // The free left margin keeps the button at its distance from the right edge when the strip gets
  // wider.
  refresh->setAutoresizingMask(FlexibleLeftMargin);
  bar->addSubview(refresh);
  if (owner) onTap<SDPlayback_RootFormVC>(refresh, owner, &SDPlayback_RootFormVC::onRefresh);
  if (remove) {
    auto b = barButton({kWidth - 16 - 110 - 12 - 110, 8, 110, 44}, platform::localizedString("UI_BTN_REMOVE"),
                       "sdplayback-remove");
    b->setAutoresizingMask(FlexibleLeftMargin);
    bar->addSubview(b);
    if (owner) onTap<SDPlayback_RootFormVC>(b, owner, &SDPlayback_RootFormVC::onRemove);
  }
  if (quickSearch) {
    auto search = barButton({kWidth - 16 - 110 - 12 - 150, 8, 150, 44},
                            platform::localizedString("SD_QUICK_FIND_TITLE"), "sdplayback-quicksearch");
    search->setAutoresizingMask(FlexibleLeftMargin);
    bar->addSubview(search);
    if (owner) {
      owner->m_btn_QuickSearch = search;
      onTap<SDPlayback_RootFormVC>(search, owner, &SDPlayback_RootFormVC::onQuickSearch);
    }
  }
}

// Puts the table into the page's m_table, replacing the one of a layout built before. Test id and
// mask are defaults that some callers change afterwards.
std::shared_ptr<TableView> addTable(View& v, SDPlayback_RootFormVC* owner, double height) {
  auto t = std::make_shared<TableView>(Rect{0, kListTop, kWidth, height});
  t->setBackgroundColor(Color::white());
  t->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  t->setRowHeight(44);
  t->setTestId("sdplayback-table");
  v.addSubview(t);
  if (owner) owner->m_table = t;
  return t;
}

// Zero lines means no limit, so a long translation wraps within the frame's width.
std::shared_ptr<Label> centredLabel(Rect frame, double size, bool bold, Color colour, const std::string& id) {
  auto l = std::make_shared<Label>(frame);
  l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
  l->setTextColor(colour);
  l->setTextAlignment(TextAlignment::Center);
  l->setNumberOfLines(0);
  l->setLineBreakMode(LineBreakMode::WordWrap);
  l->setTestId(id);
  return l;
}

std::shared_ptr<ImageView> picture(const std::string& name, Rect frame, const std::string& id) {
  auto p = std::make_shared<ImageView>(frame);
  p->setImage(Image::named(name));
  p->setContentMode(ContentMode::ScaleAspectFit);
  p->setTestId(id);
  return p;
}

// A state without a list: a picture and two texts under the strip.
std::shared_ptr<View> statePage(SDPlayback_RootFormVC* owner, const std::string& image, const std::string& id,
                                std::shared_ptr<Label>& title, std::shared_ptr<Label>& text) {
  // The strip carries refresh alone here: without a usable card there is nothing to set or search.
  auto v = page();
  addBar(*v, owner, false, false);
  // Centred by numbers: (704 - 92) / 2 = 306 for the picture, (704 - 488) / 2 = 108 for the texts.
  v->addSubview(picture(image, {306, 193, 92, 92}, id + "-picture"));
  // Both labels go back through the reference parameters, because the members that keep them
  // belong to the days page and differ between its two states.
  title = centredLabel({108, 300, 488, 30}, 20, true, kTextColor, id + "-title");
  text = centredLabel({108, 340, 488, 80}, 16, false, Color::darkGray(), id + "-text");
  v->addSubview(title);
  v->addSubview(text);
  return v;
}

// The table takes what the strip leaves, 768 - 60 = 708 points, and grows with the page.
std::shared_ptr<View> normalPage(SDPlayback_RootFormVC* owner, bool quickSearch, bool remove = false) {
  auto v = page();
  addBar(*v, owner, true, quickSearch, remove);
  addTable(*v, owner, kHeight - kListTop);
  return v;
}

std::shared_ptr<View> emptyPage(SDPlayback_RootFormVC* owner, bool quickSearch) {
  auto v = page();
  addBar(*v, owner, true, quickSearch);
  // The table stays on an empty level, but short: 193 - 8 - 60 = 125 points, which ends it 8
  // points above the picture.
  auto t = addTable(*v, owner, 193 - 8 - kListTop);
  t->setTestId("sdplayback-empty-table");
  // Replaces the mask set by addTable(). With a flexible height the table would grow over the
  // picture and the texts.
  t->setAutoresizingMask(FlexibleWidth);
  auto img = picture("SDPB_empty", {306, 193, 92, 92}, "sdplayback-empty-picture");
  auto title = centredLabel({108, 376, 488, 40}, 20, true, kTextColor, "sdplayback-empty-title");
  auto text = centredLabel({108, 420, 488, 80}, 16, false, Color::darkGray(), "sdplayback-empty-text");
  v->addSubview(img);
  v->addSubview(title);
  v->addSubview(text);
  if (owner) {
    owner->m_headImage = img;
    owner->m_empty_label_title = title;
    owner->m_empty_label_descrption = text;
  }
  return v;
}

}  // namespace

// Repeats the sum of the empty layout with the frames as they are now. It does nothing when a view
// is missing, as on a page whose layout had no picture.
void sdPlaybackFitEmptyTable(SDPlayback_RootFormVC& page) {
  if (!page.m_table || !page.m_headImage) return;
  Rect f = page.m_table->frame();
  // With the table at 60 and the picture at 193 this gives 125; moved down to 300, it gives 232. A
  // picture above the table would give a negative height, hence the floor at 0.
  f.size.height = std::max(0.0, page.m_headImage->frame().y() - 8 - f.y());
  page.m_table->setFrame(f);
}

// May be called repeatedly and from several threads; the names are registered once. They have to
// match the names the pages are created with, letter for letter.
void registerSDPlaybackLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Gives null for a missing owner as well as for one of another type, so the helpers need a
    // single check.
    auto root = [](ViewController* o) { return dynamic_cast<SDPlayback_RootFormVC*>(o); };
    Layouts::registerLayout("SDPlayback_FirstLevelVC_Normal_iPad",
                            [root](ViewController* o) { return normalPage(root(o), true); });
    Layouts::registerLayout("SDPlayback_FirstLevelVC_Empty_iPad",
                            [root](ViewController* o) { return emptyPage(root(o), true); });
    Layouts::registerLayout("SDPlayback_FirstLevelVC_NoAccess_iPad", [](ViewController* o) {
      // Cast to the days page itself, as the two label members are not in the base class.
      // statePage() takes it as the base, and null stays null.
      auto* days = dynamic_cast<SDPlayback_FirstLevelVC*>(o);
      std::shared_ptr<Label> title, text;
      auto v = statePage(days, "SDPB_noaccess", "sdplayback-noaccess", title, text);
      if (days) {
        days->m_noaccess_label_title = title;
        days->m_noaccess_label_descrption = text;
      }
      return v;
    });
    Layouts::registerLayout("SDPlayback_FirstLevelVC_Format_iPad", [](ViewController* o) {
      auto* days = dynamic_cast<SDPlayback_FirstLevelVC*>(o);
      std::shared_ptr<Label> title, text;
      auto v = statePage(days, "SDPB_format", "sdplayback-format", title, text);
      // Centred, (704 - 150) / 2 = 277, and 20 points below the text, which ends at 340 + 80 =
      // 420.
      auto format = barButton({277, 440, 150, 44}, platform::localizedString("UI_BTN_FORMAT"), "sdplayback-format");
      format->setBackgroundColor(Color::rgba(0, 0.38, 0.5, 1));
      format->setTitleColor(Color::white());
      v->addSubview(format);
      if (days) {
        days->m_format_label_title = title;
        days->m_format_label_descrption = text;
        // The page type is named because the pointer is of the derived class and the method of the
        // base; deduction would find two types and fail.
        onTap<SDPlayback_RootFormVC>(format, days, &SDPlayback_RootFormVC::onFormat);
      }
      return v;
    });
    Layouts::registerLayout("SDPlayback_SecondLevelVC_iPad",
                            [root](ViewController* o) { return normalPage(root(o), false); });
    Layouts::registerLayout("SDPlayback_ThirdLevelVC_iPad",
                            [root](ViewController* o) { return normalPage(root(o), false, true); });
    Layouts::registerLayout("SDPlayback_RemoveFilesVC_iPad", [](ViewController* o) -> std::shared_ptr<View> {
      // The hint over the list; Cancel and Done sit in the navigation bar.
      auto* remove = dynamic_cast<SDPlayback_RemoveFilesVC*>(o);
      auto v = page();
      // Made here and not by addBar(), since this strip holds a hint in place of the buttons.
      auto bar = std::make_shared<View>(Rect{0, kBarTop, kWidth, kBarHeight});
      bar->setBackgroundColor(kBarColor);
      bar->setAutoresizingMask(FlexibleWidth);
      v->addSubview(bar);
      auto tips = std::make_shared<Label>(Rect{20, 8, kWidth - 40, 44});
      tips->setFont(Font::systemFont(16));
      tips->setTextColor(kTextColor);
      tips->setNumberOfLines(2);
      tips->setLineBreakMode(LineBreakMode::WordWrap);
      tips->setAutoresizingMask(FlexibleWidth);
      tips->setTestId("sdplayback-remove-tips");
      bar->addSubview(tips);
      auto t = addTable(*v, remove, kHeight - kListTop);
      // Set after addTable(), which has given the table the common id.
      t->setTestId("sdplayback-remove-table");
      if (remove) remove->m_tips = tips;
      return v;
    });
    Layouts::registerLayout("SDPlayback_FileListCell", [](ViewController*) -> std::shared_ptr<View> {
      // The cell is itself the view returned, and the owner is not used. The texts begin at 120,
      // leaving the left part of the row free.
      auto cell = std::make_shared<SDPlayback_FileListCell>(Rect{0, 0, kWidth, 87});
      cell->m_label = std::make_shared<Label>(Rect{120, 14, 440, 26});
      cell->m_label->setFont(Font::systemFont(18));
      cell->m_label->setTestId("sdplayback-clip-name");
      cell->m_imgMotion = std::make_shared<ImageView>(Rect{120, 48, 26, 25});
      cell->m_imgMotion->setContentMode(ContentMode::ScaleAspectFit);
      cell->m_imgMotion->setTestId("sdplayback-clip-mark");
      cell->m_labelDetail = std::make_shared<Label>(Rect{154, 48, 300, 25});
      cell->m_labelDetail->setFont(Font::systemFont(15));
      cell->m_labelDetail->setTextColor(Color::darkGray());
      cell->m_labelDetail->setTestId("sdplayback-clip-detail");
      cell->contentView()->addSubview(cell->m_label);
      cell->contentView()->addSubview(cell->m_imgMotion);
      cell->contentView()->addSubview(cell->m_labelDetail);
      // Runs last, when the labels and the mark exist and are in the content view.
      cell->initReal();
      return cell;
    });
    // For the levels under the days page, so without the date search.
    Layouts::registerLayout("SDPlayback_AnyLevelVC_Empty_iPad",
                            [root](ViewController* o) { return emptyPage(root(o), false); });

    Layouts::registerLayout("SDPlayback_SpaceVC_iPad", [](ViewController*) -> std::shared_ptr<View> {
      auto v = std::make_shared<SDPlayback_SpaceVC>(Rect{0, 0, kWidth, 120});
      v->setBackgroundColor(Color::white());
      v->setAutoresizingMask(FlexibleWidth);
      v->m_headImageView = picture("SDPB_sdcard", {50, 28, 64, 64}, "sdplayback-space-picture");
      v->m_label_title = std::make_shared<Label>(Rect{130, 22, 400, 26});
      v->m_label_title->setFont(Font::boldSystemFont(18));
      v->m_label_title->setTextColor(kTextColor);
      v->m_label_title->setTestId("sdplayback-space-title");
      v->m_progress = std::make_shared<GradientProgressView>(Rect{130, 58, 520, 12});
      v->m_progress->setAutoresizingMask(FlexibleWidth);
      v->m_label_size = std::make_shared<Label>(Rect{130, 78, 520, 24});
      v->m_label_size->setFont(Font::systemFont(15));
      v->m_label_size->setTextColor(Color::darkGray());
      v->m_label_size->setTestId("sdplayback-space-size");
      // The list's type is written out because the four members point to different classes; each
      // is converted to a plain view here.
      for (const std::shared_ptr<View>& s : std::initializer_list<std::shared_ptr<View>>{
               v->m_headImageView, v->m_label_title, v->m_progress, v->m_label_size})
        v->addSubview(s);
      return v;
    });

    Layouts::registerLayout("SDPlayback_Setting_IfFullVC_iPad", [](ViewController* o) -> std::shared_ptr<View> {
      // The form sheet: its own bar of Cancel and Done above the two choices.
      auto v = std::make_shared<View>(Rect{0, 0, 540, 620});
      v->setBackgroundColor(Color::white());
      auto bar = std::make_shared<View>(Rect{0, 0, 540, 60});
      bar->setBackgroundColor(Color::rgba(0, 0.38, 0.5, 1));
      v->addSubview(bar);
      auto cancel = std::make_shared<Button>(Rect{12, 8, 110, 44}, ButtonType::System);
      cancel->setTitleColor(Color::white());
      cancel->setTestId("sdplayback-iffull-cancel");
      auto done = std::make_shared<Button>(Rect{540 - 12 - 110, 8, 110, 44}, ButtonType::System);
      done->setTitleColor(Color::white());
      done->setTestId("sdplayback-iffull-done");
      bar->addSubview(cancel);
      bar->addSubview(done);
      // Takes the rest of the sheet under its bar, 620 - 60 = 560 points. The sheet has its own
      // width of 540 and does not use the page's constants.
      auto table = std::make_shared<TableView>(Rect{0, 60, 540, 620 - 60});
      table->setRowHeight(44);
      table->setTestId("sdplayback-iffull-table");
      v->addSubview(table);
      if (auto* p = dynamic_cast<SDPlayback_Setting_IfFullVC*>(o)) {
        p->m_btn_Cancel = cancel;
        p->m_btn_Done = done;
        p->m_table = table;
        onTap<SDPlayback_Setting_IfFullVC>(cancel, p, &SDPlayback_Setting_IfFullVC::onCancel);
        onTap<SDPlayback_Setting_IfFullVC>(done, p, &SDPlayback_Setting_IfFullVC::onDone);
      }
      return v;
    });

    Layouts::registerLayout("SDPlayback_QuickSearchVC_iPad", [](ViewController* o) -> std::shared_ptr<View> {
      auto v = std::make_shared<View>(Rect{0, 0, 320, 260});
      v->setBackgroundColor(Color::white());
      // The picker fills the view from 44 to 260 and leaves a strip free above it.
      auto picker = std::make_shared<DatePicker>(Rect{0, 44, 320, 216});
      picker->setMode(DatePickerMode::Date);
      picker->setTestId("sdplayback-datepicker");
      v->addSubview(picker);
      if (auto* p = dynamic_cast<SDPlayback_QuickSearchVC*>(o)) p->m_datePicker = picker;
      return v;
    });
  });
}

namespace sdplayback {

namespace {
// Indexed by tm_mon, which counts from 0. The names are fixed English and do not follow the app's
// language.
const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Exact length and ASCII digits only, so the std::stoi calls that follow meet no sign, space or
// letter, and with at most 8 digits no overflow.
bool digits(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "yyyyMMdd" as a calendar day; none when it is not one.
std::optional<std::tm> readDay(const std::string& day) {
  if (!digits(day, 8)) return std::nullopt;
  std::tm t{};
  // A tm counts years from 1900 and months from 0: "20261213" becomes 126, 11 and 13.
  t.tm_year = std::stoi(day.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(day.substr(4, 2)) - 1;
  t.tm_mday = std::stoi(day.substr(6, 2));
  // Noon, with daylight saving left for mktime to find out, keeps a clock change around midnight
  // from moving the date.
  t.tm_hour = 12;
  t.tm_isdst = -1;
  // mktime rewrites what it is given, so it works on a copy and the day as read is left to compare
  // with. "20260230" comes back as 2 March and is refused.
  std::tm check = t;
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || std::mktime(&check) == -1) return std::nullopt;
  // mktime carries an impossible day into the next month.
  if (check.tm_mday != t.tm_mday || check.tm_mon != t.tm_mon) return std::nullopt;
  return t;
}
}  // namespace

// "20261213" gives "Dec 13 2026"; the day has no leading zero, so "20260105" gives "Jan 5 2026". A
// name that is no date gives none, and the caller decides what to do with it.
std::optional<std::string> dayTitle(const std::string& day) {
  auto t = readDay(day);
  if (!t) return std::nullopt;
  return std::string(kMonths[t->tm_mon]) + " " + std::to_string(t->tm_mday) + " " + std::to_string(t->tm_year + 1900);
}

// The day does not appear in the title, but an hour under an impossible day is refused too. The
// hour needs both digits: "09" is read, "9" is not.
std::optional<std::string> hourTitle(const std::string& day, const std::string& hour) {
  if (!readDay(day) || !digits(hour, 2)) return std::nullopt;
  const int h = std::stoi(hour);
  if (h > 23) return std::nullopt;
  char b[16];
  // Hours 0 and 12 leave no remainder and are written as 12: "00" gives "12:00 AM", "12" gives
  // "12:00 PM", "23" gives "11:00 PM".
  std::snprintf(b, sizeof b, "%02d:00 %s", h % 12 == 0 ? 12 : h % 12, h < 12 ? "AM" : "PM");
  return std::string(b);
}

// The day in the device's time zone, written like the card's day folders so the two can be
// compared as text. localtime_r fills the local struct, so concurrent calls do not share a buffer.
std::string localDay(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char b[16];
  std::strftime(b, sizeof b, "%Y%m%d", &local);
  return b;
}

}  // namespace sdplayback
