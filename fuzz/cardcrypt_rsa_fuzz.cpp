// The RSA exports on texts from the fuzzer, and on small keys from
// GenRSAKey. Texts are copied into heap blocks of exactly their length and
// terminator, and results go into buffers of exactly the size cardcrypt.h
// promises (the modulus's digits and a terminator), so AddressSanitizer sees
// a byte too many read or written. Invariants: RSA_Encrypt and RSA_Decrypt
// agree; a result is upper-case hex without leading zeros and below the
// modulus; RSA_Sign agrees with RSA_Encrypt where both read the same
// numbers; a generated key has the promised size, and a message below n
// comes back from RSA_Encrypt with e through RSA_Decrypt (and RSA_Sign) with
// d, also with d padded by leading zeros up to 2050 characters.
//
// Input: a flags byte, a key-size byte, a 16-bit signed data length
// (little-endian), then up to three NUL-separated texts: modulus, exponent,
// data. Generated keys take their message from the data text.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cardcrypt.h"

namespace {

class Text {
 public:
  explicit Text(const std::string& s) : chars_(new char[s.size() + 1]) {
    std::memcpy(chars_.get(), s.c_str(), s.size() + 1);
  }
  const char* c_str() const { return chars_.get(); }
  char* data() { return chars_.get(); }

