// The key-device and PKI exports against recording stand-ins of the two
// outside libraries: which operation each export reaches, with which
// arguments, and that unsupported names and kinds reach none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sealcore.h"
#include "standin_log.h"

namespace {

// Distinct marker values: the stand-ins never dereference what they get.
auto* const kIntPtr = reinterpret_cast<int*>(0x1000);
auto* const kBytes = reinterpret_cast<unsigned char*>(0x2000);
auto* const kConstBytes = reinterpret_cast<const unsigned char*>(0x3000);
auto* const kText = reinterpret_cast<char*>(0x4000);
auto* const kCredential = reinterpret_cast<const void*>(0x5000);
// An arbitrary handle value, distinct from every marker pointer, so a swapped argument shows in
// the log.
constexpr int kHandle = 0x13579;
constexpr int kLength = -77;  // passed as given, even when meaningless

// One key export: its name for traces, a call that takes the device name, and the call each device
// name must record.
struct KeyCase {
  const char* name;
  std::function<int(const char*)> call;
  StandInCall key;   // what "HAITAIUKEY" reaches
  StandInCall keyT;  // what "HAITAIUKEYT" reaches; empty operation: -999
};

// The sign-info exports reach the generic object operations with a trailing 1 added. Signature
// reaches the same KeySignData under both names, and CheckEKeyExist has no counterpart for the
// name ending in T.
std::vector<KeyCase> KeyCases() {
  return {
      {"CheckEKeyExist",
       [](const char* d) { return QENUkeyCheckEKeyExist(d); },
       MakeCall("KeyCheckExist"),
       {}},
      {"Connect", [](const char* d) { return QENUkeyConnect(d, kIntPtr); },
       MakeCall("KeyConnect", kIntPtr), MakeCall("KeyTConnect", kIntPtr)},
      {"VerifyPin", [](const char* d) { return QENUkeyVerifyPin(d, kHandle, kText, kLength); },
       MakeCall("KeyVerifyPin", kHandle, kText, kLength),
       MakeCall("KeyTVerifyPin", kHandle, kText, kLength)},
      {"Disconnect", [](const char* d) { return QENUkeyDisconnect(d, kHandle); },
       MakeCall("KeyDisconnect", kHandle), MakeCall("KeyTDisconnect", kHandle)},
      {"GetPubCert", [](const char* d) { return QENUkeyGetPubCert(d, kHandle, kBytes, kIntPtr); },
       MakeCall("KeyGetPubCert", kHandle, kBytes, kIntPtr),
       MakeCall("KeyTGetPubCert", kHandle, kBytes, kIntPtr)},
      {"ReadSignInfo",
       [](const char* d) { return QENUkeyReadSignInfo(d, kHandle, kBytes, kIntPtr); },
       MakeCall("KeyReadObject", kHandle, kBytes, kIntPtr, 1),
       MakeCall("KeyTReadObject", kHandle, kBytes, kIntPtr, 1)},
      {"WriteSignInfo",
       [](const char* d) { return QENUkeyWriteSignInfo(d, kHandle, kConstBytes, kLength); },
       MakeCall("KeyWriteObject", kHandle, kConstBytes, kLength, 1),
       MakeCall("KeyTWriteObject", kHandle, kConstBytes, kLength, 1)},
      {"DeleteSignInfo", [](const char* d) { return QENUkeyDeleteSignInfo(d, kHandle); },
       MakeCall("KeyDeleteObject", kHandle, 1), MakeCall("KeyTDeleteObject", kHandle, 1)},
      {"GetSerialNumber",
       [](const char* d) { return QENUkeyGetSerialNumber(d, kHandle, kText, kIntPtr); },
       MakeCall("KeyGetSerialNumber", kHandle, kText, kIntPtr),
       MakeCall("KeyTGetSerialNumber", kHandle, kText, kIntPtr)},
      {"Signature",
       [](const char* d) { return QENUkeySignature(d, kConstBytes, kLength, kBytes, kIntPtr); },
       MakeCall("KeySignData", kConstBytes, kLength, kBytes, kIntPtr),
       MakeCall("KeySignData", kConstBytes, kLength, kBytes, kIntPtr)},
  };
}

// Both call logs are shared across tests, so each test starts with them empty.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UkeyStandInLog().clear();
    PkiStandInLog().clear();
  }
};

// Results are passed through unchanged, whatever they are: a library's own
// -999 included, which then cannot be told from sealcore's.
constexpr int kResults[] = {0, 0x150, -1, 0x7fffffff};

