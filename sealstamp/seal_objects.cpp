/*
 * Builds the text of each object a stamp adds, as PDF syntax with every coordinate passed through
 * FormatNumber. The name /Im0 ties AppearanceEntries, which maps it in the resources, to
 * AppearanceContent, which draws it. SignatureDictionary leaves fixed-width room for /ByteRange
 * and a zero-filled /Contents and reports their offsets. FillByteRange and the caller can then
 * write into those same bytes without moving anything.
 */
#include "seal_objects.h"

#include <algorithm>

#include "pdf_syntax.h"

namespace sealstamp {

namespace {

// Printed (4) and locked (128): the seal shows on paper and a reader does
// not let it be moved.
constexpr int kWidgetFlags = 132;
// Each /ByteRange number gets this many characters (up to 10^12 - 1
// bytes), padded with spaces, so that filling it in moves nothing.
constexpr size_t kByteRangeWidth = 12;
constexpr char kImageName[] = "/Im0";

std::string RectText(double a, double b, double c, double d) {
  return "[" + FormatNumber(a) + " " + FormatNumber(b) + " " + FormatNumber(c) + " " +
         FormatNumber(d) + "]";
}

}  // namespace

std::string ImageEntries(int width, int height, const std::string& mask) {
  std::string text = "/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                     " /Height " + std::to_string(height) +
                     " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode ";
  if (!mask.empty()) text += "/SMask " + mask + " ";
  return text;
}

std::string MaskEntries(int width, int height) {
  return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
         std::to_string(height) +
         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode ";
}

std::string AppearanceEntries(double width, double height, int rotation, const std::string& image) {
  const Matrix m = UprightMatrix(rotation);
  return "/Type /XObject /Subtype /Form /BBox " + RectText(0, 0, width, height) + " /Matrix [" +
         FormatNumber(m.a) + " " + FormatNumber(m.b) + " " + FormatNumber(m.c) + " " +
         FormatNumber(m.d) + " " + FormatNumber(m.e) + " " + FormatNumber(m.f) +
         "] /Resources << /XObject << " + kImageName + " " + image + " >> >> ";
}

std::string AppearanceContent(double width, double height, int image_width, int image_height) {
  // The smaller of the two ratios fits the image inside the box. For a 100 x 50 box and a 200 x
  // 200 image the scale is 0.25, so the image is drawn 50 x 50 and shifted by (25, 0) to centre
  // it.
  const double scale = std::min(width / image_width, height / image_height);
  const double drawn_width = image_width * scale;
  const double drawn_height = image_height * scale;
  // The cm matrix maps the image's unit square onto the drawn size and offset.
  return "q " + FormatNumber(drawn_width) + " 0 0 " + FormatNumber(drawn_height) + " " +
         FormatNumber((width - drawn_width) / 2) + " " + FormatNumber((height - drawn_height) / 2) +
         " cm " + kImageName + " Do Q";
}

std::string WidgetBody(const Rect& rect, const std::string& page, const std::string& signature,
                       const std::string& appearance, const std::string& field_name) {
  return "<< /Type /Annot /Subtype /Widget /FT /Sig /T " + TextString(field_name) + " /F " +
         std::to_string(kWidgetFlags) + " /Rect " +
         RectText(rect.left, rect.bottom, rect.right, rect.top) + " /P " + page + " /V " +
         signature + " /AP << /N " + appearance + " >> >>";
}

SignatureBody SignatureDictionary(size_t reserved_bytes, const std::string& date,
                                  const std::string& reason) {
  SignatureBody body;
  body.text = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /ByteRange [0 ";
  body.byte_range_at = body.text.size();
  // Thirty-eight spaces: three 12-character fields and the two spaces between them.
  body.text += std::string(kByteRangeWidth * 3 + 2, ' ') + "] /Contents ";
  body.contents_at = body.text.size();
  body.contents_digits = reserved_bytes * 2;
  // Two hex digits a reserved byte, so reserving 8192 bytes writes 16384 zeros.
  body.text += "<" + std::string(body.contents_digits, '0') + "> /M " + date;
  if (!reason.empty()) body.text += " /Reason " + TextString(reason);
  body.text += " >>";
  return body;
}

void FillByteRange(std::string* bytes, size_t at, long long a, long long b, long long c) {
  size_t field = at;
  for (const long long value : {a, b, c}) {
    const std::string digits = std::to_string(value);
    // Each number is written at the start of its field and replaces only as many spaces as it has
    // digits, so 1534 leaves eight spaces behind it. The next field starts 13 characters further
    // on.
    bytes->replace(field, digits.size(), digits);
    field += kByteRangeWidth + 1;
  }
}

}  // namespace sealstamp
