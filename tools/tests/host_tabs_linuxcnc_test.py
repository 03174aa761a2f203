#!/usr/bin/python3
"""kopa-host's holding tabs checked against the drawing and against LinuxCNC's own interpreter
(Debian's linuxcnc-uspace): a plate drawn with python3-ezdxf, its outline of lines, a wide arc
and rounded corners too tight for a tab, a round hole and a square one, converted with --tabs,
--tab-width, --tab-height and --depth. Every tab the program's (TAB ...) lines give lies on
the outline as ezdxf reads it, on one line or wide arc of it (off its corners and its tight
arcs), none on a hole, the tabs evenly spaced along the outline within 1 %; LinuxCNC reads
the program without error, and on every pass below a tab's top its moves over the tab stay
at that top, along the tab's width plus the tool's diameter, and on no pass go below it;
kopa-view's check of the tabs finds them held on those passes too. The same plate again with
its tabs drawn on a layer (--tab-layer): a POINT on the outline and a short line across it,
the tabs there, and a POINT on no contour reported and never cut.

    host_tabs_linuxcnc_test.py KOPA-HOST KOPA-VIEW

Exit status 0 when it passes, 1 when it fails, 77 (a skipped test) without ezdxf or rs274.
"""

import math
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import linuxcnc_reading  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_depth_linuxcnc_test  # noqa: E402

SKIPPED = 77
TABS = 5
WIDTH = 5.0
HEIGHT = 3.0
DEPTH = 6.0
STEP = 1.5  # section 16 of the depth test's file
TOOL_DIAMETER = 6.0
SAFE_Z = 10.0  # its section 5
ON_PATH = 0.01  # a tab's point from the outline, in millimetres
EVEN = 0.01  # of the spacing
CORNER_RADIUS = 8.0  # below two tool diameters: no tab there
TAB_LINE = re.compile(r"^\(TAB X(\S+) Y(\S+) W(\S+) TOP(\S+)\)$")

# The outline: (x, y, bulge) from each vertex to the next; the top side a wide arc.
_B = math.tan(math.radians(90) / 4)  # a quarter circle
OUTLINE = [(8, 0, 0), (112, 0, _B), (120, 8, 0), (120, 62, _B), (112, 70, -0.2), (8, 70, _B),
           (0, 62, 0), (0, 8, _B)]
HOLE_CENTRE = (30.0, 35.0)
HOLE_RADIUS = 10.0
SQUARE = [(70, 25), (90, 25), (90, 45), (70, 45)]


def machining_information():
    """The depth test's file, with pen 1's tool 6 mm across (section 12)."""
    return host_depth_linuxcnc_test.machining_information().replace(
        b"##98##", b"##12##\r\n{\r\n%g\r\n}\r\n##98##" % TOOL_DIAMETER)


def write_plate(path):
    import ezdxf
    drawing = ezdxf.new()
    drawing.header["$INSUNITS"] = 4  # millimetres
    space = drawing.modelspace()
    space.add_lwpolyline(OUTLINE, format="xyb", close=True, dxfattribs={"color": 1})
    space.add_circle(HOLE_CENTRE, HOLE_RADIUS, dxfattribs={"color": 1})
    space.add_lwpolyline(SQUARE, close=True, dxfattribs={"color": 1})
    drawing.saveas(path)


def outline_as_read(path):
    """The outline as ezdxf reads it: each side with its radius (None for a line) and its
    stretch along the outline, and the outline flattened into points."""
    import ezdxf
    from ezdxf import path as ezdxf_path
    drawing = ezdxf.readfile(path)
    outline = [entity for entity in drawing.modelspace().query("LWPOLYLINE")
               if len(entity) == len(OUTLINE)][0]
    points = list(outline.get_points(format="xyb"))
    flat = [(v.x, v.y) for v in ezdxf_path.make_path(outline).flattening(0.0005)]
    total = sum(math.hypot(bx - ax, by - ay) for (ax, ay), (bx, by) in zip(flat, flat[1:]))
    sides = []
    for index, (x, y, bulge) in enumerate(points):
        nx, ny = points[(index + 1) % len(points)][:2]
        chord = math.hypot(nx - x, ny - y)
        radius = None if bulge == 0 else chord * (1 + bulge * bulge) / (4 * abs(bulge))
        begin = along_polyline(flat, (x, y))[1] if index > 0 else 0.0
        end = along_polyline(flat, (nx, ny))[1] if index + 1 < len(points) else total
        sides.append((radius, begin, end))
    return sides, flat, total


def along_polyline(flat, point):
    """Distance of the point from the flattened outline, and where along it it lies."""
    best = (float("inf"), 0.0)
    along = 0.0
    for (ax, ay), (bx, by) in zip(flat, flat[1:]):
        dx, dy = bx - ax, by - ay
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        share = max(0.0, min(1.0, ((point[0] - ax) * dx + (point[1] - ay) * dy) / length ** 2))
        distance = math.hypot(ax + share * dx - point[0], ay + share * dy - point[1])
        if distance < best[0]:
            best = (distance, along + share * length)
        along += length
    return best