// Each export is called with both device names for every result in kResults.
TEST_F(DispatchTest, EachKeyExportReachesItsOperationWithArgumentsUnchanged) {
  for (const KeyCase& c : KeyCases()) {
    for (int result : kResults) {
      SCOPED_TRACE(std::string(c.name) + " result " + std::to_string(result));
      // The result set here is what every operation returns, so each export's return value can be
      // checked against it.
      SetUkeyStandInResult(result);
      // The log is cleared for each result, so that exactly one recorded call belongs to this
      // export.
      UkeyStandInLog().clear();
      EXPECT_EQ(c.call("HAITAIUKEY"), result);
      ASSERT_EQ(UkeyStandInLog().size(), 1u);
      EXPECT_EQ(UkeyStandInLog()[0].operation, c.key.operation);
      EXPECT_EQ(UkeyStandInLog()[0].arguments, c.key.arguments);

      UkeyStandInLog().clear();
      const int t_result = c.call("HAITAIUKEYT");
      // An empty keyT operation marks an export that the T name does not support. It must return
      // QEN_ERR_UNSUPPORTED and record no call.
      if (c.keyT.operation.empty()) {
        EXPECT_EQ(t_result, QEN_ERR_UNSUPPORTED);
        EXPECT_TRUE(UkeyStandInLog().empty());
      } else {
        EXPECT_EQ(t_result, result);
        ASSERT_EQ(UkeyStandInLog().size(), 1u);
        EXPECT_EQ(UkeyStandInLog()[0].operation, c.keyT.operation);
        EXPECT_EQ(UkeyStandInLog()[0].arguments, c.keyT.arguments);
      }
    }
  }
  // Key exports never touch the PKI library.
  EXPECT_TRUE(PkiStandInLog().empty());
}

TEST_F(DispatchTest, UnsupportedDeviceNamesCallNothing) {
  // A name with one T too many: a prefix match would accept it, but the exact comparison must not.
  const char long_name[] = {'H', 'A', 'I', 'T', 'A', 'I', 'U', 'K', 'E', 'Y', 'T', 'T', 0};
  // Wrong case, spaces on either side, a missing or extra last letter, the empty name and null:
  // none of them matches byte for byte.
  const char* const names[] = {"haitaiukey",  "HAITAIUKEY ", "HAITAIUKEYT ", "HAITAIUKEYTX",
                               long_name,     "HAITAIUKE",   "HAITAIUKEy",   "",
                               " HAITAIUKEY", nullptr};
  // A result of 0 would show if any call got through, since every unsupported name must give
  // QEN_ERR_UNSUPPORTED instead.
  SetUkeyStandInResult(0);
  for (const KeyCase& c : KeyCases()) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(c.name) + " \"" + (name ? name : "(null)") + "\"");
      EXPECT_EQ(c.call(name), QEN_ERR_UNSUPPORTED);
    }
  }
  EXPECT_TRUE(UkeyStandInLog().empty());
  EXPECT_TRUE(PkiStandInLog().empty());
}

TEST_F(DispatchTest, PfxExportsCheckTheKindAndPassTheRestInOrder) {
  for (int result : kResults) {
    SetPkiStandInResult(result);
    PkiStandInLog().clear();
    // The literal 1 must equal QEN_CREDENTIAL_PFX, since these calls have to reach the library.
    EXPECT_EQ(QENPfxSignature(1, kCredential, kLength, kConstBytes, 0x44, kBytes, kIntPtr), result);
    EXPECT_EQ(QENGetPubCert(1, kCredential, kLength, kBytes, kIntPtr), result);
    const std::vector<StandInCall> expected = {
        MakeCall("PkiPfxSign", kCredential, kLength, kConstBytes, 0x44, kBytes, kIntPtr),
        MakeCall("PkiGetPfxCert", kCredential, kLength, kBytes, kIntPtr)};
    // Both calls are recorded in order, with every argument in the caller's position and the
    // credential pointer unchanged by its cast.
    EXPECT_EQ(PkiStandInLog(), expected);
  }

  PkiStandInLog().clear();
  // The kinds lie both near 1 and far from it, and include sealcore's own error value.
  for (int kind : {0, 2, -1, 0x101, -999}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(QENPfxSignature(kind, kCredential, 1, kConstBytes, 1, kBytes, kIntPtr),
              QEN_ERR_UNSUPPORTED);
    EXPECT_EQ(QENGetPubCert(kind, kCredential, 1, kBytes, kIntPtr), QEN_ERR_UNSUPPORTED);
  }
  EXPECT_TRUE(PkiStandInLog().empty());
  EXPECT_TRUE(UkeyStandInLog().empty());
}

// QENVerifySignData takes no credential kind, so nothing makes it refuse: whatever PkiVerifySign
// returns comes back.
TEST_F(DispatchTest, VerifyHasNoKindAndNoResultOfItsOwn) {
  for (int result : kResults) {
    SetPkiStandInResult(result);
    PkiStandInLog().clear();
    // Null pointers and negative lengths too: the library judges them.
    EXPECT_EQ(QENVerifySignData(nullptr, -1, kConstBytes, 0x55, kConstBytes + 1, -999), result);
    const std::vector<StandInCall> expected = {
        MakeCall("PkiVerifySign", 0, -1, kConstBytes, 0x55, kConstBytes + 1, -999)};
    EXPECT_EQ(PkiStandInLog(), expected);
  }
}

}  // namespace
