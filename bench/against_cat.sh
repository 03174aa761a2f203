#!/bin/sh
# The converter against `cat` writing the same file, whole-process wall time, side by side in
# one hyperfine run: a depth expansion of a closed 999-gon in 2000 passes (about 60 MB), a
# 1000-element 2D conversion in the worst slot order (every scan finds its element last), and
# an empty drawing (start-up alone). Each `cat` copies the program the converter wrote into a
# file that hyperfine empties before the run, outside the time measured; the converter's old
# program is deleted before its run in the same way, so that neither frees an old file's pages
# in its time. The standard output of every command goes to a file. Then the peak memory of the depth run in
# 200 and in 2000 passes. Needs hyperfine, python3 and GNU time.
#   sh bench/against_cat.sh [BUILD_DIR] [RUNS]      (a build folder path without blanks)
set -eu
build_dir=$(cd "${1:-build}" && pwd)
runs=${2:-30}
kopa=$build_dir/kopa
python=/usr/bin/python3
command -v hyperfine >/dev/null 2>&1 || { echo "against_cat.sh needs hyperfine" >&2; exit 2; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/kopa-against-cat-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"

"$python" - <<'EOF'
import math

def dos(lines):
    return "".join(line + "\r\n" for line in lines).encode()

sections = {1: "0.01", 4: "G00}", 5: "10", 6: "2", 8: "", 11: "M03", 13: "F300", 14: " F100",
            15: " F500", 16: "-0.5", 18: "M05", 23: "", 33: "", 43: "", 53: "", 63: "", 98: "M30"}
config = ["KOPA benchmark"]
for code in sorted(sections):
    config += ["##%d##" % code, "{", sections[code], "}"]
open("kopa.cfg", "wb").write(dos(config))

# A closed 999-gon under pen 1 with its depth note on the start point; the step of -0.5
# reaches the depth in exactly the number of passes.
def depth_drawing(passes):
    sides = 999
    def vertex(i):
        angle = 2.0 * 3.141592653589793 * (i % sides) / sides
        return 100.0 * math.cos(angle), 100.0 * math.sin(angle)
    lines = ["hq", "hp1   0 0", "hp2   100 0", "hp3   0 0", "lt1", "lc1"]
    for i in range(sides):
        (x1, y1), (x2, y2) = vertex(i), vertex(i + 1)
        lines.append(" %.9f %.9f %.9f %.9f" % (x1, y1, x2, y2))
    lines.append('c2 100 0 1 0 "0,%g' % (-0.5 * passes))
    return dos(lines)

open("depth.jwc", "wb").write(depth_drawing(2000))
open("depth-200.jwc", "wb").write(depth_drawing(200))
# 1000 lines along x stored last to first: the element that continues the path always lies
# in the last unused slot.
open("flat.jwc", "wb").write(dos(["hq", "hp1   0 0", "hp2   0 0", "hp3   0 -10", "lt1", "lc1"] +
                                 [" %d 0 %d 0" % (i, i + 1) for i in range(999, -1, -1)]))
open("empty.jwc", "wb").write(dos(["hq", "hp1   0 0", "hp2   0 0", "hp3   0 -10"]))
EOF

# The programs cat copies, written once by the converter.
for case in depth flat empty; do
    switches=""
    [ "$case" = depth ] && switches="-Z"
    cp $case.jwc jwc_temp.txt
    "$kopa" $switches $case.nc > /dev/null
    cp $case.nc $case-copy-source.nc
done

hyperfine --shell=none --warmup 3 --runs "$runs" --output="$folder/standard-output.txt" \
    --export-json "$folder/times.json" \
    --prepare "sh -c 'cp depth.jwc jwc_temp.txt && rm -f depth.nc'" --command-name "kopa -Z, 2000 passes" "$kopa -Z depth.nc" \
    --prepare "cp depth.jwc jwc_temp.txt" --command-name "cat, 2000 passes" \
    "cat depth-copy-source.nc" \
    --prepare "sh -c 'cp flat.jwc jwc_temp.txt && rm -f flat.nc'" --command-name "kopa, 1000 elements" "$kopa flat.nc" \
    --prepare "cp flat.jwc jwc_temp.txt" --command-name "cat, 1000 elements" \
    "cat flat-copy-source.nc" \
    --prepare "sh -c 'cp empty.jwc jwc_temp.txt && rm -f empty.nc'" --command-name "kopa, empty drawing" "$kopa empty.nc" \
    --prepare "cp empty.jwc jwc_temp.txt" --command-name "cat, empty drawing" \
    "cat empty-copy-source.nc" > /dev/null

KOPA="$kopa" "$python" - <<'EOF'
import json, os, shutil, subprocess

results = {r["command"]: r for r in json.load(open("times.json"))["results"]}
print("%-24s %10s %10s %8s" % ("", "median ms", "cat ms", "ratio"))
for case in ("2000 passes", "1000 elements", "empty drawing"):
    kopa = next(r for name, r in results.items() if name.startswith("kopa") and name.endswith(case))
    cat = results["cat, " + case]
    print("%-24s %10.2f %10.2f %8.2f" % (case, kopa["median"] * 1e3, cat["median"] * 1e3,
                                          kopa["median"] / cat["median"]))

# GNU time reports the peak of the converter alone: a child of this script would count the
# pages it shared with the script before its exec.
def peak_kilobytes(drawing):
    shutil.copy(drawing, "jwc_temp.txt")
    report = subprocess.run(["/usr/bin/time", "-f", "%M", os.environ["KOPA"], "-Z", "depth.nc"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(report.stderr.split()[-1])

print("peak memory of the depth run: %d kB in 200 passes, %d kB in 2000 passes" %
      (peak_kilobytes("depth-200.jwc"), peak_kilobytes("depth.jwc")))
EOF
