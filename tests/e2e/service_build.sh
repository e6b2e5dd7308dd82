#!/usr/bin/env bash
# Builds the program against the loopback test service for the service end-to-end tests:
# a throw-away PKI and a build folder whose service address is https://127.0.0.1:PORT and whose
# extra trusted root is that PKI's. Never ship this build.
# usage: tests/e2e/service_build.sh OUT_DIR PORT
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:?build folder}
port=${2:?port}
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The root is built into the program, so the PKI is kept with the folder; it is remade (and the
# folder configured again) when missing or older than 20 days, as its certificates last 30.
fresh=0
if [ ! -f "$out/pki/server.pem" ] || [ -n "$(find "$out/pki/server.pem" -mtime +20 2>/dev/null)" ]; then
  rm -rf "$out/pki"
  bash tests/service/make_test_pki.sh "$out/pki" >/dev/null
  fresh=1
fi
if [ ! -f "$out/build.ninja" ] || [ "$fresh" = 1 ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLINTORA_SERVICE_BASE="https://127.0.0.1:$port" \
    -DLINTORA_EXTRA_ROOTS="$out/pki/ca.pem" \
    -DLINTORA_BUILD_TESTS=OFF -DLINTORA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$out" -j2 --target lintora
