// A PKCS#11 module with no slots: enough for KeyCheckExist (start, list the
// slots, stop), whose CKR_TOKEN_NOT_PRESENT shows that the key library found
// and started this module. Every other entry is null; nothing else calls it.
#include <p11-kit/pkcs11.h>

namespace {

CK_RV Initialize(void*) { return CKR_OK; }
CK_RV Finalize(void*) { return CKR_OK; }
CK_RV GetSlotList(CK_BBOOL, CK_SLOT_ID_PTR, CK_ULONG_PTR count) {
  *count = 0;
  return CKR_OK;
}

CK_FUNCTION_LIST MakeList() {
  CK_FUNCTION_LIST list = {};
  list.version = {2, 40};
  list.C_Initialize = Initialize;
  list.C_Finalize = Finalize;
  list.C_GetSlotList = GetSlotList;
  return list;
}

CK_FUNCTION_LIST g_list = MakeList();

}  // namespace

// Exported under this name: the header's declaration carries the export
// mark (CRYPTOKI_EXPORTS) on Windows.
extern "C" CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
  *list = &g_list;
  return CKR_OK;
}
