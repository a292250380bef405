// What the recording stand-ins of the two outside libraries remember: every
// call, by operation name, with its arguments as integers (pointers by
// address), and the result each stand-in gives.
#ifndef SEALCORE_DEVICE_TESTS_STANDIN_LOG_H
#define SEALCORE_DEVICE_TESTS_STANDIN_LOG_H

#include <cstdint>
#include <string>
#include <vector>

struct StandInCall {
  std::string operation;
  std::vector<std::intptr_t> arguments;
  bool operator==(const StandInCall& other) const {
    return operation == other.operation && arguments == other.arguments;
  }
};

// A stand-in DLL exports these besides the operations its module-definition
// file lists by ordinal; an ELF library shows every name anyway.
#if defined(_WIN32) && defined(STANDIN_BUILDING)
#define STANDIN_API __declspec(dllexport)
#elif defined(_WIN32)
#define STANDIN_API __declspec(dllimport)
#else
#define STANDIN_API
#endif

// Each stand-in library has its own log; the test empties both before a case
// and reads them after.
STANDIN_API std::vector<StandInCall>& UkeyStandInLog();
STANDIN_API std::vector<StandInCall>& PkiStandInLog();
// The result every operation of a stand-in returns from now on.
STANDIN_API void SetUkeyStandInResult(int result);
STANDIN_API void SetPkiStandInResult(int result);

template <typename... Args>
StandInCall MakeCall(const char* operation, Args... args) {
  return {operation, {(std::intptr_t)(args)...}};
}

#endif
