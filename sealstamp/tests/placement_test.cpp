// Where the seal lands, as poppler draws the page: pdftoppm renders the
// stamped page at 72 dpi (one pixel a point), and the seal's pixels must
// lie within 2 points of the box asked for, the right way up; the other
// pages stay blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fixtures.h"
#include "oracles.h"
#include "sealstamp.h"

namespace sealstamp_test {
namespace {

constexpr double kTolerance = 2.0;  // points
constexpr int kPages = 3;
constexpr int kStampedPage = 2;
constexpr int kImageSize = 100;
// 72 points per inch over 25.4 mm per inch is about 2.835, so 25 mm is about 70.9 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

enum class ImageKind { kPng, kGif, kGifInterlaced, kGifInset };
constexpr int kGifInset = 10;  // pixels the GIF's frame is short of its screen

// One rendering scenario. x, y, width and height are in |units|, and |image| picks the file format
// that carries the same marked disc.
struct PlacementCase {
  const char* name;
  int rotate;
  bool crop;
  bool inherited;
  double x, y, width, height;
  int units;
  ImageKind image;
};

// The boxes are compared directly with rendered pixel positions, so x and y are measured on the
// page as it is displayed, rotation and crop applied.
const PlacementCase kCases[] = {
    {"Plain", 0, false, false, 100, 150, 80, 80, SEALSTAMP_UNITS_POINTS, ImageKind::kPng},
    {"Millimetres", 0, false, false, 20, 30, 25, 25, SEALSTAMP_UNITS_MM, ImageKind::kPng},
    {"CropBox", 0, true, false, 10, 20, 60, 60, SEALSTAMP_UNITS_POINTS, ImageKind::kPng},
    {"Rotated90", 90, false, false, 100, 150, 80, 80, SEALSTAMP_UNITS_POINTS, ImageKind::kPng},
    {"Rotated180", 180, false, false, 400, 600, 90, 90, SEALSTAMP_UNITS_POINTS, ImageKind::kPng},
    {"Rotated270InheritedCrop", 270, true, true, 500, 40, 70, 70, SEALSTAMP_UNITS_POINTS,
     ImageKind::kPng},
    {"WideBoxKeepsAspect", 0, false, false, 200, 300, 160, 80, SEALSTAMP_UNITS_POINTS,
     ImageKind::kGif},
    {"TallBoxRotated90", 90, false, true, 300, 200, 60, 120, SEALSTAMP_UNITS_POINTS,
     ImageKind::kGifInterlaced},
    {"GifFrameInsideScreen", 0, false, false, 50, 50, 100, 100, SEALSTAMP_UNITS_POINTS,
     ImageKind::kGifInset},
};

struct Box {
  double left, bottom, right, top;
};

// IsWhite is strict, so blank pages must be near pure white. IsInk catches any noticeably coloured
// pixel, red included. IsBlack picks only the mark, since the disc's red channel of 220 fails it.
bool IsWhite(const unsigned char* px) { return px[0] >= 250 && px[1] >= 250 && px[2] >= 250; }
bool IsInk(const unsigned char* px) { return px[0] < 200 || px[1] < 200 || px[2] < 200; }
bool IsBlack(const unsigned char* px) { return px[0] < 80 && px[1] < 80 && px[2] < 80; }

// Pixel centres in shown page coordinates (y up) of the pixels |pick|
// accepts: their bounding box and their centroid.
template <typename Pick>
bool Extent(const Picture& page, Pick pick, Box* box, double* cx, double* cy) {
  *box = Box{1e9, 1e9, -1e9, -1e9};
  double sx = 0, sy = 0;
  long count = 0;
  for (int row = 0; row < page.height; ++row) {
    for (int col = 0; col < page.width; ++col) {
      if (!pick(&page.rgba[(static_cast<size_t>(row) * page.width + col) * 4])) continue;
      // Rows count from the top, so y is flipped: on an 842-point page, row 0 gives y 841.5.
      const double x = col + 0.5, y = page.height - (row + 0.5);
      box->left = std::min(box->left, x), box->right = std::max(box->right, x);
      box->bottom = std::min(box->bottom, y), box->top = std::max(box->top, y);
      sx += x, sy += y, ++count;
    }
  }
  // With no matching pixel, the centroid outputs are left unchanged.
  if (count == 0) return false;
  *cx = sx / count, *cy = sy / count;
  return true;
}

std::string ImageBytes(ImageKind kind) {
  const Picture picture = MarkedDisc(kImageSize);
  switch (kind) {
    case ImageKind::kGif:
      return EncodeGif(picture, false, 0);
    case ImageKind::kGifInterlaced:
      return EncodeGif(picture, true, 0);
    case ImageKind::kGifInset:
      return EncodeGif(picture, false, kGifInset);
    // PNG for kPng; every kind encodes the same MarkedDisc picture.
    default:
      return EncodePng(picture);
  }
}

class StampPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(StampPlacement, SealLiesInTheBoxUprightAndNowhereElse) {
  const PlacementCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.File("in.pdf"), out = dir.File("out.pdf");
  PdfLayout layout;
  layout.pages = kPages;
  layout.rotate = c.rotate;
  layout.crop = c.crop;
  layout.inherited_boxes = c.inherited;
  MakePdf(layout, in);
  const std::string image = ImageBytes(c.image);
  const SealstampPlacement placement{kStampedPage, c.x, c.y, c.width, c.height, c.units};
  const SealstampSigner signer = SignerFor(TestCredential(KeyType::kP256));
  ASSERT_EQ(
      SealstampStampFile(in.c_str(), out.c_str(), &placement,
                         reinterpret_cast<const unsigned char*>(image.data()),
                         static_cast<int>(image.size()), &signer, nullptr, nullptr, 0, nullptr),
      SEALSTAMP_OK);

