// Signing through sealcore's PKI and key-device exports, next to OpenSSL
// (the PFX read and the signature timed apart) and to OpenSC's pkcs11-tool
// signing on the same SoftHSM2 token. The credentials and tokens are the
// device tests' (test_support/device_fixtures.h), made anew by this program.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "sealcore.h"
#include "test_support/device_fixtures.h"
#include "test_support/hex.h"

// Handed to posix_spawnp below, so each pkcs11-tool child gets the variables MakeFixtures sets,
// SOFTHSM2_CONF and HOME among them.
extern char** environ;

namespace {

// Opens the fixture PFX on both sides: inside QENPfxSignature through the credential, and in
// LoadPfx for OpenSSL.
constexpr char kPfxPassword[] = "sealkit-pass";
// Six characters, matching the length 6 given to QENUkeyVerifyPin; pkcs11-tool receives it through
// --pin.
constexpr char kPin[] = "123456";
constexpr char kProxy[] = "p11-kit-proxy.so";

using Bytes = std::vector<unsigned char>;
using test_support::DeviceFixturePath;

// Makes the credentials once per process and points SoftHSM2, p11-kit and
// the key library at them.
void MakeFixtures() {
  // Every benchmark calls MakeFixtures first, and the order benchmarks run in may vary, so
  // call_once makes the fixtures and sets the environment exactly once, before the first use.
  static std::once_flag once;
  std::call_once(once, [] {
    // Without fixtures nothing here can be measured, so the run stops at once.
    if (!test_support::MakeDeviceFixtures()) std::abort();
    // The third argument 1 overwrites values inherited from the shell, so lookups below HOME land
    // in the fixture directory.
    setenv("HOME", test_support::DeviceFixtureDir().c_str(), 1);
    setenv("SOFTHSM2_CONF", DeviceFixturePath("tokens.conf").c_str(), 1);
    setenv("SEALKIT_PKCS11_TOKEN", "sealkit-rsa", 1);
    // Removes a module override the shell may have set, so the key library is steered only by the
    // variables set here.
    unsetenv("SEALKIT_PKCS11_MODULE");
  });
}

// A file that cannot be opened yields an empty vector rather than an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every benchmark signs bytes from this call: 1024 bytes for the argument 11.
Bytes Data() { return test_support::RandomBytes(1024, 11); }

// The certificate is freed at once because only the key is used. A bad parse or a wrong password
// aborts the run, so no failed path is ever timed. The caller owns the returned key.
EVP_PKEY* LoadPfx(const Bytes& pfx) {
  const unsigned char* p = pfx.data();
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  if (p12 == nullptr || PKCS12_parse(p12, kPfxPassword, &key, &cert, nullptr) != 1) std::abort();
  X509_free(cert);
  PKCS12_free(p12);
  return key;
}

// Signs SHA-256 of data on a fresh context per call, as one library call would. length starts as
// the capacity of out (512) and comes back as the signature size, 256 for a 2048-bit key.
size_t OpenSslSign(EVP_PKEY* key, const Bytes& data, unsigned char* out) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t length = 512;
  if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(ctx, out, &length, data.data(), data.size()) != 1) {
    std::abort();
  }
  EVP_MD_CTX_free(ctx);
  return length;
}

void PfxSignSealcore(benchmark::State& state) {
  MakeFixtures();
  const Bytes pfx = ReadFile(DeviceFixturePath("pki/rsa.p12"));
  const Bytes data = Data();
  // The credential points into pfx, which must outlive the loop.
  const QenPfxCredential credential = {pfx.data(), static_cast<int>(pfx.size()), kPfxPassword};
  unsigned char signature[512];
  for (auto _ : state) {
    // The call takes length by pointer and may change it, so it is reset to the buffer size before
    // every round.
    int length = sizeof signature;
    if (QENPfxSignature(QEN_CREDENTIAL_PFX, &credential, sizeof credential, data.data(),
                        static_cast<int>(data.size()), signature, &length) != 0) {
      // Ends the benchmark with an error instead of timing the failure path.
      state.SkipWithError("QENPfxSignature failed");
      break;
    }
    benchmark::DoNotOptimize(signature);
  }
}

