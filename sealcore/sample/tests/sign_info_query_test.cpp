// QENExtractSignInfoItem and QENExtractAllSignInfo over samples written by
// the independent writer, so that decoding and copying are checked together.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sample_oracle.h"
#include "sealcore.h"
#include "test_support/scoped_locale.h"

namespace {

using oracle::Bytes;
using test_support::ScopedLocale;

// Fill byte for every output buffer, so that any byte the call writes, or a byte written past an
// item, shows up as a changed value.
constexpr uint8_t kUntouched = 0xEE;

// Image "GIF89" (R0lGODk[), certificate 01 02 03 (AQID).
const Bytes kSample = oracle::SealDocument(
    "<SignInfo>\n"
    "    <UserName>Li Lei</UserName>\n"
    "    <PIN>123456</PIN>\n"
    "    <Image type=\"gif\" width=\"-5\" height=\"1234\">R0lGODk[</Image>\n"
    "    <Cert certType=\"7\">AQID</Cert>\n"
    "</SignInfo>\n");

// One query against kSample. The cases show the copy rule: when the capacity is below the item's
// length, nothing is written and the length stays as passed; otherwise the item is written and the
// length becomes its size. For example, item 1 with size 6 writes nothing and keeps 6, while size
// 7 writes "Li Lei" and its zero and reports 7.
struct ItemCase {
  int item;
  int size;           // *outLength on entry
  std::string bytes;  // what must be written ("" = nothing)
  int outLength;      // *outLength afterwards
};

// Keeps the terminating zero, so Z("Li Lei") is 7 bytes, the length the call reports for text
// items.
std::string Z(const char* s) { return std::string(s, std::strlen(s) + 1); }

// Case names that ctest can list the same way every time (the default
// printer dumps the struct's bytes, padding and string pointer included).
void PrintTo(const ItemCase& c, std::ostream* os) {
  *os << "item " << c.item << ", size " << c.size;
}

// The member holds the C.UTF-8 locale for the whole of each parameterised case.
class ItemQuery : public ::testing::TestWithParam<ItemCase> {
  ScopedLocale locale_{"C.UTF-8"};
};

TEST_P(ItemQuery, CopyRules) {
  const ItemCase& c = GetParam();
  // 64 bytes is more than any item of kSample needs, so the byte right after the expected bytes
  // can always be checked.
  std::vector<uint8_t> out(64, kUntouched);
  int length = c.size;
  ASSERT_EQ(
      QENExtractSignInfoItem(kSample.data(), int(kSample.size()), c.item, out.data(), &length), 1);
  EXPECT_EQ(length, c.outLength);
  EXPECT_EQ(std::string(out.begin(), out.begin() + c.bytes.size()), c.bytes);
  // With an empty expectation this checks out[0], which proves that nothing at all was written.
  EXPECT_EQ(out[c.bytes.size()], kUntouched) << "wrote past the item";
}

// Items 1 and 2 come back as text with a zero, and 3 and 7 as raw bytes with no terminator. Items
// 4, 5 and 8 come back as decimal text with a zero, so "-5" needs 3 bytes. Item 6 writes nothing
// here. Items 0, 9, -3 and INT_MAX still return 1 but leave buffer and length alone, as do the
// capacities 0 and -1.
INSTANTIATE_TEST_SUITE_P(OneSample, ItemQuery,
                         ::testing::Values(ItemCase{1, 6, "", 6}, ItemCase{1, 7, Z("Li Lei"), 7},
                                           ItemCase{1, 64, Z("Li Lei"), 7}, ItemCase{1, 0, "", 0},
                                           ItemCase{1, -1, "", -1}, ItemCase{2, 6, "", 6},
                                           ItemCase{2, 7, Z("123456"), 7}, ItemCase{3, 4, "", 4},
                                           ItemCase{3, 5, "GIF89", 5}, ItemCase{3, 64, "GIF89", 5},
                                           ItemCase{4, 2, "", 2}, ItemCase{4, 3, Z("-5"), 3},
                                           ItemCase{5, 4, "", 4}, ItemCase{5, 5, Z("1234"), 5},
                                           ItemCase{6, 64, "", 64}, ItemCase{7, 2, "", 2},
                                           ItemCase{7, 3, "\x01\x02\x03", 3}, ItemCase{8, 1, "", 1},
                                           ItemCase{8, 2, Z("7"), 2}, ItemCase{0, 64, "", 64},
                                           ItemCase{9, 64, "", 64}, ItemCase{-3, 64, "", 64},
                                           ItemCase{INT_MAX, 64, "", 64}));

// An Image element with no data is not the same as an unknown item: its length is set to 0 and
// nothing is written.
TEST(ItemQueryEdges, AbsentItemsAndWideCertificateTypes) {
  const Bytes sample =
      oracle::SealDocument("<SignInfo><Image width=\"1\"/><Cert certType=\"-123\"/></SignInfo>");
  std::vector<uint8_t> out(16, kUntouched);
  int length = 16;
  ASSERT_EQ(
      QENExtractSignInfoItem(sample.data(), int(sample.size()), ItemImage, out.data(), &length), 1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(out[0], kUntouched);

  // A type outside 0-9 goes out whole, and only into a buffer that holds it.
  length = 4;
  ASSERT_EQ(
      QENExtractSignInfoItem(sample.data(), int(sample.size()), ItemCertType, out.data(), &length),
      1);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(out[0], kUntouched);
  // "-123" and its zero take 5 bytes, so a capacity of 5 is the first that is written.
  length = 5;
  ASSERT_EQ(
      QENExtractSignInfoItem(sample.data(), int(sample.size()), ItemCertType, out.data(), &length),
      1);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data())), "-123");
  EXPECT_EQ(out[5], kUntouched);

  // With a null length pointer the call still returns 1.
  EXPECT_EQ(QENExtractSignInfoItem(sample.data(), int(sample.size()), ItemPIN, out.data(), nullptr),
            1);
}

