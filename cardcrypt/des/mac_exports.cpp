// The card MAC, encryption and derivation exports. Each call creates its own
// CDes work object, so concurrent calls share no key slot.
#include "cardcrypt.h"
#include "des/card_mac.h"
#include "des/des_engine.h"
#include "own_work.h"

using cardcrypt::CDes;

// The call is qualified with cardcrypt:: so that it names the internal routine rather than this
// export. The CDes comes fresh from WithOwn, so the schedules that LoadKey reuses within the call
// start empty and cannot be left over from another call. CDes's destructor wipes the key slot and
// both schedules.
CARDCRYPT_API void CARDCRYPT_CALL MacTC8(char* out, const char* keyText, const char* dataText,
                                         int n) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) { cardcrypt::MacTc8(des, out, keyText, dataText, n); });
}

// MacTC16 and Mac16 share RetailMac and differ only in the byte count passed. Here it is 4, so
// this export's 8 hex characters are the first 8 of what Mac16 writes for the same arguments.
CARDCRYPT_API void CARDCRYPT_CALL MacTC16(char* out, const char* keyText, const char* dataText,
                                          const char* ivText, int n) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::RetailMac(des, out, 4, keyText, dataText, ivText, n); });
}

// The 8 passed here gives the whole last chained block, 16 hex characters.
CARDCRYPT_API void CARDCRYPT_CALL Mac16(char* out, const char* keyText, const char* dataText,
                                        const char* ivText, int n) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::RetailMac(des, out, 8, keyText, dataText, ivText, n); });
}

// The parameters come in a different order (data, key, initial value, out), and there is no byte
// count. CommonMac takes the data's length from the text itself.
CARDCRYPT_API void CARDCRYPT_CALL Common_MAC(const char* dataText, const char* keyText,
                                             const char* ivText, char* out) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::CommonMac(des, dataText, keyText, ivText, out); });
}

CARDCRYPT_API void CARDCRYPT_CALL SSSE_Mac(char* out, const char* keyText, const char* dataText,
                                           const char* randomText, int n) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::SsseMac(des, out, keyText, dataText, randomText, n); });
}

// This export has the same name as cardcrypt::CheckSums. The qualified call with the CDes as first
// argument reaches the internal routine, not this function.
CARDCRYPT_API void CARDCRYPT_CALL CheckSums(const char* dataText, const char* keyText, char* out,
                                            int n) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::CheckSums(des, dataText, keyText, out, n); });
}

// There is no length parameter, and the output is the last of the parameters. VsdcMac reads the
// data and the key from their terminated texts.
CARDCRYPT_API void CARDCRYPT_CALL VSDC_MAC(const char* dataText, const char* keyText, char* out) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) { cardcrypt::VsdcMac(des, dataText, keyText, out); });
}

// The CDes is passed to EncryTc16, and the result goes to |out|.
CARDCRYPT_API void CARDCRYPT_CALL EncryTC16(char* out, const char* keyText, const char* dataText,
                                            int n) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::EncryTc16(des, out, keyText, dataText, n); });
}

// The master key, the data and the random text are forwarded unchanged, together with n.
CARDCRYPT_API void CARDCRYPT_CALL SSSE_Encry(char* out, const char* keyText, const char* dataText,
                                             const char* randomText, int n) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::SsseEncry(des, out, keyText, dataText, randomText, n); });
}

// The output buffer comes last, and no length is passed.
CARDCRYPT_API void CARDCRYPT_CALL SessKey(const char* dataText, const char* keyText, char* out) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) { cardcrypt::SessKey(des, dataText, keyText, out); });
}

// The derivation text is forwarded as given. Son01 decides how many levels it holds.
CARDCRYPT_API void CARDCRYPT_CALL Son01(char* out, const char* keyText,
                                        const char* derivationText) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) { cardcrypt::Son01(des, out, keyText, derivationText); });
}