  // The box in points, and where the image goes inside it: scaled to fit,
  // centred; a GIF frame short of its screen leaves a transparent border.
  const double unit = c.units == SEALSTAMP_UNITS_MM ? kPointsPerMm : 1.0;
  // In millimetres the Millimetres case becomes about 56.7, 85.0, 127.6 and 155.9 points.
  const Box box{c.x * unit, c.y * unit, (c.x + c.width) * unit, (c.y + c.height) * unit};
  // The image is square, so it fills the shorter side and is centred. WideBoxKeepsAspect's 160x80
  // box gives side 80 centred at (280,340), drawn from 240 to 320 across and 300 to 380 up.
  const double side = std::min(box.right - box.left, box.top - box.bottom);
  const double cx = (box.left + box.right) / 2, cy = (box.bottom + box.top) / 2;
  // The GIF frame misses 10 of the 100 pixels on each side, so the ink shrinks by 10% of the side:
  // GifFrameInsideScreen draws from 60 to 140.
  const double inset = c.image == ImageKind::kGifInset ? side * kGifInset / kImageSize : 0;
  const Box drawn{cx - side / 2 + inset, cy - side / 2 + inset, cx + side / 2 - inset,
                  cy + side / 2 - inset};

  const Picture page = RenderPage(out, kStampedPage, dir);
  ASSERT_GT(page.width, 0);
  const bool sideways = c.rotate == 90 || c.rotate == 270;
  // 90 and 270 swap width and height, and a crop takes two insets off: Rotated270InheritedCrop
  // expects 842 - 100 = 742.
  const double shown_width =
      (sideways ? layout.height : layout.width) - (c.crop ? 2 * layout.crop_inset : 0);
  EXPECT_NEAR(page.width, shown_width, 1.0);
  Box ink{};
  double ink_x = 0, ink_y = 0;
  ASSERT_TRUE(Extent(page, IsInk, &ink, &ink_x, &ink_y)) << "no seal on the page";
  EXPECT_NEAR(ink.left, drawn.left, kTolerance);
  EXPECT_NEAR(ink.right, drawn.right, kTolerance);
  EXPECT_NEAR(ink.bottom, drawn.bottom, kTolerance);
  EXPECT_NEAR(ink.top, drawn.top, kTolerance);
  // The black mark sits in the upper-left quarter of the drawn seal.
  Box mark{};
  double mark_x = 0, mark_y = 0;
  ASSERT_TRUE(Extent(page, IsBlack, &mark, &mark_x, &mark_y)) << "no mark";
  const double full_left = cx - side / 2, full_top = cy + side / 2;
  // The mark spans 0.2 to 0.4 of the full seal, inset border included, so its centroid sits 0.3 of
  // the side from the left and from the top. In Plain that is about x 124 and y 206.
  EXPECT_NEAR(mark_x, full_left + 0.3 * side, 0.05 * side);
  EXPECT_NEAR(mark_y, full_top - 0.3 * side, 0.05 * side);

  for (int other = 1; other <= kPages; ++other) {
    // Only the pages not stamped are checked, and they must show no ink at all.
    if (other == kStampedPage) continue;
    const Picture blank = RenderPage(out, other, dir);
    ASSERT_GT(blank.width, 0);
    bool all_white = true;
    for (size_t i = 0; i < blank.rgba.size(); i += 4)
      all_white = all_white && IsWhite(&blank.rgba[i]);
    EXPECT_TRUE(all_white) << "page " << other << " has ink";
  }
}

// Each instance is named after its case, e.g.
// Boxes/StampPlacement.SealLiesInTheBoxUprightAndNowhereElse/Plain.
INSTANTIATE_TEST_SUITE_P(Boxes, StampPlacement, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sealstamp_test
