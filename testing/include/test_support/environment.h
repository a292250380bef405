// Setting and removing environment variables in tests, which POSIX and
// Windows spell differently (setenv; _wputenv_s and SetEnvironmentVariableW).
// Names and values are bytes on POSIX systems and UTF-8 on Windows, where
// they go into the wide environment whole: a program that reads it there
// (GetEnvironmentVariableW) sees characters outside the ANSI code page too.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_ENVIRONMENT_H
#define SEALKIT_TESTING_TEST_SUPPORT_ENVIRONMENT_H

namespace test_support {

// Sets |name| to |value| for this process and what it starts. An empty
// |value| leaves the variable set and empty in the system's environment;
// Windows' C runtime, which has no empty variables, drops it from getenv's
// view.
void SetEnvironment(const char* name, const char* value);
// Removes |name| from this process's environment.
void UnsetEnvironment(const char* name);

}  // namespace test_support

#endif
