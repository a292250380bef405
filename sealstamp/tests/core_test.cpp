// The library's parts on their own, each against an outside reference:
// OpenSSL's ASN.1 for the DER writer, qpdf for PDF strings, libpng and
// giflib's encoders for the image decoders.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <png.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <clocale>
#include <string>

#include "der.h"
#include "fixtures.h"
#include "page_geometry.h"
#include "pdf_syntax.h"
#include "pdf_tail.h"
#include "seal_image.h"

namespace sealstamp {
namespace {

using sealstamp_test::EncodeGif;
using sealstamp_test::EncodePng;
using sealstamp_test::Picture;
using sealstamp_test::RedDisc;

// The reference encoding comes from OpenSSL. With no_name set, OBJ_txt2obj accepts only the dotted
// numeric form. With a null output pointer, i2d_ASN1_OBJECT allocates the buffer itself, holding
// tag, length and content to compare with der::Oid.
std::string OpensslOid(const char* dotted) {
  ASN1_OBJECT* object = OBJ_txt2obj(dotted, 1);
  unsigned char* out = nullptr;
  const int length = i2d_ASN1_OBJECT(object, &out);
  std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(length));
  OPENSSL_free(out);
  ASN1_OBJECT_free(object);
  return der;
}

TEST(StampDer, OidsMatchOpenssl) {
  // The list mixes single-byte arcs with arcs needing several base-128 bytes. For "2.999.1" the
  // first subidentifier is 2*40+999 = 1079, which itself takes two bytes.
  for (const char* oid :
       {"1.2.840.113549.1.7.2", "1.2.840.113549.1.9.16.2.47", "2.16.840.1.101.3.4.2.1",
        "1.2.840.10045.4.3.2", "2.999.1", "1.3.6.1.4.1.311.21.20", "0.9.2342.19200300.100.1.1"}) {
    EXPECT_EQ(der::Oid(oid), OpensslOid(oid)) << oid;
  }
  // An empty result marks a refused OID. The cases are no arcs, a single arc, a first arc above 2,
  // a second arc of 40 under first arc 1, an empty arc and a non-digit arc.
  for (const char* bad : {"", "1", "3.1", "1.40", "1..2", "1.2.x"})
    EXPECT_EQ(der::Oid(bad), "") << bad;
}

// Lengths in short and long form, read back by OpenSSL's parser.
TEST(StampDer, LengthsReadBackByOpenssl) {
  // 127 is the largest short-form length. 128 and 255 need one length byte after the long-form
  // marker, 256 and 65535 need two, and 65536 and 600000 need three.
  for (const size_t size : {0u, 1u, 127u, 128u, 255u, 256u, 65535u, 65536u, 600000u}) {
    const std::string encoded = der::OctetString(std::string(size, 'x'));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(encoded.data());
    ASN1_OCTET_STRING* parsed =
        d2i_ASN1_OCTET_STRING(nullptr, &p, static_cast<long>(encoded.size()));
    ASSERT_NE(parsed, nullptr) << size;
    EXPECT_EQ(static_cast<size_t>(ASN1_STRING_length(parsed)), size);
    // The parser must stop exactly at the end of the encoding, so no stray byte may follow the
    // content the length declares.
    EXPECT_EQ(p, reinterpret_cast<const unsigned char*>(encoded.data()) + encoded.size());
    ASN1_OCTET_STRING_free(parsed);
  }
}

TEST(StampDer, SetOfSortsItsElements) {
  const std::string a = der::OctetString("b"), b = der::OctetString("ab"), c = der::SmallInteger(5);
  // Elements are sorted by their encoded bytes. The integer (tag 02) comes before both octet
  // strings (tag 04). The encoding of "b" (length 1) comes before that of "ab" (length 2), because
  // the length byte decides before the content does.
  EXPECT_EQ(der::SetOf({a, b, c}), der::Tlv(der::kSet, c + a + b));
  // A prefix sorts first.
  const std::string longer("\x30\x01\x00", 3), shorter("\x30\x01", 2);
  EXPECT_EQ(der::SetOf({longer, shorter}), der::Tlv(der::kSet, shorter + longer));
}

struct NumberCase {
  double value;
  const char* text;
};

// The cases expect at most four decimals, no trailing zeros and no sign on a value that rounds to
// zero. 72/25.4 = 2.834645... gives 2.8346, 595.27999 rounds to 595.28, and -0.00001 becomes 0.
TEST(StampPdfSyntax, NumbersWithoutExponentOrLocale) {
  const NumberCase cases[] = {{0, "0"},
                              {12.5, "12.5"},
                              {-3, "-3"},
                              {0.0001, "0.0001"},
                              {-0.00001, "0"},
                              {1e9, "1000000000"},
                              {72.0 / 25.4, "2.8346"},
                              {595.27999, "595.28"}};
  // A locale with a decimal comma, where the system has one.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Where the German locale exists, printf-style formatting would write 12,5 here, so a pass shows
  // FormatNumber ignores LC_NUMERIC.
  for (const NumberCase& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
  // old is null when the locale is absent; setlocale then changed nothing, so there is nothing to
  // reset.
  if (old != nullptr) std::setlocale(LC_NUMERIC, "C");
}

TEST(StampPdfSyntax, Utf8Checks) {
  for (const char* good : {"", "abc", "\xC3\xBC", "\xE2\x80\x93", "\xF0\x9F\x94\x8F"}) {
    // The accepted strings cover one- to four-byte sequences as well as the empty string.
    EXPECT_TRUE(IsUtf8(good)) << good;
  }
  for (const char* bad :
       {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\x80"}) {
    EXPECT_FALSE(IsUtf8(bad)) << bad;
  }
}

// qpdf parses each text string back to the UTF-8 it came from.
TEST(StampPdfSyntax, TextStringsReadBackByQpdf) {
  // Parentheses and backslashes must be escaped inside a PDF literal string, and the non-ASCII
  // entries need more than one byte per character. Each entry therefore takes a different path
  // through TextString, and the empty text must read back as empty.
  for (const char* text : {"plain", "(nested) \\ back", "tab\there",
                           "\xC3\xBC"
                           "ber",
                           "\xE5\x90\x8C\xE6\x84\x8F", "\xF0\x9F\x94\x8F seal", ""}) {
    const std::string pdf = TextString(text);
    EXPECT_EQ(QPDFObjectHandle::parse(pdf).getUTF8Value(), text) << pdf;
  }
}

// Time zero checks that the formatter works in UTC, writing a zero offset whatever the machine's
// local zone is.
TEST(StampPdfSyntax, DateInUtc) { EXPECT_EQ(DateString(0), "(D:19700101000000+00'00')"); }

struct TailCase {
  const char* name;
  std::string document;
  bool found;
  int64_t offset;
  bool is_stream;
};

TEST(StampPdfTail, FindsTheLastSection) {
  // table_at is the length of this minimal body, so every valid case places its cross-reference
  // section directly after it.
  const std::string body = "%PDF-1.7\n1 0 obj\n<<>>\nendobj\n";
  const int64_t table_at = static_cast<int64_t>(body.size());
  // In LastOfTwo, the earlier startxref points at 9 and only the final one is used.
  // KeywordTooEarly shows the keyword is looked for only near the end, so 2000 trailing bytes put
  // it out of reach. NoNumber, BeyondTheEnd and PointsAtNothing show the offset must parse, lie
  // inside the document and land on a section; offset 3 falls inside the header.
  const TailCase cases[] = {
      {"Table",
       body + "xref\n0 1\n0000000000 65535 f \ntrailer\n<<>>\nstartxref\n" +
           std::to_string(table_at) + "\n%%EOF\n",
       true, table_at, false},
      {"Stream",
       body + "2 0 obj\n<</Type/XRef>>\nstartxref\n" + std::to_string(table_at) + "\n%%EOF", true,
       table_at, true},
      {"LastOfTwo",
       body + "xref\nstartxref\n9\nxref\nstartxref\n" + std::to_string(table_at) + "\n%%EOF", true,
       table_at, false},
      {"NoKeyword", body, false, 0, false},
      {"NoNumber", body + "startxref\n%%EOF", false, 0, false},
      {"BeyondTheEnd", body + "startxref\n99999\n%%EOF", false, 0, false},
      {"PointsAtNothing", body + "startxref\n3\n%%EOF", false, 0, false},
      {"KeywordTooEarly",
       body + "xref\nstartxref\n" + std::to_string(table_at) + "\n%%EOF\n" + std::string(2000, ' '),
       false, 0, false},
  };
  for (const TailCase& c : cases) {
    LastSection section;
    EXPECT_EQ(FindLastSection(c.document, &section), c.found) << c.name;
    // Offset and kind are checked only for sections that were found.
    if (!c.found) continue;
    EXPECT_EQ(section.offset, c.offset) << c.name;
    EXPECT_EQ(section.is_stream, c.is_stream) << c.name;
  }
  // FindHeader returns the header's offset even after leading junk. It gives -1 when the header
  // starts beyond the first 1024 bytes, or when only "%PDF" is present.
  EXPECT_EQ(FindHeader("%PDF-1.4"), 0);
  EXPECT_EQ(FindHeader("xx%PDF-1.4"), 2);
  EXPECT_EQ(FindHeader(std::string(1025, ' ') + "%PDF-1.4"), -1);
  EXPECT_EQ(FindHeader("%PDF"), -1);
}

struct RotationCase {
  int rotation;
  Rect expected;  // page coordinates of the shown box (10, 20, 40 x 30)
};

// A 200 x 100 visible area at (50, 60).
TEST(StampPageGeometry, ShownBoxToPageCoordinates) {
  const Rect visible{50, 60, 250, 160};
  const Rect shown{10, 20, 50, 50};
  // At rotation 0 the box is shifted by the area's corner: 10+50 and 20+60 give (60, 80). At 90,
  // page x is right edge 250 minus shown y, so 250-50 to 250-20 gives 200 to 230; page y is bottom
  // 60 plus shown x, giving 70 to 110. At 180 both axes are mirrored: x from 250-50 to 250-10, y
  // from 160-50 to 160-20. At 270, page x is 50 plus shown y and page y is 160 minus shown x.
  const RotationCase cases[] = {
      {0, {60, 80, 100, 110}},
      // Shown 100 x 200: its lower-left is the page's lower-right.
      {90, {200, 70, 230, 110}},
      {180, {200, 110, 240, 140}},
      {270, {70, 110, 100, 150}},
  };
  for (const RotationCase& c : cases) {
    Rect page{};
    ASSERT_TRUE(PageBoxFromShownBox(visible, c.rotation, shown, &page)) << c.rotation;
    EXPECT_DOUBLE_EQ(page.left, c.expected.left) << c.rotation;
    EXPECT_DOUBLE_EQ(page.bottom, c.expected.bottom) << c.rotation;
    EXPECT_DOUBLE_EQ(page.right, c.expected.right) << c.rotation;
    EXPECT_DOUBLE_EQ(page.top, c.expected.top) << c.rotation;
  }
  Rect ignored{};
  // Edges count as inside. At 90 the shown area is 100 wide and 200 high, so a box reaching y 200
  // fits, but one reaching x 101 does not. At 0, a box reaching x 210 passes the 200 width.
  EXPECT_FALSE(PageBoxFromShownBox(visible, 0, Rect{190, 0, 210, 10}, &ignored));
  EXPECT_TRUE(PageBoxFromShownBox(visible, 90, Rect{0, 190, 10, 200}, &ignored));
  EXPECT_FALSE(PageBoxFromShownBox(visible, 90, Rect{0, 0, 101, 10}, &ignored));
  // Rotations are reduced modulo 360 to 0, 90, 180 or 270, and a value that is no multiple of 90,
  // such as 45, becomes 0.
  EXPECT_EQ(NormalizedRotation(-90), 270);
  EXPECT_EQ(NormalizedRotation(450), 90);
  EXPECT_EQ(NormalizedRotation(45), 0);
}

// The decoded picture equals what was encoded, colours within |slack|
// (alpha 0 pixels compared by alpha only).
void ExpectSamePicture(const RgbaImage& got, const Picture& want, int slack = 0) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  // rgba holds four bytes per pixel, so i steps one pixel at a time and i / 4 identifies the pixel
  // in a failure message.
  for (size_t i = 0; i < want.rgba.size(); i += 4) {
    ASSERT_EQ(got.rgba[i + 3], want.rgba[i + 3]) << "pixel " << i / 4;
    if (want.rgba[i + 3] == 0) continue;
    for (size_t c = 0; c < 3; ++c) {
      ASSERT_NEAR(got.rgba[i + c], want.rgba[i + c], slack) << "pixel " << i / 4;
    }
  }
}

// PNGs of other colour types and depths, written by libpng's encoder.
std::string PngOfFormat(const Picture& picture, png_uint_32 format) {
  // Converted by reading the RGBA file into libpng's chosen format.
  std::string rgba_png = EncodePng(picture);
  // libpng's simplified API reads the RGBA file and is asked for the target format, so libpng
  // performs the conversion.
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&in, rgba_png.data(), rgba_png.size());
  in.format = format;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(in));
  std::vector<unsigned char> colormap(PNG_IMAGE_COLORMAP_SIZE(in));
  png_image_finish_read(&in, nullptr, pixels.data(), 0, colormap.data());
  // The writer needs opaque cleared; width, height, format and colormap entry count carry over
  // from the read.
  in.opaque = nullptr;
  png_alloc_size_t size = 0;
  // The first write, given a null buffer, only reports in size how many bytes are needed. The
  // second writes into a buffer of that size, and the resize trims to what was actually written.
  png_image_write_to_memory(&in, nullptr, &size, 0, pixels.data(), 0, colormap.data());
  std::string out(size, '\0');
  png_image_write_to_memory(&in, &out[0], &size, 0, pixels.data(), 0, colormap.data());
  out.resize(size);
  return out;
}

