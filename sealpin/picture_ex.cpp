#include "picture_ex.h"

#include <QPainter>
#include <QPalette>

CPictureEx::CPictureEx(QWidget* parent, sealpin::AnimationClock* clock)
    : QWidget(parent), m_player(new sealpin::PicturePlayer(clock)) {
  ConnectPlayer();
}

// Where Windows handles WM_DESTROY: the thread ends before the widget goes.
CPictureEx::~CPictureEx() { delete m_player; }

void CPictureEx::ConnectPlayer() {
  // Button face and menu colours of the platform's palette stand for the
  // Windows system colours.
  m_player->SetSystemColors(palette().color(QPalette::Button).rgba(),
                            palette().color(QPalette::Window).rgba());
  // Called from the animation thread: the repaint is posted to the widget's
  // own thread, and dropped by Qt if the widget is gone by then.
  m_player->SetInvalidateHandler([this] {
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  });
}

void CPictureEx::SetClock(sealpin::AnimationClock* clock) {
  delete m_player;
  m_player = new sealpin::PicturePlayer(clock);
  ConnectPlayer();
}

bool CPictureEx::LoadFromGlobal(const std::vector<uint8_t>& block, uint32_t size) {
  return m_player->LoadFromGlobal(block, size);
}

bool CPictureEx::StartShow() { return m_player->StartShow(); }
void CPictureEx::StopAnimation() { m_player->StopAnimation(); }
void CPictureEx::Clear() { m_player->Clear(); }
void CPictureEx::SetFitRect(const sealpin::PixelRect& rect) { m_player->SetFitRect(rect); }

void CPictureEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  m_player->Paint(painter);
}
