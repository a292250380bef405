// Checks of a stamped file by tools that share no code with the library:
// poppler's pdfsig and pdftoppm, the openssl and qpdf commands, and a
// /ByteRange cut done here by plain byte search, without a PDF library.
#ifndef SEALSTAMP_TESTS_ORACLES_H
#define SEALSTAMP_TESTS_ORACLES_H

#include <string>
#include <vector>

#include "fixtures.h"

namespace sealstamp_test {

// pdfsig's report (it exits 0 even for a broken signature, so the text is
// what counts).
std::string PdfsigReport(const std::string& path);

// The last signature of a file, cut out by its /ByteRange.
struct CutSignature {
  bool found = false;
  std::string signed_bytes;  // the two ranges, one after the other
  std::string cms;           // /Contents decoded, the zeros after the DER left off
  long long range[4] = {};
};
CutSignature CutLastSignature(const std::string& file);

// "openssl cms -verify -binary -noverify" of |cut|: its exit status is 0.
bool OpensslAccepts(const CutSignature& cut, const TempDir& dir);
// "openssl cms -cmsout -print" and "openssl asn1parse" of the CMS.
std::string CmsPrint(const CutSignature& cut, const TempDir& dir);
std::string CmsAsn1(const CutSignature& cut, const TempDir& dir);
// SHA-256 of |bytes| by "openssl dgst", upper-case hex.
std::string Sha256Hex(const std::string& bytes, const TempDir& dir);

// "qpdf --check": true when it exits 0 (no errors, no warnings).
bool QpdfCheckClean(const std::string& path, std::string* report);

// The number after the last "startxref" of |file|, by byte search.
long long LastStartxref(const std::string& file);
// The number after the last "/Prev" of |file|.
long long LastPrev(const std::string& file);

// Page |page|'s crop box rendered by pdftoppm at 72 dpi (a pixel per
// point).
Picture RenderPage(const std::string& path, int page, const TempDir& dir);

}  // namespace sealstamp_test

#endif
