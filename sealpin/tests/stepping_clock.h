// A clock for the animation thread that the test steps by hand: each wait
// between frames is recorded and blocks until the test releases it (or the
// stop event is set), so what the thread drew can be looked at in peace.
#ifndef SEALPIN_TESTS_STEPPING_CLOCK_H
#define SEALPIN_TESTS_STEPPING_CLOCK_H

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "animation_clock.h"

class SteppingClock : public sealpin::AnimationClock {
 public:
  void WaitBetweenFrames(sealpin::StopEvent& stop, uint32_t ms) override {
    size_t mine;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_waits.push_back(ms);
      m_waiter = static_cast<pid_t>(syscall(SYS_gettid));
      mine = m_waits.size();
      m_changed.notify_all();
    }
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_released >= mine) return;
        if (!m_ignoreStop && stop.IsSet()) return;
      }
      stop.WaitFor(1);
    }
  }

  bool WaitForThreadEnd(sealpin::StopEvent& ended, uint32_t ms) override {
    bool give_up;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_endWaits.push_back(ms);
      give_up = m_giveUp;
    }
    // A stopped thread ends at once; the generous bound only keeps a broken
    // build from hanging the test.
    return !give_up && ended.WaitFor(60000);
  }

  // Blocks until |count| waits between frames have begun; false after 20 s.
  bool AwaitWaits(size_t count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(20),
                              [&] { return m_waits.size() >= count; });
  }
  // Lets the oldest waiting wait return.
  void Release() {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_released;
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_released = SIZE_MAX;
  }
  // A thread that does not react to the stop event, and a user-interface
  // thread that stops waiting for it: the 5000 ms bound running out.
  void SimulateHungThread() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_ignoreStop = true;
    m_giveUp = true;
  }
  std::vector<uint32_t> Waits() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_waits;
  }
  // The thread id of the thread that began the latest wait between frames.
  pid_t Waiter() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_waiter;
  }
  std::vector<uint32_t> EndWaits() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_endWaits;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<uint32_t> m_waits;
  std::vector<uint32_t> m_endWaits;
  size_t m_released = 0;
  pid_t m_waiter = 0;
  bool m_ignoreStop = false;
  bool m_giveUp = false;
};

#endif
