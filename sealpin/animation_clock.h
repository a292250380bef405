// Time as the picture control's animation thread sees it: the waits between
// frames and the bounded wait for the thread's end. Tests put a clock of
// their own in its place to see the waits and to step the animation.
#ifndef SEALPIN_ANIMATION_CLOCK_H
#define SEALPIN_ANIMATION_CLOCK_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sealpin {

// A manual-reset event: once set it stays set until reset, and every waiter
// wakes.
class StopEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until the event is set or |ms| milliseconds have passed; true when
  // it is set.
  bool WaitFor(uint32_t ms);

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_set = false;
};

class AnimationClock {
 public:
  virtual ~AnimationClock() = default;
  // The animation thread's wait after a frame: returns when |stop| is set or
  // |ms| milliseconds have passed.
  virtual void WaitBetweenFrames(StopEvent& stop, uint32_t ms) = 0;
  // The user-interface thread's wait for the animation thread to end: true
  // when |ended| was set within |ms| milliseconds.
  virtual bool WaitForThreadEnd(StopEvent& ended, uint32_t ms) = 0;
};

// The real clock (steady time); it lives as long as the program.
AnimationClock& SystemAnimationClock();

}  // namespace sealpin

#endif
