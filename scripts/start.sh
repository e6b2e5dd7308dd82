#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (under xvfb-run when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/src/shell/lintora" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$BUILD_DIR/src/shell/lintora"
  fi
  exec "$BUILD_DIR/src/shell/lintora"
fi
echo "The window is not built yet; the command runner is at $BUILD_DIR/src/app/lintora-cmd"
exec "$BUILD_DIR/src/app/lintora-cmd" kv_app_version </dev/null
