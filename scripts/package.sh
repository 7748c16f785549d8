#!/usr/bin/env bash
# Builds the release razi.dll (the windows preset) and writes the operators' package:
#   dist/razi-VERSION-windows.zip         razi-VERSION/razi.dll, 使用说明.md (the operator guide),
#                                         CHANGELOG.md and licenses/ (the third-party code
#                                         inside the DLL)
#   dist/razi-VERSION-windows.zip.sha256  its SHA-256, as sha256sum writes it
# VERSION is the plugin record's version (kPluginVersion in src/host/plugin.h); the newest entry
# of CHANGELOG.md must name it, and so must the DLL's version resource. The zip holds the very
# bytes of build/windows/razi.dll, the DLL that scripts/check-windows.sh checks; the script
# compares them after writing. The same sources and DLL give the same archive (entries dated at
# the last commit).
#
#   scripts/package.sh              build, then package
#   scripts/package.sh --no-build   package the razi.dll already in build/windows
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=0
if [[ "${1:-}" != --no-build ]]; then build=1; fi

version=$(sed -n 's/^inline constexpr const char\* kPluginVersion = "\([0-9.]*\)";$/\1/p' src/host/plugin.h)
[[ -n "$version" ]] || { echo "no kPluginVersion in src/host/plugin.h"; exit 1; }
newest=$(sed -n 's/^## \([0-9][0-9.]*\)\b.*/\1/p' CHANGELOG.md | head -n 1)
if [[ "$newest" != "$version" ]]; then
  echo "CHANGELOG.md's newest entry is '${newest}', the plugin's version is $version: add its entry first"
  exit 1
fi

if [[ $build -eq 1 ]]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target razi
fi
dll=build/windows/razi.dll
[[ -f "$dll" ]] || { echo "no $dll (build the windows preset)"; exit 1; }
echo "== the version resource of $dll"
python3 tools/release/version_resource.py "$dll" --expect "$version"

# The licences of the third-party code linked into razi.dll, from the Debian packages that
# provide it to the build.
licences=(
  "stb.txt=/usr/share/doc/libstb-dev/copyright"
  "nlohmann-json.txt=/usr/share/doc/nlohmann-json3-dev/copyright"
  "mingw-w64-runtime.txt=/usr/share/doc/mingw-w64-i686-dev/copyright"
  "gcc-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
)
top="razi-$version"
entries=("$top/razi.dll=$dll" "$top/使用说明.md=docs/使用说明.md" "$top/CHANGELOG.md=CHANGELOG.md"
  "$top/licenses/README.txt=tools/release/licenses-readme.txt")
for licence in "${licences[@]}"; do
  [[ -f "${licence#*=}" ]] || { echo "missing ${licence#*=} (scripts/install-deps.sh --all)"; exit 1; }
  entries+=("$top/licenses/$licence")
done

mkdir -p dist
zip="dist/razi-$version-windows.zip"
rm -f "$zip" "$zip.sha256"
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
echo "== $zip"
python3 tools/release/make_zip.py "$zip" "$epoch" "${entries[@]}"
(cd dist && sha256sum "$(basename "$zip")" >"$(basename "$zip").sha256")
echo "== $zip.sha256: $(cut -d' ' -f1 "$zip.sha256")"
