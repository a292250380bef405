// Recording stand-in of the key library, under its real library name; the
// dispatch test links it so that sealcore binds to it instead.
#include "qenhtukey.h"
#include "standin_log.h"

namespace {
int g_result = 0;
}

std::vector<StandInCall>& UkeyStandInLog() {
  // A function-local static is built on its first use, so the log does not depend on the order in
  // which statics of different translation units start.
  static std::vector<StandInCall> log;
  return log;
}
void SetUkeyStandInResult(int result) { g_result = result; }

#define RECORD(...)                                            \
  UkeyStandInLog().push_back(MakeCall(__func__, __VA_ARGS__)); \
  return g_result

extern "C" {
// Written out instead of using RECORD, because RECORD always puts a comma after __func__; with no
// arguments the call would not compile.
int QENHTUKEY_CALL KeyCheckExist(void) {
  UkeyStandInLog().push_back(MakeCall(__func__));
  return g_result;
}
int QENHTUKEY_CALL KeySignData(const unsigned char* d, int n, unsigned char* s, int* sn) {
  RECORD(d, n, s, sn);
}
// The handle out-parameter is logged by its address and never written, so a caller's handle keeps
// whatever value it had.
int QENHTUKEY_CALL KeyConnect(int* h) { RECORD(h); }
int QENHTUKEY_CALL KeyVerifyPin(int h, const char* p, int n) { RECORD(h, p, n); }
int QENHTUKEY_CALL KeyDisconnect(int h) { RECORD(h); }
int QENHTUKEY_CALL KeyGetPubCert(int h, unsigned char* c, int* n) { RECORD(h, c, n); }
int QENHTUKEY_CALL KeyReadObject(int h, unsigned char* d, int* n, int s) { RECORD(h, d, n, s); }
int QENHTUKEY_CALL KeyWriteObject(int h, const unsigned char* d, int n, int s) {
  RECORD(h, d, n, s);
}
int QENHTUKEY_CALL KeyDeleteObject(int h, int s) { RECORD(h, s); }
int QENHTUKEY_CALL KeyGetSerialNumber(int h, char* d, int* n) { RECORD(h, d, n); }
// The KeyT operations mirror the Key ones one for one under their own names, so the log shows
// which family a call reached.
int QENHTUKEY_CALL KeyTConnect(int* h) { RECORD(h); }
int QENHTUKEY_CALL KeyTVerifyPin(int h, const char* p, int n) { RECORD(h, p, n); }
int QENHTUKEY_CALL KeyTDisconnect(int h) { RECORD(h); }
int QENHTUKEY_CALL KeyTGetPubCert(int h, unsigned char* c, int* n) { RECORD(h, c, n); }
int QENHTUKEY_CALL KeyTReadObject(int h, unsigned char* d, int* n, int s) { RECORD(h, d, n, s); }
int QENHTUKEY_CALL KeyTWriteObject(int h, const unsigned char* d, int n, int s) {
  RECORD(h, d, n, s);
}
int QENHTUKEY_CALL KeyTDeleteObject(int h, int s) { RECORD(h, s); }
int QENHTUKEY_CALL KeyTGetSerialNumber(int h, char* d, int* n) { RECORD(h, d, n); }
}
