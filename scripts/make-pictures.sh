#!/usr/bin/env bash
# Redraws the pictures shipped with the plugin (assets/pictures/) with tools/pictures: the avatar
# frames, the emote backgrounds and the game pictures. Needs libstb-dev and a Chinese font
# (fonts-wqy-microhei). The plugin embeds whatever lies in assets/pictures/ at build time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
font=${1:-$(fc-match -f '%{file}' 'WenQuanYi Micro Hei:lang=zh-cn')}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -o "$work/make-pictures" "$root/tools/pictures/make_pictures.cpp" \
  "$root/tools/pictures/painter.cpp"
"$work/make-pictures" "$root/assets/pictures" "$font"
