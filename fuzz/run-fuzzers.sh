#!/bin/sh
# The fuzz harnesses, on inputs made from the end-to-end cases and the test drawings.
# usage: run-fuzzers.sh replay BUILD_DIR
#        run-fuzzers.sh explore BUILD_DIR SECONDS_PER_HARNESS [HARNESS...]
# replay runs every harness once over its seeds and its kept inputs (fuzz/regressions/HARNESS/)
# and explores no further: the same commit always gives the same answer, and nothing is
# written into the source tree. explore fuzzes the harnesses named (all without a name; names
# apart by blanks or commas) side by side, as many at once as there are cores, each on a corpus
# in BUILD_DIR; what it finds is kept under BUILD_DIR/fuzz-artifacts.
set -eu
mode=$1
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cases=$root/tests/e2e
kept=$root/fuzz/regressions
seeds=$build/fuzz-seeds
artifacts=$build/fuzz-artifacts

# How long one input of a replay may run before it counts as a hang: about 20 times the
# slowest seed or kept input of its harness under the sanitizers on a loaded 2-core machine. A
# limit to find hangs, not a timing. Measured on this build, slowest idle / pinned to 2 cores
# beside 4 busy loops, the process's start included: converter harnesses 2 / 13 ms (20 times
# is 0.26 s; libFuzzer counts whole seconds); dxf 12 / 160 ms for drawings of a few figures
# (openscad-polygon-many-holes.dxf), but up to 4.5 / 15.5 s for the kept drawings whose
# ellipses are fitted by 10,000 lines and offset for a huge tool
# (dxf-nesting-of-a-contour-on-another.dxf; 28.5 s loaded where it runs first and libFuzzer's
# leak check runs it twice), so 60 s; nc_program 43 ms under the sanitizers (a thousandths program read as millimetres,
# checked for plunges), within 1 s. A kept input slower than these asks for a new measurement.
replay_hang_limit() {
    case "$1" in
    dxf) echo 60 ;;
    *) echo 1 ;;
    esac
}

# An exploration meets inputs far heavier than the kept ones. The heaviest a converter harness
# may legitimately take (32767 passes over the longest contour that fits) runs about 25 s under
# the sanitizers; a drawing of a few kilobytes takes milliseconds, so one over 10 s is a fault.
# Slower inputs are kept as slow, the run goes on; one over the hang limit stops it.
explore_hang_limit=300
explore_slow_limit() {
    case "$1" in
    dxf) echo 10 ;;
    *) echo 60 ;;
    esac
}

# The harnesses CMake built: kopa_fuzz_dxf only where dxflib was found.
built_harnesses() {
    for program in "$build"/fuzz/kopa_fuzz_*; do
        [ -x "$program" ] && basename "$program" | sed 's/^kopa_fuzz_//'
    done
    return 0
}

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

