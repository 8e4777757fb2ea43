/*
 * Checks how a laid-out view tree looks and lists what is cut off, overlapping, off the screen,
 * hard to read or too small to touch. A Walker flattens the visible views into a list in paint
 * order, with position, clipping and opacity; from it come the texts and pictures that really
 * show, and the checks compare those with each other, with the bounds and with the drawn pixels.
 * The same walk answers which pages, texts and pictures are showing. An allow list can then filter
 * findings, and one shared slot holds the render observer.
 */
#include "platform/ui/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui::layout {

namespace {

// Below a point of difference nothing shows on screen.
constexpr double kSlack = 1;

Rect intersection(const Rect& a, const Rect& b) {
  double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The slack widens outer on each side: with 1, an inner rectangle reaching to 320.8 still counts
// as inside one ending at 320.
bool containsRect(const Rect& outer, const Rect& inner, double slack = kSlack) {
  return inner.minX() >= outer.minX() - slack && inner.minY() >= outer.minY() - slack &&
         inner.maxX() <= outer.maxX() + slack && inner.maxY() <= outer.maxY() + slack;
}

std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", v);
  return b;
}

std::string rectText(const Rect& r) {
  return "(" + fmt(r.x()) + "," + fmt(r.y()) + " " + fmt(r.width()) + "x" + fmt(r.height()) + ")";
}

// One visible view in paint order, in the checked tree's coordinates.
struct Item {
  View* view = nullptr;
  Rect rect;       // the view's bounds on screen
  Rect clip;       // what its clipping ancestors and the tree's bounds let show
  Rect ownClip;    // the same without the tree's bounds (what would show on a larger screen)
  // Product of the view's alpha and its ancestors': 0.5 inside a parent at 0.5 is 0.25.
  double alpha = 1;
  // Index into the walker's items, smaller than the view's own; SIZE_MAX marks the root.
  size_t parent = SIZE_MAX;
};

struct Text {
  size_t item;
  Rect box;      // where the glyphs go (before any clipping)
  Rect visible;  // what of it shows
  Font font;
  Color color;
  std::string text;
};

struct Picture {
  size_t item;
  Rect box;  // the opaque part of the drawn image
  Rect visible;
};

// Good for one call of run or shown, as both append to the same lists. The views and the drawn
// image are borrowed and have to outlive the walker.
class Walker {
 public:
  Walker(View& root, const Image* drawn, double scale, const Options& o)
      : root_(root), drawn_(drawn), scale_(scale), o_(o) {}

  std::vector<Finding> run() {
    const Rect bounds{0, 0, root_.bounds().width(), root_.bounds().height()};
    // The second rectangle is practically unbounded, so ownClip holds only what ancestors below
    // the root cut away.
    walk(root_, {0, 0}, bounds, Rect{-1e9, -1e9, 2e9, 2e9}, 1, SIZE_MAX, true);
    // Runs after the whole walk because covered looks at items painted later, which have to be in
    // the list by then; the checks in turn need the texts and pictures gathered here.
    for (size_t i = 0; i < items_.size(); ++i) collect(i);
    checkTexts();
    checkOverlaps();
    checkOutside(bounds);
    checkTargets();
    return std::move(findings_);
  }

  Shown shown() {
    const Rect bounds{0, 0, root_.bounds().width(), root_.bounds().height()};
    walk(root_, {0, 0}, bounds, Rect{-1e9, -1e9, 2e9, 2e9}, 1, SIZE_MAX, true);
    Shown s;
    for (size_t i = 0; i < items_.size(); ++i) {
      collect(i);
      View& v = *items_[i].view;
      const Rect r = intersection(items_[i].rect, items_[i].clip);
      // A page counts only when part of it is on screen and no single later view hides that part.
      if (auto vc = v.viewController(); vc && !r.isEmpty() && !covered(i, r)) s.pages.push_back(vc->className());
    }
    for (const auto& t : texts_) s.texts.push_back(t.text);
    for (const auto& p : pictures_) {
      // The cast holds because pictures_ is filled from image views alone, and collectPicture has
      // already made sure that the image chosen here is not null.
      auto* iv = dynamic_cast<ImageView*>(items_[p.item].view);
      s.pictures.push_back(iv->isHighlighted() && iv->highlightedImage() ? iv->highlightedImage()->name()
                                                                          : iv->image()->name());
    }
    return s;
  }

