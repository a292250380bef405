// Hex text and pseudo-random bytes for tests and benchmarks. Nothing here
// shares code with the libraries' own hex conversions, so a test may judge
// those by these.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_HEX_H
#define SEALKIT_TESTING_TEST_SUPPORT_HEX_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// ToHex: the |size| bytes at |data| as two upper-case hex digits each, the
// form cardcrypt's text exports write.
std::string ToHex(const uint8_t* data, size_t size);
std::string ToHex(const Bytes& data);

// ToLowerHex: the same in lower case, the form in which the GB/T standards
// print their SM3 and SM4 examples and Python's hexdigest writes.
std::string ToLowerHex(const Bytes& data);

// FromHex: the bytes of |hex|, an even number of hex digits in either case.
// Anything else (an odd length, another character) throws
// std::invalid_argument: a test's own hex text can only be wrong by a slip,
// which must not pass as some other message.
Bytes FromHex(const std::string& hex);

// RandomBytes: |size| bytes, each the low byte of one output of |rng|, so a
// test names its data by a seed. The form that takes a generator continues
// its sequence across calls; the form that takes a seed starts one afresh.
Bytes RandomBytes(std::mt19937& rng, size_t size);
Bytes RandomBytes(size_t size, uint32_t seed);

}  // namespace test_support

#endif