 private:
  std::unique_ptr<char[]> chars_;
};

// A result buffer of exactly |size| bytes, filled with a byte no result
// holds, so that "nothing written" can be seen.
class Out {
 public:
  static constexpr char kUnwritten = 'x';
  explicit Out(size_t size) : size_(size), bytes_(new char[size]) {
    std::memset(bytes_.get(), kUnwritten, size);
  }
  char* data() { return bytes_.get(); }
  bool Untouched() const {
    return std::all_of(bytes_.get(), bytes_.get() + size_, [](char c) { return c == kUnwritten; });
  }
  // The terminated result; aborts when there is no terminator inside.
  std::string Result() const {
    const void* end = std::memchr(bytes_.get(), 0, size_);
    if (end == nullptr) std::abort();
    return std::string(bytes_.get());
  }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string StripZeros(const std::string& hex) {
  const size_t first = hex.find_first_not_of('0');
  return first == std::string::npos ? "" : hex.substr(first);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// a < b for upper-case hex texts without leading zeros.
bool Below(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool IsResultText(const std::string& r) {
  return (r.empty() || r[0] != '0') && std::all_of(r.begin(), r.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

std::vector<unsigned char> BytesOfHex(const std::string& hex) {
  const std::string even = hex.size() % 2 ? "0" + hex : hex;
  std::vector<unsigned char> bytes(even.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(std::stoul(even.substr(2 * i, 2), nullptr, 16));
  }
  return bytes;
}

std::string HexOfBytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// Arbitrary texts: RSA_Encrypt and RSA_Decrypt into a buffer of the modulus
// text's length and a terminator (every character reads as a digit there),
// RSA_Sign into one of its hex digits' count and a terminator.
void AnyTexts(const std::string& modulus, const std::string& exponent, const std::string& data,
              int data_length) {
  const Text m(modulus), e(exponent), d(data);
  Out encrypted(modulus.size() + 1), decrypted(modulus.size() + 1);
  RSA_Encrypt(m.c_str(), e.c_str(), d.c_str(), 0, encrypted.data());
  RSA_Decrypt(m.c_str(), e.c_str(), d.c_str(), 0, decrypted.data());
  Check(encrypted.Untouched() == decrypted.Untouched());
  // A hex modulus of at most 765 digits is read whole: its value is known.
  const bool whole_modulus =
      std::all_of(modulus.begin(), modulus.end(), IsHexDigit) && modulus.size() <= 765;
  const std::string modulus_value = StripZeros(Upper(modulus));
  if (!encrypted.Untouched()) {
    const std::string r = encrypted.Result();
    Check(r == decrypted.Result());
    Check(IsResultText(r));
    if (whole_modulus) Check(Below(r, modulus_value));
  } else if (whole_modulus) {
    Check(modulus.size() < 10 || exponent.empty() || modulus_value.empty());
  }

  const size_t hex_digits = size_t(std::count_if(modulus.begin(), modulus.end(), IsHexDigit));
  const int length = std::min(data_length, int(data.size()));
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[length > 0 ? length : 0]);
  if (length > 0) std::memcpy(bytes.get(), data.data(), size_t(length));
  Out signed_out(hex_digits + 1);
  RSA_Sign(m.c_str(), e.c_str(), bytes.get(), data_length > length ? length : data_length,
           signed_out.data());
  if (!signed_out.Untouched()) Check(IsResultText(signed_out.Result()));

  // Where both read the same three numbers (hex texts; a modulus of at most
  // 1530 bits, an exponent a number holds; the message as bytes and as their
  // hex), RSA_Sign and RSA_Encrypt agree.
  const bool same_numbers =
      whole_modulus && std::all_of(exponent.begin(), exponent.end(), IsHexDigit) &&
      modulus.size() <= 383 && exponent.size() <= 765 && length > 0 && 2 * size_t(length) <= 2050;
  if (same_numbers) {
    const Text hex_message(HexOfBytes(data.substr(0, size_t(length))));
    Out via_text(modulus.size() + 1);
    RSA_Encrypt(m.c_str(), e.c_str(), hex_message.c_str(), 0, via_text.data());
    Check(via_text.Untouched() == signed_out.Untouched());
    if (!via_text.Untouched()) Check(via_text.Result() == signed_out.Result());
  }
}

// An exponentiation costs about (exponent bits) x (modulus limbs)^2 limb
// products, and in the instrumented fuzzing build each costs a tenth of a
// microsecond: a 2050-digit exponent over a 1530-bit modulus would take
// half a minute. Exponents keep their length (the text path is what the
// buffers see) but only as many low digits stay non-zero as the budget
// allows; unit tests cover long exponents with large moduli against BN.
constexpr double kLimbProductBudget = 2e5;

std::string WithinBudget(const std::string& exponent, const std::string& modulus) {
  const size_t modulus_chars = std::min<size_t>(StripZeros(modulus).size(), 765);
  const double limbs = double(modulus_chars / 3 + 1);
  const size_t digits = std::max<size_t>(1, size_t(kLimbProductBudget / (4 * limbs * limbs)));
  if (StripZeros(exponent).size() <= digits) return exponent;
  std::string cut = exponent;
  std::fill(cut.begin(), cut.end() - std::ptrdiff_t(digits), '0');
  return cut;
}

size_t ModulusDigits(int bits) { return size_t((bits / 2 * 2 + 3) / 4); }

// A key from GenRSAKey into exact buffers, then a message below n out with
// e and back with d.
void GeneratedKey(uint8_t flags, int bits, const std::string& exponent_given,
                  const std::string& message_bytes, size_t padded_width) {
  const bool e3 = flags & 1;
  const std::string exponent = flags == 0xA5 ? exponent_given : e3 ? "03" : "010001";
  const bool accepted = exponent.compare(0, 2, "03") == 0 || exponent.compare(0, 6, "010001") == 0;
  const bool exponent_is_3 = exponent.compare(0, 2, "03") == 0;
  const bool in_range = bits >= (exponent_is_3 ? 12 : 10) && bits <= 1530;
  const size_t digits = in_range ? ModulusDigits(bits) : 0;
  Out n(digits + 1), d(digits + 1);
  Text e(exponent);
  GenRSAKey(bits, n.data(), e.data(), d.data());
  if (!accepted || !in_range) {
    Check(n.Untouched() && d.Untouched() && exponent == e.c_str());
    return;
  }
  const std::string modulus = n.Result(), private_exponent = d.Result();
  const std::string public_exponent = e.c_str();
  Check(modulus.size() == digits && IsResultText(modulus));
  Check(public_exponent == (exponent_is_3 ? "3" : "10001"));
  Check(IsResultText(private_exponent) && Below(private_exponent, modulus));

  // A message of fewer digits than n is below it.
  std::string message = StripZeros(HexOfBytes(message_bytes));
  if (message.size() >= modulus.size()) message.resize(modulus.size() - 1);
  message = StripZeros(message);
  // RSA_Encrypt asks for ten characters of modulus at least.
  const std::string padded_n =
      std::string(modulus.size() < 10 ? 10 - modulus.size() : 0, '0') + modulus;
  const Text n_text(padded_n), e_text(public_exponent), d_text(private_exponent), m_text(message);
  Out c(padded_n.size() + 1);
  RSA_Encrypt(n_text.c_str(), e_text.c_str(), m_text.c_str(), 0, c.data());
  const std::string ciphertext = c.Result();
  Check(Below(ciphertext, modulus));
  const Text c_text(ciphertext);
  Out back(padded_n.size() + 1);
  RSA_Decrypt(n_text.c_str(), d_text.c_str(), c_text.c_str(), 0, back.data());
  Check(back.Result() == message);

  // d with leading zeros, up to the 2050 characters an exponent may have.
  const size_t width = std::max(private_exponent.size(), std::min<size_t>(padded_width, 2050));
  const Text padded_d(std::string(width - private_exponent.size(), '0') + private_exponent);
  Out back_padded(padded_n.size() + 1);
  RSA_Decrypt(n_text.c_str(), padded_d.c_str(), c_text.c_str(), 0, back_padded.data());
  Check(back_padded.Result() == message);

  const std::vector<unsigned char> c_bytes = BytesOfHex(ciphertext);
  std::unique_ptr<unsigned char[]> exact(new unsigned char[c_bytes.size()]);
  if (!c_bytes.empty()) std::memcpy(exact.get(), c_bytes.data(), c_bytes.size());
  Out signed_back(modulus.size() + 1);
  RSA_Sign(n_text.c_str(), d_text.c_str(), exact.get(), int(c_bytes.size()), signed_back.data());
  Check(signed_back.Result() == message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 6000) return 0;
  const uint8_t flags = data[0];
  const uint8_t size_byte = data[1];
  const int data_length = int(int16_t(uint16_t(data[2] | data[3] << 8)));
  std::string fields[3];
  size_t field = 0;
  for (size_t i = 4; i < size && field < 3; ++i) {
    if (data[i] == 0) {
      ++field;
    } else {
      fields[field] += char(data[i]);
    }
  }
  AnyTexts(fields[0], WithinBudget(fields[1], fields[0]), fields[2], data_length);

  // Small keys (10 to 73 bits, where the prime searches once ran past 2^k)
  // keep the runs fast; the top bit of the size byte picks a size around the
  // edges of the range instead.
  static const int kEdges[] = {-1, 0, 3, 4, 9, 10, 11, 12, 13, 1531, 100000};
  const int bits = size_byte & 0x80 ? kEdges[(size_byte & 0x7F) % (sizeof kEdges / sizeof *kEdges)]
                                    : 10 + (size_byte & 0x3F);
  GeneratedKey(flags, bits, fields[1], fields[2], size_t(uint16_t(data_length)) % 2100);
  return 0;
}
