#pragma once
// The section header of tablet layouts: a grey title over a coloured underline.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class UnderlinedTableViewHeader : public platform::ui::View {
 public:
  explicit UnderlinedTableViewHeader(platform::ui::Rect frame = {}) : View(frame) {}
  // Width W, padding P, spacing S: the header (P, 0, W - 2P, S + 62).
  static std::shared_ptr<UnderlinedTableViewHeader> create(float width, float padding, float spacing);
  std::string className() const override { return "UnderlinedTableViewHeader"; }
  static float getHeightWithSpacing(float spacing) { return spacing + 62; }

  void setText(const std::string& text);
  void setTextAlignment(platform::ui::TextAlignment a);
  void setHiddenUnderline(bool hidden);
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return lbTitle_; }
  const std::shared_ptr<platform::ui::View>& underline() const { return vUnderline_; }

 private:
  std::shared_ptr<platform::ui::Label> lbTitle_;
  std::shared_ptr<platform::ui::View> vUnderline_;
};
