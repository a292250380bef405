#include <csignal>

#include "sealpin_app.h"

int main(int argc, char** argv) {
  // A file-size limit must fail the sample's write, which the user is told
  // about, rather than kill the dialog.
  std::signal(SIGXFSZ, SIG_IGN);
  CSealpinApp app(argc, argv);
  return app.InitInstance();
}