// A one-item document, the item queried and the decimal text expected back.
struct NumberCase {
  const char* document;
  int item;
  std::string text;
};

// Numbers of every width go out whole: the buffer must hold text and zero.
TEST(ItemQueryEdges, NumbersOfEveryWidth) {
  // Both ends of the 32-bit range and a two-digit type, the widths that a fixed small text buffer
  // would cut.
  const NumberCase cases[] = {
      {"<S><Image height=\"-2147483648\"/></S>", ItemImageHeight, "-2147483648"},
      {"<S><Image width=\"2147483647\"/></S>", ItemImageWidth, "2147483647"},
      {"<S><Cert certType=\"10\"/></S>", ItemCertType, "10"},
      {"<S><Cert certType=\"-2147483648\"/></S>", ItemCertType, "-2147483648"},
  };
  for (const auto& c : cases) {
    const Bytes sample = oracle::SealDocument(c.document);
    // Text plus its zero, for example 12 for "-2147483648".
    const int fits = int(c.text.size()) + 1;
    std::vector<uint8_t> out(16, kUntouched);
    // One byte short first: nothing may be written and the length must stay as passed.
    int length = fits - 1;
    ASSERT_EQ(
        QENExtractSignInfoItem(sample.data(), int(sample.size()), c.item, out.data(), &length), 1);
    EXPECT_EQ(length, fits - 1) << c.document;
    EXPECT_EQ(out[0], kUntouched) << c.document;
    length = fits;
    ASSERT_EQ(
        QENExtractSignInfoItem(sample.data(), int(sample.size()), c.item, out.data(), &length), 1);
    EXPECT_EQ(length, fits) << c.document;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data())), c.text);
    // fits is at most 12, inside the 16-byte buffer.
    EXPECT_EQ(out[size_t(fits)], kUntouched) << c.document;
  }
}

// A name the narrow field cannot take comes back empty, as from extraction.
TEST(ItemQueryEdges, OverlongNameComesBackEmpty) {
  // A 20-letter name is expected to come back as an empty string of length 1, not as a shortened
  // name.
  const Bytes sample =
      oracle::SealDocument("<S><UserName>" + std::string(20, 'n') + "</UserName></S>");
  std::vector<uint8_t> out(32, kUntouched);
  int length = 32;
  ASSERT_EQ(
      QENExtractSignInfoItem(sample.data(), int(sample.size()), ItemUserName, out.data(), &length),
      1);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(out[0], 0);
  // Only the single zero byte is written.
  EXPECT_EQ(out[1], kUntouched);
}

