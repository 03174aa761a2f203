#!/bin/sh
# Runs every fuzz harness for a bounded time, each on a corpus seeded from the end-to-end cases.
# usage: run-fuzzers.sh BUILD_DIR SECONDS_PER_HARNESS
# A crash, a hang (one run longer than 300 s: a legitimate run of 32767 passes over a contour
# of the longest input takes well under a minute) or a sanitizer report stops with the input
# kept under BUILD_DIR/fuzz-artifacts; keep it as an end-to-end case once it is fixed.
set -eu
build=$(cd "$1" && pwd)
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
cases=$root/tests/e2e
seeds=$build/fuzz-seeds
rm -rf "$seeds"
mkdir -p "$seeds/drawing" "$seeds/machining_info" "$seeds/depth_passes" "$seeds/rewrite" \
    "$build/fuzz-artifacts"

# A fixture of a case as the host writes it: texts in Shift-JIS with CR LF, *.raw as they are.
fixture() {
    case "$1" in
    *.raw) cat "$1" ;;
    *) iconv -f UTF-8 -t CP932 "$1" | sed 's/$/\r/' ;;
    esac
}

# The fixture a case hands over under NAME: in/NAME, in/NAME.raw or a line of its `shared`.
case_input() {
    for candidate in "$1/in/$2" "$1/in/$2.raw"; do
        if [ -f "$candidate" ]; then echo "$candidate"; return; fi
    done
    if [ -f "$1/shared" ]; then
        shared=$(awk -v name="$2" '$1 == name { print $2 }' "$1/shared")
        if [ -n "$shared" ]; then echo "$cases/shared/$shared"; fi
    fi
}

for case_folder in "$cases"/*/; do
    [ -f "$case_folder/args" ] || continue
    name=$(basename "$case_folder")
    switches=$(sed '$d' "$case_folder/args" | tr '\n' ' ')
    drawing=$(case_input "$case_folder" jwc_temp.txt)
    if [ -n "$drawing" ]; then
        { printf '%s\n' "$switches"; fixture "$drawing"; } > "$seeds/drawing/$name"
    fi
    cfg=$(case_input "$case_folder" kopa.cfg)
    if [ -n "$cfg" ]; then
        { printf '%s\n' "$switches"; fixture "$cfg"; } > "$seeds/machining_info/$name"
    fi
    # Intermediate files a case leaves behind: recorded paths, and milling programs to rewrite.
    for kept in "$case_folder"/out/kopa_tmp.*; do
        [ -f "$kept" ] || continue
        case "$kept" in *.same-as) continue ;; esac
        if grep -q 'ABS' "$kept"; then
            { printf '\000'; fixture "$kept"; } > "$seeds/depth_passes/$name"
            { printf '\003'; fixture "$kept"; } > "$seeds/depth_passes/$name-numbered-decimal"
        else
            { printf '\001'; fixture "$kept"; } > "$seeds/rewrite/$name"
        fi
    done
    if [ -f "$case_folder/out/out.nc" ]; then
        { printf '\003'; fixture "$case_folder/out/out.nc"; } > "$seeds/rewrite/$name-lathe-d1"
        { printf '\004'; fixture "$case_folder/out/out.nc"; } > "$seeds/rewrite/$name-d2"
    fi
done

# kopa-host's DXF reading, where dxflib was found: the test drawings, and the DXF test files
# of openscad-testing-data where they are installed.
harnesses="drawing machining_info depth_passes rewrite"
if [ -x "$build/fuzz/kopa_fuzz_dxf" ]; then
    harnesses="$harnesses dxf"
    mkdir -p "$seeds/dxf"
    cp "$root"/fuzz/dxf-seeds/*.dxf "$seeds/dxf/"
    for drawing in /usr/share/openscad/testdata/dxf/*.dxf; do
        [ -f "$drawing" ] && cp "$drawing" "$seeds/dxf/openscad-$(basename "$drawing")"
    done
fi

status=0
for harness in $harnesses; do
    corpus=$build/fuzz-corpus/$harness
    log=$build/fuzz-$harness.log
    mkdir -p "$corpus"
    dict=$root/fuzz/kopa.dict
    [ "$harness" = dxf ] && dict=$root/fuzz/dxf.dict
    echo "fuzzing $harness for $seconds s"
    if "$build/fuzz/kopa_fuzz_$harness" -max_total_time="$seconds" -timeout=300 -max_len=8192 \
        -rss_limit_mb=4096 -print_final_stats=1 -dict="$dict" \
        -artifact_prefix="$build/fuzz-artifacts/$harness-" "$corpus" "$seeds/$harness" \
        > "$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "  $harness: $runs runs in $seconds s, no fault found"
    else
        status=1
        echo "  $harness: FAULT FOUND (input under $build/fuzz-artifacts); the end of its log:"
        tail -n 60 "$log"
    fi
done
exit $status
