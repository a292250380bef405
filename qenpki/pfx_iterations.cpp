#include "pfx_iterations.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <initializer_list>
#include <memory>

#include "qenpki.h"

namespace qenpki {
namespace {

constexpr std::uint64_t kMaxIterations = QENPKI_MAX_PFX_ITERATIONS;
constexpr std::uint64_t kMaxTotal = QENPKI_MAX_PFX_TOTAL_ITERATIONS;
// What a count that cannot be read, or a scheme we cannot weigh, costs: more
// than any budget holds.
constexpr std::uint64_t kUnreadable = kMaxTotal + 1;

struct ParamFree {
  void operator()(PBEPARAM* p) const { PBEPARAM_free(p); }
  void operator()(PBE2PARAM* p) const { PBE2PARAM_free(p); }
  void operator()(PBKDF2PARAM* p) const { PBKDF2PARAM_free(p); }
  void operator()(SCRYPT_PARAMS* p) const { SCRYPT_PARAMS_free(p); }
};

template <typename T>
std::unique_ptr<T, ParamFree> Unpack(const ASN1_ITEM* item, const ASN1_TYPE* parameter) {
  if (parameter == nullptr) return nullptr;
  return std::unique_ptr<T, ParamFree>(static_cast<T*>(ASN1_TYPE_unpack_sequence(item, parameter)));
}

// An INTEGER count as the derivations use it: below 1 they run once. A value
// beyond 64 bits is no count any tool writes.
std::uint64_t Count(const ASN1_INTEGER* value) {
  if (value == nullptr) return kUnreadable;
  std::int64_t count = 0;
  if (ASN1_INTEGER_get_int64(&count, value) != 1) return kUnreadable;
  return count < 1 ? 1 : static_cast<std::uint64_t>(count);
}

// scrypt's work grows with N * r * p; each factor is bounded first, so that
// the product cannot overflow.
std::uint64_t ScryptWork(const SCRYPT_PARAMS& params) {
  std::uint64_t work = 1;
  for (const ASN1_INTEGER* factor :
       {params.costParameter, params.blockSize, params.parallelizationParameter}) {
    const std::uint64_t n = Count(factor);
    if (n > kMaxIterations) return kUnreadable;
    work *= n;
  }
  return work;
}

std::uint64_t Pbes2Work(const ASN1_TYPE* parameter) {
  auto pbes2 = Unpack<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM), parameter);
  if (!pbes2 || pbes2->keyfunc == nullptr) return kUnreadable;
  switch (OBJ_obj2nid(pbes2->keyfunc->algorithm)) {
    case NID_id_pbkdf2: {
      auto kdf = Unpack<PBKDF2PARAM>(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter);
      return kdf ? Count(kdf->iter) : kUnreadable;
    }
    case NID_id_scrypt: {
      auto kdf = Unpack<SCRYPT_PARAMS>(ASN1_ITEM_rptr(SCRYPT_PARAMS), pbes2->keyfunc->parameter);
      return kdf ? ScryptWork(*kdf) : kUnreadable;
    }
    default:
      return kUnreadable;
  }
}

}  // namespace

bool IterationBudget::TakeMac(const PKCS12* p12) {
  const ASN1_INTEGER* iterations = nullptr;
  PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, p12);
  // MacData's iterations field is optional, and 1 when left out.
  return Take(iterations == nullptr ? 1 : Count(iterations));
}

bool IterationBudget::TakeEncryption(const X509_ALGOR* pbe) {
  if (pbe == nullptr) return false;
  if (OBJ_obj2nid(pbe->algorithm) == NID_pbes2) return Take(Pbes2Work(pbe->parameter));
  // PBES1 and the PKCS#12 schemes share one parameter form: salt and count.
  auto params = Unpack<PBEPARAM>(ASN1_ITEM_rptr(PBEPARAM), pbe->parameter);
  return Take(params ? Count(params->iter) : kUnreadable);
}

bool IterationBudget::Take(std::uint64_t iterations) {
  if (iterations > kMaxIterations || iterations > kMaxTotal - taken_) return false;
  taken_ += iterations;
  return true;
}

}  // namespace qenpki
