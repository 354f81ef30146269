#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Regenerates the TLS test fixtures in this folder (needs the openssl program):
#   ca.pem                          a certificate authority (its key is thrown away)
#   server.pem, server.key          a server certificate the CA signs, for 127.0.0.1, ::1 and localhost
#   self-signed.pem, self-signed.key a certificate that signs itself, for the same names
#   server.pin, self-signed.pin      base64 of the SHA-256 of each certificate's DER SubjectPublicKeyInfo
# Everything is valid for 100 years. These are test fixtures; no product trusts them.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
days=36500
names="subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost"

openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=Kelvo Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$work/ca.key" -out ca.pem

openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out "$work/server.csr"
printf '%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$names" > "$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA ca.pem -CAkey "$work/ca.key" -CAcreateserial \
    -CAserial "$work/ca.srl" -days "$days" -extfile "$work/server.ext" -out server.pem

openssl req -x509 -newkey rsa:2048 -nodes -days "$days" -subj "/CN=127.0.0.1" -addext "$names" \
    -keyout self-signed.key -out self-signed.pem

for name in server self-signed; do
    openssl x509 -in "$name.pem" -pubkey -noout | openssl pkey -pubin -outform der \
        | openssl dgst -sha256 -binary | openssl base64 -A > "$name.pin"
    echo >> "$name.pin"
done