 private:
  void walk(View& v, Point pos, Rect clip, Rect ownClip, double alpha, size_t parent, bool root) {
    if (v.isHidden() || v.alpha() <= 0.01) return;
    Item it;
    it.view = &v;
    it.rect = {pos, v.bounds().size};
    it.alpha = alpha * v.alpha();
    it.parent = parent;
    it.clip = clip;
    it.ownClip = ownClip;
    const size_t index = items_.size();
    items_.push_back(it);
    // The root limits its children even if it does not clip, but this goes into clip alone, so
    // that checkOutside can still see how far a view reaches past the screen.
    if (v.clipsToBounds() || root) {
      clip = intersection(clip, it.rect);
      if (!root) ownClip = intersection(ownClip, it.rect);
    }
    // Children are placed relative to the bounds origin, which need not be 0: in a view at y 64
    // whose bounds start at 100, a child framed at 120 lands at 64 - 100 + 120 = 84.
    const Point origin{pos.x - v.bounds().x(), pos.y - v.bounds().y()};
    for (const auto& s : std::vector(v.subviews())) {
      const Rect f = s->frame();
      const Transform t = s->transform();
      // Of a transform only the translation is followed; sizes come from the child's bounds.
      walk(*s, {origin.x + f.x() + t.tx, origin.y + f.y() + t.ty}, clip, ownClip, it.alpha, index, false);
    }
  }

  bool isAncestor(size_t maybe, size_t of) const {
    for (size_t p = items_[of].parent; p != SIZE_MAX; p = items_[p].parent)
      if (p == maybe) return true;
    return false;
  }

  // Whether a view painted after the item hides the rectangle completely, or dims it the way a
  // modal layer dims the page under an alert or a progress display (what lies under it is not
  // meant to be read or touched).
  bool covered(size_t item, const Rect& r) const {
    if (r.isEmpty()) return true;
    for (size_t j = item + 1; j < items_.size(); ++j) {
      const Item& c = items_[j];
      if (isAncestor(item, j)) continue;  // its own subviews
      // A background of alpha 0.5 in a view at 0.8 gives 0.4 and hides what is below; in a view at
      // 0.4 it gives 0.2 and does not.
      const double cover = c.view->backgroundColor().a * c.alpha;
      bool hides = cover >= 0.3;
      if (!hides)
        if (auto* iv = dynamic_cast<ImageView*>(c.view); iv && iv->image() && opaque(*iv->image()))
          hides = iv->contentMode() == ContentMode::ScaleToFill || iv->contentMode() == ContentMode::ScaleAspectFill;
      if (!hides) continue;
      // Rounded corners leave the corners uncovered.
      const double inset = c.view->cornerRadius() * 0.3;
      // On its diagonal a rounded corner of radius r cuts in by about 0.293 r on each axis, so a
      // rectangle inset by 0.3 r (3 points for a radius of 10) lies within the rounded shape. One
      // view has to cover r alone; two halves are not added up.
      if (containsRect(intersection(c.rect.insetBy(inset, inset), c.clip), r, 0)) return true;
    }
    return false;
  }

  // Whether every pixel of the image is opaque.
  bool opaque(const Image& img) const {
    if (auto f = solid_.find(&img); f != solid_.end()) return f->second;
    bool all = !img.pixels().empty();
    for (uint32_t p : img.pixels())
      if (((p >> 24) & 0xFF) != 0xFF) {
        all = false;
        break;
      }
    return solid_[&img] = all;
  }

  std::string describe(size_t i) const {
    View& v = *items_[i].view;
    std::string s = v.className();
    if (auto* l = dynamic_cast<Label*>(&v)) s += " \"" + l->text() + "\"";
    if (auto* iv = dynamic_cast<ImageView*>(&v); iv && iv->image()) s += " picture " + iv->image()->name();
    if (!v.testId().empty()) s += " #" + v.testId();
    return s + " " + rectText(items_[i].rect);
  }

  void add(Kind k, size_t i, std::string detail) {
    findings_.push_back({k, describe(i), std::move(detail)});
  }

  void collect(size_t i) {
    const Item& it = items_[i];
    if (auto* l = dynamic_cast<Label*>(it.view)) collectText(i, *l);
    if (auto* iv = dynamic_cast<ImageView*>(it.view)) collectPicture(i, *iv);
  }

