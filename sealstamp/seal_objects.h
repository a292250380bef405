// The bodies of the objects a stamp adds: the seal's image and soft mask,
// the appearance that draws it, the widget (the signature field) and the
// signature dictionary with its space for the CMS.
#ifndef SEALSTAMP_SEAL_OBJECTS_H
#define SEALSTAMP_SEAL_OBJECTS_H

#include <cstddef>
#include <string>

#include "page_geometry.h"
#include "pdf_document.h"

namespace sealstamp {

// Dictionary entries (without /Length) of the seal image, 8-bit RGB with
// /SMask |mask| when |mask| is given (a reference), and of the soft mask.
std::string ImageEntries(int width, int height, const std::string& mask);
std::string MaskEntries(int width, int height);

// The appearance form: drawn upright in a |width| x |height| box (the box
// as shown), turned by the form matrix for a page shown rotated by
// |rotation|; the image |image| scaled to fit, aspect ratio kept, centred.
std::string AppearanceEntries(double width, double height, int rotation, const std::string& image);
std::string AppearanceContent(double width, double height, int image_width, int image_height);

// The widget annotation that is also the signature field.
std::string WidgetBody(const Rect& rect, const std::string& page, const std::string& signature,
                       const std::string& appearance, const std::string& field_name);

// The signature dictionary with /ByteRange and /Contents left to be filled
// in place: the offsets are within |text|.
struct SignatureBody {
  std::string text;
  size_t byte_range_at = 0;    // the first of the three numbers to fill
  size_t contents_at = 0;      // the '<' of /Contents
  size_t contents_digits = 0;  // hex digits between '<' and '>'
};
SignatureBody SignatureDictionary(size_t reserved_bytes, const std::string& date,
                                  const std::string& reason);

// Writes the three numbers of /ByteRange [0 a b c] into the room
// SignatureDictionary left at |at|.
void FillByteRange(std::string* bytes, size_t at, long long a, long long b, long long c);

}  // namespace sealstamp

#endif
