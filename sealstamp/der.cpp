/*
 * Encodes DER values, each returned as its complete bytes so that callers nest structures by
 * passing one call's result into another. Every encoder builds only its contents and hands them to
 * Tlv, which adds the tag and a definite length. Oid parses and checks the dotted text, then packs
 * the arcs seven bits at a time through AppendBase128. SetOf sorts its elements before joining
 * them.
 */
#include "der.h"

#include <algorithm>
#include <sstream>

namespace sealstamp::der {

namespace {

// Base 128, most significant group first, every byte but the last with its
// high bit set.
void AppendBase128(uint64_t value, std::string* out) {
  // Ten 7-bit groups hold 70 bits, which is enough for any 64-bit arc.
  char groups[10];
  int count = 0;
  // The do-while emits one 0x00 group for a value of 0, so a zero arc still takes one byte.
  do {
    groups[count++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out->push_back(static_cast<char>(groups[--count] | 0x80));
  out->push_back(groups[0]);
}

}  // namespace

std::string Tlv(uint8_t tag, const std::string& contents) {
  std::string out(1, static_cast<char>(tag));
  const size_t length = contents.size();
  // Lengths up to 127 take the one-byte short form. Longer ones, such as 300, become 0x82 0x01
  // 0x2C: a count of length octets with the high bit set, then the length big-endian.
  if (length < 0x80) {
    out.push_back(static_cast<char>(length));
  } else {
    std::string digits;
    // The loop stops once the remaining bits are zero, so the length has no leading zero octets.
    for (size_t rest = length; rest != 0; rest >>= 8)
      digits.insert(digits.begin(), static_cast<char>(rest & 0xFF));
    out.push_back(static_cast<char>(0x80 | digits.size()));
    out += digits;
  }
  return out + contents;
}

std::string Sequence(const std::vector<std::string>& elements) {
  std::string contents;
  for (const std::string& element : elements) contents += element;
  return Tlv(kSequence, contents);
}

// The elements are taken by value, so sorting leaves the caller's vector alone. Passing a tag of
// ContextConstructed(0) gives the sorted [0] IMPLICIT certificate set.
std::string SetOf(std::vector<std::string> elements, uint8_t tag) {
  // Comparing as unsigned octets; a shorter encoding that is a prefix of a
  // longer one sorts first, as X.690 pads it with zeros.
  std::sort(elements.begin(), elements.end(), [](const std::string& a, const std::string& b) {
    // The comparison casts to uint8_t because char may be signed, in which case a 0x80 byte would
    // sort before 0x30.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    });
  });
  std::string contents;
  for (const std::string& element : elements) contents += element;
  return Tlv(tag, contents);
}

std::string SmallInteger(int value) {
  // Masking keeps a single content octet with its high bit clear, so the value reads as a
  // nonnegative INTEGER. Only 0 to 127 come out as themselves.
  return Tlv(kInteger, std::string(1, static_cast<char>(value & 0x7F)));
}

std::string OctetString(const std::string& bytes) { return Tlv(kOctetString, bytes); }

// NULL has empty contents and encodes as 05 00.
std::string Null() { return Tlv(kNull, std::string()); }

std::string Oid(const std::string& dotted) {
  std::vector<uint64_t> arcs;
  std::istringstream in(dotted);
  std::string part;
  while (std::getline(in, part, '.')) {
    // An empty arc, such as the first one in ".1.2", or a non-digit rejects the whole OID. The
    // 18-digit cap keeps every arc below 10^18, so stoull cannot overflow.
    if (part.empty() || part.size() > 18 ||
        part.find_first_not_of("0123456789") != std::string::npos) {
      return std::string();
    }
    arcs.push_back(std::stoull(part));
  }
  // At least two arcs are needed. The first must be 0, 1 or 2, and the second may be at most 39
  // unless the first is 2.
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) return std::string();
  std::string contents;
  // The first two arcs share one number. For "1.2.840..." that number is 1*40+2 = 42, emitted as
  // 0x2A.
  AppendBase128(arcs[0] * 40 + arcs[1], &contents);
  for (size_t i = 2; i < arcs.size(); ++i) AppendBase128(arcs[i], &contents);
  return Tlv(kOid, contents);
}

}  // namespace sealstamp::der
