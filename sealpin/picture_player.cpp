#include "picture_player.h"

#include <QPainter>
#include <QRect>

#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>

#include "gif_walker.h"
#include "picture_decoder.h"

namespace sealpin {
namespace {

constexpr uint32_t kStopWaitMs = 5000;
constexpr QRgb kClearedBackColor = 0xFFFFFFFF;
// The decoder paints every frame on a canvas of the whole logical screen, and
// a 12 KB GIF can hold some 800 frames: past this many canvas pixels the
// remaining frames are dropped, which bounds both load time and memory.
constexpr int64_t kFrameDecodeBudget = int64_t{64} * 1024 * 1024;

QRect FrameRect(const FrameInfo& frame) { return QRect(frame.frameOffset, frame.frameSize); }

void FillRect(QImage& surface, const QRect& rect, QRgb colour) {
  QPainter painter(&surface);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect, QColor::fromRgba(colour));
}

}  // namespace

uint32_t FrameWaitMilliseconds(uint32_t delay) { return delay >= 5 ? delay * 10u : 100u; }

// What the animation thread draws with. The frames, size and colour do not
// change while a thread runs; the surface is shared with painting and is
// only touched under |surfaceLock|; the saved area belongs to the thread.
struct PicturePlayer::Scene {
  std::vector<FrameInfo> frames;
  QSize imageSize;
  QRgb backColor = kClearedBackColor;
  mutable std::mutex surfaceLock;
  QImage surface;
  std::atomic<uint32_t> frameIndex{0};
  QImage savedArea;
  QPoint savedAt;
  bool hasSaved = false;

  std::shared_ptr<Scene> Copy() const {
    auto copy = std::make_shared<Scene>();
    copy->frames = frames;
    copy->imageSize = imageSize;
    copy->backColor = backColor;
    copy->frameIndex = frameIndex.load();
    std::lock_guard<std::mutex> hold(surfaceLock);
    copy->surface = surface.copy();
    return copy;
  }
};

// One run of the animation thread: its stop request and the events it waits
// on, and the repaint request, which is cut off when the thread is given up.
struct PicturePlayer::Run {
  AnimationClock* clock = nullptr;
  std::atomic<bool> stopRequested{false};
  StopEvent stopEvent;
  StopEvent ended;
  std::mutex notifyLock;
  std::function<void()> invalidate;

  void Notify() {
    std::lock_guard<std::mutex> hold(notifyLock);
    if (invalidate) invalidate();
  }
  void Disown() {
    std::lock_guard<std::mutex> hold(notifyLock);
    invalidate = nullptr;
  }
};

PicturePlayer::PicturePlayer(AnimationClock* clock)
    : m_clock(clock ? clock : &SystemAnimationClock()), m_scene(std::make_shared<Scene>()) {}

PicturePlayer::~PicturePlayer() { Clear(); }

void PicturePlayer::SetSystemColors(QRgb button_face, QRgb menu) {
  m_buttonFace = button_face;
  m_menuColor = menu;
}

void PicturePlayer::SetInvalidateHandler(std::function<void()> handler) {
  m_invalidate = std::move(handler);
}

QRgb PicturePlayer::BackColor() const { return m_scene->backColor; }
uint32_t PicturePlayer::FrameIndex() const { return m_scene->frameIndex; }
const std::vector<FrameInfo>& PicturePlayer::Frames() const { return m_scene->frames; }

QImage PicturePlayer::SurfaceSnapshot() const {
  std::lock_guard<std::mutex> hold(m_scene->surfaceLock);
  return m_scene->surface.copy();
}

bool PicturePlayer::LoadFromGlobal(const std::vector<uint8_t>& block, uint32_t size) {
  Clear();
  if (size > block.size()) return false;
  const uint8_t* data = block.data();
  GifWalker walker(data, size);
  if (walker.IsGif()) {
    m_isGif = true;
    return LoadGif(data, size);
  }
  QImage still = DecodePicture(data, size);
  if (still.isNull()) return false;
  m_stillPicture = still;
  m_imageSize = still.size();
  return PrepareSurface(m_imageSize);
}

bool PicturePlayer::LoadGif(const uint8_t* data, uint32_t size) {
  GifWalker walker(data, size);
  m_imageSize =
      QSize(static_cast<int>(walker.ScreenWidth()), static_cast<int>(walker.ScreenHeight()));
  const uint32_t blocks = walker.CountGraphicBlocks();
  if (blocks == 0) return false;
  if (m_imageSize.width() > kMaxPictureSide || m_imageSize.height() > kMaxPictureSide) {
    return false;
  }
  if (blocks == 1) {
    QImage still = DecodePicture(data, size);
    if (still.isNull()) return false;
    m_stillPicture = still;
    return PrepareSurface(m_imageSize);
  }

  walker.Rewind();
  const QRect screen(QPoint(0, 0), m_imageSize);
  const int64_t canvas = int64_t{m_imageSize.width()} * m_imageSize.height();
  int64_t decoded_pixels = 0;
  // The first decoded frame on its whole canvas, kept while it is the only
  // one: it becomes the still picture if no other frame decodes.
  QImage first_canvas;
  GifFrame frame;
  while (walker.ExtractFrame(&frame)) {
    decoded_pixels += canvas;
    if (decoded_pixels > kFrameDecodeBudget) break;
    QImage decoded = DecodePicture(frame.bytes.data(), frame.bytes.size());
    if (decoded.isNull()) continue;
    first_canvas = m_scene->frames.empty() ? decoded : QImage();
    FrameInfo info;
    info.frameOffset = QPoint(frame.left, frame.top);
    info.frameSize = QSize(frame.width, frame.height);
    info.delay = frame.delay;
    info.disposal = frame.disposal;
    // The decoder places the frame on a canvas of the logical screen; only
    // the frame's own rectangle is drawn, so transparent pixels around it
    // leave earlier frames alone.
    const QRect own = FrameRect(info) & screen & decoded.rect();
    if (!own.isEmpty()) info.picture = decoded.copy(own);
    info.pictureOrigin = own.topLeft();
    m_scene->frames.push_back(std::move(info));
  }
  if (m_scene->frames.empty()) return false;
  if (m_scene->frames.size() == 1) {
    // Only one of several graphic blocks decodes: nothing to animate, so it
    // is shown as a GIF with a single graphic block is, as a still picture.
    m_scene->frames.clear();
    m_stillPicture = first_canvas;
  }
  return PrepareSurface(m_imageSize);
}

