// The working buffer of the sample writer and reader. Every Assign* replaces
// the content; the array only grows, and old content is wiped and dropped on
// growth.
#ifndef SEALCORE_SAMPLE_BYTE_BUFFER_H
#define SEALCORE_SAMPLE_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cipher/buffer_cipher.h"

namespace sealcore {

// No sample's document inflates beyond this; a real one is a few tens of KiB.
constexpr size_t kMaxDocumentSize = 1u << 20;

// Zero bytes after inflated text. One terminates it; the XML parser, reading
// UTF-8, jumps over as many bytes as a lead byte announces (up to four)
// before it looks again, so a text ending in a lead byte needs the rest for
// every jump to land on a zero.
constexpr size_t kTextPadding = 4;

class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Wipes the array: it may hold a document, and so a password.
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  const uint8_t* data() const { return data_.get(); }
  const char* text() const { return reinterpret_cast<const char*>(data_.get()); }
  int32_t length() const { return length_; }
  uint32_t capacity() const { return capacity_; }

  // zlib stream of |n| bytes at level 9; returns zlib's result, and leaves
  // length() at 0 on failure.
  int AssignCompressed(const uint8_t* bytes, size_t n);

  // Inflates a zlib stream of |n| bytes, growing the output by a fifth each
  // time it does not fit, but never beyond |limit| bytes. Returns zlib's
  // result (Z_BUF_ERROR when the document would exceed |limit|); length() is
  // the inflated size on Z_OK, else 0. On Z_OK kTextPadding zero bytes follow
  // the content, so that text() is a string the parser cannot run off.
  int AssignDecompressed(const uint8_t* bytes, size_t n, size_t limit = kMaxDocumentSize);

  // The |n| bytes with their whole 16-byte blocks en- or deciphered under the
  // sample key. Return true, as the sample key is always accepted.
  bool AssignEnciphered(const uint8_t* bytes, size_t n);
  bool AssignDeciphered(const uint8_t* bytes, size_t n);

  // Sample base64 text of |n| bytes, zero-terminated; length() is unchanged.
  const char* AssignBase64(const uint8_t* bytes, size_t n);

  // Decoded bytes of a zero-terminated sample base64 text; length() is their
  // number, which is returned.
  int32_t AssignBase64Decoded(const char* text);

  // UTF-8 form of a zero-terminated narrow text, zero-terminated ("" for an
  // empty text).
  const char* AssignUtf8(const char* narrow);

  // Overwrites the whole array, for content that held a password.
  void Wipe();

 private:
  bool AssignCiphered(CipherDirection direction, const uint8_t* bytes, size_t n);

  // Makes room for |size| bytes: a new, uninitialised array when the
  // capacity is smaller.
  void Reserve(size_t size);

  std::unique_ptr<uint8_t[]> data_;
  uint32_t capacity_ = 0;
  int32_t length_ = 0;
};

}  // namespace sealcore

#endif
