// What the update holds, as qpdf reads the stamped file: the objects the
// stamp revises keep their numbers, the field joins the form, names and
// texts come back as given, and the trailer's references are kept.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <string>

#include "fixtures.h"
#include "sealstamp.h"

namespace sealstamp_test {
namespace {

// Both files' bytes and a qpdf reader on each: before opens the unstamped input, after the stamped
// output, so tests compare object numbers and offsets across the update.
struct Stamped {
  std::string input;
  std::string output;
  std::unique_ptr<QPDF> before;
  std::unique_ptr<QPDF> after;
};

// Makes a document of |layout|, stamps page 1, and opens both with qpdf.
Stamped StampDocument(const TempDir& dir, const PdfLayout& layout, const char* reason,
                      const char* field) {
  Stamped s;
  const std::string in = dir.File("in.pdf"), out = dir.File("out.pdf");
  MakePdf(layout, in);
  const std::string png = EncodePng(RedDisc(32));
  const SealstampPlacement placement{1, 10, 10, 50, 50, SEALSTAMP_UNITS_POINTS};
  const SealstampSigner signer = SignerFor(TestCredential(KeyType::kP256));
  // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void; a
  // failed stamp still shows up as a test failure.
  EXPECT_EQ(SealstampStampFile(in.c_str(), out.c_str(), &placement,
                               reinterpret_cast<const unsigned char*>(png.data()),
                               static_cast<int>(png.size()), &signer, reason, field, 0, nullptr),
            SEALSTAMP_OK);
  s.input = ReadFile(in);
  s.output = ReadFile(out);
  s.before = std::make_unique<QPDF>();
  s.before->processFile(in.c_str());
  s.after = std::make_unique<QPDF>();
  s.after->processFile(out.c_str());
  return s;
}

// The offset qpdf's cross-reference gives |object|, or -1 (in an object
// stream, or absent).
long long OffsetOf(QPDF& pdf, QPDFObjectHandle object) {
  const auto xref = pdf.getXRefTable();
  const auto entry = xref.find(object.getObjGen());
  // Only type 1 entries sit at a byte offset in the file; an offset at or past the input's size
  // means the object was written by the update.
  return entry == xref.end() || entry->second.getType() != 1 ? -1 : entry->second.getOffset();
}

// The last element of the catalog's /AcroForm /Fields array, where the stamp's field is expected
// to be appended.
QPDFObjectHandle LastField(QPDF& pdf) {
  QPDFObjectHandle fields = pdf.getRoot().getKey("/AcroForm").getKey("/Fields");
  return fields.getArrayItem(fields.getArrayNItems() - 1);
}

// indirect_annots: the first page's /Annots is a reference to an array already holding one
// annotation; form_with_field: the catalog's /AcroForm is its own object with one field.
struct LayoutCase {
  const char* name;
  bool xref_stream;
  bool indirect_annots;
  bool form_with_field;
};

const LayoutCase kLayouts[] = {
    {"Plain", false, false, false},
    {"IndirectAnnots", false, true, false},
    {"ExistingForm", false, false, true},
    {"StreamIndirectAnnotsAndForm", true, true, true},
};

class StampLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StampLayout, RevisedObjectsKeepTheirNumbersAndGainTheField) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  PdfLayout layout;
  layout.pages = 2;
  layout.xref_stream = c.xref_stream;
  layout.indirect_annots = c.indirect_annots;
  layout.form_with_field = c.form_with_field;
  // info gives the trailer an /Info dictionary, whose Title is checked at the end.
  layout.info = true;
  Stamped s = StampDocument(dir, layout, nullptr, nullptr);
  const long long update_start = static_cast<long long>(s.input.size());

  QPDFObjectHandle page_before = s.before->getAllPages()[0];
  QPDFObjectHandle page_after = s.after->getAllPages()[0];
  EXPECT_EQ(page_after.getObjGen(), page_before.getObjGen());
  QPDFObjectHandle annots = page_after.getKey("/Annots");
  ASSERT_TRUE(annots.isArray());
  // The widget is appended: two entries where the fixture had one annotation, one in a new array
  // otherwise.
  EXPECT_EQ(annots.getArrayNItems(), c.indirect_annots ? 2 : 1);
  QPDFObjectHandle widget = annots.getArrayItem(annots.getArrayNItems() - 1);
  // Field and widget are one merged dictionary: /FT /Sig with /Subtype /Widget, /P back to the
  // page, /V the signature dictionary, and the same object is the form's last field.
  EXPECT_EQ(widget.getKey("/FT").getName(), "/Sig");
  EXPECT_EQ(widget.getKey("/Subtype").getName(), "/Widget");
  EXPECT_EQ(widget.getKey("/P").getObjGen(), page_after.getObjGen());
  EXPECT_EQ(widget.getKey("/V").getKey("/Type").getName(), "/Sig");
  EXPECT_EQ(LastField(*s.after).getObjGen(), widget.getObjGen());
  if (c.indirect_annots) {
    // The array is revised; the page is left where it was.
    EXPECT_EQ(annots.getObjGen(), QPDFObjectHandle(page_before).getKey("/Annots").getObjGen());
    EXPECT_GE(OffsetOf(*s.after, annots), update_start);
    EXPECT_EQ(OffsetOf(*s.after, page_after), OffsetOf(*s.before, page_before));
  } else {
    EXPECT_GE(OffsetOf(*s.after, page_after), update_start);
  }
  // The second page is not touched.
  EXPECT_EQ(OffsetOf(*s.after, s.after->getAllPages()[1]),
            OffsetOf(*s.before, s.before->getAllPages()[1]));

