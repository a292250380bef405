/*
 * Keeps a PFX file's bytes and its password, points the PKI credential struct's fields into them,
 * and wipes the bytes on destruction.
 */
#include "pfx_credential.h"

#include "platform/secure_zero.h"

namespace sealtool {

PfxCredential::PfxCredential(const std::string& path)
    : path_(path), bytes_(ReadInput(path, kMaxPfxFile, "PFX file")) {
  credential_.pfx = bytes_.data();
  credential_.pfxLength = static_cast<int>(bytes_.size());
  credential_.password = password_.text().c_str();
}

PfxCredential::PfxCredential(const std::string& path, SecretInput* secrets) : PfxCredential(path) {
  AskPassword(secrets);
}

PfxCredential::~PfxCredential() { platform::SecureZero(bytes_.data(), bytes_.size()); }

void PfxCredential::AskPassword(SecretInput* secrets) {
  password_ = secrets->Ask("Password for " + path_ + ": ", "the PFX password");
  // The pointer is set again because the assignment replaced the text the old pointer referred to.
  credential_.password = password_.text().c_str();
}

}  // namespace sealtool