  void collectText(size_t i, Label& l) {
    const Item& it = items_[i];
    if (l.text().empty() || it.rect.isEmpty()) return;
    Color c = l.isHighlighted() ? l.highlightedTextColor() : l.textColor();
    // The first run's colour stands for the whole text, as one colour is compared with the
    // background.
    if (!l.attributedText().empty() && l.attributedText().front().color) c = *l.attributedText().front().color;
    if (!l.isEnabled()) c = c.withAlpha(c.a * 0.45);
    c.a *= it.alpha;
    if (c.a <= 0.05) return;
    Font f = l.font();
    const double w = it.rect.width(), h = it.rect.height();
    if (l.adjustsFontSizeToFitWidth() && l.numberOfLines() == 1) {
      // Repeats the shrinking in Label::draw so that the widths below belong to the font really
      // drawn; the two have to change together.
      const double minSize = f.pointSize() * (l.minimumScaleFactor() > 0 ? l.minimumScaleFactor() : 0.5);
      while (f.pointSize() > minSize && f.widthOfText(l.text()) > w) f = f.withSize(f.pointSize() - 0.5);
    }
    double textW = 0;
    size_t lines = 1, shown = 1;
    if (!l.attributedText().empty()) {
      for (const auto& r : l.attributedText()) textW += r.font.value_or(f).widthOfText(r.text);
    } else if (l.numberOfLines() == 1) {
      textW = f.widthOfText(l.text());
    } else {
      auto wrapped = f.wrapLines(l.text(), w);
      lines = wrapped.size();
      for (const auto& line : wrapped) textW = std::max(textW, f.widthOfText(line));
      const double lh = f.lineHeight();
      // Whole lines that fit the height, at least one: 50 points at 20 a line gives 2. The 0.01
      // keeps a height just short of a multiple, such as 59.9, at 3 lines.
      const size_t fit = lh > 0 ? static_cast<size_t>(std::max(1.0, std::floor(h / lh + 0.01))) : lines;
      // A set line limit is used without regard to the height; a block too tall for the label is
      // caught by the boxH test below.
      shown = l.numberOfLines() > 0 ? std::min(lines, static_cast<size_t>(l.numberOfLines())) : std::min(lines, fit);
    }
    const double lh = f.lineHeight();
    const double boxW = std::min(textW, w);
    const double boxH = lh * static_cast<double>(shown);
    const TextAlignment a = l.textAlignment();
    const double x = a == TextAlignment::Left ? 0 : a == TextAlignment::Center ? (w - boxW) / 2 : w - boxW;
    Text t{i, {it.rect.x() + x, it.rect.y() + (h - boxH) / 2, boxW, boxH}, {}, f, c, l.text()};
    // The renderer clips a label's text to its box, one point over the top and bottom.
    const Rect drawnArea = intersection(t.box, it.rect.insetBy(0, -1));
    t.visible = intersection(drawnArea, it.clip);
    if (t.visible.isEmpty() || covered(i, t.visible)) return;
    // Cut: too wide for a label that does not truncate, or truncated to less than half.
    const LineBreakMode m = l.lineBreakMode();
    const bool truncates =
        m == LineBreakMode::TruncateTail || m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateMiddle;
    // With 100 points of text, a truncating label 40 wide is reported and one 60 wide is not.
    if (l.numberOfLines() == 1 && textW > w + kSlack) {
      if (!truncates)
        add(Kind::Clipped, i, "one line of " + fmt(textW) + " pt in " + fmt(w) + " pt, and the label does not truncate");
      else if (w < textW / 2)
        add(Kind::Clipped, i, "truncated to " + fmt(w) + " of its " + fmt(textW) + " pt");
    } else if (shown < lines) {
      add(Kind::Clipped, i, std::to_string(shown) + " of " + std::to_string(lines) + " lines fit");
    }
    // The renderer's extra point above and below plus the slack on both sides make 4: a 20 point
    // line is reported in a label 15 high but not in one 16 high.
    if (boxH > h + 2 + 2 * kSlack)
      add(Kind::Clipped, i, "glyphs cut at the top and bottom: " + fmt(boxH) + " pt of text in " + fmt(h) + " pt");
    const Rect inClip = intersection(drawnArea, it.clip);
    if (!containsRect(inClip, drawnArea) && !inClip.isEmpty()) {
      // Climbs to the nearest clipping ancestor whose edge the text crosses, to name it in the
      // finding; when none is left, the tree's bounds did the cutting.
      size_t by = it.parent;
      while (by != SIZE_MAX && !(items_[by].view->clipsToBounds() && !containsRect(items_[by].rect, drawnArea)))
        by = items_[by].parent;
      add(Kind::Clipped, i,
          "text " + rectText(drawnArea) + " cut by " + (by == SIZE_MAX ? std::string("the screen's edge") : describe(by)));
    }
    // A line too long for its label shows only its head (and an ellipsis).
    if (l.numberOfLines() == 1 && l.attributedText().empty() && textW > w + kSlack) {
      std::string head = t.text;
      while (!head.empty() && f.widthOfText(head + "...") > w) {
        head.pop_back();
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
      }
      t.text = head + "...";
    }
    texts_.push_back(t);
  }

