// Icon 128, the program icon, from the library's resources.
#ifndef SEALPIN_PROGRAM_ICON_H
#define SEALPIN_PROGRAM_ICON_H

#include <QString>

// The resource path of the icon; registers the resources on first use
// (a static library cannot register them itself).
QString ProgramIconPath();

#endif
