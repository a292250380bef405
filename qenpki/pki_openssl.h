// Owning handles for the OpenSSL objects this library works with.
#ifndef QENPKI_PKI_OPENSSL_H
#define QENPKI_PKI_OPENSSL_H

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace qenpki {

// One deleter for all four handle types: overload resolution picks the OpenSSL free function that
// matches the pointer type. Each unique_ptr alias below therefore releases its object through the
// right call when it goes out of scope.
struct OpenSslFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(PKCS12* p) const { PKCS12_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using CertPtr = std::unique_ptr<X509, OpenSslFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OpenSslFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpenSslFree>;

}  // namespace qenpki

#endif
