// Running the host's tools (openssl, pkcs11-tool) from the device tests on a
// POSIX system.
#ifndef SEALCORE_DEVICE_TESTS_DEVICE_SHELL_H
#define SEALCORE_DEVICE_TESTS_DEVICE_SHELL_H

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
