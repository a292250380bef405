// The folder a file-working benchmark runs in: made afresh below /tmp, made
// the current directory, and removed at exit and on SIGINT or SIGTERM, so an
// interrupted run leaves no gigabytes behind.
#ifndef SEALKIT_BENCH_SCRATCH_FOLDER_H
#define SEALKIT_BENCH_SCRATCH_FOLDER_H

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench_support {

// The folder EnterScratchFolder made; empty before.
inline std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

inline void RemoveScratchFolder() {
  if (ScratchFolder().empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

inline void RemoveScratchFolderOnSignal(int sig) {
  RemoveScratchFolder();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Makes /tmp/NAME-XXXXXX and enters it; false (with a message) when it
// cannot be made.
inline bool EnterScratchFolder(const std::string& name) {
  std::string path = "/tmp/" + name + "-XXXXXX";
  if (!mkdtemp(path.data())) {
    std::perror("mkdtemp");
    return false;
  }
  ScratchFolder() = path;
  std::atexit(RemoveScratchFolder);
  std::signal(SIGINT, RemoveScratchFolderOnSignal);
  std::signal(SIGTERM, RemoveScratchFolderOnSignal);
  std::filesystem::current_path(path);
  return true;
}

}  // namespace bench_support

#endif
