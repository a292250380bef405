// Everything the picture control does apart from being a widget: loading an
// image (a GIF cut into frames by its own walker), the off-screen surface,
// the animation thread with each frame's delay and disposal, and painting
// the surface scaled into a fit rectangle. It needs QtGui, not a display.
//
// Differences from the Windows control, as a caller sees them:
//  - The surface is guarded by a lock: the animation thread draws into it
//    while painting reads it.
//  - StopAnimation waits at most 5000 ms for the thread. A thread that has
//    not ended by then keeps its own copy of what it draws with and ends on
//    its own at its next step; the control goes on with a fresh copy, so
//    Clear never frees what that thread still uses, and the thread never
//    again asks for a repaint.
//  - Each frame is drawn pixel for pixel in its own rectangle (the image
//    descriptor's offset and size, cut to the logical screen).
//  - LoadFromGlobal refuses a byte count larger than the buffer, and images
//    wider or taller than kMaxPictureSide (2048) pixels. Of an animated GIF
//    it decodes frames while frames x logical screen area stays within 64
//    million pixels (16 frames of 2048 x 2048, 1677 of 200 x 200); later
//    frames are dropped.
//  - A GIF of several graphic blocks of which only one decodes is a still
//    picture, like a GIF with a single graphic block: StartShow draws that
//    frame (on the logical screen) and starts no animation thread.
//  - StartShow while the animation runs does nothing and returns false.
#ifndef SEALPIN_PICTURE_PLAYER_H
#define SEALPIN_PICTURE_PLAYER_H

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "animation_clock.h"
#include "fit_rect.h"

class QPainter;

namespace sealpin {

// One frame of an animated GIF.
struct FrameInfo {
  QImage picture;         // the frame's own rectangle of the decoded frame
  QPoint pictureOrigin;   // where |picture| goes on the surface
  QSize frameSize;        // width and height from the image descriptor
  QPoint frameOffset;     // left and top from the image descriptor
  uint32_t delay = 0;     // hundredths of a second; 0xFFFFFFFF without control extension
  uint32_t disposal = 0;  // disposal method; 0 without control extension
};

// The wait after a frame with |delay|: delay x 10 ms, or 100 ms for a delay
// of 0 to 4, in unsigned 32-bit arithmetic (so 0xFFFFFFFF waits 0xFFFFFFF6
// ms: until the animation is stopped, in practice).
uint32_t FrameWaitMilliseconds(uint32_t delay);

class PicturePlayer {
 public:
  // |clock| (null: the system clock) must outlive every animation thread.
  explicit PicturePlayer(AnimationClock* clock = nullptr);
  ~PicturePlayer();
  PicturePlayer(const PicturePlayer&) = delete;
  PicturePlayer& operator=(const PicturePlayer&) = delete;

  // Colours that Windows takes from the system: the button face (used to
  // clear frame areas and the surface between rounds) and the menu colour
  // (the surface's first fill).
  void SetSystemColors(QRgb button_face, QRgb menu);
  // Called after each frame drawn, on the thread that drew it.
  void SetInvalidateHandler(std::function<void()> handler);

  // Clear, then load the image in the first |size| bytes of |block|. True
  // when an image is ready to show. The block is not read afterwards.
  bool LoadFromGlobal(const std::vector<uint8_t>& block, uint32_t size);
  // Draws a still image into the surface (true), or starts the animation
  // thread of a GIF with several decodable frames (false); false when
  // nothing is loaded.
  bool StartShow();
  // Ends the animation thread (bounded wait of 5000 ms); keeps the frames
  // and the frame index, so a later StartShow resumes there.
  void StopAnimation();
  // Stops, drops the image, the frames and the surface.
  void Clear();
  void SetFitRect(const PixelRect& rect) { m_fitRect = rect; }

  // Copies the surface to |painter|: 1:1 at (0, 0) without a fit
  // rectangle, else scaled into it (FitPlacement). Nothing before a load.
  void Paint(QPainter& painter) const;

  // State, for the widget and for tests.
  bool SurfaceReady() const { return m_surfaceReady; }
  bool IsGif() const { return m_isGif; }
  bool HasStillPicture() const { return !m_stillPicture.isNull(); }
  bool IsAnimating() const { return m_thread.joinable(); }
  QSize ImageSize() const { return m_imageSize; }
  QRgb BackColor() const;
  PixelRect FitRect() const { return m_fitRect; }
  uint32_t FrameIndex() const;
  const std::vector<FrameInfo>& Frames() const;
  // A copy of the surface taken under its lock (null before a load).
  QImage SurfaceSnapshot() const;

 private:
  struct Scene;
  struct Run;
  static void AnimationThread(std::shared_ptr<Scene> scene, std::shared_ptr<Run> run);

  bool LoadGif(const uint8_t* data, uint32_t size);
  bool PrepareSurface(QSize size);

  AnimationClock* m_clock;
  PixelRect m_fitRect;
  QSize m_imageSize;
  QRgb m_buttonFace = 0xFFF0F0F0;
  QRgb m_menuColor = 0xFFF0F0F0;
  bool m_isGif = false;
  bool m_surfaceReady = false;
  QImage m_stillPicture;
  // Frames, surface, colour and frame index: shared with the animation
  // thread, replaced by a copy when a thread is given up.
  std::shared_ptr<Scene> m_scene;
  std::shared_ptr<Run> m_run;
  std::thread m_thread;
  std::function<void()> m_invalidate;
};

}  // namespace sealpin

#endif
