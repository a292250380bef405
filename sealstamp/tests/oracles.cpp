/*
 * Implements the independent checks. Most of them write the needed bytes into fixed file names in
 * the caller's TempDir, run an external tool through RunCommand, and use its exit status or
 * output. CutLastSignature is the one piece of parsing done here. It finds the last /ByteRange by
 * text search, checks that its four numbers cover the file around a hex gap, and decodes the gap
 * into DER for OpensslAccepts, CmsPrint and CmsAsn1. Each call rewrites files such as cut.cms, so
 * calls sharing a folder see only the latest contents.
 */
#include "oracles.h"

#include <cstdlib>
#include <sstream>

namespace sealstamp_test {

namespace {

long long NumberAfter(const std::string& file, const std::string& keyword) {
  // Takes the last occurrence, which after incremental updates is the newest section. It gives -1
  // when the keyword is absent, and strtoll skips the whitespace before the digits, so
  // "startxref\n1234" gives 1234.
  const size_t at = file.rfind(keyword);
  if (at == std::string::npos) return -1;
  return std::strtoll(file.c_str() + at + keyword.size(), nullptr, 10);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any non-hex character gives -1.
  return -1;
}

// The length of the DER value at the start of |der| (tag, length, contents).
size_t DerLength(const std::string& der) {
  if (der.size() < 2) return der.size();
  const unsigned char first = static_cast<unsigned char>(der[1]);
  // Short form: a length byte below 0x80 is the content length itself, so 30 05 ... spans 7 bytes.
  if (first < 0x80) return 2 + first;
  // Long form: the low 7 bits count the length bytes that follow. 30 82 01 00 gives 2 + 2 + 256 =
  // 260.
  const size_t count = first & 0x7F;
  size_t length = 0;
  for (size_t i = 0; i < count && 2 + i < der.size(); ++i) {
    length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
  }
  // Clamped to the input, so a truncated value comes back whole.
  return std::min(der.size(), 2 + count + length);
}

}  // namespace

std::string PdfsigReport(const std::string& path) {
  return RunCommand("pdfsig " + Quote(path)).output;
}

CutSignature CutLastSignature(const std::string& file) {
  CutSignature cut;
  const size_t at = file.rfind("/ByteRange");
  if (at == std::string::npos) return cut;
  const size_t open = file.find('[', at);
  if (open == std::string::npos) return cut;
  std::istringstream numbers(file.substr(open + 1, 80));
  for (long long& n : cut.range) numbers >> n;
  const long long* r = cut.range;
  // Accepts only a first range starting at 0 and not empty, a second range starting at or after
  // the first one's end, and a second range ending exactly at end of file. Otherwise |found| stays
  // false, though |range| holds what was read.
  if (r[0] != 0 || r[1] <= 0 || r[2] < r[1] || r[2] + r[3] != static_cast<long long>(file.size())) {
    return cut;
  }
  cut.signed_bytes = file.substr(0, r[1]) + file.substr(r[2], r[3]);
  // The gap is "<hex>".
  const std::string hex = file.substr(r[1] + 1, r[2] - r[1] - 2);
  if (file[r[1]] != '<' || file[r[2] - 1] != '>') return cut;
  std::string der;
  // Digits are taken in pairs; an odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    der.push_back(static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
  }
  // DerLength trims the zero padding that fills the rest of /Contents.
  cut.cms = der.substr(0, DerLength(der));
  cut.found = true;
  return cut;
}

bool OpensslAccepts(const CutSignature& cut, const TempDir& dir) {
  WriteFile(dir.File("cut.cms"), cut.cms);
  WriteFile(dir.File("cut.bin"), cut.signed_bytes);
  // -noverify skips the certificate chain check, so a pass means the CMS is well formed and its
  // signature matches the content, not that the signer is trusted.
  return RunCommand("openssl cms -verify -binary -noverify -inform DER -in " +
                    Quote(dir.File("cut.cms")) + " -content " + Quote(dir.File("cut.bin")) +
                    " -out /dev/null")
             .status == 0;
}

std::string CmsPrint(const CutSignature& cut, const TempDir& dir) {
  WriteFile(dir.File("cut.cms"), cut.cms);
  return RunCommand("openssl cms -cmsout -print -inform DER -in " + Quote(dir.File("cut.cms")))
      .output;
}

std::string CmsAsn1(const CutSignature& cut, const TempDir& dir) {
  WriteFile(dir.File("cut.cms"), cut.cms);
  return RunCommand("openssl asn1parse -inform DER -in " + Quote(dir.File("cut.cms"))).output;
}

std::string Sha256Hex(const std::string& bytes, const TempDir& dir) {
  WriteFile(dir.File("hash.in"), bytes);
  std::string out = RunCommand("openssl dgst -sha256 -r " + Quote(dir.File("hash.in"))).output;
  // With -r the line is the hash followed by a space and the file name, so the part before the
  // first space is kept and upper-cased.
  out = out.substr(0, out.find(' '));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool QpdfCheckClean(const std::string& path, std::string* report) {
  const CommandResult result = RunCommand("qpdf --check " + Quote(path));
  *report = result.output;
  return result.status == 0;
}

long long LastStartxref(const std::string& file) { return NumberAfter(file, "startxref"); }

long long LastPrev(const std::string& file) { return NumberAfter(file, "/Prev"); }

Picture RenderPage(const std::string& path, int page, const TempDir& dir) {
  Picture picture;
  const std::string prefix = dir.File("render");
  const std::string p = std::to_string(page);
  // -singlefile names the output prefix.ppm without a page number, and -cropbox renders the crop
  // box rather than the media box.
  if (RunCommand("pdftoppm -r 72 -cropbox -singlefile -f " + p + " -l " + p + " " + Quote(path) +
                 " " + Quote(prefix))
          .status != 0) {
    return picture;
  }
  const std::string ppm = ReadFile(prefix + ".ppm");
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> picture.width >> picture.height >> maxval;
  // Consumes the single whitespace byte after maxval, so tellg lands on the first pixel byte.
  in.get();
  // Only binary 8-bit PPM is read; anything else gives an empty picture, which callers detect by a
  // width of 0.
  if (magic != "P6" || maxval != 255) return Picture{};
  const size_t start = static_cast<size_t>(in.tellg());
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  if (ppm.size() < start + pixels * 3) return Picture{};
  picture.rgba.resize(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c)
      picture.rgba[i * 4 + c] = static_cast<unsigned char>(ppm[start + i * 3 + c]);
    // Rendered pages have no alpha, so every pixel is made opaque.
    picture.rgba[i * 4 + 3] = 255;
  }
  return picture;
}

}  // namespace sealstamp_test
