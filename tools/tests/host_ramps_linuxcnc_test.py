#!/usr/bin/python3
"""kopa-host's ramps and helices read back by LinuxCNC's own interpreter (Debian's
linuxcnc-uspace): drawings of lines, bulges, circles large and small and open slots (python3-
ezdxf), and the openscad-testing-data drawings where they are installed, converted for the
linuxcnc profile with --ramp, --ramp-length, --helix and --max-plunge, and with the tool's
side, the leads and holding tabs. Each program is checked as a machinist would: no interpreter error, the
rapids at the safe height, the depth reached; no feed move straight down into material no
move has cut yet (deeper than the allowed plunge); no descent steeper than the ramp; on arcs
helical ARC_FEED calls, never lines; the run's own count of vertical plunges 0; and kopa-
view's check of plunges into the material (its height map of the stock) passes. Without these options the run counts every pass's plunge,
and kopa-view reports them but where another contour has cut before.

    host_ramps_linuxcnc_test.py KOPA-HOST KOPA-VIEW

Prints the counts of the measure (helical arcs, lines that descend, vertical plunges) per
program. Exit status 0 when it passes, 1 when it fails, 77 (skipped) without ezdxf or rs274.
"""

import glob
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import linuxcnc_reading  # noqa: E402

SAFE_Z = 10.0  # the linuxcnc profile's rapid height
DEPTH = 3.0
STEP = 1.0
TOOL = 6.0
# The words carry thousandths: a point or a height may be off by half of one.
WORD = 0.0006
OPENSCAD = "/usr/share/openscad/testdata/dxf"


def write_plate(path):
    import ezdxf
    drawing = ezdxf.new()
    drawing.header["$INSUNITS"] = 4
    space = drawing.modelspace()
    space.add_lwpolyline([(0, 0, 0), (60, 0, 0.4), (60, 40, 0), (0, 40, 0)], format="xyb",
                         close=True)
    space.add_circle((20, 20), 8)
    space.add_circle((45, 20), 2.5)  # shorter round than one ramp: back and forth on the arc
    space.add_line((80, 0), (90, 10))  # an open slot
    space.add_line((100, 0), (103, 0))  # a short one
    drawing.saveas(path)


def write_circles(path):
    import ezdxf
    drawing = ezdxf.new()
    drawing.header["$INSUNITS"] = 4
    space = drawing.modelspace()
    space.add_circle((0, 0), 30)
    space.add_circle((0, 0), 10)
    space.add_arc((70, 0), 15, 0, 180)
    drawing.saveas(path)


# Each case: a name, the drawing, the options, the steepest descent allowed, the plunge allowed.
OPTION_SETS = [
    ("--ramp 3", ["--ramp", "3"], math.tan(math.radians(3)), 0.0),
    ("--ramp-length 20", ["--ramp-length", "20"], STEP / 20, 0.0),
    ("--helix", ["--helix", "--tool-diameter", "%g" % TOOL], math.tan(math.radians(3)), 0.0),
    ("--ramp 5 --max-plunge 0.4", ["--ramp", "5", "--max-plunge", "0.4"],
     math.tan(math.radians(5)), 0.4),
    # With the tool's side and the leads: the ramp runs along the lead-in in the waste.
    ("--ramp 3 with leads", ["--ramp", "3", "--tool-diameter", "%g" % TOOL, "--lead-in", "3",
                             "--lead-out", "3", "--overcut", "1"], math.tan(math.radians(3)), 0.0),
    # With holding tabs: every descent after a tab ramps too.
    ("--ramp 3 with tabs", ["--ramp", "3", "--tool-diameter", "%g" % TOOL, "--tabs", "3"],
     math.tan(math.radians(3)), 0.0),
]


def horizontal_length(move):
    if move.kind != "arc":
        return math.hypot(move.end[0] - move.start[0], move.end[1] - move.start[1])
    cx, cy = move.centre
    radius = math.hypot(move.start[0] - cx, move.start[1] - cy)
    begin = math.atan2(move.start[1] - cy, move.start[0] - cx)
    finish = math.atan2(move.end[1] - cy, move.end[0] - cx)
    sweep = (finish - begin) if move.turn > 0 else (begin - finish)
    sweep %= 2 * math.pi
    if sweep < 1e-9:
        sweep = 2 * math.pi
    return radius * (sweep + 2 * math.pi * (abs(move.turn) - 1))


