#!/usr/bin/env bash
# Makes the credentials the device tests work on, all below one directory:
#   DIR/tokens.conf   SoftHSM2 configuration of two tokens, "sealkit-rsa"
#                     (RSA-2048 key and certificate) and "sealkit-ec" (P-256);
#   DIR/select.conf   tokens "sealkit-blank" (no objects) and "sealkit-signer"
#                     (the RSA key and certificate again), to show which token
#                     is picked when no label is named;
#   DIR/empty.conf    no initialised token at all;
#   DIR/pki/          PFX files (RSA, P-256, SM2, an RSA leaf with its CA, and
#                     the RSA key again in the legacy RC2/3DES form),
#                     their leaf certificates (DER), public keys (PEM) and
#                     private keys (PEM, for an OpenSSL that cannot run the
#                     command-line tool: the Windows tests under wine).
# Every file, the token stores included, stays below DIR: nothing is written to
# the home directory or /etc, and DIR is made anew on every run.
set -euo pipefail

dir=${1:?usage: make_tokens.sh DIR}
# The host's pkcs11-tool loads the host's module, whatever the tests' build.
module=${SEALKIT_PKCS11_TOOL_MODULE:-/usr/lib/softhsm/libsofthsm2.so}
user_pin=123456
so_pin=12345678
pfx_pass=sealkit-pass

rm -rf "$dir"
mkdir -p "$dir/pki" "$dir/keys"
dir=$(cd "$dir" && pwd)
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" OPENSSL_CONF=/dev/null

# Keys and self-signed certificates, made with OpenSSL.
cd "$dir/keys"
subject() { echo "/CN=sealkit test $1/O=sealkit"; }
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.key 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.key
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2.key
for k in rsa ec; do
  openssl req -new -x509 -key $k.key -sha256 -days 3650 -subj "$(subject $k)" -out $k.pem
done
openssl req -new -x509 -key sm2.key -sm3 -sigopt distid:1234567812345678 -days 3650 \
  -subj "$(subject sm2)" -out sm2.pem
# A chain: a CA and an RSA leaf certificate it signs.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ca.key 2>/dev/null
openssl req -new -x509 -key ca.key -sha256 -days 3650 -subj "$(subject ca)" -out ca.pem
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out leaf.key 2>/dev/null
openssl req -new -key leaf.key -subj "$(subject leaf)" -out leaf.csr
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 3650 \
  -out leaf.pem 2>/dev/null

for k in rsa ec sm2 leaf; do
  openssl x509 -in $k.pem -outform DER -out "$dir/pki/$k.der"
  openssl pkey -in $k.key -pubout -out "$dir/pki/$k.pub.pem"
  openssl pkey -in $k.key -out "$dir/pki/$k.key.pem"
  openssl pkcs8 -topk8 -nocrypt -in $k.key -out $k.p8
done
openssl x509 -in ca.pem -outform DER -out "$dir/pki/ca.der"
for k in rsa ec sm2; do
  openssl pkcs12 -export -inkey $k.key -in $k.pem -passout pass:$pfx_pass -out "$dir/pki/$k.p12"
done
openssl pkcs12 -export -inkey leaf.key -in leaf.pem -certfile ca.pem -passout pass:$pfx_pass \
  -out "$dir/pki/chain.p12"
# As older Windows exports are: certificates under RC2-40, the key under 3DES.
openssl pkcs12 -export -legacy -inkey rsa.key -in rsa.pem -passout pass:$pfx_pass \
  -out "$dir/pki/legacy.p12"

# SoftHSM2 token stores, one configuration per store.
make_store() {  # name
  mkdir -p "$dir/$1.tokens"
  printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n' \
    "$dir/$1.tokens" >"$dir/$1.conf"
}
add_token() {  # conf label [key-name]
  SOFTHSM2_CONF="$dir/$1.conf" softhsm2-util --init-token --free --label "$2" \
    --pin $user_pin --so-pin $so_pin >/dev/null
  if [[ $# -ge 3 ]]; then
    SOFTHSM2_CONF="$dir/$1.conf" softhsm2-util --import "$3.p8" --token "$2" --label "$3" \
      --id 01 --pin $user_pin >/dev/null
    SOFTHSM2_CONF="$dir/$1.conf" pkcs11-tool --module $module --token-label "$2" --login \
      --pin $user_pin --write-object "$dir/pki/$3.der" --type cert --id 01 --label "$3" >/dev/null
  fi
}
make_store tokens
add_token tokens sealkit-rsa rsa
add_token tokens sealkit-ec ec
make_store select
add_token select sealkit-blank
add_token select sealkit-signer rsa
make_store empty
rm -rf "$dir/keys"
echo "tokens and credentials ready in $dir"
