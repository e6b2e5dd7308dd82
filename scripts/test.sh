#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: native (CTest), page (node --test),
# and end-to-end in the real window (WebKitWebDriver under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}

echo "== native tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

if compgen -G "tests/page/*.test.mjs" >/dev/null; then
  echo "== page tests"
  node --test tests/page/
fi

if [ -x tests/e2e/run.sh ]; then
  echo "== end-to-end tests"
  tests/e2e/run.sh
fi
