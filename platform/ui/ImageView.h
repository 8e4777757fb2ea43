/*
 * Holds up to two shared images and a highlight flag that picks between them when the view draws;
 * size and description go by the plain image alone. The setters only store, so they neither resize
 * the view nor ask for a redraw.
 */
#pragma once
// Shows an image (named picture, decoded frame) in the view's content mode.
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

class ImageView : public View {
 public:
  explicit ImageView(Rect frame = {}) : View(frame) { setUserInteractionEnabled(false); }
  // An image view sized to its image.
  explicit ImageView(const ImagePtr& img) : View(img ? Rect{{0, 0}, img->size()} : Rect{}), image_(img) {
    setUserInteractionEnabled(false);
  }
  std::string className() const override { return "ImageView"; }
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr img) { image_ = std::move(img); }
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr img) { highlightedImage_ = std::move(img); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  // The offered size is ignored: the answer is the plain image's point size, or zero without an
  // image.
  Size sizeThatFits(Size) const override { return image_ ? image_->size() : Size{}; }
  void draw(Canvas& c) override;
  std::string describe() const override { return image_ ? "image=" + image_->name() : std::string(); }

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace platform::ui
