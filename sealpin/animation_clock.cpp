/*
 * Implements StopEvent with a mutex and a condition variable, and the real AnimationClock, whose
 * two waits are plain timed waits on the event passed in.
 */
#include "animation_clock.h"

#include <chrono>

namespace sealpin {
namespace {

class SteadyClock : public AnimationClock {
 public:
  void WaitBetweenFrames(StopEvent& stop, uint32_t ms) override { stop.WaitFor(ms); }
  bool WaitForThreadEnd(StopEvent& ended, uint32_t ms) override { return ended.WaitFor(ms); }
};

}  // namespace

void StopEvent::Set() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_set = true;
  m_changed.notify_all();
}

void StopEvent::Reset() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_set = false;
}

bool StopEvent::IsSet() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_set;
}

bool StopEvent::WaitFor(uint32_t ms) {
  std::unique_lock<std::mutex> hold(m_lock);
  // The predicate covers an event set before the wait and any spurious wakeup. The result is m_set
  // at return, so an event set right at the timeout still yields true.
  return m_changed.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_set; });
}

AnimationClock& SystemAnimationClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace sealpin
