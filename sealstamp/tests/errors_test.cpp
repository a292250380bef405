// Every refusal: its result code, no output file (nor a temporary one) and
// an existing output left as it was; and no signature asked for when the
// refusal comes before signing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "sealstamp.h"

namespace sealstamp_test {
namespace {

// Written to an output before a call, so a refused call can be shown to leave it byte for byte.
constexpr char kExisting[] = "existing output\n";

// Counts the calls and signs with |key|, or fails with |fail| when nonzero,
// or claims a longer signature than the room when |overlong|.
struct CountingSigner {
  // key signs the data in place of a real signer; calls counts every invocation, whatever its
  // outcome.
  EVP_PKEY* key = nullptr;
  int fail = 0;
  bool overlong = false;
  int calls = 0;
};

// The callback's return value travels back through signer_result, which the refusal test compares
// with fail.
int CountingSign(void* context, const unsigned char* data, int data_length,
                 unsigned char* signature, int* signature_length) {
  auto* s = static_cast<CountingSigner*>(context);
  ++s->calls;
  if (s->fail != 0) return s->fail;
  // On entry, *signature_length holds the room the library offers. It is saved first, since
  // SignWithKey is handed the same pointer.
  const int room = *signature_length;
  const int rc = SignWithKey(s->key, data, data_length, signature, signature_length);
  // Reporting room + 1 after a genuine signature claims one byte more than was offered;
  // SignerClaimsMoreThanTheRoom expects this to be refused as a signer failure.
  if (s->overlong) *signature_length = room + 1;
  return rc;
}

// One call's arguments, each case changing what it needs.
struct Call {
  std::string in;
  std::string out;
  // The refusal cases change one field of this placement at a time, so every other field must stay
  // acceptable on its own.
  SealstampPlacement placement{1, 100, 100, 80, 80, SEALSTAMP_UNITS_POINTS};
  std::string image;
  std::string certificate;
  std::vector<std::string> chain;
  CountingSigner signer;
  const char* reason = nullptr;
  const char* field = nullptr;
  int flags = 0;
  bool null_placement = false;
  bool null_sign = false;
  // -1 means use the image's real size. Any value from 0 up replaces it, so an image can be
  // declared empty while its bytes are present.
  int image_length_override = -1;

