// What every extern "C" export of cardcrypt is declared with.
#ifndef CARDCRYPT_EXPORT_H
#define CARDCRYPT_EXPORT_H

#if defined(_WIN32)
#define CARDCRYPT_EXPORT extern "C" __declspec(dllexport)
#else
#define CARDCRYPT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#endif
