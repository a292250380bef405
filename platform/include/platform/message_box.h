// Message boxes from inside a library. Windows shows a modal box; a library on
// Linux has no window to own one, so the text goes to standard error instead
// and the caller carries on exactly as it would once the box is dismissed.
#ifndef SEALKIT_PLATFORM_MESSAGE_BOX_H
#define SEALKIT_PLATFORM_MESSAGE_BOX_H

namespace platform {

// Shows |text| under |caption|, both UTF-8, and returns once it is read.
//
// On Linux: writes "caption: text" and a line break to standard error as one
// write, so that lines from concurrent callers never interleave.
//
// On Windows: a modal MessageBoxW with an OK button and an exclamation mark,
// owned by the calling thread's active window (none: the thread's windows
// are disabled while it shows), returning when it is dismissed. Where no box
// can be shown (the invisible window station of a service, a wine without a
// display) the line goes to standard error as on Linux.
void ShowMessageBox(const char* text, const char* caption);

}  // namespace platform

#endif