TEST(StampSealImage, PngFormatsDecodeToTheSamePicture) {
  const Picture disc = RedDisc(24);
  // A palette quantizes colours a little.
  const struct {
    png_uint_32 format;
    int slack;
  } formats[] = {
      {PNG_FORMAT_RGBA, 0}, {PNG_FORMAT_RGBA_COLORMAP, 32}, {PNG_FORMAT_LINEAR_RGB_ALPHA, 1}};
  for (const auto& f : formats) {
    const std::string png = PngOfFormat(disc, f.format);
    RgbaImage image;
    ASSERT_TRUE(DecodeSealImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &image))
        << f.format;
    ExpectSamePicture(image, disc, f.slack);
  }
  // Gray with alpha keeps where the disc is.
  const std::string gray = PngOfFormat(disc, PNG_FORMAT_GA);
  RgbaImage image;
  ASSERT_TRUE(DecodeSealImage(reinterpret_cast<const uint8_t*>(gray.data()), gray.size(), &image));
  // Only alpha is compared, since gray cannot hold the disc's red.
  for (size_t i = 0; i < disc.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i + 3], disc.rgba[i + 3]);
}

TEST(StampSealImage, GifFirstFrameOnItsScreen) {
  const Picture disc = RedDisc(24);
  for (const bool interlace : {false, true}) {
    // Both a plain frame and an interlaced frame must decode to rows in top-to-bottom order.
    const std::string gif = EncodeGif(disc, interlace, 0);
    RgbaImage image;
    ASSERT_TRUE(DecodeSealImage(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), &image));
    ExpectSamePicture(image, disc);
  }
  // A frame short of the screen: the border is transparent.
  const std::string inset = EncodeGif(disc, false, 3);
  RgbaImage image;
  ASSERT_TRUE(
      DecodeSealImage(reinterpret_cast<const uint8_t*>(inset.data()), inset.size(), &image));
  // The image takes the 24-pixel screen size. With an inset of 3, the border covers coordinates 0
  // to 2 and 21 to 23 on each axis.
  ASSERT_EQ(image.width, 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const bool border = x < 3 || y < 3 || x >= 21 || y >= 21;
      const size_t i = (static_cast<size_t>(y) * 24 + x) * 4;
      if (border) {
        ASSERT_EQ(image.rgba[i + 3], 0) << x << "," << y;
      } else {
        ASSERT_EQ(image.rgba[i + 3], disc.rgba[i + 3]) << x << "," << y;
      }
    }
  }
}

TEST(StampSealImage, RefusesWhatIsNoImage) {
  // A signature alone is not enough. An empty buffer, a bare GIF prefix and a PNG signature with
  // nothing after it are refused just like a foreign format.
  for (const std::string& bytes : {std::string(), std::string("GIF8"),
                                   std::string("\x89PNG\r\n\x1a\n", 8), std::string("BM....")}) {
    RgbaImage image;
    EXPECT_FALSE(
        DecodeSealImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image));
  }
  // Width 8192 with height 2048 passes, one more on either side is refused, and a zero side is
  // refused.
  EXPECT_TRUE(ImageSizeAllowed(8192, 2048));
  EXPECT_FALSE(ImageSizeAllowed(8193, 1));
  EXPECT_FALSE(ImageSizeAllowed(8192, 2049));
  EXPECT_FALSE(ImageSizeAllowed(0, 5));
}

}  // namespace
}  // namespace sealstamp