// For each item the call returns 0 and leaves both the length and the buffer as they were.
TEST(ItemQueryEdges, UnreadableSampleWritesNothing) {
  const std::string text = "not a sample";
  std::vector<uint8_t> out(16, kUntouched);
  for (int item : {1, 3, 8}) {
    int length = 16;
    EXPECT_EQ(QENExtractSignInfoItem(reinterpret_cast<const uint8_t*>(text.data()),
                                     int(text.size()), item, out.data(), &length),
              0);
    EXPECT_EQ(length, 16);
  }
  EXPECT_EQ(out, std::vector<uint8_t>(16, kUntouched));
}

// Outputs for QENExtractAllSignInfo, filled with kUntouched and with the sentinels 64 and -1, so
// any output the call skips is visible. imageLength and certLength are capacities on entry.
struct AllOutputs {
  char userName[21];
  char pin[21];
  uint8_t image[64];
  uint8_t cert[64];
  int imageLength = 64, width = -1, height = -1, certLength = 64, certType = -1;
  AllOutputs() {
    std::memset(userName, kUntouched, sizeof userName);
    std::memset(pin, kUntouched, sizeof pin);
    std::memset(image, kUntouched, sizeof image);
    std::memset(cert, kUntouched, sizeof cert);
  }
  int Run(const Bytes& sample) {
    return QENExtractAllSignInfo(sample.data(), int(sample.size()), userName, pin, image,
                                 &imageLength, &width, &height, cert, &certLength, &certType);
  }
};

TEST(AllItems, FillsEveryOutput) {
  ScopedLocale locale("C.UTF-8");
  AllOutputs o;
  ASSERT_EQ(o.Run(kSample), 1);
  EXPECT_STREQ(o.userName, "Li Lei");
  // "Li Lei" fills indices 0 to 5 and its zero index 6, so index 7 shows that the rest of the name
  // field is not padded.
  EXPECT_EQ(uint8_t(o.userName[7]), kUntouched);
  EXPECT_STREQ(o.pin, "123456");
  EXPECT_EQ(o.imageLength, 5);
  EXPECT_EQ(std::string(o.image, o.image + 5), "GIF89");
  EXPECT_EQ(o.image[5], kUntouched);
  EXPECT_EQ(o.width, -5);
  EXPECT_EQ(o.height, 1234);
  EXPECT_EQ(o.certLength, 3);
  // The fourth byte checks that nothing follows the three certificate bytes.
  EXPECT_EQ(std::string(o.cert, o.cert + 4), "\x01\x02\x03\xEE");
  EXPECT_EQ(o.certType, 7);
}

// Capacities equal to the item sizes (5 and 3) are enough, because raw items need no terminator.
TEST(AllItems, ExactSizesAndAbsentItems) {
  AllOutputs o;
  o.imageLength = 5;
  o.certLength = 3;
  ASSERT_EQ(o.Run(kSample), 1);
  EXPECT_EQ(o.imageLength, 5);
  EXPECT_EQ(std::string(o.image, o.image + 5), "GIF89");
  EXPECT_EQ(o.certLength, 3);
  EXPECT_EQ(o.cert[2], 3);

  // No image, and a certificate type without certificate bytes.
  const Bytes bare = oracle::SealDocument("<S><Cert certType=\"4\"/></S>");
  AllOutputs b;
  ASSERT_EQ(b.Run(bare), 1);
  // A missing image sets its length to 0 and writes nothing, while the certificate type is still
  // read without certificate bytes.
  EXPECT_EQ(b.imageLength, 0);
  EXPECT_EQ(b.image[0], kUntouched);
  EXPECT_EQ(b.certLength, 0);
  EXPECT_EQ(b.cert[0], kUntouched);
  EXPECT_EQ(b.certType, 4);
}

