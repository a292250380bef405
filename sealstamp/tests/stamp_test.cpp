// Stamped files as validators see them: pdfsig, openssl cms, qpdf --check
// and byte-level checks of the update, over the kinds of document and key
// the library supports.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "fixtures.h"
#include "oracles.h"
#include "sealstamp.h"

namespace sealstamp_test {
namespace {

// Substrings looked for in pdfsig's report. The case differs, so kTotal ("Total") never matches
// inside a kNotTotal line ("Not total"), and each search tells the two apart.
constexpr char kValid[] = "Signature is Valid.";
constexpr char kTotal[] = "Total document signed";
constexpr char kNotTotal[] = "Not total document signed";

// One key and cross-reference combination: key picks the test credential, and xref_stream makes
// MakePdf write a cross-reference stream instead of a classic table, which the appended update
// must then follow.
struct MatrixCase {
  const char* name;
  KeyType key;
  bool xref_stream;
};

const MatrixCase kMatrix[] = {
    {"RsaTable", KeyType::kRsa, false},
    {"RsaStream", KeyType::kRsa, true},
    {"P256Table", KeyType::kP256, false},
    {"P256Stream", KeyType::kP256, true},
};

class StampMatrix : public ::testing::TestWithParam<MatrixCase> {};

// Stamps a 64-pixel red disc, PNG-encoded, into an 80 by 80 point box at (100, 100) on |page|,
// signed with |credential|, and returns SealstampStampFile's status; reason and field go through
// unchanged, so null passes null.
int StampWith(const std::string& in, const std::string& out, const Credential& credential,
              const char* reason = nullptr, const char* field = nullptr, int page = 1) {
  const std::string png = EncodePng(RedDisc(64));
  const SealstampPlacement placement{page, 100, 100, 80, 80, SEALSTAMP_UNITS_POINTS};
  const SealstampSigner signer = SignerFor(credential);
  int signer_result = -1;
  return SealstampStampFile(
      in.c_str(), out.c_str(), &placement, reinterpret_cast<const unsigned char*>(png.data()),
      static_cast<int>(png.size()), &signer, reason, field, 0, &signer_result);
}

// Stamps a three-page document with reason "Approved", then checks it through pdfsig, the raw
// bytes of the update, openssl on the cut-out CMS and qpdf --check.
TEST_P(StampMatrix, ValidatorsAcceptTheSignature) {
  const MatrixCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.File("in.pdf"), out = dir.File("out.pdf");
  PdfLayout layout;
  layout.pages = 3;
  layout.xref_stream = c.xref_stream;
  MakePdf(layout, in);
  const Credential& credential = TestCredential(c.key);
  ASSERT_EQ(StampWith(in, out, credential, "Approved"), SEALSTAMP_OK);

  const std::string report = PdfsigReport(out);
  // With one signature, pdfsig must call it valid and its byte range must reach the end of the
  // file.
  EXPECT_NE(report.find(kValid), std::string::npos) << report;
  EXPECT_NE(report.find(kTotal), std::string::npos) << report;
  EXPECT_EQ(report.find(kNotTotal), std::string::npos) << report;

  const std::string input = ReadFile(in), output = ReadFile(out);
  // An incremental update: the input must be an unchanged prefix of the output, so that what was
  // in the file before keeps its bytes.
  ASSERT_GT(output.size(), input.size());
  EXPECT_EQ(output.compare(0, input.size(), input), 0) << "the input is not an unchanged prefix";
  // The update's /Prev must equal the input's last startxref offset, chaining the new
  // cross-reference section to the old one.
  EXPECT_EQ(LastPrev(output), LastStartxref(input));
  // Searches start at input.size(), so only the update is looked at; its cross-reference must take
  // the input's form: a /Type /XRef stream with no xref keyword, or a classic table with a
  // trailer.
  if (c.xref_stream) {
    EXPECT_NE(output.find("/Type /XRef", input.size()), std::string::npos);
    EXPECT_EQ(output.find("\nxref", input.size()), std::string::npos);
  } else {
    EXPECT_NE(output.find("\nxref\n", input.size()), std::string::npos);
    EXPECT_NE(output.find("trailer", input.size()), std::string::npos);
  }

  // Splits out the last signature's CMS and the bytes its byte range covers; everything below
  // needs both, hence ASSERT.
  const CutSignature cut = CutLastSignature(output);
  ASSERT_TRUE(cut.found);
  EXPECT_TRUE(OpensslAccepts(cut, dir));
  const std::string print = CmsPrint(cut, dir);
  EXPECT_NE(print.find("signingCertificateV2"), std::string::npos) << print;
  // The signed attributes must hold signingCertificateV2 and must not hold signingTime; the
  // signing time goes into the signature dictionary's /M instead.
  EXPECT_EQ(print.find("signingTime"), std::string::npos) << print;
  // The certificate's SHA-256 is the ESSCertIDv2's certHash.
  const std::string asn1 = CmsAsn1(cut, dir);
  EXPECT_NE(asn1.find(Sha256Hex(credential.certificate, dir)), std::string::npos) << asn1;
  EXPECT_NE(asn1.find(c.key == KeyType::kRsa ? "sha256WithRSAEncryption" : "ecdsa-with-SHA256"),
            std::string::npos)
      << asn1;

  std::string check;
  EXPECT_TRUE(QpdfCheckClean(out, &check)) << check;
  EXPECT_NE(output.find("/Reason (Approved)", input.size()), std::string::npos);
  EXPECT_NE(output.find("/SubFilter /ETSI.CAdES.detached", input.size()), std::string::npos);
}

// Stamps twice with different key types, RSA then P-256 or the reverse, and checks that the first
// signature still verifies once the second is appended.
TEST_P(StampMatrix, SecondStampKeepsTheFirstValid) {
  const MatrixCase& c = GetParam();
  TempDir dir;
  const std::string in = dir.File("in.pdf"), once = dir.File("once.pdf"),
                    twice = dir.File("twice.pdf");
  PdfLayout layout;
  layout.xref_stream = c.xref_stream;
  MakePdf(layout, in);
  ASSERT_EQ(StampWith(in, once, TestCredential(c.key)), SEALSTAMP_OK);
  ASSERT_EQ(StampWith(once, twice,
                      TestCredential(c.key == KeyType::kRsa ? KeyType::kP256 : KeyType::kRsa)),
            SEALSTAMP_OK);
  const std::string report = PdfsigReport(twice);
  // Two valid signatures: the first no longer covers the whole file.
  const size_t first = report.find(kValid);
  ASSERT_NE(first, std::string::npos) << report;
  // Searching again from first + 1 finds a second valid line only when both signatures verified.
  EXPECT_NE(report.find(kValid, first + 1), std::string::npos) << report;
  // One signature stops before the file's end (the first) and one reaches it (the second); the
  // default field names count up, Signature1 then Signature2.
  EXPECT_NE(report.find(kNotTotal), std::string::npos) << report;
  EXPECT_NE(report.find(kTotal), std::string::npos) << report;
  EXPECT_NE(report.find("Signature1"), std::string::npos) << report;
  EXPECT_NE(report.find("Signature2"), std::string::npos) << report;
  std::string check;
  EXPECT_TRUE(QpdfCheckClean(twice, &check)) << check;
}

// The chain's certificates go into the CMS once each, so that a validator
// can build the path to the issuer from the signature alone.
TEST(StampChain, CertificatesGoInOnceAndTheChainVerifies) {
  TempDir dir;
  const std::string in = dir.File("in.pdf"), out = dir.File("out.pdf");
  MakePdf(PdfLayout{}, in);
  const std::string png = EncodePng(RedDisc(32));
  // The CA's certificate is handed both to the signer as chain entries and to openssl as -CAfile,
  // so verification has to build the path from the leaf to it.
  const Credential& leaf = ChainLeaf();
  const std::string& ca = ChainCa().certificate;
  // The issuer twice and the signer's own certificate again.
  const unsigned char* chain[] = {reinterpret_cast<const unsigned char*>(ca.data()),
                                  reinterpret_cast<const unsigned char*>(leaf.certificate.data()),
                                  reinterpret_cast<const unsigned char*>(ca.data())};
  const int lengths[] = {static_cast<int>(ca.size()), static_cast<int>(leaf.certificate.size()),
                         static_cast<int>(ca.size())};
  SealstampSigner signer = SignerFor(leaf);
  signer.chain = chain;
  signer.chain_lengths = lengths;
  signer.chain_count = 3;
  const SealstampPlacement placement{1, 10, 10, 40, 40, SEALSTAMP_UNITS_POINTS};
  ASSERT_EQ(SealstampStampFile(in.c_str(), out.c_str(), &placement,
                               reinterpret_cast<const unsigned char*>(png.data()),
                               static_cast<int>(png.size()), &signer, nullptr, nullptr, 0, nullptr),
            SEALSTAMP_OK);
  const CutSignature cut = CutLastSignature(ReadFile(out));
  ASSERT_TRUE(cut.found);
  WriteFile(dir.File("sig.cms"), cut.cms);
  WriteFile(dir.File("signed.bin"), cut.signed_bytes);
  // print_certs writes one subject= line per certificate, so counting them counts the certificates
  // in the CMS; 2 means the leaf and the CA once each, out of the three chain entries plus the
  // signer's own certificate.
  const CommandResult certs =
      RunCommand("openssl pkcs7 -inform DER -print_certs -in " + Quote(dir.File("sig.cms")));
  size_t count = 0;
  for (size_t at = certs.output.find("subject="); at != std::string::npos;
       at = certs.output.find("subject=", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u) << certs.output;
  // Verified up to the issuer, without -noverify.
  const CommandResult verify =
      RunCommand("openssl cms -verify -binary -inform DER -in " + Quote(dir.File("sig.cms")) +
                 " -content " + Quote(dir.File("signed.bin")) + " -CAfile " +
                 Quote(ChainCa().cert_path) + " -purpose any -out /dev/null");
  // Status 0: openssl built the path from the leaf to the CA file and the signature matched
  // signed.bin; -purpose any keeps the certificates' purposes out of the check.
  EXPECT_EQ(verify.status, 0) << verify.output;
  const std::string report = PdfsigReport(out);
  EXPECT_NE(report.find(kValid), std::string::npos) << report;
}

// Changes after signing, each caught by pdfsig: a byte of the signed
// document, a byte of the CMS's message digest, bytes appended.
struct TamperCase {
  // expected is text pdfsig's report must hold afterwards; tamper edits the file in place and may
  // fail an ASSERT, which only returns from the lambda.
  const char* name;
  const char* expected;
  std::function<void(std::string* file, const CutSignature& cut, const TempDir& dir)> tamper;
};

const TamperCase kTampers[] = {
    {"PageBox", "Digest Mismatch",
     [](std::string* file, const CutSignature&, const TempDir&) {
       // PageBox: the first "595" in the file becomes "594", one byte changed in the signed file.
       const size_t at = file->find("595");
       ASSERT_NE(at, std::string::npos);
       (*file)[at + 2] = '4';
     }},
    {"CmsMessageDigest", "Digest Mismatch",
     [](std::string* file, const CutSignature& cut, const TempDir& dir) {
       // CmsMessageDigest: the hex SHA-256 of the signed bytes is found in the file, inside the
       // hex /Contents as the CMS's messageDigest, and its first digit is flipped, '0' to '1' and
       // anything else to '0'; the signed bytes stay the same but no longer match the digest.
       const size_t at = file->find(Sha256Hex(cut.signed_bytes, dir));
       ASSERT_NE(at, std::string::npos);
       (*file)[at] = (*file)[at] == '0' ? '1' : '0';
     }},
    {"BytesAppended", kNotTotal,
     [](std::string* file, const CutSignature&, const TempDir&) { *file += "\n% appended\n"; }},
};

class StampTampering : public ::testing::TestWithParam<TamperCase> {};

TEST_P(StampTampering, PdfsigNoticesTheChange) {
  TempDir dir;
  const std::string in = dir.File("in.pdf"), out = dir.File("out.pdf");
  MakePdf(PdfLayout{}, in);
  ASSERT_EQ(StampWith(in, out, TestCredential(KeyType::kP256)), SEALSTAMP_OK);
  std::string file = ReadFile(out);
  // The cut is taken from the stamped file before the change.
  GetParam().tamper(&file, CutLastSignature(file), dir);
  // A failed ASSERT in the lambda returns only from it, so the test stops here instead of writing
  // and checking a file that may be unchanged.
  if (HasFatalFailure()) return;
  WriteFile(out, file);
  const std::string report = PdfsigReport(out);
  EXPECT_NE(report.find(GetParam().expected), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Changes, StampTampering, ::testing::ValuesIn(kTampers),
                         [](const auto& test) { return std::string(test.param.name); });

// Documents as other writers lay them out, made from a fixture by the
// qpdf and pdftocairo commands.
struct WriterCase {
  const char* name;
  const char* command;  // %s: input, then output
};

// Rewrites the fixture with qpdf into a linearized file, with or without generated object streams,
// or passes it through pdftocairo, so stamping starts from other writers' layouts.
const WriterCase kWriters[] = {
    {"QpdfLinearized", "qpdf --linearize %s %s"},
    {"QpdfLinearizedObjectStreams", "qpdf --linearize --object-streams=generate %s %s"},
    {"Cairo", "pdftocairo -pdf %s %s"},
};

class StampWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(StampWriters, ValidatorsAcceptTheSignature) {
  TempDir dir;
  const std::string fixture = dir.File("fixture.pdf"), in = dir.File("in.pdf"),
                    out = dir.File("out.pdf");
  PdfLayout layout;
  layout.pages = 3;
  MakePdf(layout, fixture);
  char command[512];
  std::snprintf(command, sizeof(command), GetParam().command, Quote(fixture).c_str(),
                Quote(in).c_str());
  const CommandResult made = RunCommand(command);
  ASSERT_EQ(made.status, 0) << made.output;
  // Page 2 with RSA, no reason and the default field name, so the page has to be found in the
  // rewritten page tree rather than taken as the first.
  ASSERT_EQ(StampWith(in, out, TestCredential(KeyType::kRsa), nullptr, nullptr, 2), SEALSTAMP_OK);
  const std::string report = PdfsigReport(out);
  EXPECT_NE(report.find(kValid), std::string::npos) << report;
  EXPECT_NE(report.find(kTotal), std::string::npos) << report;
  const std::string input = ReadFile(in), output = ReadFile(out);
  EXPECT_EQ(output.compare(0, input.size(), input), 0);
  // Linearized and cairo files must still get an appended update whose /Prev is the input's last
  // startxref.
  EXPECT_EQ(LastPrev(output), LastStartxref(input));
  const CutSignature cut = CutLastSignature(output);
  ASSERT_TRUE(cut.found);
  EXPECT_TRUE(OpensslAccepts(cut, dir));
  std::string check;
  EXPECT_TRUE(QpdfCheckClean(out, &check)) << check;
}

INSTANTIATE_TEST_SUITE_P(Writers, StampWriters, ::testing::ValuesIn(kWriters),
                         [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(Documents, StampMatrix, ::testing::ValuesIn(kMatrix),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sealstamp_test