  // s points into chain_data and chain_lengths, so both live in this frame until
  // SealstampStampFile returns.
  int Stamp(int* signer_result) {
    std::vector<const unsigned char*> chain_data;
    std::vector<int> chain_lengths;
    for (const std::string& c : chain) {
      chain_data.push_back(reinterpret_cast<const unsigned char*>(c.data()));
      chain_lengths.push_back(static_cast<int>(c.size()));
    }
    // Value-initialised, so fields not set below are zero.
    SealstampSigner s{};
    s.certificate = reinterpret_cast<const unsigned char*>(certificate.data());
    s.certificate_length = static_cast<int>(certificate.size());
    s.chain = chain_data.data();
    s.chain_lengths = chain_lengths.data();
    s.chain_count = static_cast<int>(chain.size());
    // null_sign keeps the signer struct but removes its callback, which the cases expect to be
    // refused as an argument error.
    s.sign = null_sign ? nullptr : CountingSign;
    s.context = &signer;
    return SealstampStampFile(
        in.c_str(), out.c_str(), null_placement ? nullptr : &placement,
        reinterpret_cast<const unsigned char*>(image.data()),
        image_length_override >= 0 ? image_length_override : static_cast<int>(image.size()), &s,
        reason, field, flags, signer_result);
  }
};

// expected is the result code; signer_called says whether exactly one sign callback is due.
struct ErrorCase {
  const char* name;
  int expected;
  bool signer_called;
  // Changes the call; |in_dir| holds the input, |out_dir| the output.
  std::function<void(Call&, const TempDir& in_dir, const TempDir& out_dir)> arrange;
};

// Test listings name a case rather than dump its bytes.
void PrintTo(const ErrorCase& e, std::ostream* os) { *os << e.name; }

// Builds the layout through MakePdf and returns its bytes, so a case can cut or edit them before
// SetInput stores them.
std::string ValidPdf(const TempDir& dir, PdfLayout layout = PdfLayout{}) {
  const std::string path = dir.File("made.pdf");
  MakePdf(layout, path);
  return ReadFile(path);
}

// Overwrites the input file the test body has already made.
void SetInput(Call& call, const TempDir& dir, const std::string& bytes) {
  WriteFile(call.in, bytes);
  (void)dir;
}

// An encrypted copy of a small document, by the qpdf command.
void EncryptedInput(Call& call, const TempDir& dir, const std::string& user_password) {
  // plain.pdf, like made.pdf, stays in the input folder. The folder's names are recorded after
  // arrange, so these files do not count as leftovers.
  MakePdf(PdfLayout{}, dir.File("plain.pdf"));
  // An empty user password gives a document that opens without one, and it must still be refused
  // as encrypted.
  RunCommand("qpdf --encrypt " + Quote(user_password) + " owner 256 -- " +
             Quote(dir.File("plain.pdf")) + " " + Quote(call.in));
}

// Each case starts from the valid call the test body builds: three pages, a 40-pixel PNG and the
// RSA credential. arrange runs after that setup, so cases may edit c.image or link to c.in.
const ErrorCase kCases[] = {
    // Arguments.
    {"NullPlacement", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.null_placement = true; }},
    {"NullSigner", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.null_sign = true; }},
    {"ImageLengthZero", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.image_length_override = 0; }},
    {"UnknownUnits", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.units = 2; }},
    {"ZeroWidth", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.width = 0; }},
    {"NegativeHeight", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.height = -5; }},
    {"NotANumber", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.x = std::nan(""); }},
    {"UnknownFlag", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.flags = 4; }},
    {"ReasonNotUtf8", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.reason = "bad \xC3("; }},
    {"FieldNameWithDot", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.field = "a.b"; }},
    {"FieldNameEmpty", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir&, const TempDir&) { c.field = ""; }},
    {"FieldNameTaken", SEALSTAMP_ERR_ARGUMENTS, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       PdfLayout layout;
       layout.form_with_field = true;
       SetInput(c, d, ValidPdf(d, layout));
       // With a form field already present, asking for this name expects an argument error.
       c.field = "Signature1";
     }},
    // Input.
    {"InputMissing", SEALSTAMP_ERR_INPUT, false,
     [](Call& c, const TempDir& d, const TempDir&) { c.in = d.File("missing.pdf"); }},
    {"InputIsAFolder", SEALSTAMP_ERR_INPUT, false,
     [](Call& c, const TempDir& d, const TempDir&) { c.in = d.path(); }},
    {"NotAPdf", SEALSTAMP_ERR_NOT_PDF, false,
     [](Call& c, const TempDir& d, const TempDir&) { SetInput(c, d, "just some text\n"); }},
    {"EmptyFile", SEALSTAMP_ERR_NOT_PDF, false,
     [](Call& c, const TempDir& d, const TempDir&) { SetInput(c, d, ""); }},
    {"TruncatedTable", SEALSTAMP_ERR_DAMAGED, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       const std::string pdf = ValidPdf(d);
       // Half the file keeps the header but loses the end, so it counts as damaged rather than as
       // not a PDF.
       SetInput(c, d, pdf.substr(0, pdf.size() / 2));
     }},
    {"TruncatedStream", SEALSTAMP_ERR_DAMAGED, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       PdfLayout layout;
       layout.xref_stream = true;
       const std::string pdf = ValidPdf(d, layout);
       // Dropping the last 40 bytes cuts into the end of a document whose cross-reference data is
       // a stream.
       SetInput(c, d, pdf.substr(0, pdf.size() - 40));
     }},
    {"StartxrefPointsNowhere", SEALSTAMP_ERR_DAMAGED, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       std::string pdf = ValidPdf(d);
       const size_t at = pdf.rfind("startxref");
       // Everything from the last startxref onward is replaced, so the trailer now points at
       // offset 12 near the start of the file.
       pdf.replace(at, std::string::npos, "startxref\n12\n%%EOF\n");
       SetInput(c, d, pdf);
     }},
    {"BytesBeforeHeader", SEALSTAMP_ERR_DAMAGED, false,
     [](Call& c, const TempDir& d, const TempDir&) { SetInput(c, d, "junk\n" + ValidPdf(d)); }},
    {"EncryptedWithPassword", SEALSTAMP_ERR_ENCRYPTED, false,
     [](Call& c, const TempDir& d, const TempDir&) { EncryptedInput(c, d, "secret"); }},
    {"EncryptedWithoutPassword", SEALSTAMP_ERR_ENCRYPTED, false,
     [](Call& c, const TempDir& d, const TempDir&) { EncryptedInput(c, d, ""); }},
    {"PageZero", SEALSTAMP_ERR_PAGE, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.page = 0; }},
    {"PageBeyondTheLast", SEALSTAMP_ERR_PAGE, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.page = 4; }},
    {"BoxLeftOfThePage", SEALSTAMP_ERR_BOX, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.x = -1; }},
    {"BoxOverTheTop", SEALSTAMP_ERR_BOX, false,
     [](Call& c, const TempDir&, const TempDir&) { c.placement.y = 842 - 79; }},
    {"BoxOutsideTheCropBox", SEALSTAMP_ERR_BOX, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       PdfLayout layout;
       layout.crop = true;  // 495 x 742 visible
       SetInput(c, d, ValidPdf(d, layout));
       // x 500 already lies past the 495-point visible width, although on the uncropped 595-wide
       // page the box would fit.
       c.placement.x = 500;
     }},
    {"BoxFitsPortraitButNotTheTurnedPage", SEALSTAMP_ERR_BOX, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       PdfLayout layout;
       layout.rotate = 90;  // shown 842 x 595
       SetInput(c, d, ValidPdf(d, layout));
       // Turned, the page is shown only 595 high, so y 600 is off it, while on the upright
       // 842-high page the box would fit.
       c.placement.y = 600;
     }},
    // Image.
    {"ImageNeitherPngNorGif", SEALSTAMP_ERR_IMAGE, false,
     [](Call& c, const TempDir&, const TempDir&) { c.image = "\xFF\xD8\xFF\xE0 a JPEG?"; }},
    {"PngTruncated", SEALSTAMP_ERR_IMAGE, false,
     [](Call& c, const TempDir&, const TempDir&) { c.image.resize(c.image.size() / 2); }},
    {"GifTruncated", SEALSTAMP_ERR_IMAGE, false,
     [](Call& c, const TempDir&, const TempDir&) {
       const std::string gif = EncodeGif(RedDisc(40), false, 0);
       // Half a GIF keeps its header but loses image data.
       c.image = gif.substr(0, gif.size() / 2);
     }},
    {"GifScreenTooWide", SEALSTAMP_ERR_IMAGE, false,
     [](Call& c, const TempDir&, const TempDir&) {
       // Only the screen field changes, and its new width is beyond the 8192 that ImageSizeAllowed
       // admits.
       std::string gif = EncodeGif(RedDisc(8), false, 0);
       gif[6] = '\x01', gif[7] = '\x21';  // screen width 8449
       c.image = gif;
     }},
    // Certificates.
    {"CertificateGarbage", SEALSTAMP_ERR_CERTIFICATE, false,
     [](Call& c, const TempDir&, const TempDir&) { c.certificate = "not a certificate"; }},
    {"CertificateWithTrailingByte", SEALSTAMP_ERR_CERTIFICATE, false,
     [](Call& c, const TempDir&, const TempDir&) { c.certificate += '\0'; }},
    {"ChainEntryGarbage", SEALSTAMP_ERR_CERTIFICATE, false,
     [](Call& c, const TempDir&, const TempDir&) {
       // The first entry is a valid certificate, so the refusal shows that later chain entries are
       // checked too.
       c.chain = {ChainCa().certificate, "junk"};
     }},
    {"KeyOfAnotherKind", SEALSTAMP_ERR_CERTIFICATE, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       // Ed25519 is neither RSA nor EC, the key kinds the result text names.
       RunCommand("openssl req -x509 -newkey ed25519 -nodes -keyout " + Quote(d.File("ed.key")) +
                  " -outform DER -out " + Quote(d.File("ed.der")) + " -subj /CN=ed -days 2");
       c.certificate = ReadFile(d.File("ed.der"));
     }},
    {"CurveOtherThanP256", SEALSTAMP_ERR_CERTIFICATE, false,
     [](Call& c, const TempDir& d, const TempDir&) {
       // EC keys are accepted, but a P-384 one is refused; only P-256 passes.
       RunCommand("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-384 -nodes -keyout " +
                  Quote(d.File("p384.key")) + " -outform DER -out " + Quote(d.File("p384.der")) +
                  " -subj /CN=p384 -days 2");
       c.certificate = ReadFile(d.File("p384.der"));
     }},
    {"ChainTooLargeForAnyReservation", SEALSTAMP_ERR_TOO_LARGE, false,
     [](Call& c, const TempDir&, const TempDir&) { c.chain = {HugeCredential().certificate}; }},
    // Output.
    {"OutputExists", SEALSTAMP_ERR_OUTPUT, false,
     [](Call& c, const TempDir&, const TempDir&) { WriteFile(c.out, kExisting); }},
    {"OutputIsTheInput", SEALSTAMP_ERR_OUTPUT, false,
     [](Call& c, const TempDir&, const TempDir&) {
       // Writing over the input is refused even with the replace flag.
       c.out = c.in;
       c.flags = SEALSTAMP_REPLACE_OUTPUT;
     }},
    {"OutputIsAHardLinkToTheInput", SEALSTAMP_ERR_OUTPUT, false,
     [](Call& c, const TempDir&, const TempDir&) {
       // A hard link reaches the input's file under another name. link needs in.pdf, which the
       // test body has already made.
       ASSERT_EQ(link(c.in.c_str(), c.out.c_str()), 0);
       c.flags = SEALSTAMP_REPLACE_OUTPUT;
     }},
    {"OutputFolderMissing", SEALSTAMP_ERR_OUTPUT, false,
     [](Call& c, const TempDir&, const TempDir& o) { c.out = o.File("no/such/out.pdf"); }},
    {"OutputIsAFolder", SEALSTAMP_ERR_OUTPUT, false,
     [](Call& c, const TempDir&, const TempDir& o) {
       // The replace flag is set, so the folder is refused for being a folder, not for already
       // existing.
       ASSERT_EQ(mkdir(o.File("sub").c_str(), 0700), 0);
       c.out = o.File("sub");
       c.flags = SEALSTAMP_REPLACE_OUTPUT;
     }},
    // Signing.
    {"SignerFails", SEALSTAMP_ERR_SIGNER, true,
     [](Call& c, const TempDir&, const TempDir&) { c.signer.fail = 42; }},
    {"SignerClaimsMoreThanTheRoom", SEALSTAMP_ERR_SIGNER, true,
     [](Call& c, const TempDir&, const TempDir&) { c.signer.overlong = true; }},
    {"SignerFailsOverAnOutputToReplace", SEALSTAMP_ERR_SIGNER, true,
     [](Call& c, const TempDir&, const TempDir&) {
       // The existing output must survive a signer failure even though replacement was allowed,
       // and signer_result must carry -7 back.
       WriteFile(c.out, kExisting);
       c.flags = SEALSTAMP_REPLACE_OUTPUT;
       c.signer.fail = -7;
     }},
    {"KeyDoesNotMatchTheCertificate", SEALSTAMP_ERR_KEY_MISMATCH, true,
     [](Call& c, const TempDir&, const TempDir&) { c.signer.key = ChainCa().key; }},
    {"EcKeyUnderRsaCertificate", SEALSTAMP_ERR_KEY_MISMATCH, true,
     [](Call& c, const TempDir&, const TempDir&) {
       // The callback is still called once before the mismatch between key and certificate is
       // reported.
       c.signer.key = TestCredential(KeyType::kP256).key;
     }},
};

