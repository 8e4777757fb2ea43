/*
 * Describes what bars should show as items, and declares the bars that turn those items into
 * views. Code sets titles, pictures and actions on the items, and the bars read them when they lay
 * out or are told to show something. NavigationItem reports its changes through one callback.
 * BarButtonItem and TabBarItem report nothing, so a new text or picture appears once a bar reads
 * the item again; BarButtonItem::setEnabled() is different and reaches an existing button or
 * custom control at once.
 */
#pragma once
// Bar button items, navigation items, tab bar items, and the bars that show them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

// FlexibleSpace and FixedSpace are distances in a toolbar and have no view. None marks an item
// that shows its own title, picture or custom view.
enum class BarButtonSystemItem {
  None,
  Done,
  Cancel,
  Edit,
  Save,
  Add,
  FlexibleSpace,
  FixedSpace,
  Refresh,
  Action,
  Trash,
  Play,
  Pause,
  Camera
};
// barView() sets Done items in bold and treats Plain and Bordered alike.
enum class BarButtonItemStyle { Plain, Bordered, Done };

// Has to be owned by a shared_ptr: perform() calls shared_from_this(), which throws
// std::bad_weak_ptr otherwise, and the button's tap handler finds the item through a weak
// reference that would be empty.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem&)>;
  BarButtonItem() = default;
  BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
      : title_(std::move(title)), style_(style), action_(std::move(action)) {}
  BarButtonItem(BarButtonSystemItem item, Action action) : system_(item), action_(std::move(action)) {}
  // An item that shows a view (a styled button) in the bar; taps reach that view.
  explicit BarButtonItem(std::shared_ptr<View> customView) : custom_(std::move(customView)) {}
  BarButtonItem(ImagePtr image, BarButtonItemStyle style, Action action)
      : image_(std::move(image)), style_(style), action_(std::move(action)) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr i) { image_ = std::move(i); }
  const std::shared_ptr<View>& customView() const { return custom_; }
  // A custom view takes the place of the title, picture and action; setting null goes back to the
  // item's own button.
  void setCustomView(std::shared_ptr<View> v) { custom_ = std::move(v); }
  BarButtonSystemItem systemItem() const { return system_; }
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle s) { style_ = s; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  int64_t tag() const { return tag_; }
  void setTag(int64_t t) { tag_ = t; }
  double width() const { return width_; }
  // Zero or less means as wide as the content needs, at least 44. For a FixedSpace this is the
  // distance itself, and a custom view keeps its own frame width instead.
  void setWidth(double w) { width_ = w; }
  void setAction(Action a) { action_ = std::move(a); }
  bool hasAction() const { return static_cast<bool>(action_); }
  // What a tap does: the action, or a tap-up-inside on a custom control. False when disabled.
  bool perform();
  // The view shown in a bar for this item (the custom view, or a button made for it).
  std::shared_ptr<View> barView();
  // The view a bar shows for this item now (none before a bar showed it), without remaking it.
  std::shared_ptr<View> shownView() const { return custom_ ? custom_ : button_; }

 private:
  std::string title_;
  ImagePtr image_;
  std::shared_ptr<View> custom_;
  // Null until barView() first needs it, then kept and updated, so its tap target is attached only
  // once.
  std::shared_ptr<Button> button_;
  BarButtonSystemItem system_ = BarButtonSystemItem::None;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  bool enabled_ = true;
  int64_t tag_ = 0;
  double width_ = 0;
  Action action_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

// The setters for content store the value and call the listener before they return, so several
// changes in a row mean several calls. Changes made to a bar button item already in a list are not
// reported.
class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string t) {
    title_ = std::move(t);
    changed();
  }
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> v) {
    titleView_ = std::move(v);
    changed();
  }
  // The getter returns the front of the list, while the single-item setter replaces the whole list
  // with that one item, or with nothing for null.
  BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(BarButtonItemPtr i, bool animated = false);
  const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items) {
    left_ = std::move(items);
    changed();
  }
  BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(BarButtonItemPtr i, bool animated = false);
  // Ordered from the right edge inward: the first item is the rightmost.
  const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<BarButtonItemPtr> items) {
    right_ = std::move(items);
    changed();
  }
  BarButtonItemPtr backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(BarButtonItemPtr i) {
    back_ = std::move(i);
    changed();
  }
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool h, bool animated = false) {
    (void)animated;
    hidesBack_ = h;
    changed();
  }
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string p) {
    prompt_ = std::move(p);
    changed();
  }
  // Called when anything shown changes (the navigation bar refreshes).
  void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }

 private:
  void changed() {
    if (onChange_) onChange_();
  }
  std::string title_, prompt_;
  std::shared_ptr<View> titleView_;
  std::vector<BarButtonItemPtr> left_, right_;
  BarButtonItemPtr back_;
  bool hidesBack_ = false;
  // A single listener: setting another replaces it, and an empty one stops the reports.
  std::function<void()> onChange_;
};