  // The part of the image's pixels that is not transparent, as a fraction of its pixel size.
  Rect opaqueFraction(const Image& img) {
    if (auto f = opaque_.find(&img); f != opaque_.end()) return f->second;
    // The -1 stays when no pixel passes the test, which leaves the result empty. Alpha of 48 out
    // of 255 or less counts as transparent.
    int x0 = img.pixelWidth(), y0 = img.pixelHeight(), x1 = -1, y1 = -1;
    const auto& px = img.pixels();
    for (int y = 0; y < img.pixelHeight(); ++y)
      for (int x = 0; x < img.pixelWidth(); ++x)
        if (((px[static_cast<size_t>(y) * img.pixelWidth() + x] >> 24) & 0xFF) > 48) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    Rect r;
    if (x1 >= 0) {
      const double w = img.pixelWidth(), h = img.pixelHeight();
      // The found columns are inclusive, hence the + 1: solid columns 10 to 29 of 40 give x 0.25
      // and width 20 / 40 = 0.5.
      r = {x0 / w, y0 / h, (x1 + 1 - x0) / w, (y1 + 1 - y0) / h};
    }
    return opaque_[&img] = r;
  }

  void collectPicture(size_t i, ImageView& v) {
    const Item& it = items_[i];
    auto img = v.isHighlighted() && v.highlightedImage() ? v.highlightedImage() : v.image();
    if (!img || img->pixels().empty() || it.rect.isEmpty()) return;
    Rect dst = it.rect;
    const double iw = img->pixelWidth(), ih = img->pixelHeight();
    const ContentMode m = v.contentMode();
    if (m == ContentMode::ScaleAspectFit || m == ContentMode::ScaleAspectFill) {
      // A 100x50 pixel image in a 50x50 view is scaled by 0.5 to 50x25 when fitted and by 1 to
      // 100x50 when filling, centred either way.
      const double s = m == ContentMode::ScaleAspectFit ? std::min(dst.width() / iw, dst.height() / ih)
                                                        : std::max(dst.width() / iw, dst.height() / ih);
      dst = {it.rect.midX() - iw * s / 2, it.rect.midY() - ih * s / 2, iw * s, ih * s};
    } else if (m == ContentMode::Top || m == ContentMode::Center) {
      const double s = 1 / img->scale();
      const double top = m == ContentMode::Top ? it.rect.y() : it.rect.midY() - ih * s / 2;
      dst = {it.rect.midX() - iw * s / 2, top, iw * s, ih * s};
    }
    const Rect o = opaqueFraction(*img);
    if (o.isEmpty()) return;
    Rect box{dst.x() + o.x() * dst.width(), dst.y() + o.y() * dst.height(), o.width() * dst.width(),
             o.height() * dst.height()};
    // Aspect fill and the unscaled modes can reach past the view; only the part inside it counts,
    // even if the view does not clip.
    box = intersection(box, it.rect);
    Picture p{i, box, intersection(box, it.clip)};
    if (p.visible.isEmpty() || covered(i, p.visible)) return;
    pictures_.push_back(p);
  }

  // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted; white
  // gives 1, black 0.
  static double luminance(Color c) {
    auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
  }

  // A colour with its alpha as the screen shows it over an opaque one.
  static Color over(const Color& c, const Color& under) {
    return {c.r * c.a + under.r * (1 - c.a), c.g * c.a + under.g * (1 - c.a), c.b * c.a + under.b * (1 - c.a), 1};
  }

