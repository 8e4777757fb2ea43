/*
 * Keeps a button's titles, colours and images in maps keyed by control state, and answers what to
 * show now by looking them up with the live state(). Touch tracking comes from Control: its
 * handlers call the virtual setHighlighted, so a press reaches the override here without any touch
 * code in this class. The text and the picture are shown by two subviews, a label and an image
 * view, which callers may reach and adjust.
 */
#pragma once
// A push button: title, image, background image and colours per control state.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform::ui {

enum class ButtonType { Custom, System, RoundedRect, DetailDisclosure, InfoLight, ContactAdd };

class Button : public Control {
 public:
  explicit Button(Rect frame = {}, ButtonType type = ButtonType::Custom);
  // Creates the button under shared ownership, which sending actions relies on: Control calls
  // shared_from_this() to keep itself alive meanwhile.
  static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(Rect{}, type); }
  std::string className() const override { return "Button"; }
  ButtonType buttonType() const { return type_; }

  // Per-state values fall back to the normal state's, as the platform's do.
  void setTitle(const std::string& title, unsigned state = StateNormal);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColor(Color c, unsigned state = StateNormal);
  Color titleColorForState(unsigned state) const;
  void setTitleShadowColor(Color c, unsigned state = StateNormal);
  void setImage(ImagePtr img, unsigned state = StateNormal);
  ImagePtr imageForState(unsigned state) const;
  void setBackgroundImage(ImagePtr img, unsigned state = StateNormal);
  ImagePtr backgroundImageForState(unsigned state) const;

  // A state without a title reads as an empty string here; titleForState tells the two apart by
  // returning nullopt.
  std::string currentTitle() const { return titleForState(state()).value_or(""); }
  ImagePtr currentImage() const { return imageForState(state()); }
  ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

  // The title label and image view (subviews); set the font on the title label.
  const std::shared_ptr<Label>& titleLabel();
  const std::shared_ptr<ImageView>& imageView();
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets e) { contentInsets_ = e; }
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets e) { titleInsets_ = e; }
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets e) { imageInsets_ = e; }

  void setEnabled(bool e) override;
  void setSelected(bool s) override;
  void setHighlighted(bool h) override;
  void layoutSubviews() override;
  Size sizeThatFits(Size s) const override;
  void draw(Canvas& c) override;
  std::string describe() const override;

 private:
  template <class T>
  static T lookup(const std::map<unsigned, T>& m, unsigned state, T fallback);
  void refresh();

  ButtonType type_;
  // The key is a whole state value, not a single bit: selected and highlighted together is 4 | 1 =
  // 5, a separate entry from 4 and from 1.
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Color> shadowColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_, titleInsets_, imageInsets_;
};

}  // namespace platform::ui