def tab_places_problems(tabs, drawing_path):
    failures = []
    sides, flat, total = outline_as_read(drawing_path)
    stretch = WIDTH + TOOL_DIAMETER
    places = []
    for x, y, width, top in tabs:
        distance, along = along_polyline(flat, (x, y))
        if distance > ON_PATH:
            failures.append("tab at %g,%g lies %g off the outline" % (x, y, distance))
            continue
        places.append(along)
        if abs(width - WIDTH) > 1e-9 or abs(top - (HEIGHT - DEPTH)) > 1e-9:
            failures.append("tab at %g,%g: W%g TOP%g, not W%g TOP%g"
                            % (x, y, width, top, WIDTH, HEIGHT - DEPTH))
        on_one_side = [side for side in sides
                       if side[1] - 1e-6 <= along - stretch / 2
                       and along + stretch / 2 <= side[2] + 1e-6]
        if not on_one_side:
            failures.append("tab at %g,%g stands on a corner" % (x, y))
        elif on_one_side[0][0] is not None and on_one_side[0][0] < 2 * TOOL_DIAMETER:
            failures.append("tab at %g,%g stands on an arc of radius %g"
                            % (x, y, on_one_side[0][0]))
        if abs(math.hypot(x - HOLE_CENTRE[0], y - HOLE_CENTRE[1]) - HOLE_RADIUS) < 1:
            failures.append("tab at %g,%g on the round hole" % (x, y))
    if len(places) != TABS:
        failures.append("%d tabs on the outline, not %d" % (len(places), TABS))
        return failures
    places.sort()
    spacing = total / TABS
    for index in range(TABS):
        gap = (places[(index + 1) % TABS] - places[index]) % total
        if abs(gap - spacing) > EVEN * spacing:
            failures.append("tabs %g apart along the outline, not %g" % (gap, spacing))
    return failures


def xy_distance(move, point, steps=64):
    """The nearest the move's path comes to the point in X and Y."""
    if move.kind == "arc":
        cx, cy = move.centre
        radius = math.hypot(move.start[0] - cx, move.start[1] - cy)
        begin = math.atan2(move.start[1] - cy, move.start[0] - cx)
        end = math.atan2(move.end[1] - cy, move.end[0] - cx)
        sweep = end - begin
        if move.turn < 0 and sweep > 0:
            sweep -= 2 * math.pi
        if move.turn > 0 and sweep < 0:
            sweep += 2 * math.pi
        samples = [(cx + radius * math.cos(begin + sweep * k / steps),
                    cy + radius * math.sin(begin + sweep * k / steps)) for k in range(steps + 1)]
        return min(math.hypot(x - point[0], y - point[1]) for x, y in samples)
    ax, ay, bx, by = move.start[0], move.start[1], move.end[0], move.end[1]
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    share = 0 if length2 == 0 else max(0.0, min(1.0, ((point[0] - ax) * dx + (point[1] - ay) * dy)
                                                / length2))
    return math.hypot(ax + share * dx - point[0], ay + share * dy - point[1])


def xy_length(move):
    if move.kind == "arc":
        cx, cy = move.centre
        radius = math.hypot(move.start[0] - cx, move.start[1] - cy)
        chord = math.hypot(move.end[0] - move.start[0], move.end[1] - move.start[1])
        return 2 * radius * math.asin(min(1.0, chord / (2 * radius)))
    return math.hypot(move.end[0] - move.start[0], move.end[1] - move.start[1])


def pass_problems(tabs, reading):
    """Over every tab, on every pass below its top, the tool at the top along W + D, its
    centre beside the wall, where the offset puts it."""
    failures = []
    pass_depths = [-STEP * (k + 1) for k in range(int(DEPTH / STEP))]
    for x, y, width, top in tabs:
        # A pass right at the top crosses it there too.
        below = [depth for depth in pass_depths if depth < top + 1e-9]
        # The tool's centre passes half a diameter off the tab on the wall.
        over = [move for move in reading.moves
                if move.kind != "rapid"
                and xy_distance(move, (x, y)) < TOOL_DIAMETER / 2 + ON_PATH]
        low = [move for move in over if min(move.start[2], move.end[2]) < top - 1e-6]
        if low:
            failures.append("tab at %g,%g cut down to %g on some pass"
                            % (x, y, min(min(m.start[2], m.end[2]) for m in low)))
        at_top = [move for move in over
                  if abs(move.start[2] - top) < 1e-6 and abs(move.end[2] - top) < 1e-6]
        if len(at_top) != len(below):
            failures.append("tab at %g,%g: crossed at its top on %d passes, not on the %d at or "
                            "below it"
                            % (x, y, len(at_top), len(below)))
        for move in at_top:
            if abs(xy_length(move) - (width + TOOL_DIAMETER)) > 0.01 and move.kind != "arc":
                failures.append("tab at %g,%g: held at its top along %g, not W + D = %g"
                                % (x, y, xy_length(move), width + TOOL_DIAMETER))
    return failures