  // A drawn pixel as the screen shows it: premultiplied over the white shown where nothing was drawn.
  static Color shownColor(uint32_t p) {
    const double a = ((p >> 24) & 0xFF) / 255.0;
    // The colour part already carries its alpha, so only the white showing through is added: a
    // fully transparent pixel gives 0 + 1, plain white.
    auto ch = [&](int sh) { return ((p >> sh) & 0xFF) / 255.0 + (1 - a); };
    return {ch(16), ch(8), ch(0), 1};
  }

  // The colour under the text. On a plain background it is the colour drawn most in the text's box
  // (glyphs are the lesser part of it). Over a picture or a gradient no colour is drawn much, and
  // the most drawn one is then the glyphs' own solid colour or one of their edge pixels; there the
  // pixels are ranked by how far their luminance lies from the text's and the one at 60 % is taken:
  // glyphs and their edges fill the near end of the ranking, so that pixel is background, and of the
  // background it is one of the less contrasting.
  bool background(const Rect& r, Color ink, Color& out) const {
    if (!drawn_) return false;
    // From points to pixels, rounded outwards and cut to the image: at scale 2, x 10.3 begins at
    // pixel 20.
    const int x0 = std::max(0, static_cast<int>(std::floor(r.minX() * scale_)));
    const int y0 = std::max(0, static_cast<int>(std::floor(r.minY() * scale_)));
    const int x1 = std::min(drawn_->pixelWidth(), static_cast<int>(std::ceil(r.maxX() * scale_)));
    const int y1 = std::min(drawn_->pixelHeight(), static_cast<int>(std::ceil(r.maxY() * scale_)));
    std::map<uint32_t, size_t> counts;
    size_t total = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++total)
        ++counts[drawn_->pixels()[static_cast<size_t>(y) * drawn_->pixelWidth() + x]];
    if (counts.empty()) return false;
    auto most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    const Color mode = shownColor(most->first);
    const double inkLum = luminance(over(ink, mode));
    const bool modeIsInk = std::abs(luminance(mode) - inkLum) < 0.002;
    if (!modeIsInk && most->second * 4 >= total) {
      out = mode;
      return true;
    }
    std::vector<std::pair<double, uint32_t>> ranked;
    ranked.reserve(total);
    for (const auto& [p, n] : counts) {
      const double d = std::abs(luminance(shownColor(p)) - inkLum);
      for (size_t k = 0; k < n; ++k) ranked.emplace_back(d, p);
    }
    // For 1000 pixels this is index 600 by growing distance; nth_element puts just that one in its
    // place without sorting the rest.
    const size_t at = ranked.size() * 6 / 10;
    std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(at), ranked.end());
    out = shownColor(ranked[at].second);
    return true;
  }

  void checkTexts() {
    for (const Text& t : texts_) {
      Color bg;
      if (!background(t.visible, t.color, bg)) continue;
      const Color fg = over(t.color, bg);
      const double l1 = luminance(fg), l2 = luminance(bg);
      // The WCAG contrast ratio, from 1 for equal luminance to 21 for black on white (1.05 /
      // 0.05).
      const double ratio = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
      const bool large = t.font.pointSize() >= 18 || (t.font.isBold() && t.font.pointSize() >= 14);
      const double need = large ? o_.minLargeContrast : o_.minContrast;
      if (ratio + 1e-6 < need) {
        char b[64];
        std::snprintf(b, sizeof b, "contrast %.2f:1, needs %.1f:1", ratio, need);
        add(Kind::Contrast, t.item, b);
      }
    }
  }

  void checkOverlaps() {
    for (size_t a = 0; a < texts_.size(); ++a)
      for (size_t b = a + 1; b < texts_.size(); ++b) {
        const Rect r = intersection(texts_[a].visible, texts_[b].visible);
        // Texts are in paint order, so the finding is filed under the one drawn later. Sharing 2
        // points or less in either direction is let pass.
        if (r.width() > 2 * kSlack && r.height() > 2 * kSlack)
          add(Kind::Overlap, texts_[b].item, "over " + describe(texts_[a].item) + " by " + rectText(r));
      }
    for (const Text& t : texts_)
      for (const Picture& p : pictures_) {
        if (isAncestor(p.item, t.item)) continue;  // a caption set into its own picture
        const Rect r = intersection(t.visible, p.visible);
        if (r.width() <= 2 * kSlack || r.height() <= 2 * kSlack) continue;
        // Text laid on a picture under it (a bar's or a button's background) is meant; a picture
        // drawn over text, or text half on a picture, is not.
        const bool pictureUnder = p.item < t.item;
        if (pictureUnder && containsRect(p.visible, t.visible)) continue;
        add(Kind::Overlap, t.item,
            std::string(pictureUnder ? "partly over " : "under ") + describe(p.item) + " by " + rectText(r));
      }
  }

  // Whether the view draws anything of its own.
  static bool draws(View& v) {
    if (auto* l = dynamic_cast<Label*>(&v)) return !l->text().empty();
    if (auto* i = dynamic_cast<ImageView*>(&v)) return i->image() != nullptr;
    return !v.backgroundColor().isClear() || dynamic_cast<Control*>(&v) || v.layer().borderWidth > 0;
  }

  void checkOutside(const Rect& bounds) {
    for (size_t i = 1; i < items_.size(); ++i) {
      const Item& it = items_[i];
      if (!draws(*it.view) || it.rect.isEmpty()) continue;
      // Taking off what a clipping ancestor hides keeps overflow inside a smaller container from
      // being reported as off the screen.
      const Rect shown = intersection(it.rect, it.ownClip);
      const Rect onScreen = intersection(shown, bounds);
      // A view wholly off the screen is not reported, only one that straddles the edge: with 320
      // points of width, 300 to 330 is, 330 to 360 is not.
      if (onScreen.isEmpty() || covered(i, onScreen)) continue;
      if (!containsRect(bounds, shown))
        add(Kind::Outside, i, "reaches past the screen's edge " + rectText(bounds));
    }
    // A scroll view's content: what lies beyond its content size cannot be scrolled to.
    for (size_t i = 0; i < items_.size(); ++i) {
      auto* sv = dynamic_cast<ScrollView*>(items_[i].view);
      if (!sv) continue;
      const Size cs = sv->contentSize();
      // Content smaller than the scroll view still has the whole visible area, so the larger of
      // the two is the limit.
      const double w = std::max(cs.width, sv->bounds().width()), h = std::max(cs.height, sv->bounds().height());
      for (size_t j = i + 1; j < items_.size(); ++j) {
        if (items_[j].parent != i) continue;
        const Item& c = items_[j];
        // The frame is in the scroll view's content coordinates, so scrolling does not change the
        // comparison. Only direct children that show at the moment are judged.
        const Rect f = c.view->frame();
        if (!draws(*c.view) || f.isEmpty() || intersection(c.rect, c.clip).isEmpty()) continue;
        if (f.maxX() > w + kSlack || f.maxY() > h + kSlack || f.minX() < -kSlack)
          add(Kind::Outside, j,
              "beyond its scroll content " + fmt(cs.width) + "x" + fmt(cs.height) + " at " + rectText(f));
      }
    }
  }

  void checkTargets() {
    for (size_t i = 0; i < items_.size(); ++i) {
      auto* c = dynamic_cast<Control*>(items_[i].view);
      if (!c || !c->isEnabled() || !c->acceptsTouches()) continue;
      bool interactive = true;
      // One ancestor that takes no touches makes the control unreachable, so its size does not
      // matter.
      for (size_t p = items_[i].parent; p != SIZE_MAX && interactive; p = items_[p].parent)
        interactive = items_[p].view->isUserInteractionEnabled();
      const Rect shown = intersection(items_[i].rect, items_[i].clip);
      if (!interactive || shown.isEmpty() || covered(i, shown)) continue;
      const Rect r = items_[i].rect;
      // The half point forgives fractional layouts: against a minimum of 44, 43.6 passes and 43.4
      // is reported.
      if (r.width() + 0.5 < o_.minTarget || r.height() + 0.5 < o_.minTarget)
        add(Kind::Target, i, "touch target " + fmt(r.width()) + "x" + fmt(r.height()) + ", needs " +
                                 fmt(o_.minTarget) + "x" + fmt(o_.minTarget));
    }
  }

  View& root_;
  const Image* drawn_;
  double scale_;
  Options o_;
  std::vector<Item> items_;
  std::vector<Text> texts_;
  std::vector<Picture> pictures_;
  std::map<const Image*, Rect> opaque_;
  mutable std::map<const Image*, bool> solid_;
  std::vector<Finding> findings_;
};

