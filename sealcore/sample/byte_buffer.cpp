#include "sample/byte_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/secure_zero.h"
#include "cipher/buffer_cipher.h"
#include "codec/compression.h"
#include "codec/sample_base64.h"

namespace sealcore {
namespace {

// Input of an Assign* is often the buffer's own content, which Reserve may
// free; such input is copied first.
class StableInput {
 public:
  // |inPlace|: the operation can work on its input where it lies, so the
  // buffer's own content needs a copy only when the array is to be replaced.
  StableInput(const uint8_t* bytes, size_t n, const ByteBuffer& buffer, bool inPlace = false)
      : bytes_(bytes) {
    const uint8_t* own = buffer.data();
    const bool isOwn = own && bytes >= own && bytes < own + buffer.capacity();
    if (isOwn && !(inPlace && n <= buffer.capacity())) {
      copy_.assign(bytes, bytes + n);
      bytes_ = copy_.data();
    }
  }
  ~StableInput() {
    if (!copy_.empty()) platform::SecureZero(copy_.data(), copy_.size());
  }
  StableInput(const StableInput&) = delete;
  StableInput& operator=(const StableInput&) = delete;
  const uint8_t* get() const { return bytes_; }

 private:
  const uint8_t* bytes_;
  std::vector<uint8_t> copy_;
};

}  // namespace

ByteBuffer::~ByteBuffer() { Wipe(); }

void ByteBuffer::Reserve(size_t size) {
  if (size <= capacity_) return;
  Wipe();
  data_.reset(new uint8_t[size]);
  capacity_ = static_cast<uint32_t>(size);
}

int ByteBuffer::AssignCompressed(const uint8_t* bytes, size_t n) {
  StableInput in(bytes, n, *this);
  // Room for compress2's worst case, so that one call always suffices.
  Reserve(static_cast<size_t>(static_cast<double>(n) * 1.1 + 12));
  uLongf size = capacity_;
  const int rc = compress2(data_.get(), &size, in.get(), n, kSampleCompressionLevel);
  length_ = rc == Z_OK ? static_cast<int32_t>(size) : 0;
  return rc;
}

int ByteBuffer::AssignDecompressed(const uint8_t* bytes, size_t n, size_t limit) {
  // The input is usually this buffer's own content. Inflating into an array
  // of its own, adopted at the end, spares a copy of the input.
  std::unique_ptr<uint8_t[]> out;
  size_t outCapacity = 0;
  size_t offered = std::min(std::max<size_t>(2 * n, 1), limit);
  // Every array that held (part of) the document is wiped before it goes:
  // the document holds the password.
  auto discard = [&] {
    if (out) platform::SecureZero(out.get(), outCapacity);
  };
  for (;;) {
    if (offered + kTextPadding > outCapacity) {
      discard();
      out.reset(new uint8_t[offered + kTextPadding]);
      outCapacity = offered + kTextPadding;
    }
    uLongf size = offered;
    const int rc = uncompress(out.get(), &size, bytes, n);
    if (rc == Z_OK) {
      std::memset(out.get() + size, 0, kTextPadding);
      if (outCapacity >= capacity_) {
        Wipe();
        data_ = std::move(out);
        capacity_ = static_cast<uint32_t>(outCapacity);
      } else {
        std::memcpy(data_.get(), out.get(), size + kTextPadding);
        discard();
      }
      length_ = static_cast<int32_t>(size);
      return rc;
    }
    if (rc != Z_BUF_ERROR || offered >= limit) {
      discard();
      length_ = 0;
      return rc;
    }
    // Grow by a fifth, but always by at least one byte, so the loop ends.
    const size_t grown = static_cast<size_t>(static_cast<double>(offered) * 1.2);
    offered = std::min(std::max(grown, offered + 1), limit);
  }
}

bool ByteBuffer::AssignEnciphered(const uint8_t* bytes, size_t n) {
  return AssignCiphered(CipherDirection::kEncipher, bytes, n);
}

bool ByteBuffer::AssignDeciphered(const uint8_t* bytes, size_t n) {
  return AssignCiphered(CipherDirection::kDecipher, bytes, n);
}

bool ByteBuffer::AssignCiphered(CipherDirection direction, const uint8_t* bytes, size_t n) {
  StableInput in(bytes, n, *this, /*inPlace=*/true);
  Reserve(n);
  const bool ok = CipherBuffer(direction, in.get(), data_.get(), n, kSampleKey);
  length_ = ok ? static_cast<int32_t>(n) : 0;
  return ok;
}

const char* ByteBuffer::AssignBase64(const uint8_t* bytes, size_t n) {
  StableInput in(bytes, n, *this);
  const size_t chars = Base64EncodedLength(n);
  Reserve(chars + 1);
  Base64Encode(in.get(), n, reinterpret_cast<char*>(data_.get()));
  data_[chars] = 0;
  return text();
}

int32_t ByteBuffer::AssignBase64Decoded(const char* text_in) {
  const size_t chars = std::strlen(text_in);
  StableInput in(reinterpret_cast<const uint8_t*>(text_in), chars, *this);
  Reserve(std::max<size_t>(Base64DecodedBound(chars), 1));
  length_ = static_cast<int32_t>(
      Base64Decode(reinterpret_cast<const char*>(in.get()), chars, data_.get()));
  return length_;
}

const char* ByteBuffer::AssignUtf8(const char* narrow) {
  // Converted into a string of its own first: |narrow| may lie in this
  // buffer, whose array Reserve may replace.
  const std::string utf8 = narrow && *narrow ? platform::NarrowToUtf8(narrow) : std::string();
  Reserve(utf8.size() + 1);
  std::memcpy(data_.get(), utf8.c_str(), utf8.size() + 1);
  return text();
}

void ByteBuffer::Wipe() {
  if (data_) platform::SecureZero(data_.get(), capacity_);
}

}  // namespace sealcore
