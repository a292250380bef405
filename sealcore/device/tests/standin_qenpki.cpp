// Recording stand-in of the PKI library, under its real library name.
#include "qenpki.h"
#include "standin_log.h"

namespace {
int g_result = 0;
}

std::vector<StandInCall>& PkiStandInLog() {
  static std::vector<StandInCall> log;
  return log;
}
void SetPkiStandInResult(int result) { g_result = result; }

#define RECORD(...)                                           \
  PkiStandInLog().push_back(MakeCall(__func__, __VA_ARGS__)); \
  return g_result

extern "C" {
int QENPKI_CALL PkiVerifySign(const unsigned char* d, int dn, const unsigned char* s, int sn,
                              const unsigned char* c, int cn) {
  RECORD(d, dn, s, sn, c, cn);
}
int QENPKI_CALL PkiPfxSign(const QenPfxCredential* c, int cs, const unsigned char* d, int dn,
                           unsigned char* s, int* sn) {
  RECORD(c, cs, d, dn, s, sn);
}
int QENPKI_CALL PkiGetPfxCert(const QenPfxCredential* c, int cs, unsigned char* o, int* on) {
  RECORD(c, cs, o, on);
}
}
