#!/usr/bin/python3
"""kopa-host's --depth read back by LinuxCNC's own interpreter (Debian's linuxcnc-uspace): a
plate with an outline, a round hole that has a depth note of its own and an open slot, drawn
with python3-ezdxf, converted with --depth, --step, --safe-z, --feed, --plunge-feed and
--spindle, and the program's moves checked as a machinist would: no interpreter error, every
XY rapid at or above the safe height, the cut reaching the depth asked for in passes of the
step, the drawn note's contour to its own depth, the feeds and the spindle speed given, and
the user's machining information file unchanged and the copy gone with the run. Once more
with leads and an overcut: every pass of the outline plunges outside it and every pass of the
hole inside the hole, the hole still to its own depth.

    host_depth_linuxcnc_test.py KOPA-HOST

Exit status 0 when it passes, 1 when it fails, 77 (a skipped test) without ezdxf or rs274.
"""

import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import linuxcnc_reading  # noqa: E402

SAFE_Z = 5.0
DEPTH = 3.0
STEP = 1.0
HOLE_DEPTH = 1.5
FEED = 900.0
PLUNGE_FEED = 80.0
SPINDLE = 18000.0
TOLERANCE = 1e-6


def machining_information():
    """Millimetres and the plane in the start text, pen 1 with a step of its own."""
    sections = [(1, "0.01"), (4, "G21 G17 G90\nG00}"), (5, "10"), (6, "2"), (11, "S1000M03"),
                (13, " F300"), (14, " F100"), (15, " F500"), (16, "-1.5"),
                (18, "M05"), (23, ""), (33, ""), (43, ""), (53, ""), (63, ""), (98, "M30")]
    lines = ["KOPA machining information for the depth test"]
    for code, text in sections:
        lines += ["##%d##" % code, "{"] + text.split("\n")
        if not text.endswith("}"):
            lines.append("}")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def write_plate(path):
    import ezdxf
    drawing = ezdxf.new()
    drawing.header["$INSUNITS"] = 4  # millimetres
    drawing.layers.add("DEPTH")
    space = drawing.modelspace()
    space.add_lwpolyline([(0, 0), (40, 0), (40, 30), (0, 30)], close=True,
                         dxfattribs={"color": 1})
    space.add_circle((20, 15), 5, dxfattribs={"color": 1})
    space.add_text("0,-%g" % HOLE_DEPTH, dxfattribs={"layer": "DEPTH", "height": 2.5,
                                                     "insert": (20, 15)})
    space.add_line((50, 0), (60, 10), dxfattribs={"color": 1})
    drawing.saveas(path)


def check(host):
    host = os.path.abspath(host)
    failures = []
    with tempfile.TemporaryDirectory(prefix="kopa-host-depth-") as folder:
        write_plate(os.path.join(folder, "part.dxf"))
        configuration = machining_information()
        with open(os.path.join(folder, "kopa.cfg"), "wb") as file:
            file.write(configuration)
        run = subprocess.run(
            [host, "part.dxf", "--depth", "%g" % DEPTH, "--step", "%g" % STEP, "--safe-z",
             "%g" % SAFE_Z, "--feed", "%g" % FEED, "--plunge-feed", "%g" % PLUNGE_FEED,
             "--spindle", "%g" % SPINDLE, "--", "-J", "part.nc"],
            cwd=folder, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        if run.returncode != 0:
            return ["kopa-host ended with %d: %s" % (run.returncode, run.stderr.decode())]
        reading = linuxcnc_reading.read_with_linuxcnc(os.path.join(folder, "part.nc"))
        failures += linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z, depth=DEPTH)
        with open(os.path.join(folder, "kopa.cfg"), "rb") as file:
            if file.read() != configuration:
                failures.append("kopa.cfg was changed")
        # The copy went with kopa's private folder.
        if os.path.exists(os.path.join(folder, "kopa-host.cfg")):
            failures.append("kopa-host.cfg was left in the working folder")

    # The feed in force at each move: the motion calls come in the order of the moves.
    feed_of_move = []
    feed = None
    for name, arguments in reading.calls:
        if name == "SET_FEED_RATE":
            feed = float(arguments)
        elif name in ("STRAIGHT_TRAVERSE", "STRAIGHT_FEED", "ARC_FEED"):
            feed_of_move.append(feed)
    depths = set()
    cutting_feeds = set()
    plunge_feeds = set()
    plunges = 0
    for move, feed in zip(reading.moves, feed_of_move):
        moves_xy = (abs(move.end[0] - move.start[0]) > TOLERANCE
                    or abs(move.end[1] - move.start[1]) > TOLERANCE)
        if move.kind != "rapid" and moves_xy:
            depths.add(round(move.end[2], 4))
            cutting_feeds.add(feed)
        if move.kind == "feed" and not moves_xy and move.end[2] < move.start[2]:
            plunges += 1
            plunge_feeds.add(feed)
    # The outline and the slot in passes of the step down to the depth, the hole to its own.
    expected_depths = {-1.0, -1.5, -2.0, -3.0}
    if depths != expected_depths:
        failures.append("cutting depths %s, not %s" % (sorted(depths), sorted(expected_depths)))
    if plunges != 3 + 2 + 3:
        failures.append("%d plunges, not 8 (3 for the outline, 2 for the hole, 3 for the slot)"
                        % plunges)
    if cutting_feeds != {FEED} or plunge_feeds != {PLUNGE_FEED}:
        failures.append("cutting feeds %s and plunge feeds %s, not %g and %g"
                        % (sorted(cutting_feeds), sorted(plunge_feeds), FEED, PLUNGE_FEED))
    speeds = [arguments for name, arguments in reading.calls if name == "SET_SPINDLE_SPEED"]
    if speeds != ["0, %.4f" % SPINDLE]:
        failures.append("spindle speeds %s, not %g" % (speeds, SPINDLE))
    return failures


