// Message boxes from inside a library. Windows shows a modal box; a library on
// Linux has no window to own one, so the text goes to standard error instead
// and the caller carries on exactly as it would once the box is dismissed.
#ifndef SEALKIT_PLATFORM_MESSAGE_BOX_H
#define SEALKIT_PLATFORM_MESSAGE_BOX_H

namespace platform {

// Writes "caption: text" and a line break to standard error as one write, so
// that lines from concurrent callers never interleave. Both are UTF-8.
void ShowMessageBox(const char* text, const char* caption);

}  // namespace platform

#endif