// Parameterised over kCases; each case runs in fresh folders of its own.
class StampRefusal : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StampRefusal, GivesItsCodeAndLeavesNoFile) {
  const ErrorCase& e = GetParam();
  TempDir in_dir, out_dir;
  Call call;
  call.in = in_dir.File("in.pdf");
  call.out = out_dir.File("out.pdf");
  PdfLayout layout;
  layout.pages = 3;
  MakePdf(layout, call.in);
  call.image = EncodePng(RedDisc(40));
  const Credential& credential = TestCredential(KeyType::kRsa);
  call.certificate = credential.certificate;
  call.signer.key = credential.key;
  e.arrange(call, in_dir, out_dir);
  // An ASSERT inside arrange returns only from the lambda, so the test stops here rather than
  // stamping a half-arranged call.
  if (::testing::Test::HasFatalFailure()) return;
  // Recorded after arrange, so files that arrange creates belong to the baseline and only what the
  // stamp leaves behind is caught.
  const std::vector<std::string> out_before = out_dir.Names();
  const std::vector<std::string> in_before = in_dir.Names();
  const bool out_existed = access(call.out.c_str(), F_OK) == 0;
  const std::string out_content = out_existed ? ReadFile(call.out) : std::string();
  const std::string in_content = ReadFile(call.in);

