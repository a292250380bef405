// Small file and shell helpers for the tests that work on the credentials
// make_tokens.sh makes; where those lie comes from
// test_support/device_fixtures.h.
#ifndef SEALCORE_DEVICE_TESTS_DEVICE_FIXTURE_H
#define SEALCORE_DEVICE_TESTS_DEVICE_FIXTURE_H

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using ByteVector = std::vector<unsigned char>;

inline ByteVector ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const ByteVector& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command line with its output discarded; its exit status.
inline int RunShell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first line of a command's standard output.
inline std::string FirstLine(const std::string& command) {
  std::string line;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    if (fgets(buffer, sizeof buffer, p) != nullptr) line = buffer;
    pclose(p);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Every line of a command's standard output, line ends removed.
inline std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::string line;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p) != nullptr) {
      line += buffer;
      if (line.back() != '\n') continue;
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    pclose(p);
  }
  return lines;
}

#endif