def entry_problems(reading, steepest, allowed_plunge):
    """Plunges into uncut material, descents steeper than the ramp, lines on arc contours."""
    problems = []
    deepest_at = {}  # the deepest Z a feed move reached at a point
    counts = {"helical arcs": 0, "descending lines": 0, "vertical plunges": 0}
    for number, move in enumerate(reading.moves, 1):
        if move.kind == "rapid":
            continue
        run = horizontal_length(move)
        drop = move.start[2] - move.end[2]
        if run < WORD:
            if drop > WORD:
                key = (round(move.start[0], 3), round(move.start[1], 3))
                floor = min(0.0, deepest_at.get(key, 0.0))
                if move.end[2] < floor - allowed_plunge - WORD:
                    counts["vertical plunges"] += 1
                    problems.append("move %d: straight down to Z%.4f into material at Z%.4f"
                                    % (number, move.end[2], floor))
        elif drop > WORD:
            if move.kind == "arc":
                counts["helical arcs"] += 1
            else:
                counts["descending lines"] += 1
            if drop / run > steepest * (1 + 1e-3) + 2 * WORD / run:
                problems.append("move %d: descends %.4f over %.4f, steeper than the ramp"
                                % (number, drop, run))
        for point in (move.start, move.end):
            key = (round(point[0], 3), round(point[1], 3))
            deepest_at[key] = min(deepest_at.get(key, 0.0), point[2])
    return problems, counts


def convert(host, folder, drawing, options, program):
    return subprocess.run(
        [host, drawing, "--machine", "linuxcnc", "--units", "mm", "--depth", "%g" % DEPTH,
         "--step", "%g" % STEP] + options + ["--", program],
        cwd=folder, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))


def view_plunges(view, folder, program, allowed_plunge):
    """The plunges kopa-view's check reports in the program, and its status."""
    run = subprocess.run(
        [view, program, "--check", "--machine", "linuxcnc", "--tool-diameter", "%g" % TOOL,
         "--max-plunge", "%g" % allowed_plunge],
        cwd=folder, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    said = run.stdout.decode() + run.stderr.decode()
    return said.count("into uncut material"), run.returncode


def check(host, view):
    host = os.path.abspath(host)
    view = os.path.abspath(view)
    failures = []
    with tempfile.TemporaryDirectory(prefix="kopa-host-ramps-") as folder:
        write_plate(os.path.join(folder, "plate.dxf"))
        write_circles(os.path.join(folder, "circles.dxf"))
        drawings = [os.path.join(folder, "plate.dxf"), os.path.join(folder, "circles.dxf")]
        drawings += sorted(glob.glob(os.path.join(OPENSCAD, "*.dxf")))
        for drawing in drawings:
            name = os.path.basename(drawing)
            # Without the options: every pass plunges, and the run says how often.
            plain = convert(host, folder, drawing, [], "plain.ngc")
            if plain.returncode not in (0, 1):
                continue  # a drawing kopa-host does not convert with --depth
            said = plain.stdout.decode()
            reading = linuxcnc_reading.read_with_linuxcnc(os.path.join(folder, "plain.ngc"))
            plunges = sum(1 for move in reading.moves if move.kind == "feed"
                          and horizontal_length(move) < WORD and move.end[2] < move.start[2])
            if ": vertical plunges %d\n" % plunges not in said:
                failures.append("%s: the run does not say its %d plunges:\n%s"
                                % (name, plunges, said))
            # A contour that starts where another has cut plunges into no material there.
            viewed, _ = view_plunges(view, folder, "plain.ngc", 0)
            if not 0 < viewed <= plunges:
                failures.append("%s: kopa-view finds %d plunges into the material of %d"
                                % (name, viewed, plunges))
            for label, options, steepest, allowed_plunge in OPTION_SETS:
                case = "%s %s" % (name, label)
                run = convert(host, folder, drawing, options, "ramped.ngc")
                if run.returncode not in (0, 1):
                    failures.append("%s: kopa-host ended with %d: %s"
                                    % (case, run.returncode, run.stderr.decode()))
                    continue
                # A plunge the option allows is still one: only the ramps without it count none.
                if (allowed_plunge == 0 and ": vertical plunges 0\n"
                        not in run.stdout.decode()):
                    failures.append("%s: the run counts plunges:\n%s"
                                    % (case, run.stdout.decode()))
                reading = linuxcnc_reading.read_with_linuxcnc(
                    os.path.join(folder, "ramped.ngc"))
                problems = linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z,
                                                               depth=DEPTH)
                entry, counts = entry_problems(reading, steepest, allowed_plunge)
                viewed, status = view_plunges(view, folder, "ramped.ngc", allowed_plunge)
                # A path that crosses itself over a tab cuts it with or without a ramp: the
                # tabs' check is the tabs' own test.
                if viewed or (status and "tabs" not in label):
                    failures.append("%s: kopa-view's check ends with %d, %d plunges"
                                    % (case, status, viewed))
                failures += ["%s: %s" % (case, problem) for problem in problems + entry[:5]]
                print("%-40s helical arcs %4d, descending lines %4d, vertical plunges %d"
                      % (case, counts["helical arcs"], counts["descending lines"],
                         counts["vertical plunges"]))
                if name == "circles.dxf" and (counts["descending lines"] != 0
                                              or counts["helical arcs"] == 0):
                    failures.append("%s: arcs ramp as %d lines and %d helical arcs"
                                    % (case, counts["descending lines"],
                                       counts["helical arcs"]))
    return failures


if __name__ == "__main__":
    sys.exit(linuxcnc_reading.run_drawing_check(check, __doc__, sys.argv[1:], programs=2))