  QPDFObjectHandle form = s.after->getRoot().getKey("/AcroForm");
  // SigFlags 3 sets both bit 1 (SignaturesExist) and bit 2 (AppendOnly).
  EXPECT_EQ(form.getKey("/SigFlags").getIntValue(), 3);
  EXPECT_EQ(form.getKey("/Fields").getArrayNItems(), c.form_with_field ? 2 : 1);
  // The default name is Signature1 in a new form and Signature2 when the form already has one
  // field.
  EXPECT_EQ(widget.getKey("/T").getUTF8Value(), c.form_with_field ? "Signature2" : "Signature1");
  if (c.form_with_field) {
    QPDFObjectHandle form_before = s.before->getRoot().getKey("/AcroForm");
    EXPECT_EQ(form.getObjGen(), form_before.getObjGen());
    // The catalog is not revised when the form has an object of its own.
    EXPECT_EQ(OffsetOf(*s.after, s.after->getRoot()), OffsetOf(*s.before, s.before->getRoot()));
  }

  QPDFObjectHandle trailer_before = s.before->getTrailer();
  QPDFObjectHandle trailer_after = s.after->getTrailer();
  // The update's trailer repeats the input's /Root, /Info and /ID; /ID is compared unparsed, so
  // both strings must match byte for byte, and the old /Info must still resolve.
  EXPECT_EQ(trailer_after.getKey("/Root").getObjGen(), trailer_before.getKey("/Root").getObjGen());
  EXPECT_EQ(trailer_after.getKey("/Info").getObjGen(), trailer_before.getKey("/Info").getObjGen());
  EXPECT_EQ(trailer_after.getKey("/ID").unparse(), trailer_before.getKey("/ID").unparse());
  EXPECT_EQ(trailer_after.getKey("/Info").getKey("/Title").getUTF8Value(), "Contract");
}

INSTANTIATE_TEST_SUITE_P(Documents, StampLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& test) { return std::string(test.param.name); });

struct TextCase {
  const char* name;
  const char* reason;  // null: none
  const char* field;   // null: the default name
};

// Reason and field texts with PDF string delimiters and a backslash, non-ASCII UTF-8 including
// characters beyond the Basic Multilingual Plane, and a case with neither; each must read back
// through getUTF8Value exactly as given.
const TextCase kTexts[] = {
    {"Ascii", "Approved (final) \\ ok", "Approval"},
    {"NonAscii",
     "Genehmigt \xE2\x80\x93 gepr\xC3\xBC"
     "ft \xE5\x90\x8C\xE6\x84\x8F",
     "\xE7\xAD\xBE\xE5\x90\x8D"},
    {"BeyondTheBasicPlane", "seal \xF0\x9F\x94\x8F", "f\xF0\x9F\x94\x8F"},
    {"NoReason", nullptr, nullptr},
};

class StampTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(StampTexts, ReasonAndFieldNameComeBackAsGiven) {
  const TextCase& c = GetParam();
  TempDir dir;
  Stamped s = StampDocument(dir, PdfLayout{}, c.reason, c.field);
  QPDFObjectHandle widget = LastField(*s.after);
  // A null field gets the default name, Signature1 in this fresh document.
  EXPECT_EQ(widget.getKey("/T").getUTF8Value(), c.field != nullptr ? c.field : "Signature1");
  QPDFObjectHandle signature = widget.getKey("/V");
  if (c.reason != nullptr) {
    EXPECT_EQ(signature.getKey("/Reason").getUTF8Value(), c.reason);
  } else {
    // Without a reason the signature dictionary has no /Reason key at all, not an empty one.
    EXPECT_FALSE(signature.hasKey("/Reason"));
  }
  // The signing time is a PDF date in UTC.
  const std::string date = signature.getKey("/M").getUTF8Value();
  // "D:" plus the 14 digits of YYYYMMDDHHmmSS make 16 characters, then the 7 of "+00'00'" make 23;
  // rfind at 0 checks the prefix "D:20".
  EXPECT_EQ(date.size(), 23u) << date;
  EXPECT_EQ(date.rfind("D:20", 0), 0u) << date;
  EXPECT_EQ(date.substr(16), "+00'00'") << date;
}

INSTANTIATE_TEST_SUITE_P(Strings, StampTexts, ::testing::ValuesIn(kTexts),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sealstamp_test