# Every harness's seeds under BUILD_DIR/fuzz-seeds/HARNESS, each in the harness's input form:
# the converter harnesses take a line of switches before a fixture, or a leading byte that
# chooses the switches; the DXF harness a drawing as it is.
make_seeds() {
    rm -rf "$seeds"
    mkdir -p "$seeds/drawing" "$seeds/machining_info" "$seeds/depth_passes" "$seeds/rewrite" \
        "$seeds/dxf" "$seeds/nc_program"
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
        for intermediate in "$case_folder"/out/kopa_tmp.*; do
            [ -f "$intermediate" ] || continue
            case "$intermediate" in *.same-as) continue ;; esac
            if grep -q 'ABS' "$intermediate"; then
                { printf '\000'; fixture "$intermediate"; } > "$seeds/depth_passes/$name"
                { printf '\003'; fixture "$intermediate"; } \
                    > "$seeds/depth_passes/$name-numbered-decimal"
            else
                { printf '\001'; fixture "$intermediate"; } > "$seeds/rewrite/$name"
            fi
        done
        # The programs the cases write, read as kopa writes them and by each controller.
        for program in "$case_folder"/out/*.nc; do
            [ -f "$program" ] || continue
            for choice in 0 1 2 3 4 5 6 7; do
                { printf "\\00$choice"; fixture "$program"; } \
                    > "$seeds/nc_program/$name-$(basename "$program" .nc)-$choice"
            done
        done
        if [ -f "$case_folder/out/out.nc" ]; then
            { printf '\003'; fixture "$case_folder/out/out.nc"; } > "$seeds/rewrite/$name-lathe-d1"
            { printf '\004'; fixture "$case_folder/out/out.nc"; } > "$seeds/rewrite/$name-d2"
        fi
    done
    for program in "$root"/fuzz/nc-seeds/*.nc; do
        for choice in 0 1 2 3 4 5 6 7; do
            { printf "\\00$choice"; cat "$program"; } \
                > "$seeds/nc_program/$(basename "$program" .nc)-$choice"
        done
    done
    # The test drawings, and the DXF test files of openscad-testing-data where installed.
    cp "$root"/fuzz/dxf-seeds/*.dxf "$seeds/dxf/"
    for drawing in /usr/share/openscad/testdata/dxf/*.dxf; do
        [ -f "$drawing" ] && cp "$drawing" "$seeds/dxf/openscad-$(basename "$drawing")"
    done
    return 0
}

dictionary() {
    if [ "$1" = dxf ]; then echo "$root/fuzz/dxf.dict"; else echo "$root/fuzz/kopa.dict"; fi
}

# HARNESS run over every seed and kept input, each file once. Files named one by one (not
# folders) make libFuzzer run each and write nothing. A fault stops the run at its input: it is
# reported and the run goes on with the inputs after it, so one replay names every fault.
replay_harness() {
    harness=$1
    pending=$build/fuzz-replay-$harness.pending
    log=$build/fuzz-replay-$harness.log
    ls -d "$seeds/$harness"/* > "$pending"
    if [ -d "$kept/$harness" ]; then
        find "$kept/$harness" -type f ! -name README.md | sort >> "$pending"
    fi
    count=$(wc -l < "$pending")
    faults=0
    : > "$log"
    while [ -s "$pending" ]; do
        # One path a line, none with a blank.
        set -f
        # shellcheck disable=SC2046
        set -- $(cat "$pending")
        set +f
        if "$build/fuzz/kopa_fuzz_$harness" -timeout="$(replay_hang_limit "$harness")" \
            -rss_limit_mb=4096 "$@" > "$log.round" 2>&1; then
            cat "$log.round" >> "$log"
            break
        fi
        cat "$log.round" >> "$log"
        faults=$((faults + 1))
        failed=$(sed -n 's/^Running: //p' "$log.round" | tail -n 1)
        shown=${failed#"$root"/}
        echo "  $harness: FAULT on ${shown:-its start, before any input}; the end of its log:"
        grep -v -e '^Running: ' -e '^Executed ' "$log.round" | tail -n 40
        [ -n "$failed" ] || break
        awk -v failed="$failed" 'after { print } $0 == failed { after = 1 }' "$pending" \
            > "$pending.next"
        mv "$pending.next" "$pending"
    done
    rm -f "$pending" "$log.round"
    slowest=$(sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' "$log" | sort -n | tail -n 1)
    if [ "$faults" -gt 0 ]; then
        echo "  $harness: $faults of $count inputs FAIL (log: $log)"
        return 1
    fi
    slowest_input=${slowest#* }
    echo "  $harness: $count inputs pass; the slowest took ${slowest%% *} ms" \
        "(${slowest_input#"$root"/})"
}

# HARNESS explored for SECONDS on a corpus in BUILD_DIR (libFuzzer writes its finds into the
# first folder it is given; the seeds and kept inputs are only read). A crash, a leak or a hang
# stops it; a slow input is kept and the run goes on.
explore_harness() {
    harness=$1
    seconds=$2
    corpus=$build/fuzz-corpus/$harness
    log=$build/fuzz-long-$harness.log
    mkdir -p "$corpus" "$artifacts"
    set -- "$corpus" "$seeds/$harness"
    [ -d "$kept/$harness" ] && set -- "$@" "$kept/$harness"
    if "$build/fuzz/kopa_fuzz_$harness" -max_total_time="$seconds" \
        -timeout="$explore_hang_limit" -report_slow_units="$(explore_slow_limit "$harness")" \
        -max_len=8192 -rss_limit_mb=4096 \
        -print_final_stats=1 -dict="$(dictionary "$harness")" \
        -artifact_prefix="$artifacts/$harness-" "$@" > "$log" 2>&1; then
        echo 0 > "$log.status"
    else
        echo 1 > "$log.status"
    fi
}

# The line that tells how an exploration went, and how to keep what it found.
explore_report() {
    harness=$1
    log=$build/fuzz-long-$harness.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    findings=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | sort -u)
    found=$(printf '%s' "$findings" | grep -c . || true)
    echo "  $harness: ${runs:-?} runs, findings: $found$(
        [ "$(cat "$log.status")" = 0 ] || echo ", stopped by a fault (log: $log)")"
    for finding in $findings; do
        echo "    kept: $finding"
        echo "      mend the fault, then keep the input:" \
            "cp $finding $kept/$harness/NAME-OF-THE-FAULT"
    done
    [ "$found" -eq 0 ] && [ "$(cat "$log.status")" = 0 ]
}

harnesses=$(built_harnesses)
if [ -z "$harnesses" ]; then
    echo "run-fuzzers.sh: no harness is built in $build (make fuzz-build)" >&2
    exit 2
fi
case "$mode" in
replay)
    make_seeds
    status=0
    echo "replaying the seeds and kept inputs of every harness"
    for harness in $harnesses; do
        replay_harness "$harness" || status=1
    done
    exit $status
    ;;
explore)
    seconds=$3
    shift 3
    chosen=$(echo "$*" | tr ',' ' ')
    if [ -n "$chosen" ]; then
        for harness in $chosen; do
            echo "$harnesses" | grep -qx "$harness" || {
                echo "run-fuzzers.sh: no harness $harness; built:" $harnesses >&2
                exit 2
            }
        done
        harnesses=$chosen
    fi
    make_seeds
    parallel=$(nproc 2>/dev/null || echo 2)
    count=$(echo $harnesses | wc -w)
    [ "$count" -lt "$parallel" ] && parallel=$count
    echo "exploring" $harnesses "for $seconds s each, $parallel at once"
    printf '%s\n' $harnesses |
        xargs -P "$parallel" -I '{}' sh "$0" explore-harness "$build" '{}' "$seconds"
    status=0
    for harness in $harnesses; do
        explore_report "$harness" || status=1
    done
    exit $status
    ;;
explore-harness)
    # One harness of an exploration, started by the explore mode above.
    explore_harness "$3" "$4"
    ;;
*)
    echo "run-fuzzers.sh: the mode is replay or explore, not $mode" >&2
    exit 2
    ;;
esac