// Plain data for TabBar::setItems(), which takes raw pointers and needs them valid only during the
// call.
class TabBarItem {
 public:
  TabBarItem() = default;
  TabBarItem(std::string title, ImagePtr image, int64_t tag)
      : title(std::move(title)), image(std::move(image)), tag(tag) {}
  std::string title;
  ImagePtr image;
  ImagePtr selectedImage;
  int64_t tag = 0;
  std::string badgeValue;
  bool enabled = true;
};

class Toolbar : public View {
 public:
  explicit Toolbar(Rect frame = {}) : View(frame) { setBackgroundColor(Color::rgba(0.97, 0.97, 0.97, 1)); }
  std::string className() const override { return "Toolbar"; }
  const std::vector<BarButtonItemPtr>& items() const { return items_; }
  void setItems(std::vector<BarButtonItemPtr> items, bool animated = false);
  Color barTintColor() const { return tint_; }
  void setBarTintColor(Color c) {
    tint_ = c;
    setBackgroundColor(c);
  }
  void layoutSubviews() override;

 private:
  std::vector<BarButtonItemPtr> items_;
  // Starts equal to the constructor's background colour; setBarTintColor() changes both together.
  Color tint_ = Color::rgba(0.97, 0.97, 0.97, 1);
};

// The bar at the top of a navigation controller: back item, left items, title, right items.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  explicit NavigationBar(Rect frame = {}) : View(frame) { setBackgroundColor(Color::rgba(0.97, 0.97, 0.97, 1)); }
  std::string className() const override { return "NavigationBar"; }
  // Shows an item; with a back title when a back button is due.
  void show(NavigationItem* item, std::optional<std::string> backTitle, std::function<void()> onBack);
  // Null when the last show() gave no back button. Each show() makes a new one, so a pointer
  // copied earlier may be to a button that has left the bar.
  const std::shared_ptr<Button>& backButton() const { return back_; }
  const std::shared_ptr<Label>& titleLabel() const { return title_; }
  Color barTintColor() const { return tint_; }
  // show() picks the back and title colours against this tint, so text already in the bar keeps
  // its colour until the next show().
  void setBarTintColor(Color c) {
    tint_ = c;
    setBackgroundColor(c);
  }
  void draw(Canvas& c) override;

 private:
  std::shared_ptr<Button> back_;
  std::shared_ptr<Label> title_;
  Color tint_ = Color::rgba(0.97, 0.97, 0.97, 1);
};

// The tab bar of a tab bar controller.
class TabBar : public View {
 public:
  static constexpr double kHeight = 49;
  explicit TabBar(Rect frame = {}) : View(frame) { setBackgroundColor(Color::rgba(0.97, 0.97, 0.97, 1)); }
  std::string className() const override { return "TabBar"; }
  void setItems(std::vector<TabBarItem*> items, int64_t selected, std::function<void(size_t)> onTap);
  const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace platform::ui
