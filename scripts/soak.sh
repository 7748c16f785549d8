#!/usr/bin/env bash
# The kill soak (not part of the test runs): razi-host --script - on a data folder of 10,000
# users, a stream of throws, check-ins, likes, comments, approvals and registrations, killed with
# SIGKILL at random moments (also while files are written back and while the day rolls over) and
# checked after every restart (tools/soak/soak.py says what). Prints its figure: kills,
# acknowledged changes, checks, lost, time. Fails on any loss.
#
#   scripts/soak.sh [KILLS] [SEED]      defaults: 1000 kills, seed 1
set -euo pipefail
cd "$(dirname "$0")/.."

kills=${1:-1000}
seed=${2:-1}
cmake --preset dev >/dev/null
cmake --build --preset dev --target razi-host razi
python3 tools/soak/soak.py build/dev/razi-host "$kills" "$seed"
