// Every cardcrypt export that reads text, except RSA (cardcrypt_rsa_fuzz),
// on texts from the fuzzer. Each text is copied into a heap block of exactly
// its length and terminator, and each result buffer has exactly the size
// cardcrypt.h promises, so AddressSanitizer sees any read or write one byte
// past either. Invariants: _Des undoes Des and _Des3 undoes Des3 on their
// results, Des3_ECB agrees with Des/Des3 block by block, SHA1 equals
// SHA1_Algo and SHA1_byte, and reverseData twice restores an even text.
//
// Input: a flags byte, a 16-bit signed count (little-endian), then up to
// four NUL-separated texts: key, data, initial value or random, and a
// fourth that str_xor and reverseData work on.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cardcrypt.h"

namespace {

// A text in a heap block of exactly its characters and a terminator.
class Text {
 public:
  explicit Text(const std::string& s) : size_(s.size()), chars_(new char[s.size() + 1]) {
    std::memcpy(chars_.get(), s.c_str(), s.size() + 1);
  }
  const char* c_str() const { return chars_.get(); }
  char* data() { return chars_.get(); }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<char[]> chars_;
};

// A zeroed result buffer of exactly |size| bytes (none for 0).
class Out {
 public:
  explicit Out(size_t size) : size_(size), bytes_(new char[size]()) {}
  char* data() { return bytes_.get(); }
  std::string str() const { return std::string(bytes_.get(), size_); }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

using BlockFn = void (*)(char*, const char*, const char*);

void Check(bool ok) {
  if (!ok) std::abort();
}

// The three exports that report a wrong key length write a line each time;
// their keys are cut or padded to a length they take unless the flags ask
// for the key as given.
std::string KeyOfLength(const std::string& key, size_t length) {
  std::string k = key.substr(0, length);
  k.resize(length, '0');
  return k;
}

// The hex text of the bytes |text| converts to (AscToBcd, BcdToAsc): what a
// cipher that reads |text| and is undone gives back.
std::string Canonical(const std::string& text) {
  const int length = int(text.size());
  std::unique_ptr<char[]> in(new char[text.size()]);
  std::memcpy(in.get(), text.data(), text.size());
  const size_t bytes = length > 0 ? size_t(length + 1) / 2 : 1;
  std::unique_ptr<unsigned char[]> converted(new unsigned char[bytes]);
  AscToBcd(converted.get(), in.get(), length);
  Out hex(2 * bytes);
  BcdToAsc(converted.get(), hex.data(), int(2 * bytes));
  return hex.str();
}

bool IsHexText(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Blocks of Des3_ECB and the other ECB/encryption exports: 16 characters
// for each started block of |bytes|.
size_t BlockChars(int bytes) { return size_t(16 * ((bytes + 7) / 8)); }

void ByteUtilities(const std::string& data, const std::string& work, int n) {
  {  // AscToBcd reads exactly |length| characters, no terminator.
    const int length = n < 0 ? n : std::min(n, int(data.size()));
    std::unique_ptr<char[]> in(new char[length > 0 ? length : 0]);
    if (length > 0) std::memcpy(in.get(), data.data(), size_t(length));
    std::unique_ptr<unsigned char[]> out(new unsigned char[length > 0 ? (length + 1) / 2 : 1]);
    AscToBcd(out.get(), in.get(), length);
  }
  {  // BcdToAsc reads count / 2 bytes and one more when count is odd.
    const int count = n < 0 ? n : std::min(n, int(2 * data.size()));
    const size_t bytes = count > 0 ? size_t(count + 1) / 2 : 0;
    std::unique_ptr<unsigned char[]> in(new unsigned char[bytes]);
    std::memcpy(in.get(), data.data(), bytes);
    Out out(count > 0 ? size_t(count) : 0);
    BcdToAsc(in.get(), out.data(), count);
  }
  {
    Text text(data);
    Out out(2);
    data_xor_char(out.data(), text.c_str(), n);
  }
  {
    const int length = std::min(n, int(data.size()));
    std::unique_ptr<unsigned char[]> in(new unsigned char[length > 0 ? length : 0]);
    if (length > 0) std::memcpy(in.get(), data.data(), size_t(length));
    unsigned char out;
    data_xor_unchar(&out, in.get(), length);
  }
  {  // str_xor: at least four bytes, and room for the characters replaced.
    const int chars = std::min(n, 16);
    std::vector<char> block(std::max({work.size() + 1, size_t(4), size_t(std::max(chars, 0))}));
    std::memcpy(block.data(), work.c_str(), work.size() + 1);
    std::unique_ptr<char[]> in_out(new char[block.size()]);
    std::memcpy(in_out.get(), block.data(), block.size());
    Text text(data);
    str_xor(in_out.get(), text.c_str(), n);
  }
  {  // reverseData twice restores an even hex text of at least four.
    std::unique_ptr<char[]> in_out(new char[std::max(work.size() + 1, size_t(4))]);
    std::memcpy(in_out.get(), work.c_str(), work.size() + 1);
    reverseData(in_out.get());
    if (work.size() % 2 == 0 && work.size() >= 4 && work.size() <= 4092 && IsHexText(work)) {
      reverseData(in_out.get());
      Check(Upper(work) == in_out.get());
    }
  }
}

// Des/_Des/Des3/_Des3 write 16 characters and then data characters 17 to
// 32: each undoes the other on the first 16, and passes the rest through.
// (A result of odd length reads back with an implied leading '0', which
// shifts its block: only even results go back through.)
void SingleBlocks(const std::string& key, const std::string& data) {
  const size_t out_size = std::max<size_t>(16, std::min<size_t>(32, data.size()));
  const struct {
    BlockFn forward, backward;
  } pairs[] = {{Des, _Des}, {_Des, Des}, {Des3, _Des3}, {_Des3, Des3}};
  const Text key_text(key), data_text(data);
  // The block the ciphers read: the first 8 bytes of the first 32 characters.
  const std::string head = data.substr(0, 32);
  const std::string block = Canonical(head).substr(0, 16) + std::string(16, '0');
  for (const auto& pair : pairs) {
    Out once(out_size);
    pair.forward(once.data(), key_text.c_str(), data_text.c_str());
    const std::string result = once.str();
    Check(IsHexText(result.substr(0, 16)));
    Check(result.substr(16) == (data.size() > 16 ? head.substr(16) : ""));
    if (result.size() % 2 != 0) continue;
    Out back(out_size);
    const Text result_text(result);
    pair.backward(back.data(), key_text.c_str(), result_text.c_str());
    Check(back.str().substr(0, 16) == block.substr(0, 16));
    Check(back.str().substr(16) == result.substr(16));
  }
}

void BlockModes(const std::string& key, const std::string& data, int n) {
  const Text key_text(key), data_text(data);
  const int bytes = int(data.size() / 2) & 0xFF;
  Out ecb(BlockChars(bytes)), cbc(BlockChars(bytes));
  Des3_ECB(ecb.data(), key_text.c_str(), data_text.c_str(), n);
  Des3_CBC(cbc.data(), key_text.c_str(), data_text.c_str(), n);
  // With every byte read (n covers them) and whole blocks, ECB is the
  // single-block cipher of each 16 characters.
  if (bytes % 8 == 0 && (n & 0xFF) >= bytes) {
    const BlockFn single = key.size() == 32 ? Des3 : Des;
    for (int b = 0; b < bytes / 8; ++b) {
      const Text piece(data.substr(size_t(16 * b), 16));
      Out one(16);
      single(one.data(), key_text.c_str(), piece.c_str());
      Check(ecb.str().substr(size_t(16 * b), 16) == one.str());
    }
  }
}

void CardMacs(uint8_t flags, const std::string& key, const std::string& data, const std::string& iv,
              int n) {
  const Text key_text(key), data_text(data), iv_text(iv);
  {
    Out out(8);
    MacTC8(out.data(), key_text.c_str(), data_text.c_str(), n);
  }
  {
    Out out(8);
    MacTC16(out.data(), key_text.c_str(), data_text.c_str(), iv_text.c_str(), n);
  }
  {
    Out out(16);
    Mac16(out.data(), key_text.c_str(), data_text.c_str(), iv_text.c_str(), n);
  }
  {
    Out out(16);
    Common_MAC(data_text.c_str(), key_text.c_str(), iv_text.c_str(), out.data());
  }
  {
    Out out(16);
    CheckSums(data_text.c_str(), key_text.c_str(), out.data(), n);
  }
  {
    Out out(size_t(BlockChars(std::min(n & 0xFF, 48))));
    EncryTC16(out.data(), key_text.c_str(), data_text.c_str(), n);
  }
  {
    Out out(32);
    SessKey(data_text.c_str(), key_text.c_str(), out.data());
  }
  {
    Out out(33);
    Son01(out.data(), key_text.c_str(), data_text.c_str());
  }
  // The three that write a line for a wrong key length get one they take,
  // unless the flags say otherwise (a rare input, so that the fuzzer's log
  // is not all lines).
  const bool key_as_given = flags == 0xA5;
  const Text key16(key_as_given ? key : KeyOfLength(key, 16));
  const Text key32(key_as_given ? key : KeyOfLength(key, 32));
  const Text& ssse_key = (flags & 1) ? key32 : key16;
  {
    Out out(8);
    SSSE_Mac(out.data(), ssse_key.c_str(), data_text.c_str(), iv_text.c_str(), n);
  }
  {
    Out out(size_t(BlockChars(std::min(n & 0xFF, 48))));
    SSSE_Encry(out.data(), ssse_key.c_str(), data_text.c_str(), iv_text.c_str(), n);
  }
  {
    Out out(16);
    VSDC_MAC(data_text.c_str(), key32.c_str(), out.data());
  }
}

// SHA1 and SHA1_Algo agree on every text; SHA1_byte of a string is SHA1 of
// its bytes written as hex.
void Digests(const std::string& data) {
  const Text text(data);
  Out one(40), other(40);
  SHA1(text.c_str(), one.data());
  SHA1_Algo(text.c_str(), other.data());
  Check(one.str() == other.str());

  std::unique_ptr<unsigned char[]> raw(new unsigned char[20]);
  SHA1_byte(text.c_str(), raw.get());
  Out raw_hex(40);
  BcdToAsc(raw.get(), raw_hex.data(), 40);
  Out as_hex(2 * data.size());
  BcdToAsc(reinterpret_cast<const unsigned char*>(data.data()), as_hex.data(),
           int(2 * data.size()));
  const Text hex_text(as_hex.str());
  Out via_hex(40);
  SHA1(hex_text.c_str(), via_hex.data());
  Check(raw_hex.str() == via_hex.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 8192) return 0;
  const uint8_t flags = data[0];
  const int n = int(int16_t(uint16_t(data[1] | data[2] << 8)));
  std::string fields[4];
  size_t field = 0;
  for (size_t i = 3; i < size && field < 4; ++i) {
    if (data[i] == 0) {
      ++field;
    } else {
      fields[field] += char(data[i]);
    }
  }
  const std::string& key = fields[0];
  const std::string& text = fields[1];
  const std::string& iv = fields[2];
  const std::string& work = fields[3];

  ByteUtilities(text, work, n);
  SingleBlocks(key, text);
  BlockModes(key, text, n);
  CardMacs(flags, key, text, iv, n);
  Digests(text);
  return 0;
}
