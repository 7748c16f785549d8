#!/usr/bin/env bash
# Installs what is missing, builds the plugin and starts the bot on razi-host.
# Extra arguments go to razi-host (for example --script FILE). The bot's data lives in ./run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target razi razi-host
mkdir -p run
exec build/dev/razi-host --run-dir "$PWD/run" "$@"
