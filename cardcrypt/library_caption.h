// The caption of the message boxes that the library frame shows. The
// framework's boxes take the application's title, which for a library
// loaded without an application name is the module's name.
#ifndef CARDCRYPT_LIBRARY_CAPTION_H
#define CARDCRYPT_LIBRARY_CAPTION_H

namespace cardcrypt {

inline constexpr char kLibraryCaption[] = "cardcrypt";

}  // namespace cardcrypt

#endif
