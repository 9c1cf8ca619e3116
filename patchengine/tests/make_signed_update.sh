#!/usr/bin/env bash
# Linux side of the engine's tests: signs the standard update program (made under Wine by
# make_update_exe.exe) with osslsigncode and a throwaway self-signed certificate, as a publisher
# would sign the finished .exe.
# Usage: make_signed_update.sh FIXTURE_DIR   (holds plain.exe and payload.bin)
set -euo pipefail
out=$1
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantorix engine test" \
  -keyout "$out/key.pem" -out "$out/cert.pem" >/dev/null 2>&1
rm -f "$out/signed.exe"
osslsigncode sign -certs "$out/cert.pem" -key "$out/key.pem" -n "engine test" \
  -in "$out/plain.exe" -out "$out/signed.exe" >/dev/null
osslsigncode verify -CAfile "$out/cert.pem" -in "$out/signed.exe" >/dev/null
