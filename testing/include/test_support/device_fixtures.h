// The SoftHSM2 tokens and PFX files that make_tokens.sh makes for the key-
// device and PKI tests (and the signing benchmark), in one folder per build
// tree: the SEALKIT_DEVICE_FIXTURES property of sealkit_test_support. Under
// CTest the setup test device_credentials_setup makes them; a test that
// needs them requires the fixture device_credentials.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_DEVICE_FIXTURES_H
#define SEALKIT_TESTING_TEST_SUPPORT_DEVICE_FIXTURES_H

#include <string>

namespace test_support {

// DeviceFixtureDir: the fixture folder, an absolute path.
std::string DeviceFixtureDir();

// DeviceFixturePath: |name| (a path relative to the fixture folder, such as
// "pki/rsa.p12" or "tokens.conf") below the fixture folder.
std::string DeviceFixturePath(const std::string& name);

// The PKCS#11 module the libraries under test load (of the target's word
// size), and the one for the host's pkcs11-tool; both read the same tokens.
const char* Pkcs11TestModule();
const char* Pkcs11ToolModule();

// The module to name for a test of the key library's default choice:
// nullptr (the library's own default, p11-kit's proxy) where the proxy
// reaches SoftHSM2 for the target's word size, else Pkcs11TestModule().
const char* Pkcs11DefaultOrTestModule();

// MakeDeviceFixtures: runs make_tokens.sh, which makes the fixture folder
// anew, with its output discarded; true when it succeeded. For programs that
// run outside CTest's fixture set-up, such as benchmarks.
bool MakeDeviceFixtures();

}  // namespace test_support

#endif
