// What sealtool does once the system's entry point (main_posix.cpp,
// main_win.cpp) has made the process ready: the arguments as narrow text,
// on Windows in the ANSI code page, and standard input and output that
// carry bytes unchanged.
#ifndef SEALTOOL_ENTRY_H
#define SEALTOOL_ENTRY_H

namespace sealtool {

// Runs the command |argv| names; returns the exit status.
int RunSealtool(int argc, char** argv);

}  // namespace sealtool

#endif
