#!/usr/bin/env bash
# Makes a throw-away test PKI in OUTDIR (default: a new folder under /tmp) and prints the folder:
#   ca.pem            test root authority (trust this in test builds)
#   server.pem/.key   HTTPS server certificate for 127.0.0.1 only, issued by ca.pem
#   codesign.pem/.key code-signing certificate issued by ca.pem
#   other-ca.pem      a second, unrelated root authority
#   other-codesign.pem/.key  code-signing certificate issued by other-ca.pem
# Keys are unencrypted and valid for 30 days: for tests only.
set -euo pipefail
out=${1:-$(mktemp -d /tmp/lintora-pki.XXXXXX)}
mkdir -p "$out"
cd "$out"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

make_ca() {  # name subject
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -sha256 -days 30 -subj "$2" -out "$1.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

issue() {  # name ca subject extensions...
  local name=$1 ca=$2 subj=$3; shift 3
  key "$name.key"
  openssl req -new -key "$name.key" -subj "$subj" -out "$name.csr" 2>/dev/null
  printf '%s\n' "$@" >"$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial -sha256 -days 30 \
    -extfile "$name.ext" -out "$name.pem" 2>/dev/null
  rm -f "$name.csr" "$name.ext"
}

make_ca ca "/O=Lintora Test/CN=Lintora Test Root CA"
make_ca other-ca "/O=Unknown Authority/CN=Unknown Test Root CA"
issue server ca "/O=Lintora Test/CN=127.0.0.1" \
  "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
  "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1"
issue codesign ca "/O=Lintora Test/CN=Lintora Test Code Signing" \
  "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" "extendedKeyUsage=codeSigning"
issue other-codesign other-ca "/O=Unknown Authority/CN=Unknown Code Signing" \
  "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" "extendedKeyUsage=codeSigning"
echo "$out"
