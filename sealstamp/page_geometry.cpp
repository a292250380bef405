/*
 * Turns the caller's box, given in the page as shown, into the page's own coordinates. For 90 and
 * 270 the shown width and height swap, then two opposite corners are mapped by the rotation and
 * the box they span is clipped to the visible area. UprightMatrix gives the matching turn for the
 * seal's form.
 */
#include "page_geometry.h"

#include <algorithm>

namespace sealstamp {

namespace {

// Rounding of the caller's millimetres may put an edge a hair outside.
constexpr double kTolerance = 1e-6;

}  // namespace

Rect NormalizedRect(double x1, double y1, double x2, double y2) {
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Rect Intersection(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
         std::min(a.top, b.top)};
  // Boxes that do not overlap collapse to zero width or height instead of turning inside out.
  if (r.right < r.left) r.right = r.left;
  if (r.top < r.bottom) r.top = r.bottom;
  return r;
}

int NormalizedRotation(long long rotate) {
  // The C++ % keeps the sign, and adding 360 before the second % brings negatives into range: -90
  // gives 270, and 450 gives 90.
  if (rotate % 90 != 0) return 0;
  const long long turned = ((rotate % 360) + 360) % 360;
  return static_cast<int>(turned);
}

bool PageBoxFromShownBox(const Rect& visible, int rotation, const Rect& shown, Rect* page_box) {
  const bool sideways = rotation == 90 || rotation == 270;
  const double shown_width = sideways ? visible.Height() : visible.Width();
  const double shown_height = sideways ? visible.Width() : visible.Height();
  if (shown.left < -kTolerance || shown.bottom < -kTolerance ||
      shown.right > shown_width + kTolerance || shown.top > shown_height + kTolerance) {
    return false;
  }
  // Where the shown lower-left corner lies on the page, and which way the
  // shown x and y axes run there.
  const auto map = [&](double x, double y, double* u, double* v) {
    // Example for 90 on a visible area of 0..612 by 0..792: the shown origin (0,0) maps to u=612,
    // v=0, the page's lower-right corner.
    switch (rotation) {
      case 90:
        *u = visible.right - y, *v = visible.bottom + x;
        break;
      case 180:
        *u = visible.right - x, *v = visible.top - y;
        break;
      case 270:
        *u = visible.left + y, *v = visible.top - x;
        break;
      default:
        *u = visible.left + x, *v = visible.bottom + y;
        break;
    }
  };
  double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
  map(shown.left, shown.bottom, &u1, &v1);
  map(shown.right, shown.top, &u2, &v2);
  *page_box = Intersection(NormalizedRect(u1, v1, u2, v2), visible);
  return true;
}

// Only the turn is given; e and f stay 0, so any translation has to come from elsewhere.
Matrix UprightMatrix(int rotation) {
  switch (rotation) {
    case 90:
      return Matrix{0, 1, -1, 0, 0, 0};
    case 180:
      return Matrix{-1, 0, 0, -1, 0, 0};
    case 270:
      return Matrix{0, -1, 1, 0, 0, 0};
    default:
      return Matrix{};
  }
}

}  // namespace sealstamp
