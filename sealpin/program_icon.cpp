#include "program_icon.h"

// Q_INIT_RESOURCE declares its function in the enclosing namespace, so this
// stays in the global one.
static void RegisterResources() { Q_INIT_RESOURCE(sealpin); }

QString ProgramIconPath() {
  static const bool registered = (RegisterResources(), true);
  (void)registered;
  return QStringLiteral(":/sealpin/sealpin.xpm");
}
