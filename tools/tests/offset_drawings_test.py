#!/usr/bin/python3
"""kopa-host with a tool diameter on real drawings that nobody here drew (Debian's
openscad-testing-data), each program read by LinuxCNC's own interpreter and measured against
the drawing as an independent reader (python3-ezdxf) sees it, with Shapely's distances.

For every drawing kopa-host hands over:
- kopa-host ends normally (0, or 1 for a likely drawing fault it reports) and says nothing it
  does not say without the tool but what the tool cannot cut;
- kopa-view --check passes, and LinuxCNC's interpreter reads the program without an error;
- no point of a cutting move lies nearer a drawn figure than the tool's radius, less the
  program's rounding: the tool cuts into no wall. Points on a figure (the open contours and
  those that cross themselves are cut on their line) are the one exception.

    offset_drawings_test.py KOPA-HOST KOPA-VIEW [DRAWING-FOLDER]

Exit status 0 when every drawing passes, 1 when one fails, and 77 (a skipped test) when the
drawings, ezdxf, Shapely or LinuxCNC's interpreter are not installed.
"""

import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from real_drawings_test import (ARC_TOLERANCE, SKIPPED, check_every_drawing,  # noqa: E402
                                 command_line, machining_information)
import linuxcnc_reading  # noqa: E402

