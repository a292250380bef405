#include <csignal>

#include "entry.h"

int main(int argc, char** argv) {
  // A file-size limit must fail the write (EFBIG), not kill the process
  // before it can remove what it was writing.
  std::signal(SIGXFSZ, SIG_IGN);
  return sealtool::RunSealtool(argc, argv);
}
