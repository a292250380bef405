// The first frame of a GIF through giflib's record interface: reading
// stops after that frame, so an animation's later frames cost nothing.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "seal_image.h"

namespace sealstamp {

namespace {

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const size_t left = reader->size - reader->pos;
  const size_t count = wanted < 0 ? 0 : std::min(left, static_cast<size_t>(wanted));
  std::memcpy(out, reader->data + reader->pos, count);
  reader->pos += count;
  return static_cast<int>(count);
}

// Closes giflib's handle on every way out.
class GifCloser {
 public:
  explicit GifCloser(GifFileType* gif) : gif_(gif) {}
  GifCloser(const GifCloser&) = delete;
  GifCloser& operator=(const GifCloser&) = delete;
  ~GifCloser() {
    int error = 0;
    DGifCloseFile(gif_, &error);
  }

 private:
  GifFileType* gif_;
};

// The rows of an interlaced frame arrive in four passes.
struct InterlacePass {
  int start;
  int step;
};
constexpr InterlacePass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Reads the extensions before the first frame, keeping the transparent
// index of the last graphic control block; false on a read error.
bool SkipExtension(GifFileType* gif, int* transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock control{};
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
      *transparent = control.TransparentColor;
    }
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// Draws the frame's rows onto the screen; indices outside the colour map
// and the transparent index leave the screen's pixel transparent.
bool ReadFrame(GifFileType* gif, int transparent, RgbaImage* image) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (frame.Width < 1 || frame.Height < 1 || frame.Left < 0 || frame.Top < 0 ||
      !ImageSizeAllowed(frame.Width, frame.Height)) {
    return false;
  }
  std::vector<GifPixelType> row(frame.Width);
  const auto put_row = [&](int y) {
    const int screen_y = frame.Top + y;
    if (screen_y >= image->height) return;
    for (int x = 0; x < frame.Width; ++x) {
      const int screen_x = frame.Left + x;
      const int index = row[x];
      if (screen_x >= image->width || index == transparent || colors == nullptr ||
          index >= colors->ColorCount) {
        continue;
      }
      const GifColorType& color = colors->Colors[index];
      uint8_t* pixel = &image->rgba[(static_cast<size_t>(screen_y) * image->width + screen_x) * 4];
      pixel[0] = color.Red, pixel[1] = color.Green, pixel[2] = color.Blue, pixel[3] = 255;
    }
  };
  if (frame.Interlace) {
    for (const InterlacePass& pass : kInterlacePasses) {
      for (int y = pass.start; y < frame.Height; y += pass.step) {
        if (DGifGetLine(gif, row.data(), frame.Width) != GIF_OK) return false;
        put_row(y);
      }
    }
  } else {
    for (int y = 0; y < frame.Height; ++y) {
      if (DGifGetLine(gif, row.data(), frame.Width) != GIF_OK) return false;
      put_row(y);
    }
  }
  return true;
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, RgbaImage* image) {
  MemoryReader reader{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (gif == nullptr) return false;
  GifCloser closer(gif);
  if (!ImageSizeAllowed(gif->SWidth, gif->SHeight)) return false;
  image->width = gif->SWidth;
  image->height = gif->SHeight;
  image->rgba.assign(static_cast<size_t>(image->width) * image->height * 4, 0);
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
    switch (record) {
      case EXTENSION_RECORD_TYPE:
        if (!SkipExtension(gif, &transparent)) return false;
        break;
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif) != GIF_OK) return false;
        return ReadFrame(gif, transparent, image);
      default:
        // The trailer (or anything else) before any frame: no picture.
        return false;
    }
  }
}

}  // namespace sealstamp
