// Finding the token and the objects on it that the operations work with.
#ifndef QENHTUKEY_TOKEN_OBJECTS_H
#define QENHTUKEY_TOKEN_OBJECTS_H

#include <p11-kit/pkcs11.h>

#include <string>
#include <vector>

namespace qenhtukey {

using Bytes = std::vector<unsigned char>;

// The slot of the token to use: the one labelled |label| when it is not
// empty, else the first initialised token that requires a login and shows a
// certificate. CKR_TOKEN_NOT_PRESENT when there is none.
CK_RV FindToken(CK_FUNCTION_LIST_PTR p11, const std::string& label, CK_SLOT_ID* slot);

// The value of |type| of |object|; |exists| false (with CKR_OK) when the
// object does not have it.
CK_RV ReadAttribute(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                    CK_ATTRIBUTE_TYPE type, Bytes* value, bool* exists);

// The token's certificate object; CKR_OBJECT_HANDLE_INVALID when it has none.
CK_RV FindCertificate(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session,
                      CK_OBJECT_HANDLE* certificate);

// Every sign-info object of |selector| (normally one).
CK_RV FindSignInfo(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, int selector,
                   std::vector<CK_OBJECT_HANDLE>* objects);

// Creates a sign-info object of |selector| holding |length| bytes at |data|.
CK_RV CreateSignInfo(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, int selector,
                     const unsigned char* data, size_t length, CK_OBJECT_HANDLE* object);

// Signs |length| bytes at |data| with the token's signing key, as the
// library header describes.
CK_RV SignWithTokenKey(CK_FUNCTION_LIST_PTR p11, CK_SLOT_ID slot, CK_SESSION_HANDLE session,
                       const unsigned char* data, size_t length, Bytes* signature);

}  // namespace qenhtukey

#endif
