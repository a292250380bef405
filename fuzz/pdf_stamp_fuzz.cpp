// The stamping library on hostile PDFs: the input is stamped on page 1
// through the exports as a host calls them. Every result is one the header
// documents; a refusal leaves no file (nor a temporary one) behind; a
// stamped file starts with the input unchanged and opens in qpdf without
// repair, its last form field being the new signature.
// qpdf's headers without its old PointerHolder compatibility layer.
#define POINTERHOLDER_TRANSITION 4

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "sealstamp.h"

namespace {

// A 1 x 1 GIF: the image is not what is fuzzed here.
constexpr unsigned char kGif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80,
                                  0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                  0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                  0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

struct State {
  std::string dir;
  std::string in;
  std::string out;
  EVP_PKEY* key = nullptr;
  std::string certificate;
};

State* state = nullptr;

void RemoveFiles() {
  if (state == nullptr) return;
  unlink(state->in.c_str());
  unlink(state->out.c_str());
  rmdir(state->dir.c_str());
}

// A P-256 key and a self-signed certificate, made in memory.
void MakeCredential(State* s) {
  s->key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("fuzz"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, s->key);
  X509_sign(x, s->key, EVP_sha256());
  unsigned char* der = nullptr;
  const int length = i2d_X509(x, &der);
  s->certificate.assign(reinterpret_cast<char*>(der), static_cast<size_t>(length));
  OPENSSL_free(der);
  X509_free(x);
}

int Sign(void* context, const unsigned char* data, int data_length, unsigned char* signature,
         int* signature_length) {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  size_t length = static_cast<size_t>(*signature_length);
  const bool ok =
      EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(context)) ==
          1 &&
      EVP_DigestSign(md, signature, &length, data, static_cast<size_t>(data_length)) == 1;
  EVP_MD_CTX_free(md);
  *signature_length = static_cast<int>(length);
  return ok ? 0 : 1;
}

// The folder holds the input only.
bool OnlyInput() {
  DIR* dir = opendir(state->dir.c_str());
  if (dir == nullptr) return false;
  int others = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != "in.pdf") ++others;
  }
  closedir(dir);
  return others == 0;
}

void CheckStamped(const uint8_t* data, size_t size) {
  std::ifstream file(state->out, std::ios::binary);
  const std::string out((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (out.size() <= size || out.compare(0, size, reinterpret_cast<const char*>(data), size) != 0) {
    std::abort();
  }
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.setAttemptRecovery(false);
  pdf.processMemoryFile("stamped", out.data(), out.size());
  QPDFObjectHandle fields = pdf.getRoot().getKey("/AcroForm").getKey("/Fields");
  if (!fields.isArray() || fields.getArrayNItems() < 1) std::abort();
  QPDFObjectHandle field = fields.getArrayItem(fields.getArrayNItems() - 1);
  if (!field.getKey("/FT").isNameAndEquals("/Sig") ||
      !field.getKey("/V").getKey("/Contents").isString()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  state = new State;
  char name[] = "/tmp/pdf_stamp_fuzz-XXXXXX";
  if (mkdtemp(name) == nullptr) std::abort();
  state->dir = name;
  state->in = state->dir + "/in.pdf";
  state->out = state->dir + "/out.pdf";
  MakeCredential(state);
  std::atexit(RemoveFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  {
    std::ofstream in(state->in, std::ios::binary | std::ios::trunc);
    in.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  unlink(state->out.c_str());
  const SealstampPlacement placement{1, 1, 1, 20, 20, SEALSTAMP_UNITS_POINTS};
  SealstampSigner signer{};
  signer.certificate = reinterpret_cast<const unsigned char*>(state->certificate.data());
  signer.certificate_length = static_cast<int>(state->certificate.size());
  signer.sign = Sign;
  signer.context = state->key;
  int signer_result = 0;
  const int rc = SealstampStampFile(state->in.c_str(), state->out.c_str(), &placement, kGif,
                                    sizeof kGif, &signer, "fuzz", nullptr, 0, &signer_result);
  if (rc > SEALSTAMP_OK || rc < SEALSTAMP_ERR_INPUT) std::abort();
  // Only the document varies: nothing but it may be refused.
  if (rc != SEALSTAMP_OK && rc != SEALSTAMP_ERR_NOT_PDF && rc != SEALSTAMP_ERR_DAMAGED &&
      rc != SEALSTAMP_ERR_ENCRYPTED && rc != SEALSTAMP_ERR_PAGE && rc != SEALSTAMP_ERR_BOX) {
    std::abort();
  }
  if (rc == SEALSTAMP_OK) {
    CheckStamped(data, size);
  } else if (!OnlyInput()) {
    std::abort();
  }
  return 0;
}
