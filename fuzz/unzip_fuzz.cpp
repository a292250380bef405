// Any bytes as an archive to extract: every run ends, nothing appears
// outside the directory extracted into, the archive itself is left as it
// was, and no link is made inside.
//
// Layout, made once: ROOT/in.zip is the archive and ROOT/a/b/work the
// current directory during a run, so that a write escaping up to three
// levels lands where it is seen.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "archive/unzip_archive.h"

namespace {

std::string g_root;
std::string g_archive;
std::string g_work;

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) std::abort();
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") out.insert(name);
  }
  closedir(d);
  return out;
}

// Removes what the run left and checks that none of it is a link. (A
// temporary file left behind cannot be told from an entry of the same name
// here; the unit tests compare whole trees for that.)
int RemoveChecked(const char* path, const struct stat*, int type, struct FTW* ftw) {
  if (ftw->level == 0) return 0;
  if (type == FTW_SL || type == FTW_SLN) std::abort();
  if (type == FTW_DP || type == FTW_D) {
    if (rmdir(path) != 0) std::abort();
  } else if (unlink(path) != 0) {
    std::abort();
  }
  return 0;
}

void RemoveRoot() {
  nftw(
      g_root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
      16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadAll(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sealkit-unzip-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  g_root = pattern;
  g_archive = g_root + "/in.zip";
  g_work = g_root + "/a/b/work";
  if (mkdir((g_root + "/a").c_str(), 0777) != 0 || mkdir((g_root + "/a/b").c_str(), 0777) != 0 ||
      mkdir((g_root + "/a/b/work").c_str(), 0777) != 0) {
    std::abort();
  }
  std::atexit(RemoveRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* f = std::fopen(g_archive.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::abort();
  }
  // The fuzzer's own paths are relative to where it started: back there
  // after the run.
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || chdir(g_work.c_str()) != 0) std::abort();
  // The lines are not the subject here; they go nowhere.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  sealcore::UnzipArchive(g_archive.c_str());
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);

  if (Names(g_root) != std::set<std::string>{"a", "in.zip"}) std::abort();
  if (Names(g_root + "/a") != std::set<std::string>{"b"}) std::abort();
  if (Names(g_root + "/a/b") != std::set<std::string>{"work"}) std::abort();
  if (ReadAll(g_archive) != bytes) std::abort();
  if (nftw(".", RemoveChecked, 16, FTW_DEPTH | FTW_PHYS) != 0) std::abort();
  if (fchdir(home) != 0) std::abort();
  close(home);
  return 0;
}