bool PicturePlayer::PrepareSurface(QSize size) {
  if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxPictureSide ||
      size.height() > kMaxPictureSide) {
    return false;
  }
  QImage surface(size, QImage::Format_ARGB32_Premultiplied);
  if (surface.isNull()) return false;
  surface.fill(QColor::fromRgba(m_menuColor));
  {
    std::lock_guard<std::mutex> hold(m_scene->surfaceLock);
    m_scene->surface = std::move(surface);
  }
  m_scene->imageSize = size;
  m_scene->backColor = m_buttonFace;
  m_surfaceReady = true;
  return true;
}

bool PicturePlayer::StartShow() {
  if (!m_surfaceReady) return false;
  if (m_isGif && m_scene->frames.size() > 1) {
    if (IsAnimating()) return false;
    auto run = std::make_shared<Run>();
    run->clock = m_clock;
    run->invalidate = m_invalidate;
    try {
      m_thread = std::thread(&PicturePlayer::AnimationThread, m_scene, run);
    } catch (const std::system_error&) {
      return false;
    }
    m_run = std::move(run);
    return false;
  }
  if (m_stillPicture.isNull()) return false;
  {
    std::lock_guard<std::mutex> hold(m_scene->surfaceLock);
    QPainter painter(&m_scene->surface);
    painter.drawImage(QRect(QPoint(0, 0), m_imageSize), m_stillPicture);
  }
  if (m_invalidate) m_invalidate();
  return true;
}

void PicturePlayer::AnimationThread(std::shared_ptr<Scene> scene, std::shared_ptr<Run> run) {
  // Set last of all, after the loop has let go of everything.
  struct EndSignal {
    Run& run;
    ~EndSignal() { run.ended.Set(); }
  } end{*run};
  Scene& s = *scene;
  const uint32_t count = static_cast<uint32_t>(s.frames.size());
  if (count == 0) return;
  uint32_t index = s.frameIndex < count ? s.frameIndex.load() : 0;
  auto stopped = [&run] { return run->stopRequested.load(); };

  auto dispose = [&s](const FrameInfo& frame) {
    std::lock_guard<std::mutex> hold(s.surfaceLock);
    if (frame.disposal == 2) {
      FillRect(s.surface, FrameRect(frame), s.backColor);
    } else if (frame.disposal == 3 && s.hasSaved) {
      QPainter painter(&s.surface);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(s.savedAt, s.savedArea);
      s.savedArea = QImage();
      s.hasSaved = false;
    }
  };

  dispose(s.frames[index]);
  while (!stopped()) {
    const FrameInfo& frame = s.frames[index];
    {
      std::lock_guard<std::mutex> hold(s.surfaceLock);
      if (frame.disposal == 3) {
        s.savedArea = s.surface.copy(FrameRect(frame));
        s.savedAt = frame.frameOffset;
        s.hasSaved = !s.savedArea.isNull();
      }
      QPainter painter(&s.surface);
      painter.drawImage(frame.pictureOrigin, frame.picture);
    }
    run->Notify();
    if (stopped()) break;
    run->clock->WaitBetweenFrames(run->stopEvent, FrameWaitMilliseconds(frame.delay));
    if (stopped()) break;
    dispose(frame);
    if (++index == count) {
      index = 0;
      std::lock_guard<std::mutex> hold(s.surfaceLock);
      FillRect(s.surface, QRect(QPoint(0, 0), s.imageSize), s.backColor);
    }
    s.frameIndex = index;
  }
}

void PicturePlayer::StopAnimation() {
  if (m_run) {
    m_run->stopRequested = true;
    m_run->stopEvent.Set();
  }
  if (m_thread.joinable()) {
    if (m_clock->WaitForThreadEnd(m_run->ended, kStopWaitMs)) {
      m_thread.join();
    } else {
      // The thread keeps the scene it holds and frees it when it ends; we
      // go on with a copy, so nothing it uses is ever released under it.
      m_run->Disown();
      m_thread.detach();
      m_scene = m_scene->Copy();
    }
  }
  m_run.reset();
}

void PicturePlayer::Clear() {
  StopAnimation();
  m_stillPicture = QImage();
  m_scene = std::make_shared<Scene>();
  m_fitRect = {};
  m_isGif = false;
  m_surfaceReady = false;
}

void PicturePlayer::Paint(QPainter& painter) const {
  if (!m_surfaceReady) return;
  const QSize size = m_scene->imageSize;
  const PixelRect target = FitPlacement(m_fitRect, size.width(), size.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  std::lock_guard<std::mutex> hold(m_scene->surfaceLock);
  painter.drawImage(QRect(target.left, target.top, target.Width(), target.Height()),
                    m_scene->surface);
}

}  // namespace sealpin
