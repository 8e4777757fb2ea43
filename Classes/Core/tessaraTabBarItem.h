/*
 * Holds the look of one tab item per state, together with the tap interface its owner implements.
 * The setters only fill tables; nothing appears until setSelected or reDraw runs, so the tables
 * should be filled first.
 */
#pragma once
// A tab item drawn over the phone's tab bar: background, picture and title per control state
// (0 normal, 1 selected); a tap tells its delegate.
#include <map>
#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

class tessaraTabBarItem;

// Receives the item itself, so one delegate can serve several items and tell them apart by tag.
class tessaraTabBarItemDelegate {
 public:
  virtual ~tessaraTabBarItemDelegate() = default;
  virtual void onTabBarItemClick(tessaraTabBarItem& item) = 0;
};

class tessaraTabBarItem : public platform::ui::View {
 public:
  // Keeps the frame's size and adds its single-tap recogniser.
  static std::shared_ptr<tessaraTabBarItem> initWithFrame(const platform::ui::Rect& frame);
  // Leaves out the tap recogniser, which initWithFrame adds once a shared_ptr owns the item.
  explicit tessaraTabBarItem(const platform::ui::Rect& frame);
  std::string className() const override { return "tessaraTabBarItem"; }

  void setBackgroundColorForState(platform::ui::Color c, int32_t state) { dicBackgroundColor_[state] = c; }
  void setImageForState(platform::ui::ImagePtr image, int32_t state) { dicImage_[state] = std::move(image); }
  void setTitleForState(std::string title, int32_t state) { dicTitle_[state] = std::move(title); }
  void setTitleColorForState(platform::ui::Color c, int32_t state) { dicTitleColor_[state] = c; }

  void setSelected(bool selected);
  void reDraw();
  void handleSingleTap();

  int32_t tessaraTabBarItemControlState() const { return state_; }
  // Changes the state without drawing, unlike setSelected; call reDraw afterwards to show it.
  void setTessaraTabBarItemControlState(int32_t s) { state_ = s; }
  std::weak_ptr<tessaraTabBarItemDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<tessaraTabBarItemDelegate> d) { delegate_ = std::move(d); }
  float fWidth() const { return fWidth_; }
  float fHeight() const { return fHeight_; }

 private:
  std::map<int32_t, platform::ui::Color> dicBackgroundColor_;
  std::map<int32_t, platform::ui::ImagePtr> dicImage_;
  // Holds localisation keys, not finished text: reDraw looks them up each time it draws.
  std::map<int32_t, std::string> dicTitle_;
  std::map<int32_t, platform::ui::Color> dicTitleColor_;
  // Taken from the frame at construction; reDraw lays out by these values even if the frame
  // changes later.
  float fWidth_ = 0, fHeight_ = 0;
  int32_t state_ = 0;
  // Weak, since the delegate is normally the controller that owns the item.
  std::weak_ptr<tessaraTabBarItemDelegate> delegate_;
};
