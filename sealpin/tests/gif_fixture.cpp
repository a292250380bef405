/*
 * Builds GIF byte streams for tests with giflib writing into memory. Writer opens an encoder whose
 * output callback appends to a vector, and Finish closes it and hands back the bytes. MakeGif
 * writes a screen with an optional shared palette and an optional looping application block, then,
 * for each frame, an optional comment, a graphics control block and a one-colour image.
 * FrameOffsets rebuilds growing prefixes to find where each frame ends. ReadWithGiflib decodes
 * bytes back into an image count and the first image's placement, and MakeSealGif turns a
 * ring-and-star drawing into a two-colour GIF.
 */
#include "gif_fixture.h"

#include <gif_lib.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace fixture {
namespace {

// Giflib's output callback; it reports every byte as written, since appending to a vector does not
// fall short.
int Append(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

void Check(int result, const char* what) {
  if (result != GIF_OK) throw std::runtime_error(what);
}

class Writer {
 public:
  Writer() {
    int error = 0;
    gif_ = EGifOpen(&bytes_, Append, &error);
    if (gif_ == nullptr) throw std::runtime_error("EGifOpen");
    // Forces the GIF89 header, to which the extension blocks that MakeGif may write belong.
    EGifSetGifVersion(gif_, true);
  }
  // Closes without reporting errors when Finish was not reached, for instance after a Check threw;
  // Finish nulls gif_ so that the file is not closed twice.
  ~Writer() {
    if (gif_) EGifCloseFile(gif_, nullptr);
  }
  GifFileType* gif() { return gif_; }
  std::vector<uint8_t> Finish() {
    int error = 0;
    Check(EGifCloseFile(gif_, &error), "EGifCloseFile");
    gif_ = nullptr;
    return bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
  GifFileType* gif_ = nullptr;
};

// Each call allocates a new four-entry map, and every caller frees it right after passing it to
// giflib.
ColorMapObject* Palette() {
  static const GifColorType colours[4] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  return GifMakeMapObject(4, colours);
}

struct ReadState {
  const std::vector<uint8_t>* data;
  size_t offset;
};

// Giflib's input callback; it returns fewer bytes than asked near the end of the data, and 0 once
// the data is used up.
int ReadFromBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* state = static_cast<ReadState*>(gif->UserData);
  size_t left = state->data->size() - state->offset;
  size_t n = std::min(left, static_cast<size_t>(length));
  std::memcpy(out, state->data->data() + state->offset, n);
  state->offset += n;
  return static_cast<int>(n);
}

// The extension always takes four bytes: the flags, two bytes of delay and the transparent index.
void PutControl(GifFileType* gif, int delay, int disposal, int transparent) {
  GraphicsControlBlock control{};
  control.DisposalMode = disposal;
  control.DelayTime = delay;
  control.TransparentColor = transparent;
  GifByteType bytes[4];
  EGifGCBToExtension(&control, bytes);
  Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes), "GCE");
}

}  // namespace

std::vector<uint8_t> MakeGif(int width, int height, const std::vector<Frame>& frames,
                             const GifOptions& options) {
  Writer writer;
  GifFileType* gif = writer.gif();
  ColorMapObject* global = options.global_table ? Palette() : nullptr;
  // Colour resolution 2 and background index 0; when global_table is set, all frames share this
  // palette.
  Check(EGifPutScreenDesc(gif, width, height, 2, 0, global), "screen");
  GifFreeMapObject(global);
  if (options.application_extension) {
    static const GifByteType loop[3] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "app");
    Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "app");
    Check(EGifPutExtensionBlock(gif, 3, loop), "app");
    Check(EGifPutExtensionTrailer(gif), "app");
  }
  for (const Frame& frame : frames) {
    if (options.comment) Check(EGifPutComment(gif, "sealpin test frame"), "comment");
    if (frame.delay >= 0) PutControl(gif, frame.delay, frame.disposal, NO_TRANSPARENT_COLOR);
    // A frame gets its own table when it asks for one, and also whenever there is no global one,
    // so that every frame has colours.
    ColorMapObject* local = (frame.local_table || !options.global_table) ? Palette() : nullptr;
    Check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, local),
          "image");
    GifFreeMapObject(local);
    // Every pixel of the frame gets frame.colour, which is a palette index.
    std::vector<GifPixelType> line(static_cast<size_t>(frame.width), frame.colour);
    for (int y = 0; y < frame.height; ++y)
      Check(EGifPutLine(gif, line.data(), frame.width), "line");
  }
  return writer.Finish();
}

std::vector<size_t> FrameOffsets(int width, int height, const std::vector<Frame>& frames,
                                 const GifOptions& options) {
  std::vector<size_t> offsets;
  // Entry k is the size of a GIF with the first k frames, minus its one-byte trailer. So entry 0
  // is where the first frame starts and entry k is where frame k ends; three frames give four
  // offsets. This relies on MakeGif writing the same bytes for each prefix.
  for (size_t k = 0; k <= frames.size(); ++k) {
    const std::vector<Frame> first(frames.begin(), frames.begin() + k);
    offsets.push_back(MakeGif(width, height, first, options).size() - 1);
  }
  return offsets;
}

GiflibView ReadWithGiflib(const std::vector<uint8_t>& data) {
  ReadState state{&data, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&state, ReadFromBytes, &error);
  GiflibView view;
  // A stream giflib cannot open, or cannot slurp, leaves the view as default-constructed.
  if (gif == nullptr) return view;
  if (DGifSlurp(gif) == GIF_OK) {
    view.images = gif->ImageCount;
    if (gif->ImageCount > 0) {
      const GifImageDesc& d = gif->SavedImages[0].ImageDesc;
      view.left = d.Left;
      view.top = d.Top;
      view.width = d.Width;
      view.height = d.Height;
    }
  }
  DGifCloseFile(gif, &error);
  return view;
}

// Draws in RGB first, then maps each pixel to one of two palette indices: clearly red becomes kRed
// and everything else kWhite. Antialiasing is off so that edges do not produce in-between colours.
std::vector<uint8_t> MakeSealGif(int size) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::red, size / 14.0);
    painter.setPen(pen);
    const double inset = size / 10.0;
    painter.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    painter.setBrush(Qt::red);
    painter.setPen(Qt::NoPen);
    // A five-pointed star in the middle, as on a company seal.
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      // Even points lie on the outer radius 0.22 × size and odd points on the inner radius 0.09 ×
      // size, 36 degrees apart, starting straight up.
      const double r = (i % 2 ? 0.09 : 0.22) * size;
      const double a = -M_PI / 2 + i * M_PI / 5;
      star << QPointF(size / 2.0 + r * std::cos(a), size / 2.0 + r * std::sin(a));
    }
    painter.drawPolygon(star);
  }
  Writer writer;
  GifFileType* gif = writer.gif();
  ColorMapObject* palette = Palette();
  Check(EGifPutScreenDesc(gif, size, size, 2, 0, palette), "screen");
  GifFreeMapObject(palette);
  // A null local map makes the image use the screen's global palette.
  Check(EGifPutImageDesc(gif, 0, 0, size, size, false, nullptr), "image");
  std::vector<GifPixelType> line(static_cast<size_t>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      line[x] = qRed(image.pixel(x, y)) > 128 && qGreen(image.pixel(x, y)) < 128 ? kRed : kWhite;
    Check(EGifPutLine(gif, line.data(), size), "line");
  }
  return writer.Finish();
}

}  // namespace fixture
