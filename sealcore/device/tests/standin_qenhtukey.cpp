// Recording stand-in of the key library, under its real library name; the
// dispatch test links it so that sealcore binds to it instead.
#include "qenhtukey.h"
#include "standin_log.h"

namespace {
int g_result = 0;
}

std::vector<StandInCall>& UkeyStandInLog() {
  static std::vector<StandInCall> log;
  return log;
}
void SetUkeyStandInResult(int result) { g_result = result; }

#define RECORD(...)                                            \
  UkeyStandInLog().push_back(MakeCall(__func__, __VA_ARGS__)); \
  return g_result

extern "C" {
int KeyCheckExist(void) {
  UkeyStandInLog().push_back(MakeCall(__func__));
  return g_result;
}
int KeySignData(const unsigned char* d, int n, unsigned char* s, int* sn) { RECORD(d, n, s, sn); }
int KeyConnect(int* h) { RECORD(h); }
int KeyVerifyPin(int h, const char* p, int n) { RECORD(h, p, n); }
int KeyDisconnect(int h) { RECORD(h); }
int KeyGetPubCert(int h, unsigned char* c, int* n) { RECORD(h, c, n); }
int KeyReadObject(int h, unsigned char* d, int* n, int s) { RECORD(h, d, n, s); }
int KeyWriteObject(int h, const unsigned char* d, int n, int s) { RECORD(h, d, n, s); }
int KeyDeleteObject(int h, int s) { RECORD(h, s); }
int KeyGetSerialNumber(int h, char* d, int* n) { RECORD(h, d, n); }
int KeyTConnect(int* h) { RECORD(h); }
int KeyTVerifyPin(int h, const char* p, int n) { RECORD(h, p, n); }
int KeyTDisconnect(int h) { RECORD(h); }
int KeyTGetPubCert(int h, unsigned char* c, int* n) { RECORD(h, c, n); }
int KeyTReadObject(int h, unsigned char* d, int* n, int s) { RECORD(h, d, n, s); }
int KeyTWriteObject(int h, const unsigned char* d, int n, int s) { RECORD(h, d, n, s); }
int KeyTDeleteObject(int h, int s) { RECORD(h, s); }
int KeyTGetSerialNumber(int h, char* d, int* n) { RECORD(h, d, n); }
}
