// From the box a caller asks for, in the page as it is shown, to the
// page's own coordinates, and the turn the seal needs to stand upright.
#ifndef SEALSTAMP_PAGE_GEOMETRY_H
#define SEALSTAMP_PAGE_GEOMETRY_H

namespace sealstamp {

struct Rect {
  double left = 0, bottom = 0, right = 0, top = 0;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
};

// [a b c d e f] of a PDF transformation matrix.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// A rectangle from its four numbers in any order of corners; the visible
// area as the intersection of a crop box and a media box (empty when they
// do not overlap).
Rect NormalizedRect(double x1, double y1, double x2, double y2);
Rect Intersection(const Rect& a, const Rect& b);

// A /Rotate value as 0, 90, 180 or 270: taken modulo 360, and 0 when it is
// not a multiple of 90.
int NormalizedRotation(long long rotate);

// Maps the box |shown| (from the lower-left corner of |visible| as shown
// after turning it clockwise by |rotation| degrees) into the page's own
// coordinates. False when it does not lie inside |visible|.
bool PageBoxFromShownBox(const Rect& visible, int rotation, const Rect& shown, Rect* page_box);

// The form matrix that turns an appearance drawn upright (in shown
// orientation) into page coordinates for a page turned by |rotation|.
Matrix UprightMatrix(int rotation);

}  // namespace sealstamp

#endif
