/*
 * Gives the fixture folder, the PKCS#11 module paths and the fixture-making script, all taken from
 * macros set at build time.
 */
#include "test_support/device_fixtures.h"

#include <cstdlib>

namespace test_support {

std::string DeviceFixtureDir() { return SEALKIT_DEVICE_FIXTURES; }

std::string DeviceFixturePath(const std::string& name) { return DeviceFixtureDir() + "/" + name; }

const char* Pkcs11TestModule() { return SEALKIT_PKCS11_TEST_MODULE; }

const char* Pkcs11ToolModule() { return SEALKIT_PKCS11_TOOL_MODULE; }

const char* Pkcs11DefaultOrTestModule() {
  // nullptr lets the key library pick its own default module.
  return SEALKIT_PROXY_REACHES_TEST_MODULE ? nullptr : SEALKIT_PKCS11_TEST_MODULE;
}

bool MakeDeviceFixtures() {
  const std::string command =
      std::string("bash '") + SEALKIT_MAKE_TOKENS + "' '" + DeviceFixtureDir() + "' >/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace test_support
