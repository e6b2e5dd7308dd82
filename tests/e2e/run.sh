#!/usr/bin/env bash
# Runs every tests/e2e/*.e2e.mjs against the built program in a private X server (Xvfb) and
# D-Bus session, one file at a time. BUILD_DIR (default build) selects the build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BUILD_DIR=${BUILD_DIR:-build}

if [ ! -x "$BUILD_DIR/src/shell/lintora" ]; then
  echo "e2e: $BUILD_DIR/src/shell/lintora is not built" >&2
  exit 1
fi
if ! command -v WebKitWebDriver >/dev/null 2>&1; then
  echo "e2e: WebKitWebDriver is missing (Debian package webkit2gtk-driver)" >&2
  exit 1
fi

shopt -s nullglob
files=(tests/e2e/*.e2e.mjs)
if [ $# -gt 0 ]; then files=("$@"); fi
if [ ${#files[@]} -eq 0 ]; then
  echo "e2e: no tests"
  exit 0
fi

rm -rf "$BUILD_DIR/e2e-screenshots"
mkdir -p "$BUILD_DIR/e2e-screenshots"

export NO_AT_BRIDGE=1

run=(node --test --test-concurrency=1 "${files[@]}")
if [ -z "${LINTORA_E2E_DISPLAY:-}" ]; then
  inner=("${run[@]}")
  if command -v dbus-run-session >/dev/null 2>&1; then inner=(dbus-run-session -- "${run[@]}"); fi
  exec xvfb-run -a -s "-screen 0 1920x1200x24" "${inner[@]}"
fi
# LINTORA_E2E_DISPLAY=1 uses the current display (watch the window while the tests run).
exec "${run[@]}"