def view_problems(view, program_path, tabs):
    """kopa-view's tab check (the plunges left to the ramps: any depth allowed)."""
    run = subprocess.run([view, program_path, "--decimal", "--check", "--tool-diameter",
                          "%g" % TOOL_DIAMETER, "--max-plunge", "%g" % DEPTH],
                         capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    passes = sum(1 for _, _, _, top in tabs
                 for k in range(int(DEPTH / STEP)) if -STEP * (k + 1) < top - 1e-9)
    expected = "tabs checked: %d tabs, %d passes below their tops\n" % (len(tabs), passes)
    if run.returncode != 0 or expected not in run.stdout.decode():
        return ["kopa-view --check: status %d, %s%s" % (run.returncode, run.stdout.decode(),
                                                        run.stderr.decode())]
    return []


def convert(host, folder, write_drawing, tab_options):
    """The drawing converted in the folder with the tab options: kopa-host's run, and the
    program's tabs (x, y, width, top)."""
    write_drawing(os.path.join(folder, "part.dxf"))
    with open(os.path.join(folder, "kopa.cfg"), "wb") as file:
        file.write(machining_information())
    run = subprocess.run(
        [os.path.abspath(host), "part.dxf", "--depth", "%g" % DEPTH] + tab_options +
        ["--tab-width", "%g" % WIDTH, "--tab-height", "%g" % HEIGHT, "--", "-J", "part.nc"],
        cwd=folder, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    tabs = []
    if run.returncode == 0:
        with open(os.path.join(folder, "part.nc"), "rb") as file:
            lines = file.read().decode("ascii").split("\r\n")
        tabs = [tuple(float(value) for value in TAB_LINE.match(line).groups())
                for line in lines if line.startswith("(TAB")]
    return run, tabs


def check(host, view):
    with tempfile.TemporaryDirectory(prefix="kopa-host-tabs-") as folder:
        drawing_path = os.path.join(folder, "part.dxf")
        run, tabs = convert(host, folder, write_plate, ["--tabs", "%d" % TABS])
        if run.returncode != 0:
            return ["kopa-host ended with %d: %s" % (run.returncode, run.stderr.decode())]
        program_path = os.path.join(folder, "part.nc")
        failures = tab_places_problems(tabs, drawing_path)
        reading = linuxcnc_reading.read_with_linuxcnc(program_path)
        failures += linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z, depth=DEPTH)
        failures += pass_problems(tabs, reading)
        failures += view_problems(view, program_path, tabs)
    return failures


# --tab-layer: a POINT on the outline's bottom, a line across its left side, a POINT far off.
TAB_LAYER = "TABS"
MARKED_POINT = (60.0, 0.0)
MARKED_LINE = ((-3.0, 35.0), (3.0, 35.0))
STRAY_POINT = (60.0, 100.0)


def write_marked_plate(path):
    import ezdxf
    write_plate(path)
    drawing = ezdxf.readfile(path)
    space = drawing.modelspace()
    space.add_point(MARKED_POINT, dxfattribs={"layer": TAB_LAYER})
    space.add_line(*MARKED_LINE, dxfattribs={"layer": TAB_LAYER})
    space.add_point(STRAY_POINT, dxfattribs={"layer": TAB_LAYER})
    drawing.saveas(path)


def check_marked(host, view):
    with tempfile.TemporaryDirectory(prefix="kopa-host-tab-layer-") as folder:
        run, tabs = convert(host, folder, write_marked_plate, ["--tab-layer", TAB_LAYER])
        if run.returncode != 0:
            return ["--tab-layer: kopa-host ended with %d: %s"
                    % (run.returncode, run.stderr.decode())]
        failures = []
        stray = ("kopa-host: tab layer TABS: the point (60.000, 100.000) marks no closed contour: "
                 "no tab there")
        if stray not in run.stderr.decode().splitlines():
            failures.append("--tab-layer: the stray point not reported: %s" % run.stderr.decode())
        program_path = os.path.join(folder, "part.nc")
        wanted = [MARKED_POINT, (0.0, 35.0)]
        places = sorted((x, y) for x, y, _, _ in tabs)
        if len(places) != len(wanted) or any(
                math.hypot(x - wx, y - wy) > ON_PATH
                for (x, y), (wx, wy) in zip(places, sorted(wanted))):
            failures.append("--tab-layer: tabs at %s, not at %s" % (places, sorted(wanted)))
        reading = linuxcnc_reading.read_with_linuxcnc(program_path)
        failures += linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z, depth=DEPTH)
        # The tab layer is never cut: no move goes near its stray point.
        if any(move.kind != "rapid" and xy_distance(move, STRAY_POINT) < 20
               for move in reading.moves):
            failures.append("--tab-layer: a figure of the tab layer is cut")
        failures += ["--tab-layer: " + failure
                     for failure in pass_problems(tabs, reading)
                     + view_problems(view, program_path, tabs)]
    return failures


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        import ezdxf  # noqa: F401
    except ImportError:
        print("python3-ezdxf is not installed: skipped")
        return SKIPPED
    if not linuxcnc_reading.available():
        print("rs274 (linuxcnc-uspace) is not installed: skipped")
        return SKIPPED
    failures = check(sys.argv[1], os.path.abspath(sys.argv[2]))
    failures += check_marked(sys.argv[1], os.path.abspath(sys.argv[2]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
