#!/usr/bin/env bash
# Signs an older compiler library for download: appends the 80-byte trailer the app checks (the
# Ed25519 signature of the file, the first 8 bytes of the SHA-256 of the raw public key, and
# "VRLSIG01"). The private key is a PEM file that never enters the repository.
#
#   scripts/sign-compat.sh KEY.pem IN.so OUT.so   sign IN.so into OUT.so
#   scripts/sign-compat.sh --public-key KEY.pem   print the public key as VOREL_SIGNING_KEY wants it
#   (a new key: openssl genpkey -algorithm ed25519 -out KEY.pem)
set -euo pipefail

# The raw 32-byte public key: the last 32 bytes of its DER form.
raw_public_key() { openssl pkey -in "$1" -pubout -outform DER | tail -c 32; }

if [[ ${1:-} == --public-key && $# -eq 2 ]]; then
  raw_public_key "$2" | od -An -v -tx1 | tr -d ' \n'
  echo
  exit 0
fi
if [[ $# -ne 3 ]]; then
  echo "usage: $0 KEY.pem IN.so OUT.so | $0 --public-key KEY.pem" >&2
  exit 2
fi
key=$1 in=$2 out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl pkeyutl -sign -inkey "$key" -rawin -in "$in" -out "$work/signature"
[[ $(stat -c %s "$work/signature") -eq 64 ]] || { echo "$0: not an Ed25519 key: $key" >&2; exit 1; }
raw_public_key "$key" | openssl dgst -sha256 -binary | head -c 8 > "$work/id"
cat "$in" "$work/signature" "$work/id" > "$work/out"
printf 'VRLSIG01' >> "$work/out"
mv "$work/out" "$out"