// Capacities one short skip only those items and leave their lengths as passed; the other outputs,
// such as certType, are still filled.
TEST(AllItems, ItemsThatDoNotFitAreSkipped) {
  AllOutputs o;
  o.imageLength = 4;
  o.certLength = 2;
  ASSERT_EQ(o.Run(kSample), 1);
  EXPECT_EQ(o.imageLength, 4);
  EXPECT_EQ(o.image[0], kUntouched);
  EXPECT_EQ(o.certLength, 2);
  EXPECT_EQ(o.cert[0], kUntouched);
  EXPECT_EQ(o.certType, 7);
}

// With type 0 the certificate bytes are not copied and certLength keeps its 64, although certType
// reports 0.
TEST(AllItems, CertificateOfTypeZeroIsNotReturned) {
  const Bytes sample = oracle::SealDocument("<S><Cert certType=\"0\">AQID</Cert></S>");
  AllOutputs o;
  ASSERT_EQ(o.Run(sample), 1);
  EXPECT_EQ(o.certLength, 64);
  EXPECT_EQ(o.cert[0], kUntouched);
  EXPECT_EQ(o.certType, 0);
}

// With only the two text outputs given and every other pointer null, the call still returns 1 and
// fills both strings.
TEST(AllItems, OnlyTextsWhenOptionalPointersAreNull) {
  char userName[21], pin[21];
  ASSERT_EQ(QENExtractAllSignInfo(kSample.data(), int(kSample.size()), userName, pin, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_STREQ(userName, "Li Lei");
  EXPECT_STREQ(pin, "123456");
  // An image buffer without its length, or the other way round, is left alone.
  AllOutputs o;
  // A buffer without its length, or a length without its buffer, makes the call use neither.
  ASSERT_EQ(QENExtractAllSignInfo(kSample.data(), int(kSample.size()), o.userName, o.pin, o.image,
                                  nullptr, nullptr, nullptr, nullptr, &o.certLength, nullptr),
            1);
  EXPECT_EQ(o.image[0], kUntouched);
  EXPECT_EQ(o.certLength, 64);
}

// Dropping the last three bytes is expected to make the call return 0 with every output at its
// initial value.
TEST(AllItems, UnreadableSampleLeavesEveryOutput) {
  Bytes broken = kSample;
  broken.resize(broken.size() - 3);
  AllOutputs o;
  EXPECT_EQ(o.Run(broken), 0);
  // A second fresh set supplies the untouched name and PIN bytes to compare against.
  AllOutputs fresh;
  EXPECT_EQ(0, std::memcmp(o.userName, fresh.userName, sizeof o.userName));
  EXPECT_EQ(0, std::memcmp(o.pin, fresh.pin, sizeof o.pin));
  EXPECT_EQ(o.image[0], kUntouched);
  EXPECT_EQ(o.imageLength, 64);
  EXPECT_EQ(o.width, -1);
  EXPECT_EQ(o.height, -1);
  EXPECT_EQ(o.certLength, 64);
  EXPECT_EQ(o.certType, -1);
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Queries decode as QENExtractSignInfo does, rejections included.
TEST(AllItems, OversizedItemsAreRejected) {
  // Decoded sizes: a PIN of 21 characters, an image of 4097 base64 groups (12291 bytes) and a
  // certificate of 683 groups (2049 bytes). The last document is more than 1 MiB of text.
  const std::string documents[] = {
      "<S><PIN>" + std::string(21, 'p') + "</PIN></S>",
      "<S><Image>" + Repeat("AAAA", 4097) + "</Image></S>",
      "<S><Cert>" + Repeat("AAAA", 683) + "</Cert></S>",
      "<a>" + std::string(1 << 20, 'x') + "</a>",
  };
  for (const auto& doc : documents) {
    const Bytes sample = oracle::SealDocument(doc);
    AllOutputs o;
    // The same rejection has to come from both entry points: the whole-record call and the PIN
    // query each return 0 and leave the length as it was.
    EXPECT_EQ(o.Run(sample), 0) << doc.substr(0, 12);
    EXPECT_EQ(o.imageLength, 64);
    std::vector<uint8_t> out(64, kUntouched);
    int length = 64;
    EXPECT_EQ(
        QENExtractSignInfoItem(sample.data(), int(sample.size()), ItemPIN, out.data(), &length), 0);
    EXPECT_EQ(length, 64);
  }
}

}  // namespace