// The same work as one QENPfxSignature call: read the PFX, then sign.
void PfxSignOpenSsl(benchmark::State& state) {
  MakeFixtures();
  const Bytes pfx = ReadFile(DeviceFixturePath("pki/rsa.p12"));
  const Bytes data = Data();
  unsigned char signature[512];
  for (auto _ : state) {
    // Parsing sits inside the loop so that each round pays for both the parse and the signature.
    EVP_PKEY* key = LoadPfx(pfx);
    benchmark::DoNotOptimize(OpenSslSign(key, data, signature));
    EVP_PKEY_free(key);
  }
}

// Times only the parse. Together with SignLoadedKeyOpenSsl, it splits PfxSignOpenSsl's time in
// two.
void PfxLoadOpenSsl(benchmark::State& state) {
  MakeFixtures();
  const Bytes pfx = ReadFile(DeviceFixturePath("pki/rsa.p12"));
  for (auto _ : state) EVP_PKEY_free(LoadPfx(pfx));
}

void SignLoadedKeyOpenSsl(benchmark::State& state) {
  MakeFixtures();
  // The key is loaded once, outside the loop, so only signing is timed.
  EVP_PKEY* key = LoadPfx(ReadFile(DeviceFixturePath("pki/rsa.p12")));
  const Bytes data = Data();
  unsigned char signature[512];
  for (auto _ : state) benchmark::DoNotOptimize(OpenSslSign(key, data, signature));
  EVP_PKEY_free(key);
}

// One signature by the token through an open, logged-in connection.
void UkeySignSealcore(benchmark::State& state) {
  MakeFixtures();
  const Bytes data = Data();
  // Connection and login happen once and untimed. A missing token skips the benchmark, and the
  // handle is closed after the loop.
  int handle = 0;
  if (QENUkeyConnect(QEN_DEVICE_HAITAIUKEY, &handle) != 0 ||
      QENUkeyVerifyPin(QEN_DEVICE_HAITAIUKEY, handle, kPin, 6) != 0) {
    state.SkipWithError("no token");
    return;
  }
  unsigned char signature[512];
  for (auto _ : state) {
    int length = sizeof signature;
    if (QENUkeySignature(QEN_DEVICE_HAITAIUKEY, data.data(), static_cast<int>(data.size()),
                         signature, &length) != 0) {
      state.SkipWithError("QENUkeySignature failed");
      break;
    }
  }
  QENUkeyDisconnect(QEN_DEVICE_HAITAIUKEY, handle);
}

// What a script would do: one pkcs11-tool process per signature, through the
// same proxy to the same token. Timed in real time, since its work is done in
// a child process.
void UkeySignPkcs11Tool(benchmark::State& state) {
  MakeFixtures();
  const std::string input = DeviceFixturePath("bench-data"),
                    output = DeviceFixturePath("bench-sig");
  {
    // The inner block closes the stream, which flushes the input file before the first child reads
    // it.
    const Bytes data = Data();
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  std::vector<std::string> args = {
      "pkcs11-tool",     "--module",     kProxy, "--token-label", "sealkit-rsa",
      "--login",         "--pin",        kPin,   "--sign",        "--mechanism",
      "SHA256-RSA-PKCS", "--input-file", input,  "--output-file", output};
  std::vector<char*> argv;
  // a.data() gives the non-const char* that posix_spawnp needs; args must outlive every spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the tool's stdout and stderr to /dev/null so they stay out of the benchmark table.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    // Waiting inside the loop makes each round cover process start, module loading, login and
    // signing. A spawn failure, a signal or a non-zero exit ends the benchmark.
    if (posix_spawnp(&pid, "pkcs11-tool", &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("pkcs11-tool failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK(PfxSignSealcore)->Name("pfx_sign_rsa2048/sealcore")->Unit(benchmark::kMicrosecond);
BENCHMARK(PfxSignOpenSsl)->Name("pfx_sign_rsa2048/openssl")->Unit(benchmark::kMicrosecond);
BENCHMARK(PfxLoadOpenSsl)->Name("pfx_load_rsa2048/openssl")->Unit(benchmark::kMicrosecond);
BENCHMARK(SignLoadedKeyOpenSsl)->Name("sign_loaded_rsa2048/openssl")->Unit(benchmark::kMicrosecond);
// Both token benchmarks use real time, so the in-process call and the child process are read on
// the same clock.
BENCHMARK(UkeySignSealcore)
    ->Name("ukey_sign_rsa2048/sealcore")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(UkeySignPkcs11Tool)
    ->Name("ukey_sign_rsa2048/pkcs11-tool")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
