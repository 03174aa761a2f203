#!/bin/sh
# Start-up of kopa-host against the converter alone, side by side, whole-process wall time:
# an 8-element plate (a rectangle with chamfered corners) converted without a picture; for
# comparison also with the converter run as a program of its own, and with a PNG. Needs
# hyperfine.
#   sh bench/startup.sh [BUILD_DIR] [RUNS]      (a build folder path without blanks)
set -eu
build_dir=$(cd "${1:-build}" && pwd)
runs=${2:-300}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
command -v hyperfine >/dev/null 2>&1 || { echo "startup.sh needs hyperfine" >&2; exit 2; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/kopa-startup-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"
cp "$source_dir/examples/milling/kopa.cfg" kopa.cfg

# The plate as a DXF of eight LINE entities on pen 1.
{
    printf '0\nSECTION\n2\nENTITIES\n'
    set -- 5 0 95 0 100 5 100 55 95 60 5 60 0 55 0 5 5 0
    while [ $# -ge 4 ]; do
        printf '0\nLINE\n8\n0\n62\n1\n10\n%s\n20\n%s\n30\n0\n11\n%s\n21\n%s\n31\n0\n' "$1" "$2" "$3" "$4"
        shift 2
    done
    printf '0\nENDSEC\n0\nEOF\n'
} > plate.dxf

# The converter replaces jwc_temp.txt with its write-back: every run starts from the copy
# that kopa-host writes for the plate.
"$build_dir/kopa-host" plate.dxf --start 5,0 --exchange-only > /dev/null
cp jwc_temp.txt plate.jwc

hyperfine --shell=none --warmup 20 --runs "$runs" --prepare "cp plate.jwc jwc_temp.txt" \
    --command-name "kopa (converter alone)" "$build_dir/kopa plate.nc" \
    --command-name "kopa-host, no picture" "$build_dir/kopa-host plate.dxf --start 5,0 -- plate.nc" \
    --command-name "kopa-host --kopa (converter as a second process)" \
    "$build_dir/kopa-host plate.dxf --start 5,0 --kopa $build_dir/kopa -- plate.nc" \
    --command-name "kopa-host --png" \
    "$build_dir/kopa-host plate.dxf --start 5,0 --png plate.png -- plate.nc" \
    --export-markdown "$folder/startup.md"
cat "$folder/startup.md"
