// A small DER writer for the CMS: each function returns the complete
// encoding of one value, so structures nest as calls.
#ifndef SEALSTAMP_DER_H
#define SEALSTAMP_DER_H

#include <cstdint>
#include <string>
#include <vector>

namespace sealstamp::der {

// Identifier octets used by the CMS.
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kNull = 0x05;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kSet = 0x31;
// [n] constructed: EXPLICIT tagging, or IMPLICIT over a constructed type.
constexpr uint8_t ContextConstructed(int n) { return static_cast<uint8_t>(0xA0 | n); }

// Tag, definite length (short or long form), contents.
std::string Tlv(uint8_t tag, const std::string& contents);

std::string Sequence(const std::vector<std::string>& elements);

// A SET OF: the elements sorted by their encodings, as DER orders them.
std::string SetOf(std::vector<std::string> elements, uint8_t tag = kSet);

std::string SmallInteger(int value);  // 0 to 127
std::string OctetString(const std::string& bytes);
std::string Null();

// An OBJECT IDENTIFIER from its dotted form ("1.2.840.113549.1.7.2").
// Empty for a malformed one.
std::string Oid(const std::string& dotted);

}  // namespace sealstamp::der

#endif
