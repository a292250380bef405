/*
 * Scales an image by a single factor, which keeps its aspect, and centres the result on the middle
 * of the fit rectangle.
 */
#include "fit_rect.h"

#include <algorithm>

namespace sealpin {

PixelRect FitPlacement(const PixelRect& fit, int image_width, int image_height) {
  if (image_width <= 0 || image_height <= 0) return {};
  if (fit.Width() <= 0) return {0, 0, image_width, image_height};
  // Example: fit {0, 0, 100, 50} and image 200 x 50 give scale min(0.5, 1.0) = 0.5, size 100 x 25,
  // centre (50, 25), and result {0, 12, 100, 37}.
  const double scale = std::min(static_cast<double>(fit.Width()) / image_width,
                                static_cast<double>(fit.Height()) / image_height);
  const int width = static_cast<int>(image_width * scale);
  const int height = static_cast<int>(image_height * scale);
  const int centre_x = static_cast<int>((fit.left + fit.right) * 0.5);
  const int centre_y = static_cast<int>((fit.top + fit.bottom) * 0.5);
  const int left = static_cast<int>(centre_x - width * 0.5);
  const int top = static_cast<int>(centre_y - height * 0.5);
  return {left, top, left + width, top + height};
}

}  // namespace sealpin