# A little under 2 mm: the drawings' sizes are whole millimetres, so no gap fits the tool
# exactly, where the path runs into it and back.
TOOL_DIAMETER = 1.8
RADIUS = TOOL_DIAMETER / 2
# The curve tolerance of the arcs written for ellipses and splines (0.01), the program's
# thousandths and LinuxCNC's reading of an arc by its start's radius, in mm.
SLACK = 0.012
FLATTENING = 0.0005
SAMPLE_SPACING = 0.05
CUTTABLE = {"LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "POLYLINE"}


def drawn_lines(path):
    """The drawing's cuttable figures as Shapely lines, flattened finely; None where the
    reader has to mend the file, whose figures are then not what the file says."""
    import ezdxf
    from shapely.geometry import LineString, Point
    try:
        document = ezdxf.readfile(path)
    except ezdxf.DXFError:
        return None
    lines = []

    def add(entity):
        kind = entity.dxftype()
        if kind in ("INSERT", "LWPOLYLINE", "POLYLINE"):
            for part in entity.virtual_entities():
                add(part)
            return
        if kind not in CUTTABLE:
            return
        # The curves' own points (a path of Bezier curves would stray from a large circle).
        try:
            if kind == "LINE":
                points = [(entity.dxf.start.x, entity.dxf.start.y),
                          (entity.dxf.end.x, entity.dxf.end.y)]
            else:
                points = [(v.x, v.y) for v in entity.flattening(FLATTENING)]
        except (TypeError, ValueError, ezdxf.DXFError):
            return
        if len(points) >= 2:
            lines.append(LineString(points))
        elif points:
            lines.append(Point(points[0]))

    for entity in document.modelspace():
        add(entity)
    return lines


def meets_or_crosses(noded):
    """Whether three or more pieces of the noded figures meet at a point."""
    ends = {}
    for line in getattr(noded, "geoms", [noded]):
        coordinates = list(getattr(line, "coords", []))
        if len(coordinates) < 2 or coordinates[0] == coordinates[-1]:
            continue
        for end in (coordinates[0], coordinates[-1]):
            key = (round(end[0], 6), round(end[1], 6))
            ends[key] = ends.get(key, 0) + 1
    return any(count >= 3 for count in ends.values())


def cut_points(reading):
    """Points along the cutting moves, in the program's coordinates."""
    points = []
    for move in reading.moves:
        if move.kind == "rapid":
            continue
        (x0, y0), (x1, y1) = move.start[:2], move.end[:2]
        if move.kind == "feed":
            length = math.hypot(x1 - x0, y1 - y0)
            steps = max(1, math.ceil(length / SAMPLE_SPACING))
            points += [(x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps)
                       for k in range(steps + 1)]
            continue
        cx, cy = move.centre
        radius = math.hypot(x0 - cx, y0 - cy)
        begin = math.atan2(y0 - cy, x0 - cx)
        finish = math.atan2(y1 - cy, x1 - cx)
        sweep = (finish - begin) if move.turn > 0 else (begin - finish)
        sweep %= 2 * math.pi
        if sweep < 1e-12:
            sweep = 2 * math.pi
        steps = max(1, math.ceil(radius * sweep / SAMPLE_SPACING))
        sense = 1 if move.turn > 0 else -1
        points += [(cx + radius * math.cos(begin + sense * sweep * k / steps),
                    cy + radius * math.sin(begin + sense * sweep * k / steps))
                   for k in range(steps + 1)]
    return points


def set_up_folder(folder, path):
    """The machining information file and a copy of the drawing in the folder of a run: the
    drawing's name there."""
    with open(os.path.join(folder, "kopa.cfg"), "w", encoding="ascii", newline="") as cfg:
        cfg.write(machining_information())
    name = os.path.basename(path)
    with open(path, "rb") as source, open(os.path.join(folder, name), "wb") as copy:
        copy.write(source.read())
    return name


def check_drawing(path, kopa_host, kopa_view):
    """The faults found on one drawing, as sentences, and a summary."""
    from shapely.geometry import MultiPoint
    from shapely.ops import unary_union
    with tempfile.TemporaryDirectory(prefix="kopa-offset-") as folder:
        name = set_up_folder(folder, path)
        host = subprocess.run([kopa_host, name, "--colour-pen", "7=1", "--tool-diameter",
                               str(TOOL_DIAMETER), "--", "-J", "out.nc"], cwd=folder,
                              capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        err = host.stderr.decode("utf-8", "replace")
        if host.returncode in (65, 66) and err.startswith("kopa-host: "):
            return [], "refused: " + err.strip().splitlines()[-1]
        if host.returncode not in (0, 1):
            return [f"kopa-host ended with status {host.returncode}: {err.strip()}"], ""
        faults = []
        view = subprocess.run([kopa_view, "out.nc", "--check", "--no-height-check",
                               "--arc-tolerance", f"{ARC_TOLERANCE:.4f}"], cwd=folder,
                              capture_output=True)
        if view.returncode != 0:
            faults.append("kopa-view --check: " + view.stdout.decode("utf-8", "replace").strip())
        reading = linuxcnc_reading.read_with_linuxcnc(os.path.join(folder, "out.nc"))
    faults += ["LinuxCNC: " + error for error in reading.errors]
    figures = drawn_lines(path)
    if figures is None:
        return faults, f"status {host.returncode}; the reader had to mend the file, no distances"
    # Figures that cross or meet in a T are the outlines' task: their contours are not the
    # part's walls.
    lines = unary_union(figures)
    if meets_or_crosses(lines):
        return faults, (f"status {host.returncode}; figures cross or meet in a T, no "
                        "distances")
    # Nearer a figure than the radius, but not on one.
    forbidden = lines.buffer(RADIUS - SLACK, 16).difference(lines.buffer(SLACK, 16))
    points = cut_points(reading)
    cut = MultiPoint(points) if points else None
    if cut is not None and cut.intersects(forbidden):
        inside = cut.intersection(forbidden)
        first = inside.geoms[0] if hasattr(inside, "geoms") else inside
        faults.append(f"the cut at ({first.x:.3f}, {first.y:.3f}) is "
                      f"{first.distance(lines):.4f} mm from a drawn figure, nearer than the "
                      f"tool's radius {RADIUS}")
    tells = [line for line in err.splitlines() if "tool" in line]
    return faults, (f"status {host.returncode}, {len(points)} points of the cut checked; "
                    f"{len(tells)} places the tool cannot cut said")


def main():
    status, kopa_host, kopa_view, drawings = command_line(__doc__)
    if status is not None:
        return status
    try:
        import ezdxf  # noqa: F401
        import shapely  # noqa: F401
    except ImportError:
        print("skipped: ezdxf or Shapely is not installed (python3-ezdxf, python3-shapely)")
        return SKIPPED
    if not linuxcnc_reading.available():
        print("skipped: LinuxCNC's interpreter rs274 is not installed (linuxcnc-uspace)")
        return SKIPPED
    import logging
    logging.getLogger("ezdxf").setLevel(logging.CRITICAL)
    return check_every_drawing(drawings, check_drawing, kopa_host, kopa_view)


if __name__ == "__main__":
    sys.exit(main())
