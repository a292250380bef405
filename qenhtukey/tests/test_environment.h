// Setting the key library's environment variables from a test, in the form
// the library reads them on each system (environment_posix.cpp,
// environment_windows.cpp): bytes on POSIX systems, the wide environment on
// Windows, where |value| is UTF-8.
#ifndef QENHTUKEY_TESTS_TEST_ENVIRONMENT_H
#define QENHTUKEY_TESTS_TEST_ENVIRONMENT_H

namespace qenhtukey_test {

// Sets |name| to |value|, or removes it for a null |value|.
void SetVariable(const char* name, const char* value);

}  // namespace qenhtukey_test

#endif
