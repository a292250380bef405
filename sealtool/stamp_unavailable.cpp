// stamp where the stamping library is not built (Windows: Debian has no
// MinGW build of qpdf, libpng or giflib). The command stays in the table so
// that a script learns why, rather than meeting an unknown command.
#include "command.h"

namespace sealtool {
namespace {

int RunStampUnavailable(const ParsedArgs&) {
  throw Failure("stamp is not available in this build: PDF stamping is built on Linux only");
}

}  // namespace

std::vector<Command> StampCommands() {
  return {{"stamp", "(not available in this build: PDF stamping is Linux only)",
           "Usage: sealtool stamp ...\n"
           "PDF stamping is built on Linux only; this build of sealtool has no stamping.\n",
           {},
           RunStampUnavailable}};
}

}  // namespace sealtool
