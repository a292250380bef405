// cardcrypt's DES and RSA exports on threads that end, round after round.
// A thread's end must run no code of the library: thread storage with a
// destructor crashes there in a DLL of mingw's POSIX thread model, so under
// wine this test is that crash; under AddressSanitizer anything a thread
// left behind shows as a leak. Each thread also checks its results, which
// storage shared with another thread would spoil.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cardcrypt.h"

namespace {

// A 512-bit key made by `openssl genrsa`, a message below its modulus, and
// the message raised to e and to d, computed with Python's pow.
constexpr char kModulus[] =
    "CD75FEA6C756E5E4EAED36BDA37AC3701819354E7AEE016F51AEB92F6E3E2841"
    "62CF10FF6B1FE5E0CB2490366F92F49050AF8FAB685BD51DE47A583D6C5DCD6B";
constexpr char kPublicExponent[] = "010001";
constexpr char kPrivateExponent[] =
    "3B77F0AA233E72B22C91566BD35AA020DCC8C7161D1CB08BA0EFDAA7F0D7CADC"
    "854197165B09A6098B8F1492B7AE7CC1387B4D89B3A184584B2418CC03BDBFA9";
constexpr char kMessageText[] = "threads that end, one after another.........................";
constexpr char kMessage[] =
    "74687265616473207468617420656E642C206F6E6520616674657220616E6F74"
    "6865722E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E2E";
constexpr char kMessageToE[] =
    "4406E98989C1427F7857D74D2AAC81CF26879E4001EC2A3C5228AAA10248D816"
    "A997D38E14EC5E701AF14888AE9851458EB8EEF4B8BA0EDEF8CEC5F4F73E6428";
constexpr char kMessageToD[] =
    "21C1F16A5F91D5071898CE07BBF0BF715B4D89D3EC30470D384689DA24A85632"
    "8495F2651EFA38E7D721944EA9AC223C8AC8B1F3F9F3DFA03DDCBB8DCD902C76";

// Two-key triple DES in CBC mode with a zero initial value, three whole
// blocks, from `openssl enc -des-ede-cbc -nopad`.
constexpr char kDesKey[] = "0123456789ABCDEFFEDCBA9876543210";
constexpr char kDesData[] = "00112233445566778899AABBCCDDEEFF0123456789ABCDEF";
constexpr char kDesCbc[] = "31A7364CAC91CA39B72A829449FFEE5A121FB2E49F3D4FCE";

constexpr int kRounds = 25;
constexpr int kThreads = 4;
// Small keys: the point is the thread's random generator, not the key.
constexpr int kKeyBits = 64;

// What one thread found wrong; empty when all was well.
std::string RunOnce() {
  std::string wrong;
  char des[64] = {};
  Des3_CBC(des, kDesKey, kDesData, int(std::strlen(kDesData) / 2));
  if (std::string(des) != kDesCbc) wrong += " Des3_CBC:" + std::string(des);

  char result[256] = {};
  RSA_Encrypt(kModulus, kPublicExponent, kMessage, 0, result);
  if (std::string(result) != kMessageToE) wrong += " RSA_Encrypt:" + std::string(result);
  std::memset(result, 0, sizeof result);
  RSA_Decrypt(kModulus, kPrivateExponent, kMessageToE, 0, result);
  if (std::string(result) != kMessage) wrong += " RSA_Decrypt:" + std::string(result);
  std::memset(result, 0, sizeof result);
  RSA_Sign(kModulus, kPrivateExponent, reinterpret_cast<const unsigned char*>(kMessageText),
           int(std::strlen(kMessageText)), result);
  if (std::string(result) != kMessageToD) wrong += " RSA_Sign:" + std::string(result);

  // A fresh key from this thread's generator: a round trip through it.
  char n[64] = {}, e[16] = "010001", d[64] = {};
  GenRSAKey(kKeyBits, n, e, d);
  if (std::strlen(n) != kKeyBits / 4) wrong += " GenRSAKey:" + std::string(n);
  char there[64] = {}, back[64] = {};
  RSA_Encrypt(n, e, "1234567", 0, there);
  RSA_Decrypt(n, d, there, 0, back);
  if (std::string(back) != "1234567") wrong += " key round trip:" + std::string(back);
  return wrong;
}

TEST(CardcryptThreadExit, ThreadsThatCallTheExportsEndOneAfterAnother) {
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&wrong, t] { wrong[t] = RunOnce(); });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_EQ("", wrong[t]) << "round " << round << ", thread " << t;
    }
  }
}

}  // namespace
