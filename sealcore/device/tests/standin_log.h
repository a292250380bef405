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

// Each stand-in library has its own log; the test empties both before a case
// and reads them after.
std::vector<StandInCall>& UkeyStandInLog();
std::vector<StandInCall>& PkiStandInLog();
// The result every operation of a stand-in returns from now on.
void SetUkeyStandInResult(int result);
void SetPkiStandInResult(int result);

template <typename... Args>
StandInCall MakeCall(const char* operation, Args... args) {
  return {operation, {(std::intptr_t)(args)...}};
}

#endif
