// token and pfx: key devices and PKI credentials through sealcore's
// QENUkey* and PKI exports.
#include "command.h"

namespace sealtool {

std::vector<Command> DeviceCommands() { return {}; }

}  // namespace sealtool
