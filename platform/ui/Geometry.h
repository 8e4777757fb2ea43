/*
 * Plain value types for layout, colour and transforms, with their arithmetic inline and no shared
 * state. Rect is built from a Point and a Size and derives its edges from them on demand, so there
 * is nothing to keep in step when a field changes. Helpers return new values instead of altering
 * the object, and equality compares the doubles exactly, with no tolerance.
 */
#pragma once
// Points, sizes, rectangles, insets, colours and the translation transform of the UI toolkit.
// Coordinates are points (floating), origin top-left, y grows downwards.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace platform::ui {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// Negative sizes are stored as given, not normalised; maxX() is then left of minX() and isEmpty()
// reports true.
struct Rect {
  Point origin;
  Size size;
  Rect() = default;
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  Rect(Point o, Size s) : origin(o), size(s) {}
  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
  // The left and top edges are inside, the right and bottom ones outside, so a point on the border
  // of two adjoining rectangles belongs to one of them.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  // Strict comparisons mean that rectangles which only share an edge do not intersect, nor does an
  // empty one with anything.
  bool intersects(const Rect& o) const {
    return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() &&
           o.minY() < maxY();
  }
  // Takes the inset off both sides: {0, 0, 100, 40} inset by (10, 5) is {10, 5, 80, 30}. Too large
  // an inset gives a negative size, which isEmpty() catches; negative insets enlarge.
  Rect insetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
  Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
  bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// Straight RGBA, components 0..1.
struct Color {
  // The default is fully transparent, the same value as clear().
  double r = 0, g = 0, b = 0, a = 0;
  static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
  static Color white(double w = 1, double a = 1) { return {w, w, w, a}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }
  static Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static Color red() { return {1, 0, 0, 1}; }
  static Color blue() { return {0, 0, 1, 1}; }
  static Color systemBlue() { return {0, 0.478, 1, 1}; }
  bool isClear() const { return a <= 0; }
  Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  bool operator==(const Color&) const = default;
};

// The platform's affine transform, as the screens use it: a translation (and a scale for zoom).
struct Transform {
  // The scale must default to 1, or a default Transform would not be the identity.
  double tx = 0, ty = 0, scale = 1;
  static Transform identity() { return {}; }
  static Transform translation(double x, double y) { return {x, y, 1}; }
  bool isIdentity() const { return tx == 0 && ty == 0 && scale == 1; }
  bool operator==(const Transform&) const = default;
};

enum class TextAlignment { Left, Center, Right };

}  // namespace platform::ui
