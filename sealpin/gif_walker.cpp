/*
 * Walks a GIF in memory block by block. The constructor checks the signature, reads the logical
 * screen and sizes the global table, and Rewind sets the shared read offset just past them. KindAt
 * classifies a position by introducer and label. BlockLength measures a whole block as its fixed
 * head plus its sub-block run. Advance moves the offset past that block only when it ends inside
 * the data. SkipGraphicBlock and ExtractFrame each consume the extensions, an optional graphic
 * control and one image or plain-text block, so consecutive calls continue where the last one
 * stopped.
 */
#include "gif_walker.h"

#include <cstring>

#include "platform/byte_order.h"

namespace sealpin {
namespace {

// The 6-byte signature plus the 7-byte logical screen descriptor.
constexpr uint32_t kHeaderAndScreen = 13;  // "GIF89a" and the logical screen descriptor
// Introducer, label, size 4, four data bytes and the zero terminator.
constexpr uint32_t kControlLength = 8;     // graphic control extension, whole
constexpr uint32_t kApplicationHead = 14;  // introducer, label, size 11, 11 bytes
constexpr uint32_t kCommentHead = 2;
constexpr uint32_t kPlainTextHead = 15;  // introducer, label, size 12, 12 bytes
constexpr uint32_t kImageDescriptor = 10;
constexpr uint8_t kTrailer = 0x3B;

using platform::Load16Le;

// 3 x 2^(n+1) bytes when bit 7 of |packed| is set.
uint32_t ColourTableSize(uint8_t packed) {
  // Example: packed 0x82 has bit 7 set and n = 2, giving 3 x (2 << 2) = 24 bytes; packed 0x87
  // gives 768.
  return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0;
}

}  // namespace

GifWalker::GifWalker(const uint8_t* data, uint32_t size)
    : m_data(data), m_dataSize(data ? size : 0) {
  m_isGif = m_dataSize >= 6 &&
            (std::memcmp(m_data, "GIF87a", 6) == 0 || std::memcmp(m_data, "GIF89a", 6) == 0);
  if (m_isGif && m_dataSize >= kHeaderAndScreen) {
    m_screenWidth = Load16Le(m_data + 6);
    m_screenHeight = Load16Le(m_data + 8);
    m_globalTableSize = ColourTableSize(m_data[10]);
  }
  Rewind();
}

// A global table larger than the data puts the offset past the end; KindAt then reports kUnknown
// and every walk stops at once.
void GifWalker::Rewind() { m_readOffset = m_globalTableSize + kHeaderAndScreen; }

GifBlockKind GifWalker::KindAt(uint32_t offset) const {
  if (offset >= m_dataSize) return GifBlockKind::kUnknown;
  switch (m_data[offset]) {
    case 0x2C:
      return GifBlockKind::kImage;
    case kTrailer:
      return GifBlockKind::kTrailer;
    case 0x21:
      // The label byte must be inside the data too, so a lone 0x21 in the last byte is unknown.
      if (offset + 1 >= m_dataSize) return GifBlockKind::kUnknown;
      switch (m_data[offset + 1]) {
        case 0xFF:
          return GifBlockKind::kApplication;
        case 0xFE:
          return GifBlockKind::kComment;
        case 0xF9:
          return GifBlockKind::kGraphicControl;
        case 0x01:
          return GifBlockKind::kPlainText;
      }
      return GifBlockKind::kUnknown;
  }
  return GifBlockKind::kUnknown;
}

int64_t GifWalker::SubBlocksLength(uint64_t offset) const {
  uint64_t pos = offset;
  for (;;) {
    // Only size bytes are read here, each after a bound check. Example: bytes 3, a, b, c, 0 give
    // pos 4, then a zero size at pos 4 returns 5.
    if (pos >= m_dataSize) return -1;
    uint8_t size = m_data[pos];
    pos += 1u + size;
    if (size == 0) return static_cast<int64_t>(pos - offset);
  }
}

int64_t GifWalker::BlockLength(uint32_t offset) const {
  int64_t sub = 0;
  uint64_t head = 0;
  switch (KindAt(offset)) {
    case GifBlockKind::kApplication:
      head = kApplicationHead;
      break;
    case GifBlockKind::kComment:
      head = kCommentHead;
      break;
    case GifBlockKind::kPlainText:
      head = kPlainTextHead;
      break;
    case GifBlockKind::kGraphicControl:
      // The graphic control has a fixed length, so its contents are never walked as sub-blocks.
      return offset + uint64_t{kControlLength} <= m_dataSize ? int64_t{kControlLength} : -1;
    case GifBlockKind::kTrailer:
      return 1;
    case GifBlockKind::kImage:
      // The 10 descriptor bytes must be present before its packed byte at offset 9 is read.
      if (uint64_t{offset} + kImageDescriptor > m_dataSize) return -1;
      // The image data starts with its LZW code size byte, then sub-blocks.
      head = kImageDescriptor + uint64_t{ColourTableSize(m_data[offset + 9])} + 1;
      break;
    case GifBlockKind::kUnknown:
      return -1;
  }
  sub = SubBlocksLength(offset + head);
  if (sub < 0) return -1;
  return static_cast<int64_t>(head) + sub;
}

bool GifWalker::Advance() {
  int64_t length = BlockLength(m_readOffset);
  // A length of -1 or 0 ends the walk, and the end must not pass the data, which also keeps the
  // sum within uint32_t for the cast below.
  if (length <= 0 || m_readOffset + static_cast<uint64_t>(length) > m_dataSize) return false;
  m_readOffset += static_cast<uint32_t>(length);
  return true;
}

bool GifWalker::SkipExtensions(bool also_control) {
  for (;;) {
    GifBlockKind kind = KindAt(m_readOffset);
    bool skip = kind == GifBlockKind::kApplication || kind == GifBlockKind::kComment ||
                (also_control && kind == GifBlockKind::kGraphicControl);
    // True only when a block that can start or continue a frame is waiting; the trailer and
    // unknown blocks end the walk.
    if (!skip) return kind != GifBlockKind::kUnknown && kind != GifBlockKind::kTrailer;
    if (!Advance()) return false;
  }
}

bool GifWalker::SkipGraphicBlock() {
  if (!m_isGif) return false;
  if (!SkipExtensions(false)) return false;
  if (KindAt(m_readOffset) == GifBlockKind::kGraphicControl) {
    // After a graphic control, further extensions, including further controls, may come before the
    // image.
    if (!Advance() || !SkipExtensions(true)) return false;
  }
  // The image or plain-text block must itself be complete, or the block is not counted.
  return Advance();
}

uint32_t GifWalker::CountGraphicBlocks() {
  Rewind();
  uint32_t count = 0;
  while (SkipGraphicBlock()) ++count;
  return count;
}

bool GifWalker::ExtractFrame(GifFrame* frame) {
  if (!m_isGif || frame == nullptr) return false;
  if (!SkipExtensions(false)) return false;
  // The frame's bytes start here, so they include its graphic control and any extensions after it.
  const uint32_t start = m_readOffset;
  GifFrame out;
  if (KindAt(m_readOffset) == GifBlockKind::kGraphicControl) {
    if (BlockLength(m_readOffset) <= 0) return false;
    const uint8_t* control = m_data + m_readOffset;
    // The delay is read from bytes 4 to 5 of the control and disposal from bits 2 to 4 of byte 3.
    // Example: packed 0x08 gives (0x08 >> 2) & 7 = 2.
    out.delay = Load16Le(control + 4);
    out.disposal = (control[3] >> 2) & 0x07;
    if (!Advance() || !SkipExtensions(true)) return false;
  }
  const uint32_t graphic = m_readOffset;
  // A plain-text block leaves left, top, width and height at 0.
  if (KindAt(graphic) == GifBlockKind::kImage && BlockLength(graphic) > 0) {
    const uint8_t* descriptor = m_data + graphic;
    out.left = static_cast<int32_t>(Load16Le(descriptor + 1));
    out.top = static_cast<int32_t>(Load16Le(descriptor + 3));
    out.width = static_cast<int32_t>(Load16Le(descriptor + 5));
    out.height = static_cast<int32_t>(Load16Le(descriptor + 7));
  }
  if (!Advance()) return false;

  // The head of the file is only copied when it lies inside the data; the
  // walk above cannot pass a head larger than the data, but the copy states
  // its own bound rather than rely on that.
  const uint32_t head = m_globalTableSize + kHeaderAndScreen;
  if (head > m_dataSize || m_readOffset > m_dataSize) return false;
  // The extra 1 is for the trailer byte pushed last.
  out.bytes.reserve(head + (m_readOffset - start) + 1);
  out.bytes.assign(m_data, m_data + head);
  out.bytes.insert(out.bytes.end(), m_data + start, m_data + m_readOffset);
  out.bytes.push_back(kTrailer);
  *frame = std::move(out);
  return true;
}

}  // namespace sealpin
