// The guard that sealcore's extern "C" exports run in.
#ifndef SEALCORE_EXPORT_GUARD_H
#define SEALCORE_EXPORT_GUARD_H

#include <utility>

namespace sealcore {

// Runs |body| and turns any escaping C++ exception (in practice bad_alloc)
// into |on_exception|: an exception must never unwind into a C caller.
template <typename Body>
int Guarded(int on_exception, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return on_exception;
  }
}

}  // namespace sealcore

#endif
