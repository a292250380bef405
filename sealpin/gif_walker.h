// The GIF block walker of the picture control: it counts the graphic blocks
// of a GIF (GIF87a or GIF89a) and cuts it into frames, each a complete
// single-image GIF that an ordinary picture decoder can load.
//
// Every read stays inside the first |size| bytes of the data: a block whose
// introducer, sub-block sizes or content lie beyond the data, a colour table
// larger than the data, an unknown introducer or a block of non-positive
// length ends the walk as malformed. A block that ends exactly at the end of
// the data is accepted.
#ifndef SEALPIN_GIF_WALKER_H
#define SEALPIN_GIF_WALKER_H

#include <cstdint>
#include <vector>

namespace sealpin {

// One frame of an animated GIF, as frame extraction yields it.
struct GifFrame {
  // Header, logical screen descriptor and global colour table of the whole
  // GIF, the frame's blocks (graphic control and other extensions and the
  // image or plain-text block) and the trailer 0x3B.
  std::vector<uint8_t> bytes;
  // Delay in hundredths of a second; 0xFFFFFFFF without a graphic control
  // extension.
  uint32_t delay = 0xFFFFFFFFu;
  // Disposal method (bits 2 to 4 of the graphic control extension's packed
  // byte); 0 without one.
  uint32_t disposal = 0;
  // Left, top, width and height from the image descriptor; all 0 for a
  // plain-text frame.
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// What the walker sees at a position.
enum class GifBlockKind {
  kApplication,     // 0x21 0xFF
  kComment,         // 0x21 0xFE
  kGraphicControl,  // 0x21 0xF9
  kPlainText,       // 0x21 0x01
  kImage,           // 0x2C, with its local colour table and image data
  kTrailer,         // 0x3B
  kUnknown,         // anything else, or a position at or past the end
};

// Walks one GIF held by the caller; the data must outlive the walker.
class GifWalker {
 public:
  // |data| holds |size| bytes; null data walks as empty.
  GifWalker(const uint8_t* data, uint32_t size);

  // True when the data starts with "GIF87a" or "GIF89a". Other data is
  // never walked: it has no graphic blocks and yields no frames.
  bool IsGif() const { return m_isGif; }
  // Size in bytes of the global colour table (0 when the GIF has none or the
  // data is too short to hold the logical screen descriptor).
  uint32_t GlobalTableSize() const { return m_globalTableSize; }
  // Logical screen width and height (0 when the data is too short).
  uint32_t ScreenWidth() const { return m_screenWidth; }
  uint32_t ScreenHeight() const { return m_screenHeight; }

  // Puts the walker on the first block after header, logical screen
  // descriptor and global colour table.
  void Rewind();
  uint32_t ReadOffset() const { return m_readOffset; }

  // Advances past one graphic block (with the extensions before it); false,
  // with the offset left somewhere inside the walked part, when the data
  // holds no further complete graphic block.
  bool SkipGraphicBlock();
  // Extracts the next frame into |frame|; false when no further complete
  // frame follows (the frames extracted so far stay valid).
  bool ExtractFrame(GifFrame* frame);
  // Rewinds and counts the complete graphic blocks.
  uint32_t CountGraphicBlocks();

  // The kind of block at |offset| and its length by the walker's rules
  // (-1 when unknown or not wholly inside the data).
  GifBlockKind KindAt(uint32_t offset) const;
  int64_t BlockLength(uint32_t offset) const;

 private:
  // Length of a run of data sub-blocks at |offset|, the terminating zero
  // byte included; -1 when the run does not end inside the data.
  int64_t SubBlocksLength(uint64_t offset) const;
  // Moves past the block at the offset when it lies wholly inside the data.
  bool Advance();
  // Skips application and comment extensions (and graphic control ones when
  // |also_control|); false at an unknown block, the trailer or a bad length.
  bool SkipExtensions(bool also_control);

  const uint8_t* m_data;
  uint32_t m_dataSize;
  bool m_isGif = false;
  uint32_t m_readOffset = 0;
  uint32_t m_globalTableSize = 0;
  uint32_t m_screenWidth = 0;
  uint32_t m_screenHeight = 0;
};

}  // namespace sealpin

#endif
