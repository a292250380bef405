// Where the picture control draws its image inside a fit rectangle.
#ifndef SEALPIN_FIT_RECT_H
#define SEALPIN_FIT_RECT_H

namespace sealpin {

// A rectangle as Windows gives it: right and bottom lie just outside.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const PixelRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// The destination of an image of |image_width| x |image_height| pixels:
// unscaled at (0, 0) when |fit| has no width; otherwise scaled by the smaller
// of the two ratios (aspect kept) and centred in |fit|, each value truncated
// towards zero as it is computed. An image without area gives an empty
// rectangle at (0, 0).
PixelRect FitPlacement(const PixelRect& fit, int image_width, int image_height);

}  // namespace sealpin

#endif