# Leads and overcut: every pass of the outline and of the hole plunges in the waste, and the
# hole keeps its drawn depth, its note written at the end of its lead-out.
LEAD = 3.0
OVERCUT = 1.0
PLATE = (0.0, 0.0, 40.0, 30.0)
HOLE_CENTRE = (20.0, 15.0)
HOLE_RADIUS = 5.0


def check_leads(host):
    host = os.path.abspath(host)
    with tempfile.TemporaryDirectory(prefix="kopa-host-leads-") as folder:
        write_plate(os.path.join(folder, "part.dxf"))
        with open(os.path.join(folder, "kopa.cfg"), "wb") as file:
            file.write(machining_information())
        run = subprocess.run(
            [host, "part.dxf", "--depth", "%g" % DEPTH, "--step", "%g" % STEP, "--safe-z",
             "%g" % SAFE_Z, "--lead-in", "%g" % LEAD, "--lead-out", "%g" % LEAD, "--overcut",
             "%g" % OVERCUT, "--", "-J", "part.nc"],
            cwd=folder, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        if run.returncode != 0 or run.stderr:
            return ["kopa-host with leads ended with %d: %s" % (run.returncode,
                                                                run.stderr.decode())]
        reading = linuxcnc_reading.read_with_linuxcnc(os.path.join(folder, "part.nc"))
    failures = ["with leads: " + problem for problem in
                linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z, depth=DEPTH)]
    depths = {"outline": set(), "hole": set(), "slot": set()}
    for move in reading.moves:
        moves_xy = (abs(move.end[0] - move.start[0]) > TOLERANCE
                    or abs(move.end[1] - move.start[1]) > TOLERANCE)
        if move.kind != "feed" or moves_xy or not move.end[2] < move.start[2]:
            continue
        x, y = move.end[0], move.end[1]
        if math.hypot(x - HOLE_CENTRE[0], y - HOLE_CENTRE[1]) < HOLE_RADIUS:
            depths["hole"].add(round(move.end[2], 4))
        elif x > 45:
            depths["slot"].add(round(move.end[2], 4))
        elif PLATE[0] < x < PLATE[2] and PLATE[1] < y < PLATE[3]:
            failures.append("with leads: a plunge on the part at (%g, %g)" % (x, y))
        else:
            depths["outline"].add(round(move.end[2], 4))
    expected = {"outline": {-1.0, -2.0, -3.0}, "hole": {-1.0, -1.5}, "slot": {-1.0, -2.0, -3.0}}
    if depths != expected:
        failures.append("with leads: plunges to %s, not %s" % (depths, expected))
    return failures


if __name__ == "__main__":
    sys.exit(linuxcnc_reading.run_drawing_check(lambda host: check(host) + check_leads(host),
                                                __doc__, sys.argv[1:]))