  // Starting at -1 shows that the library writes signer_result on every refusal: 0 unless the
  // signer itself failed.
  int signer_result = -1;
  EXPECT_EQ(call.Stamp(&signer_result), e.expected) << SealstampResultText(e.expected);
  EXPECT_EQ(signer_result, e.expected == SEALSTAMP_ERR_SIGNER ? call.signer.fail : 0);
  // Refusals found before signing must not call the signer at all; the signing cases call it
  // exactly once.
  EXPECT_EQ(call.signer.calls, e.signer_called ? 1 : 0);
  // Equal name lists mean no staged or temporary file remains in either folder.
  EXPECT_EQ(out_dir.Names(), out_before);
  EXPECT_EQ(in_dir.Names(), in_before);
  if (out_existed) {
    EXPECT_EQ(ReadFile(call.out), out_content);
  }
  EXPECT_EQ(ReadFile(call.in), in_content);
}

// The generator makes each case's name its test name, so case names must be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Inputs, StampRefusal, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The flag lets an existing output be replaced, and the same call without
// it is refused.
TEST(StampReplace, FlagReplacesAnExistingOutput) {
  // in.pdf and out.pdf share one folder, so the final name list also covers any staging file
  // beside the output.
  TempDir dir;
  Call call;
  call.in = dir.File("in.pdf");
  call.out = dir.File("out.pdf");
  MakePdf(PdfLayout{}, call.in);
  call.image = EncodePng(RedDisc(40));
  call.certificate = TestCredential(KeyType::kRsa).certificate;
  call.signer.key = TestCredential(KeyType::kRsa).key;
  WriteFile(call.out, kExisting);
  // A null signer_result is accepted. Without the flag, the existing output blocks the call.
  EXPECT_EQ(call.Stamp(nullptr), SEALSTAMP_ERR_OUTPUT);
  call.flags = SEALSTAMP_REPLACE_OUTPUT;
  EXPECT_EQ(call.Stamp(nullptr), SEALSTAMP_OK);
  // rfind at position 0 is a starts-with check: the output now begins with a PDF header instead of
  // kExisting.
  EXPECT_EQ(ReadFile(call.out).rfind("%PDF-", 0), 0u);
  // Only the two files remain, so neither the refusal nor the replacement left anything staged.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.pdf", "out.pdf"}));
}

TEST(StampResultText, EveryCodeHasItsOwnText) {
  std::vector<std::string> texts;
  // The loop treats SEALSTAMP_ERR_INPUT and SEALSTAMP_OK as the lowest and highest codes, and
  // every value between them as a code.
  for (int code = SEALSTAMP_ERR_INPUT; code <= SEALSTAMP_OK; ++code) {
    const std::string text = SealstampResultText(code);
    EXPECT_NE(text, "unknown result") << code;
    // Each text must be new, so no two codes share a message.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
    texts.push_back(text);
  }
  EXPECT_STREQ(SealstampResultText(1), "unknown result");
  EXPECT_STREQ(SealstampResultText(-99), "unknown result");
}

}  // namespace
}  // namespace sealstamp_test
