// The guard that the sealkit libraries' extern "C" exports run their C++ in:
// a C caller has no way to receive a C++ exception, and one that unwound into
// it would end the process or skip the caller's own clean-up.
//
// The export attribute and the calling convention are not here: each
// library's public header declares them (SEALCORE_API and SEALCORE_CALL, and
// likewise for the others), because that header is installed alone and must
// serve the library's own build as well as its callers.
#ifndef SEALKIT_PLATFORM_EXPORT_H
#define SEALKIT_PLATFORM_EXPORT_H

#include <new>
#include <utility>

namespace platform {

// Runs |body| and returns its result; when an exception escapes |body|,
// returns |on_out_of_memory| for std::bad_alloc and |on_other_exception| for
// anything else. For a library whose results name a lack of memory.
template <typename Result, typename Body>
Result Guarded(Result on_out_of_memory, Result on_other_exception, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    return on_out_of_memory;
  } catch (...) {
    return on_other_exception;
  }
}

// Runs |body| and returns its result, or |on_exception| when any exception
// escapes it (in practice std::bad_alloc).
template <typename Result, typename Body>
Result Guarded(Result on_exception, Body&& body) noexcept {
  return Guarded(on_exception, on_exception, std::forward<Body>(body));
}

// For an export that returns nothing: an exception ends the call, leaving
// whatever |body| had written so far.
template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace platform

#endif
