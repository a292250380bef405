// GIF files for the tests, written by giflib (an encoder independent of the
// walker under test), and a seal image drawn by Qt and written the same way.
#ifndef SEALPIN_TESTS_GIF_FIXTURE_H
#define SEALPIN_TESTS_GIF_FIXTURE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixture {

// Palette indices of MakeGif's global colour table.
enum Colour : uint8_t { kWhite = 0, kRed = 1, kGreen = 2, kBlue = 3 };

struct Frame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  Colour colour = kRed;
  int delay = -1;  // -1: no graphic control extension
  int disposal = 0;
  bool local_table = false;  // a local colour table (the same colours)
};

struct GifOptions {
  bool application_extension = false;  // NETSCAPE2.0 loop block first
  bool comment = false;                // a comment before every frame
  bool global_table = true;
};

// A GIF89a of |width| x |height| with one solid-coloured image per frame.
std::vector<uint8_t> MakeGif(int width, int height, const std::vector<Frame>& frames,
                             const GifOptions& options = {});

// Where the blocks of each frame of MakeGif(width, height, frames, options)
// begin, and last where its trailer begins. Found through giflib alone: a
// GIF of the first k frames is the same bytes up to its trailer.
std::vector<size_t> FrameOffsets(int width, int height, const std::vector<Frame>& frames,
                                 const GifOptions& options = {});

// A red round seal of |size| x |size| pixels on white, as a two-colour GIF.
std::vector<uint8_t> MakeSealGif(int size);

// giflib's reading of a GIF (its decoder, independent of the walker and of
// Qt's): the number of images and the first one's descriptor; -1 images
// when giflib cannot read the whole GIF, every image's pixels included.
struct GiflibView {
  int images = -1;
  int left = 0, top = 0, width = 0, height = 0;
};
GiflibView ReadWithGiflib(const std::vector<uint8_t>& data);

}  // namespace fixture

#endif