// "*" stands for any run of characters, everything else for itself.
bool globMatch(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the star and lets it match nothing at first. On a later mismatch the star takes
      // one character more and matching resumes after it: in "Chat*View" against "ChatListView" it
      // grows until it holds "List".
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

RenderObserver& observerSlot() {
  static RenderObserver o;
  return o;
}

}  // namespace

bool Shown::hasText(const std::string& part) const {
  // A plain text too long for its one line was stored as its head and "...", so a part from beyond
  // the cut is not found.
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

bool Shown::hasPicture(const std::string& name) const {
  return std::find(pictures.begin(), pictures.end(), name) != pictures.end();
}

bool Shown::hasPage(const std::string& className) const {
  return std::find(pages.begin(), pages.end(), className) != pages.end();
}

Shown shownOn(View& root) {
  // Positions are read from frames, so pending layout is settled first. No image is needed, as
  // contrast is not judged on this path.
  root.layoutIfNeeded();
  return Walker(root, nullptr, 1, {}).shown();
}

// These words are also compared with the "kind" of allow list entries, so renaming one stops its
// entries from matching.
const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Clipped:
      return "clipped";
    case Kind::Overlap:
      return "overlap";
    case Kind::Outside:
      return "outside";
    case Kind::Contrast:
      return "contrast";
    case Kind::Target:
      return "target";
  }
  return "?";
}

