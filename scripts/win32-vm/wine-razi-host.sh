#!/bin/sh
# razi-host.exe under Wine with razi-host's command line, the paths given as this machine's paths:
#   wine-razi-host.sh PATH/razi-host.exe [--run-dir DIR] [--plugin FILE] [--script FILE|-] ...
# Each path after --run-dir, --plugin and --script becomes the Windows path Wine gives it (Z:\...).
exe=$1
shift
for arg in "$@"; do
  shift
  case "$previous" in
    --run-dir|--plugin|--script)
      if [ "$arg" != - ]; then arg="Z:$(printf '%s' "$arg" | tr / '\\')"; fi;;
  esac
  set -- "$@" "$arg"
  previous=$arg
done
export WINEDEBUG=-all
exec wine "$exe" "$@"
