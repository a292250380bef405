// The picture control's GIF walker and frame extraction on any input.
// Invariants: nothing is read past the input (ASan, the input buffer has its
// exact size); counting and extraction walk the same blocks; every frame is
// the file's head, a run of blocks and the trailer, which the walker itself
// reads as exactly one graphic block; the decoder loads each frame or
// refuses it, within its size limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QtGlobal>

#include "gif_walker.h"
#include "picture_decoder.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckDecoded(const uint8_t* data, size_t size) {
  const QImage image = sealpin::DecodePicture(data, size);
  if (!image.isNull()) {
    Require(image.width() > 0 && image.width() <= sealpin::kMaxPictureSide);
    Require(image.height() > 0 && image.height() <= sealpin::kMaxPictureSide);
  }
}

}  // namespace

// Qt's image handlers warn about every damaged picture; a fuzzer feeds them
// little else, and the warnings would bury its own output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const uint32_t size32 = static_cast<uint32_t>(size);
  sealpin::GifWalker walker(data, size32);
  const uint32_t count = walker.CountGraphicBlocks();
  Require(walker.ReadOffset() <= size32 || count == 0);

  walker.Rewind();
  std::vector<sealpin::GifFrame> frames;
  sealpin::GifFrame frame;
  while (walker.ExtractFrame(&frame)) {
    Require(walker.ReadOffset() <= size32);
    frames.push_back(frame);
  }
  Require(frames.size() == count);

  const uint32_t head = walker.GlobalTableSize() + 13;
  for (const sealpin::GifFrame& f : frames) {
    Require(f.bytes.size() > head + 1);
    Require(std::memcmp(f.bytes.data(), data, head) == 0);
    Require(f.bytes.back() == 0x3B);
    sealpin::GifWalker single(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()));
    Require(single.IsGif());
    Require(single.CountGraphicBlocks() == 1);
    CheckDecoded(f.bytes.data(), f.bytes.size());
  }
  if (count < 2) CheckDecoded(data, size);  // the still-picture path
  return 0;
}
