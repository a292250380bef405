// Setting and removing environment variables in tests, which POSIX and
// Windows spell differently (setenv, _putenv_s).
#ifndef SEALKIT_TESTING_TEST_SUPPORT_ENVIRONMENT_H
#define SEALKIT_TESTING_TEST_SUPPORT_ENVIRONMENT_H

namespace test_support {

// Sets |name| to |value| for this process and what it starts.
void SetEnvironment(const char* name, const char* value);
// Removes |name| from this process's environment.
void UnsetEnvironment(const char* name);

}  // namespace test_support

#endif
