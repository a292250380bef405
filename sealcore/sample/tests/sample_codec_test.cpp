// Signature samples through QENCreateSIGN and QENExtractSignInfo, checked
// against an independent writer and reader (OpenSSL's SM4 and zlib).
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sample_oracle.h"
#include "sealcore.h"
#include "sample/byte_buffer.h"
#include "sample/sign_document.h"
#include "test_support/guard_page.h"
#include "test_support/hex.h"
#include "test_support/narrow_text.h"
#include "test_support/scoped_locale.h"

namespace {

using oracle::Bytes;
using test_support::ScopedLocale;

std::string Fixture(const char* name) {
  std::ifstream in(std::string(SAMPLE_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::unique_ptr<SignInfoRecord> NewRecord(uint8_t fill = 0) {
  auto r = std::make_unique<SignInfoRecord>();
  std::memset(r.get(), fill, sizeof *r);
  return r;
}

Bytes Create(const SignInfoRecord& info, int* rc = nullptr) {
  Bytes out(64 * 1024);
  int length = static_cast<int>(out.size());
  const int r = QENCreateSIGN(&info, out.data(), &length);
  if (rc) *rc = r;
  out.resize(r == 0 ? static_cast<size_t>(length) : 0);
  return out;
}

int Extract(const Bytes& sample, SignInfoRecord* info) {
  return QENExtractSignInfo(sample.data(), static_cast<int>(sample.size()), info);
}

std::unique_ptr<SignInfoRecord> ImagelessRecord() {
  auto r = NewRecord();
  std::strcpy(r->UserName, "Li Lei");
  std::strcpy(r->PIN, "123456");
  r->ImageWidth = 100;
  r->ImageHeight = 50;
  return r;
}

// Its name is 张三 in the narrow code set of the fixture's locale (UTF-8 on
// POSIX systems, the ANSI code page on Windows), so that the document holds
// it in UTF-8 as full.xml does.
std::unique_ptr<SignInfoRecord> FullRecord() {
  auto r = NewRecord();
  std::strcpy(r->UserName, test_support::NarrowFromUtf8("\xe5\xbc\xa0\xe4\xb8\x89").c_str());
  std::strcpy(r->PIN, "a<b>&\"'\t&#x41;");
  const uint8_t gif[] = {'G', 'I', 'F', '8', '9'};
  std::memcpy(r->Image, gif, sizeof gif);
  r->ImageLength = sizeof gif;
  r->ImageWidth = -1;
  r->ImageHeight = INT_MAX;
  r->Cert[0] = 0xFB;
  r->Cert[1] = 0xFF;
  r->CertLength = 2;
  r->CertType = INT_MIN;
  return r;
}

class SampleTest : public ::testing::Test {
  ScopedLocale locale_{"C.UTF-8"};
};

// ---------------------------------------------------------------------------
// The document, byte for byte

TEST_F(SampleTest, DocumentTextOfAnImagelessRecord) {
  EXPECT_EQ(oracle::OpenSample(Create(*ImagelessRecord())), Fixture("imageless.xml"));
}

TEST_F(SampleTest, DocumentTextOfAFullRecord) {
  EXPECT_EQ(oracle::OpenSample(Create(*FullRecord())), Fixture("full.xml"));
}

TEST_F(SampleTest, DocumentTextOfAnEmptyRecord) {
  EXPECT_EQ(oracle::OpenSample(Create(*NewRecord())), Fixture("empty.xml"));
}

// The cipher layer covers whole blocks only: the sample's tail past the last
// whole block is the tail of the zlib stream itself.
TEST_F(SampleTest, LayersAreZlibLevel9UnderTheSampleKey) {
  const std::string doc = Fixture("full.xml");
  const Bytes sample = Create(*FullRecord());
  EXPECT_EQ(sample, oracle::SealDocument(doc));
  uLongf size = compressBound(doc.size());
  Bytes z(size);
  ASSERT_EQ(compress2(z.data(), &size, reinterpret_cast<const Bytef*>(doc.data()), doc.size(), 9),
            Z_OK);
  z.resize(size);
  ASSERT_EQ(sample.size(), z.size());
  const size_t whole = z.size() / 16 * 16;
  EXPECT_TRUE(std::equal(z.begin() + whole, z.end(), sample.begin() + whole));
  EXPECT_FALSE(std::equal(z.begin(), z.begin() + 16, sample.begin()));
}

// ---------------------------------------------------------------------------
// Reading samples written by another writer

TEST_F(SampleTest, ReadsAFullSampleOfAnotherWriter) {
  auto info = NewRecord();
  ASSERT_EQ(Extract(oracle::SealDocument(Fixture("full.xml")), info.get()), 1);
  auto expected = FullRecord();
  EXPECT_STREQ(info->UserName, expected->UserName);
  EXPECT_STREQ(info->PIN, expected->PIN);
  EXPECT_EQ(info->ImageLength, 5);
  EXPECT_EQ(0, std::memcmp(info->Image, expected->Image, 5));
  EXPECT_EQ(info->CertLength, 2);
  EXPECT_EQ(0, std::memcmp(info->Cert, expected->Cert, 2));
  EXPECT_EQ(info->ImageWidth, -1);
  EXPECT_EQ(info->ImageHeight, INT_MAX);
  EXPECT_EQ(info->CertType, INT_MIN);
}

struct ReadCase {
  const char* name;
  std::string document;
  const char* userName;
  const char* pin;
  int32_t width, height, certType, imageLength;
};

// Documents as other writers and hand edits produce them.
TEST_F(SampleTest, ReadsVariantDocuments) {
  const ReadCase cases[] = {
      {"other root name", "<Root><UserName>x</UserName><PIN>p</PIN></Root>", "x", "p", 0, 0, 0, 0},
      {"names are case-sensitive", "<SignInfo><username>x</username><Pin>p</Pin></SignInfo>", "",
       "", 0, 0, 0, 0},
      {"white space condensed", "<S><PIN>  a \t\r\n b  </PIN></S>", "", "a b", 0, 0, 0, 0},
      {"decimal and hex references", "<S><PIN>&#65;&#x42;&amp;#x43;</PIN></S>", "", "AB&#x43;", 0,
       0, 0, 0},
      {"pass-through writers' &#x", "<S><PIN>&#x41;</PIN></S>", "", "A", 0, 0, 0, 0},
      {"attributes scanned as %d", "<S><Image width=\" +12px\" height=\"-7\"/></S>", "", "", 12, -7,
       0, 0},
      {"attribute without digits", "<S><Image width=\"px\" height=\"\"/><Cert certType=\"3\"/></S>",
       "", "", 0, 0, 3, 0},
      {"image text is decoded", "<S><Image>YWJj</Image></S>", "", "", 0, 0, 0, 3},
      {"parse error keeps what came before", "<S><PIN>p</PIN><Image width=\"1\" width=\"2\"/></S>",
       "", "p", 1, 0, 0, 0},
      {"first element of a name wins", "<S><PIN>one</PIN><PIN>two</PIN></S>", "", "one", 0, 0, 0,
       0},
      {"element with a child element first has no text", "<S><PIN><b/>x</PIN></S>", "", "", 0, 0, 0,
       0},
  };
  for (const auto& c : cases) {
    auto info = NewRecord();
    ASSERT_EQ(Extract(oracle::SealDocument(c.document), info.get()), 1) << c.name;
    EXPECT_STREQ(info->UserName, c.userName) << c.name;
    EXPECT_STREQ(info->PIN, c.pin) << c.name;
    EXPECT_EQ(info->ImageWidth, c.width) << c.name;
    EXPECT_EQ(info->ImageHeight, c.height) << c.name;
    EXPECT_EQ(info->CertType, c.certType) << c.name;
    EXPECT_EQ(info->ImageLength, c.imageLength) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Round trips

TEST_F(SampleTest, RoundTripsIntegerExtremesAndBinaryItems) {
  const int32_t values[] = {INT_MIN, -1, 0, 1, INT_MAX};
  for (int32_t v : values) {
    auto in = NewRecord();
    std::strcpy(in->UserName, "n");
    in->ImageWidth = v;
    in->ImageHeight = -v - 1;
    in->CertType = v;
    const Bytes image = test_support::RandomBytes(SEALCORE_IMAGE_SIZE, static_cast<uint32_t>(v));
    const Bytes cert = test_support::RandomBytes(SEALCORE_CERT_SIZE, static_cast<uint32_t>(v) + 1);
    std::memcpy(in->Image, image.data(), image.size());
    std::memcpy(in->Cert, cert.data(), cert.size());
    in->ImageLength = SEALCORE_IMAGE_SIZE;
    in->CertLength = SEALCORE_CERT_SIZE;
    auto out = NewRecord();
    ASSERT_EQ(Extract(Create(*in), out.get()), 1);
    EXPECT_EQ(0, std::memcmp(in.get(), out.get(), sizeof *in)) << v;
  }
}

TEST_F(SampleTest, PasswordBytesAreKeptAsTheyAre) {
  auto in = NewRecord();
  std::strcpy(in->PIN, "\x80\xa9\xff pass\x01\x1f");
  auto out = NewRecord();
  ASSERT_EQ(Extract(Create(*in), out.get()), 1);
  EXPECT_STREQ(out->PIN, in->PIN);
}

// Text that looks like a character reference must survive: an escaping
// rule that let "&#x" pass would turn "&#x41;" into "A" on the way back.
TEST_F(SampleTest, TextThatLooksLikeAReferenceSurvives) {
  auto in = NewRecord();
  std::strcpy(in->UserName, "&#x41;&#65;&amp;");
  std::strcpy(in->PIN, "&#x41;");
  auto out = NewRecord();
  ASSERT_EQ(Extract(Create(*in), out.get()), 1);
  EXPECT_STREQ(out->UserName, "&#x41;&#65;&amp;");
  EXPECT_STREQ(out->PIN, "&#x41;");
}

TEST_F(SampleTest, PasswordWhiteSpaceIsCondensed) {
  auto in = NewRecord();
  std::strcpy(in->PIN, "  a  b  ");
  auto out = NewRecord();
  ASSERT_EQ(Extract(Create(*in), out.get()), 1);
  EXPECT_STREQ(out->PIN, "a b");
}

TEST_F(SampleTest, NameOfTwentyBytesIsWrittenButNotTakenBack) {
  auto in = NewRecord();
  std::memset(in->UserName, 'n', 20);
  const Bytes sample = Create(*in);
  EXPECT_NE(oracle::OpenSample(sample).find(std::string(20, 'n')), std::string::npos);
  auto out = NewRecord(0x11);
  ASSERT_EQ(Extract(sample, out.get()), 1);
  EXPECT_STREQ(out->UserName, "");

  in->UserName[19] = 0;
  ASSERT_EQ(Extract(Create(*in), out.get()), 1);
  EXPECT_STREQ(out->UserName, std::string(19, 'n').c_str());
}

// Extraction writes what the sample supplies and nothing more.
TEST_F(SampleTest, BytesTheSampleDoesNotSupplyAreLeftAlone) {
  auto out = NewRecord(0xAB);
  ASSERT_EQ(Extract(Create(*ImagelessRecord()), out.get()), 1);
  EXPECT_STREQ(out->UserName, "Li Lei");
  EXPECT_EQ(static_cast<uint8_t>(out->UserName[7]), 0xAB);
  EXPECT_EQ(static_cast<uint8_t>(out->PIN[7]), 0xAB);
  EXPECT_EQ(out->ImageLength, 0);
  EXPECT_EQ(out->CertLength, 0);
  EXPECT_EQ(out->Image[0], 0xAB);
  EXPECT_EQ(out->Cert[SEALCORE_CERT_SIZE - 1], 0xAB);

  auto full = FullRecord();
  ASSERT_EQ(Extract(Create(*full), out.get()), 1);
  EXPECT_EQ(out->Image[5], 0xAB);
  EXPECT_EQ(out->Cert[2], 0xAB);
}

// An unterminated field is read no further than its twentieth byte.
TEST_F(SampleTest, UnterminatedFieldsStayInsideTheirArrays) {
  auto in = NewRecord();
  std::memset(in->UserName, 'u', sizeof in->UserName);
  std::memset(in->PIN, 'p', sizeof in->PIN);
  const std::string doc = oracle::OpenSample(Create(*in));
  EXPECT_NE(doc.find("<PIN>" + std::string(20, 'p') + "</PIN>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<UserName>" + std::string(20, 'u') + "</UserName>"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Sizes and failures

TEST_F(SampleTest, OutLengthBoundary) {
  const Bytes sample = Create(*FullRecord());
  Bytes out(sample.size(), 0xEE);
  int length = static_cast<int>(sample.size()) - 1;
  EXPECT_EQ(QENCreateSIGN(FullRecord().get(), out.data(), &length), -1);
  EXPECT_EQ(length, static_cast<int>(sample.size()) - 1);
  EXPECT_EQ(out, Bytes(sample.size(), 0xEE));
  length = static_cast<int>(sample.size());
  EXPECT_EQ(QENCreateSIGN(FullRecord().get(), out.data(), &length), 0);
  EXPECT_EQ(length, static_cast<int>(sample.size()));
  EXPECT_EQ(out, sample);
  length = -5;
  EXPECT_EQ(QENCreateSIGN(FullRecord().get(), out.data(), &length), -1);
}

TEST_F(SampleTest, OversizedLengthsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    int32_t imageLength, certLength;
  } const cases[] = {{SEALCORE_IMAGE_SIZE + 1, 0}, {0, SEALCORE_CERT_SIZE + 1}, {INT_MAX, INT_MAX}};
  for (const auto& c : cases) {
    auto in = FullRecord();
    in->ImageLength = c.imageLength;
    in->CertLength = c.certLength;
    Bytes out(1000, 0xEE);
    int length = 1000;
    EXPECT_EQ(QENCreateSIGN(in.get(), out.data(), &length), QEN_SIGN_INVALID_RECORD);
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(out, Bytes(1000, 0xEE));
  }
  int length = 1000;
  EXPECT_EQ(QENCreateSIGN(nullptr, nullptr, &length), QEN_SIGN_INVALID_RECORD);
  EXPECT_EQ(QENCreateSIGN(FullRecord().get(), nullptr, nullptr), QEN_SIGN_INVALID_RECORD);
}

TEST_F(SampleTest, NegativeLengthsMeanAbsentItems) {
  auto in = FullRecord();
  in->ImageLength = -1;
  in->CertLength = INT_MIN;
  const std::string doc = oracle::OpenSample(Create(*in));
  EXPECT_NE(doc.find("<Image type=\"gif\" width=\"-1\" height=\"2147483647\" />"),
            std::string::npos);
  EXPECT_NE(doc.find("<Cert certType=\"-2147483648\" />"), std::string::npos);
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Bytes that are not a readable sample leave the record as it was.
TEST_F(SampleTest, UnreadableSamplesLeaveTheRecordUntouched) {
  Bytes good = Create(*FullRecord());
  Bytes truncated(good.begin(), good.end() - 5);
  Bytes flipped = good;
  flipped[flipped.size() / 2] ^= 0x01;
  const std::string text = "just a text file, not a sample\n";
  const std::string oneMiB = "<a>" + std::string((1 << 20) - 7, 'x') + "</a>";
  struct Case {
    const char* name;
    Bytes bytes;
  } const cases[] = {
      {"plain text", Bytes(text.begin(), text.end())},
      {"truncated", truncated},
      {"one bit flipped", flipped},
      {"no element", oracle::SealDocument("only text, no element")},
      {"empty document", oracle::SealDocument("")},
      {"password over 20 bytes",
       oracle::SealDocument("<S><PIN>" + std::string(21, 'p') + "</PIN></S>")},
      {"image over 12288 bytes",
       oracle::SealDocument("<S><Image>" + Repeat("AAAA", 4097) + "</Image></S>")},
      {"certificate over 2048 bytes",
       oracle::SealDocument("<S><Cert>" + Repeat("AAAA", 683) + "</Cert></S>")},
      {"document over 1 MiB", oracle::SealDocument(oneMiB + "x")},
  };
  for (const auto& c : cases) {
    auto info = NewRecord(0x5C);
    EXPECT_EQ(Extract(c.bytes, info.get()), 0) << c.name;
    EXPECT_EQ(*NewRecord(0x5C).get()->UserName, info->UserName[0]) << c.name;
    EXPECT_EQ(0, std::memcmp(info.get(), NewRecord(0x5C).get(), sizeof *info)) << c.name;
  }
  auto info = NewRecord(0x5C);
  EXPECT_EQ(QENExtractSignInfo(good.data(), 0, info.get()), 0);
  EXPECT_EQ(QENExtractSignInfo(good.data(), -1, info.get()), 0);
  EXPECT_EQ(QENExtractSignInfo(nullptr, 10, info.get()), 0);
  EXPECT_EQ(QENExtractSignInfo(good.data(), int(good.size()), nullptr), 0);
  EXPECT_EQ(0, std::memcmp(info.get(), NewRecord(0x5C).get(), sizeof *info));

  // The limits themselves are accepted.
  EXPECT_EQ(Extract(oracle::SealDocument(oneMiB), info.get()), 1);
  EXPECT_EQ(Extract(oracle::SealDocument("<S><PIN>" + std::string(20, 'p') +
                                         "</PIN>"
                                         "<Image>" +
                                         Repeat("AAAA", 4096) +
                                         "</Image>"
                                         "<Cert>" +
                                         Repeat("AAAA", 682) + "AAA[</Cert></S>"),
                    info.get()),
            1);
  EXPECT_EQ(info->ImageLength, SEALCORE_IMAGE_SIZE);
  EXPECT_EQ(info->CertLength, SEALCORE_CERT_SIZE);
}

// Text within the size limit that would make the parser recurse past any
// thread's stack, or compare attributes for minutes, is not a sample.
TEST_F(SampleTest, HostileNestingAndAttributesAreRefused) {
  std::string attributes = "<S><Image";
  for (int i = 0; i < 65; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/></S>";
  const struct Case {
    const char* name;
    std::string document;
    int result;
  } cases[] = {
      {"40000 levels", Repeat("<a>", 40000), 0},
      {"33 levels", Repeat("<a>", 33) + "<PIN>p</PIN>", 0},
      {"32 levels", "<S>" + Repeat("<a>", 31) + Repeat("</a>", 31) + "<PIN>p</PIN></S>", 1},
      {"65 attributes", attributes, 0},
      {"quoted '>' and '=' are values", "<S><Image width=\"1\" height=\"2>=\"/></S>", 1},
      {"comments do not nest", "<S><!-- <a><a><a> -->" + Repeat("<!--<b>-->", 40) + "</S>", 1},
  };
  for (const auto& c : cases) {
    auto info = NewRecord();
    EXPECT_EQ(Extract(oracle::SealDocument(c.document), info.get()), c.result) << c.name;
  }
}

// The structural scan reads quotes and declarations one way; a parser that
// reads them another way must still find no more levels or attributes than
// the counts of '<' and '=' allow, so text that fools the scan is refused.
TEST_F(SampleTest, MarkupCountsHoldWhateverTheScanMisreads) {
  const std::string fooling = "<?xml version=\"><x '\"?>";
  std::string hidden = fooling + "<S><Image";
  for (int i = 0; i < 20000; ++i) hidden += " a" + std::to_string(i) + "=\"1\"";
  hidden += "/></S>";
  const std::string comment128 = "<!--" + std::string(128, '=') + "-->";
  const struct Case {
    const char* name;
    std::string document;
    int result;
  } cases[] = {
      {"fooled scan, 50000 levels", fooling + Repeat("<a>", 50000), 0},
      {"fooled scan, 129 levels", fooling + Repeat("<a>", 128), 0},
      {"fooled scan, 20000 attributes", hidden, 0},
      {"128 '<'", "<S>" + Repeat("<b/>", 126) + "</S>", 1},
      {"129 '<'", "<S>" + Repeat("<b/>", 127) + "</S>", 0},
      {"128 '='", "<S>" + comment128 + "</S>", 1},
      {"129 '='", "<S><PIN>=</PIN>" + comment128 + "</S>", 0},
  };
  for (const auto& c : cases) {
    auto info = NewRecord();
    EXPECT_EQ(Extract(oracle::SealDocument(c.document), info.get()), c.result) << c.name;
  }
}

// A BOM or a declaration makes the parser read UTF-8 and jump over the bytes
// that a lead byte announces before it looks again. The parser is not built
// with the sanitizer, so the text is laid against an unreadable page: a
// document that ends in a lead byte must be read without touching it, given
// the zeros that the inflating buffer puts after every text.
TEST_F(SampleTest, TextEndingInALeadByteStaysInsideItsPadding) {
  test_support::GuardedPage guarded;
  const std::string starts[] = {"\xEF\xBB\xBF<S>",      "<?xml version=\"1.0\"?><S>",
                                "\xEF\xBB\xBF<S><PIN>", "\xEF\xBB\xBF<S a=\"",
                                "\xEF\xBB\xBF<S><!--",  "\xEF\xBB\xBF<S><Image>AAAA",
                                "\xEF\xBB\xBF"};
  const char* leads[] = {"\xC3", "\xE5", "\xF0", "\xF7", "\xE5\x80", "\xF4\x80\x80"};
  for (const auto& start : starts) {
    for (const char* lead : leads) {
      const std::string text = start + lead + std::string(sealcore::kTextPadding, '\0');
      char* at = guarded.EndingAtGuard(text.size());
      std::memcpy(at, text.data(), text.size());
      auto work = NewRecord();
      sealcore::ReadSignDocument(at, work.get());
      EXPECT_NE(std::memchr(work->UserName, 0, sizeof work->UserName), nullptr);
    }
  }
}

// Only a name of at most 20 narrow bytes is kept, so no more of a long one
// is converted than could be: a megabyte of CJK text in a 1 KB sample reads
// at the speed of any other sample, and the record gets an empty name.
TEST_F(SampleTest, MegabyteNameIsNotTakenBack) {
  std::string name;
  while (name.size() < (1u << 20) - 64) name += "\xe4\xb8\xad";
  const Bytes sample = oracle::SealDocument("<S><UserName>" + name + "</UserName><PIN>p</PIN></S>");
  EXPECT_LT(sample.size(), 4096u);
  auto info = NewRecord(0x5C);
  ASSERT_EQ(Extract(sample, info.get()), 1);
  EXPECT_EQ(info->UserName[0], 0);
  EXPECT_EQ(static_cast<uint8_t>(info->UserName[1]), 0x5C);
  EXPECT_STREQ(info->PIN, "p");
}

// Whole blocks only: with a compressed size divisible by 16 nothing is left
// in clear, and the sample still reads back.
TEST_F(SampleTest, SampleOfWholeBlocks) {
  auto in = NewRecord();
  for (int n = 1; n <= 20; ++n) {
    std::memset(in->PIN, 0, sizeof in->PIN);
    std::memset(in->PIN, 'a' + n, static_cast<size_t>(n));
    for (int32_t w = 0; w < 64; ++w) {
      in->ImageWidth = w * 7919;
      const Bytes sample = Create(*in);
      if (sample.size() % 16 != 0) continue;
      EXPECT_EQ(sample, oracle::SealDocument(oracle::OpenSample(sample)));
      auto out = NewRecord();
      ASSERT_EQ(Extract(sample, out.get()), 1);
      EXPECT_EQ(out->ImageWidth, in->ImageWidth);
      return;
    }
  }
  FAIL() << "no record gave a sample of whole blocks";
}

TEST_F(SampleTest, EmptyTextsOverwriteOnlyTheFirstByte) {
  auto out = NewRecord(0xAB);
  ASSERT_EQ(Extract(Create(*NewRecord()), out.get()), 1);
  EXPECT_EQ(out->UserName[0], 0);
  EXPECT_EQ(static_cast<uint8_t>(out->UserName[1]), 0xAB);
  EXPECT_EQ(out->PIN[0], 0);
  EXPECT_EQ(static_cast<uint8_t>(out->PIN[1]), 0xAB);
}

// A stream that inflates without bound is refused without following it.
TEST_F(SampleTest, CompressionBombIsRefused) {
  const std::string bomb = "<a>" + std::string(64 << 20, ' ') + "</a>";
  auto info = NewRecord();
  EXPECT_EQ(Extract(oracle::SealDocument(bomb), info.get()), 0);
}

TEST(SampleCodePage, NameTravelsAsUtf8AndComesBackNarrow) {
  ScopedLocale locale("zh_CN.GB18030");
  auto in = NewRecord();
  std::strcpy(in->UserName, "\xd5\xc5\xc8\xfd");  // 张三 in GB18030
  const Bytes sample = Create(*in);
  EXPECT_NE(oracle::OpenSample(sample).find("<UserName>\xe5\xbc\xa0\xe4\xb8\x89</UserName>"),
            std::string::npos);
  auto out = NewRecord();
  ASSERT_EQ(Extract(sample, out.get()), 1);
  EXPECT_STREQ(out->UserName, in->UserName);
}

}  // namespace
