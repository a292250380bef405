// A library that loads but is no PKCS#11 module: it has no C_GetFunctionList.
extern "C" int NotAModule(void) { return 0; }
