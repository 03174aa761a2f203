#!/usr/bin/python3
"""kopa-view's drilling cycles against LinuxCNC's own interpreter (Debian's linuxcnc-uspace):
each program of a table is read by both, kopa-view listing its moves with --list-moves and
`rs274 -g` printing its canonical calls, and the two sequences of moves must agree in kind
and end point. Programs LinuxCNC refuses must fail kopa-view's --check too.

    view_cycles_linuxcnc_test.py KOPA-VIEW

Exit status 0 when it passes, 1 when it fails, 77 (a skipped test) without rs274.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import linuxcnc_reading  # noqa: E402

SKIPPED = 77
# The words have four decimals at most; both readers print four.
TOLERANCE = 1e-4

HEAD = "G21 G17 G90 F100\nG00 Z10\nG00 X0 Y0\n"

# name, program after HEAD (ended by M2)
CYCLES = [
    ("G81 from above the R level, retract to R (G99), repeated by X alone",
     "G99 G81 X10 Y5 Z-3 R2\nX20\nY15\nG80\n"),
    ("G98 retracts to the initial level of the series, not the level of its block",
     "G99 G81 X10 Y5 Z-3 R2\nG98 X20 Z-4 R1\nX30\nG80\n"),
    ("G98 with an R level above the initial level retracts to R",
     "G98 G81 X10 Y0 Z-3 R12\nX20 R1 Z-2\nG80\n"),
    ("below the R level the tool first rises to it where it stands",
     "G00 Z0.5\nG98 G81 X10 Y0 Z-2 R3\nG80\n"),
    ("G82 dwells at the bottom",
     "G99 G82 X10 Y0 Z-2 R1 P0.5\nX20\nG80\n"),
    ("G83 pecks of Q back to R, the last one shorter",
     "G98 G83 X40 Y0 Z-5 R3 Q2\nX50 Q1.2\nG80\n"),
    ("G83 pecks that divide the depth exactly",
     "G99 G83 X10 Y0 Z-4 R0 Q1\nG80\n"),
    ("G73 breaks the chip with a short back-off",
     "G99 G73 X10 Y0 Z-5 R3 Q2\nX20 Y5\nG80\n"),
    ("a Q as deep as the hole is one feed",
     "G98 G83 X10 Y0 Z-2 R1 Q5\nG80\n"),
    ("Z alone repeats the cycle where the tool stands, deeper",
     "G98 G83 X10 Y0 Z-3 R1 Q1.2\nZ-1\nG80\n"),
    ("the cycle changes within a series: its initial level stays",
     "G00 Z1\nG98 G83 X40 Y0 Z-5 R3 Q2\nG73 X50 Z-5 R3 Q2\nG82 X60 Z-2 R1 P0.5\nG80\n"),
    ("a motion code ends the cycle, the next one starts a new series",
     "G00 Z0.5\nG82 G99 X1 Z-1 R2 P0.2\nX2\nG01 X3\nG98 G81 X4 Z-1 R2.5\nG00 X5\n"),
    ("incremental: R from the initial level, Z from R, X/Y from the hole before",
     "G00 X60 Z1\nG91 G99 G81 X5 Z-3 R-1\nX5\nY5\nG90 G80\n"),
    ("incremental repeats under G98",
     "G98 G81 X10 Y0 Z-3 R12\nG81 R1 X30 Z-2\nG91 X5\nY5 R-2 Z-1\nG90 G80\n"),
    ("L repeats a hole in absolute mode",
     "G99 G81 X1 Y0 Z-1 R1 L3\nG80\n"),
    ("cycles between milled lines and arcs",
     "G00 X-5 Y-5\nG01 Z-1\nG02 X5 Y-5 I5 J0\nG00 Z5\nG99 G81 X0 Y0 Z-2 R1\nG80\n"
     "G00 X5 Y5\nG01 Z-1\nG03 X-5 Y5 I-5 J0\nG00 Z10\n"),
]

# name, program after HEAD: LinuxCNC refuses each.
REFUSED = [
    ("no R level", "G81 X1 Y0 Z-1\n"),
    ("no depth", "G81 X1 Y0 R1\n"),
    ("G83 without its peck", "G83 X1 Y0 Z-1 R1\n"),
    ("a changed cycle needs its depth again", "G81 X1 Y0 Z-1 R1\nG82 X2 P1\n"),
]


def kopa_moves(view, path):
    run = subprocess.run([view, path, "--decimal", "--list-moves"], capture_output=True,
                         text=True)
    if run.returncode != 0:
        raise RuntimeError("kopa-view ended with %d: %s" % (run.returncode, run.stderr))
    moves = []
    for line in run.stdout.splitlines():
        fields = line.split()
        if len(fields) < 5 or not fields[0].isdigit():
            continue
        kind = {"rapid": "rapid", "feed": "feed", "cw": "arc", "ccw": "arc"}[fields[1]]
        moves.append((kind, tuple(float(value) for value in fields[2:5])))
    return moves


def linuxcnc_moves(reading):
    return [(move.kind, move.end) for move in reading.moves]


def without_standstills(moves):
    """Moves that go somewhere: the interpreter also reports steps to where the tool is."""
    kept = []
    at = (0.0, 0.0, 0.0)
    for kind, end in moves:
        if all(abs(a - b) <= TOLERANCE for a, b in zip(at, end)):
            continue
        kept.append((kind, end))
        at = end
    return kept


def describe(moves):
    return "\n".join("    %s %s" % (kind, " ".join("%.4f" % value for value in end))
                     for kind, end in moves)


def check(view):
    failures = []
    with tempfile.TemporaryDirectory(prefix="kopa-view-cycles-") as folder:
        for number, (name, body) in enumerate(CYCLES):
            path = os.path.join(folder, "cycle%d.ngc" % number)
            with open(path, "w") as file:
                file.write(HEAD + body + "M2\n")
            reading = linuxcnc_reading.read_with_linuxcnc(path)
            if reading.errors:
                failures.append("%s: LinuxCNC refuses the program: %s" % (name, reading.errors))
                continue
            theirs = without_standstills(linuxcnc_moves(reading))
            ours = without_standstills(kopa_moves(view, path))
            same = len(theirs) == len(ours) and all(
                a[0] == b[0] and all(abs(p - q) <= TOLERANCE for p, q in zip(a[1], b[1]))
                for a, b in zip(theirs, ours))
            if not same:
                failures.append("%s:\n  LinuxCNC:\n%s\n  kopa-view:\n%s"
                                % (name, describe(theirs), describe(ours)))
        for number, (name, body) in enumerate(REFUSED):
            path = os.path.join(folder, "refused%d.ngc" % number)
            with open(path, "w") as file:
                file.write(HEAD + body + "M2\n")
            reading = linuxcnc_reading.read_with_linuxcnc(path)
            if not reading.errors:
                failures.append("%s: LinuxCNC takes the program" % name)
            run = subprocess.run([view, path, "--decimal", "--check"], capture_output=True,
                                 text=True)
            if run.returncode != 1:
                failures.append("%s: kopa-view --check ended with %d, not 1"
                                % (name, run.returncode))
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-3].strip(), file=sys.stderr)
        return 2
    if not linuxcnc_reading.available():
        print("rs274 (linuxcnc-uspace) is not installed: skipped")
        return SKIPPED
    failures = check(os.path.abspath(sys.argv[1]))
    for failure in failures:
        print("FAIL " + failure)
    if failures:
        return 1
    print("%d drilling cycle programs read alike by kopa-view and LinuxCNC, %d refused by both"
          % (len(CYCLES), len(REFUSED)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