std::string Finding::line() const {
  return std::string(kindName(kind)) + ": " + view + ": " + detail;
}

std::vector<Finding> check(View& root, const Image* drawn, double scale, const Options& options) {
  std::shared_ptr<Image> own;
  if (!drawn) {
    // Drawing here must not reach an observer that is itself checking.
    RenderObserver saved = std::move(observerSlot());
    observerSlot() = {};
    // own keeps the rendering alive until the walk is done, as drawn is a bare pointer; the scale
    // passed in is replaced to go with this rendering.
    own = render::renderView(root, 1);
    observerSlot() = std::move(saved);
    drawn = own.get();
    scale = 1;
  }
  root.layoutIfNeeded();
  return Walker(root, drawn, scale, options).run();
}

AllowList AllowList::load(const std::filesystem::path& file) {
  AllowList list;
  std::string text;
  // A file that cannot be read or lacks an "allow" array gives an empty list, which allows
  // nothing, so all findings are kept.
  if (!paths::readFile(file, text)) return list;
  const Value v = Value::parse(text, nullptr, false);
  if (!v.is_object() || !v.contains("allow") || !v["allow"].is_array()) return list;
  for (const auto& e : v["allow"]) {
    if (!e.is_object()) continue;
    list.entries_.push_back({stringValue(e, "screen"), stringValue(e, "kind"), stringValue(e, "match"),
                             stringValue(e, "reason")});
  }
  return list;
}

AllowList AllowList::standard() {
  return load(paths::resourcesDirectory() / "layout-allow.json");
}

// An empty field in an entry matches anything, and one matching entry is enough; match is looked
// for in the whole line, while screen is a pattern with "*". An entry with kind "contrast" and
// nothing else allows contrast findings on any screen.
bool AllowList::allows(const std::string& screen, const Finding& f) const {
  const std::string line = f.line();
  for (const auto& e : entries_) {
    if (!e.kind.empty() && e.kind != kindName(f.kind)) continue;
    if (!e.match.empty() && line.find(e.match) == std::string::npos) continue;
    if (!e.screen.empty() && !globMatch(e.screen, screen)) continue;
    return true;
  }
  return false;
}

std::vector<Finding> AllowList::filter(const std::string& screen, const std::vector<Finding>& findings) const {
  std::vector<Finding> out;
  for (const auto& f : findings)
    if (!allows(screen, f)) out.push_back(f);
  return out;
}

void setRenderObserver(RenderObserver observer) {
  observerSlot() = std::move(observer);
}

const RenderObserver& renderObserver() {
  // Refers to the slot itself, so while check renders for its own use a caller sees it empty.
  return observerSlot();
}

}  // namespace platform::ui::layout
