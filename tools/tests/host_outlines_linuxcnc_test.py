#!/usr/bin/python3
"""A T-flange drawn as a draughtsman draws it (the stem's sides from the bottom line through
the flange's top, so that the lines meet in T's and cross), drawn with python3-ezdxf and
converted by kopa-host with a tool diameter and no --outlines: the tool goes round the
figure's outline. The program is checked by kopa-view and read by LinuxCNC's own interpreter
(linuxcnc-uspace): no interpreter error, every XY rapid at the safe height, the depth reached,
and every point of the cut outside the T at the tool's radius from its outline, the cut
spanning the T widened by that radius.

    host_outlines_linuxcnc_test.py KOPA-HOST KOPA-VIEW

Exit status 0 when it passes, 1 when it fails, 77 (a skipped test) without ezdxf, Shapely or
rs274.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import linuxcnc_reading  # noqa: E402
from offset_drawings_test import cut_points  # noqa: E402

SKIPPED = 77
TOOL_DIAMETER = 3.0
RADIUS = TOOL_DIAMETER / 2
SAFE_Z = 5.0
DEPTH = 3.0
# The program's thousandths and LinuxCNC's reading of an arc by its start's radius, in mm.
SLACK = 0.002
LINES = [((0, 0), (60, 0)), ((60, 0), (60, 10)), ((60, 10), (0, 10)), ((0, 10), (0, 0)),
         ((20, 0), (20, 50)), ((40, 0), (40, 50)), ((20, 50), (40, 50))]
OUTLINE = [(0, 0), (60, 0), (60, 10), (40, 10), (40, 50), (20, 50), (20, 10), (0, 10)]


def write_flange(path):
    import ezdxf
    drawing = ezdxf.new()
    drawing.header["$INSUNITS"] = 4  # millimetres
    space = drawing.modelspace()
    for start, end in LINES:
        space.add_line(start, end, dxfattribs={"color": 1})
    drawing.saveas(path)


def check(host, view):
    from shapely.geometry import Point, Polygon
    failures = []
    with tempfile.TemporaryDirectory(prefix="kopa-host-outlines-") as folder:
        write_flange(os.path.join(folder, "part.dxf"))
        run = subprocess.run(
            [host, "part.dxf", "--machine", "linuxcnc", "--tool-diameter", "%g" % TOOL_DIAMETER,
             "--depth", "%g" % DEPTH, "--safe-z", "%g" % SAFE_Z, "--", "part.nc"],
            cwd=folder, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        if run.returncode != 0:
            return ["kopa-host ended with %d: %s" % (run.returncode, run.stderr.decode())]
        said = run.stdout.decode("utf-8", "replace")
        if "cut by 1 outline for the tool to go round" not in said:
            failures.append("kopa-host does not say that it cuts the outline: " + said)
        checked = subprocess.run([view, "part.nc", "--check", "--machine", "linuxcnc"],
                                 cwd=folder, capture_output=True)
        if checked.returncode != 0:
            failures.append("kopa-view --check: " + (checked.stdout + checked.stderr).decode(
                "utf-8", "replace").strip())
        reading = linuxcnc_reading.read_with_linuxcnc(os.path.join(folder, "part.nc"))
    failures += linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z, depth=DEPTH)
    flange = Polygon(OUTLINE)
    for x, y in cut_points(reading):
        point = Point(x, y)
        if flange.contains(point) or abs(flange.exterior.distance(point) - RADIUS) > SLACK:
            failures.append("the cut at (%.4f, %.4f) is %.4f mm from the outline, not the "
                            "tool's radius outside it" % (x, y, flange.exterior.distance(point)))
            break
    wanted = (-RADIUS, -RADIUS, 60 + RADIUS, 50 + RADIUS)
    found = linuxcnc_reading.cut_extent(reading)
    if found is None or max(abs(a - b) for a, b in zip(wanted, found)) > SLACK:
        failures.append("the cut spans %s, not %s" % (found, wanted))
    return failures


def main(arguments):
    if len(arguments) != 2:
        print(__doc__)
        return 2
    try:
        import ezdxf  # noqa: F401
        import shapely  # noqa: F401
    except ImportError:
        print("skipped: python3-ezdxf or python3-shapely is not installed")
        return SKIPPED
    if not linuxcnc_reading.available():
        print("skipped: LinuxCNC's interpreter rs274 is not installed (linuxcnc-uspace)")
        return SKIPPED
    failures = check(*(os.path.abspath(a) for a in arguments))
    for failure in failures:
        print(failure)
    print("passed" if not failures else "%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
