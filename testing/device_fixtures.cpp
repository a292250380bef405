#include "test_support/device_fixtures.h"

#include <cstdlib>

namespace test_support {

std::string DeviceFixtureDir() { return SEALKIT_DEVICE_FIXTURES; }

std::string DeviceFixturePath(const std::string& name) { return DeviceFixtureDir() + "/" + name; }

bool MakeDeviceFixtures() {
  const std::string command =
      std::string("bash '") + SEALKIT_MAKE_TOKENS + "' '" + DeviceFixtureDir() + "' >/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace test_support
