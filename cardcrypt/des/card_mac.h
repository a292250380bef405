// The card exports' operations: MACs over command data, data encryption for
// card commands, session keys and diversified child keys. Each runs on the
// caller's CDes work object.
#ifndef CARDCRYPT_DES_CARD_MAC_H
#define CARDCRYPT_DES_CARD_MAC_H

#include "des/des_engine.h"
#include "library_caption.h"

namespace cardcrypt {

// Limits of the fixed work buffers, in data bytes unless named otherwise;
// longer input is cut at them.
constexpr int kMacTc8DataBytes = 50;
constexpr int kRetailMacDataBytes = 128;  // MacTC16, Mac16, Common_MAC, SSSE_Mac
constexpr int kCheckSumsDataBytes = 255;
constexpr int kVsdcDataChars = 992;
constexpr int kCardEncryptDataBytes = 50;    // EncryTC16, SSSE_Encry: their data area
constexpr int kCardEncryptResultBytes = 48;  // and their result: six blocks

// Texts of the key-length boxes (caption, text), as the hosts know them.
extern const char kKeyLengthWrongText[];  // "key length wrong"
extern const char kSsseMacCaption[];
extern const char kIccKeyShortText[];

void MacTc8(CDes& des, char* out, const char* keyText, const char* dataText, int n);
// MacTC16 (|out_bytes| 4) and Mac16 (|out_bytes| 8).
void RetailMac(CDes& des, char* out, int out_bytes, const char* keyText, const char* dataText,
               const char* ivText, int n);
void CommonMac(CDes& des, const char* dataText, const char* keyText, const char* ivText, char* out);
void SsseMac(CDes& des, char* out, const char* keyText, const char* dataText,
             const char* randomText, int n);
void CheckSums(CDes& des, const char* dataText, const char* keyText, char* out, int n);
void VsdcMac(CDes& des, const char* dataText, const char* keyText, char* out);
void EncryTc16(CDes& des, char* out, const char* keyText, const char* dataText, int n);
void SsseEncry(CDes& des, char* out, const char* keyText, const char* dataText,
               const char* randomText, int n);
void SessKey(CDes& des, const char* dataText, const char* keyText, char* out);
void Son01(CDes& des, char* out, const char* keyText, const char* derivationText);

}  // namespace cardcrypt

#endif
