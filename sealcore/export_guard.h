// What every extern "C" export of sealcore is built with.
#ifndef SEALCORE_EXPORT_GUARD_H
#define SEALCORE_EXPORT_GUARD_H

#include <utility>

#if defined(_WIN32)
#define SEALCORE_EXPORT extern "C" __declspec(dllexport)
#else
#define SEALCORE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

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
