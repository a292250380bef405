// CPictureEx: the picture control of the dialog (control 1008). A widget
// shell round PicturePlayer (picture_player.h), which holds the image, the
// surface and the animation thread.
//
// Unlike the Windows control, loading does not resize the widget to the
// image: it keeps the rectangle of its frame in the dialog, and with a fit
// rectangle the whole scaled image is shown in it (Windows clips it to the
// image's own size and may cover neighbouring controls).
#ifndef SEALPIN_PICTURE_EX_H
#define SEALPIN_PICTURE_EX_H

#include <QWidget>

#include <cstdint>
#include <vector>

#include "picture_player.h"

class CPictureEx : public QWidget {
  Q_OBJECT

 public:
  // |clock| as for PicturePlayer (null: the system clock).
  explicit CPictureEx(QWidget* parent = nullptr, sealpin::AnimationClock* clock = nullptr);
  ~CPictureEx() override;

  bool LoadFromGlobal(const std::vector<uint8_t>& block, uint32_t size);
  bool StartShow();
  void StopAnimation();
  void Clear();
  void SetFitRect(const sealpin::PixelRect& rect);

  const sealpin::PicturePlayer& Player() const { return *m_player; }
  // Replaces the clock; only while nothing is loaded (tests use it).
  void SetClock(sealpin::AnimationClock* clock);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ConnectPlayer();

  sealpin::PicturePlayer* m_player;
};

#endif
