#!/usr/bin/env bash
# Installs what is missing, builds the plugin and starts the bot on razi-host.
# Extra arguments go to razi-host (for example --script FILE). The bot's data lives in ./run.
# When everything is installed and built it starts at once, printing nothing of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# A configured build folder reconfigures itself when a CMake file changes.
[[ -f build/dev/build.ninja ]] || cmake --preset dev >/dev/null
# The build's progress shows; a build with nothing to do says nothing.
cmake --build --preset dev --target razi razi-host 2>&1 |
  { grep --line-buffered -v -e "Re-checking globbed directories" -e "^ninja: no work to do" || true; }
mkdir -p run
exec build/dev/razi-host --run-dir "$PWD/run" "$@"
