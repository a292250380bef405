#include "sealpin_app.h"

int main(int argc, char** argv) {
  CSealpinApp app(argc, argv);
  return app.InitInstance();
}
