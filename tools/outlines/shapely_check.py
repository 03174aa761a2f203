#!/usr/bin/python3
"""The outlines kopa-host finds, checked against an independent polygonizer.

Every drawing's lines and arcs are handed to the outlines probe, and the same figures,
flattened to chords within 0.001 mm, to Debian's python3-shapely: noded (unary_union),
parted into connected figures, each figure polygonized and its faces united, and the
figures combined by nesting (a figure inside another is a hole of it, one inside that a
part again). The probe's contours, flattened the same way, must give the same region:
areas within 0.1 %, boundaries within 0.01 mm Hausdorff distance.

The drawings: a table of our own (every one must agree), and the DXF import tests of a CAD
program (Debian's openscad-testing-data): of those with T-junctions or crossings, at least
90 % must agree. The share is printed.

    shapely_check.py PROBE [DRAWING-FOLDER]

Exit status 0 when the outlines agree, 1 when not, 77 (a skipped test) when shapely or
ezdxf is missing.
"""

import glob
import math
import os
import subprocess
import sys

SKIPPED = 77
DEFAULT_FOLDER = "/usr/share/openscad/testdata/dxf"
FLATNESS = 0.001  # mm between an arc and its chords
AREA_SHARE = 0.001
HAUSDORFF = 0.01  # mm
SHARE_GOAL = 0.9
MEET = 1e-6  # mm: a noded point on a chord
# Shapely nodes exactly: the ends a drawing means to meet, which its numbers miss by a few
# float steps, are put on one grid of this step (mm) before noding.
GRID = 1e-6


# Segments: ("L", (x0, y0), (x1, y1)) or ("A", (cx, cy), r, (x0, y0), (x1, y1), clockwise).

def line(a, b):
    return ("L", a, b)


def arc(centre, radius, start_degrees, end_degrees):
    """Counter-clockwise from start to end, as a DXF arc."""
    def at(d):
        return (centre[0] + radius * math.cos(math.radians(d)),
                centre[1] + radius * math.sin(math.radians(d)))
    return ("A", centre, radius, at(start_degrees), at(end_degrees), False)


def circle(centre, radius):
    return arc(centre, radius, 0, 0)


def polygon(*points):
    return [line(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]


def rectangle(x0, y0, x1, y1):
    return polygon((x0, y0), (x1, y0), (x1, y1), (x0, y1))


def own_drawings():
    """Drawings of parts as draughtsmen draw them, each a list of segments."""
    drawings = {}
    drawings["T-flange of crossing lines"] = rectangle(0, 0, 60, 10) + [
        line((20, 0), (20, 50)), line((40, 0), (40, 50)), line((20, 50), (40, 50))]
    drawings["plate with centre lines past it"] = rectangle(0, 0, 80, 40) + [
        line((-5, 20), (85, 20)), line((40, -5), (40, 45))]
    drawings["flange: bolt holes with centre crosses, a hub"] = [circle((0, 0), 40),
                                                                  circle((0, 0), 10)] + [
        item for k in range(6) for item in (
            circle((30 * math.cos(k * math.pi / 3), 30 * math.sin(k * math.pi / 3)), 4),
            line((30 * math.cos(k * math.pi / 3) - 6, 30 * math.sin(k * math.pi / 3)),
                 (30 * math.cos(k * math.pi / 3) + 6, 30 * math.sin(k * math.pi / 3))),
            line((30 * math.cos(k * math.pi / 3), 30 * math.sin(k * math.pi / 3) - 6),
                 (30 * math.cos(k * math.pi / 3), 30 * math.sin(k * math.pi / 3) + 6)))]
    drawings["bar with round ends drawn as whole circles"] = [
        line((0, 0), (50, 0)), line((0, 12), (50, 12)), line((0, 0), (0, 12)),
        line((50, 0), (50, 12)), circle((0, 6), 6), circle((50, 6), 6)]
    drawings["two circles and a bar across them"] = [
        circle((0, 0), 15), circle((20, 0), 15), *rectangle(-25, -4, 45, 4)]
    drawings["two plates sharing a side, one against part of another"] = (
        rectangle(0, 0, 30, 20) + rectangle(30, 0, 60, 20) + rectangle(60, 5, 70, 15))
    drawings["two squares touching at a corner"] = rectangle(0, 0, 10, 10) + rectangle(
        10, 10, 20, 20)
    drawings["plate, a hole not touching it, an island in the hole"] = (
        rectangle(0, 0, 50, 30) + [circle((25, 15), 10)] + rectangle(21, 11, 29, 19))
    drawings["hole of crossing lines in a plate"] = rectangle(0, 0, 50, 30) + [
        line((10, 12), (40, 12)), line((10, 18), (40, 18)), line((12, 10), (12, 20)),
        line((38, 10), (38, 20))]
    drawings["L-bracket with an arc crossing its corner"] = polygon(
        (0, 0), (40, 0), (40, 10), (10, 10), (10, 40), (0, 40)) + [arc((10, 10), 6, 0, 90)]
    drawings["star of crossing lines"] = [
        line((50 * math.cos(math.radians(90 + 144 * k)), 50 * math.sin(math.radians(90 + 144 * k))),
             (50 * math.cos(math.radians(90 + 144 * (k + 1))),
              50 * math.sin(math.radians(90 + 144 * (k + 1)))))
        for k in range(5)]
    drawings["open figures beside a part"] = rectangle(0, 0, 10, 10) + [
        line((20, 0), (30, 0)), line((30, 0), (30, 10))]
    return drawings


def drawing_segments(path):
    """The lines and arcs of a DXF drawing's model space, blocks and polylines taken apart,
    ellipses and splines as chords; nothing where the reader cannot read it."""
    import ezdxf
    import ezdxf.disassemble
    import ezdxf.path
    try:
        document = ezdxf.readfile(path)
    except Exception:  # a file the reader refuses is no drawing to compare
        return None
    def exploded(entities):
        """The entities with every 2D polyline as its lines and arcs."""
        for entity in entities:
            if entity.dxftype() == "LWPOLYLINE" or (
                    entity.dxftype() == "POLYLINE" and entity.is_2d_polyline):
                yield from exploded(entity.virtual_entities())
            else:
                yield entity

    segments = []
    for entity in exploded(ezdxf.disassemble.recursive_decompose(document.modelspace())):
        kind = entity.dxftype()
        if kind == "LINE":
            a, b = entity.dxf.start, entity.dxf.end
            segments.append(line((a.x, a.y), (b.x, b.y)))
        elif kind in ("ARC", "CIRCLE"):
            centre = entity.ocs().to_wcs(entity.dxf.center)
            mirrored = entity.dxf.extrusion.z < 0
            if kind == "CIRCLE":
                start = end = (centre.x + entity.dxf.radius, centre.y)
            else:
                start = (entity.start_point.x, entity.start_point.y)
                end = (entity.end_point.x, entity.end_point.y)
            segments.append(("A", (centre.x, centre.y), entity.dxf.radius, start, end, mirrored))
        elif kind in ("ELLIPSE", "SPLINE"):
            points = [(p.x, p.y) for p in ezdxf.path.make_path(entity).flattening(FLATNESS)]
            segments.extend(line(a, b) for a, b in zip(points, points[1:]) if a != b)
    return segments


def flattened(segment):
    """The segment's points, chords within FLATNESS of an arc; a full circle when an arc's
    ends meet."""
    if segment[0] == "L":
        return [segment[1], segment[2]]
    _, centre, radius, start, end, clockwise = segment
    a0 = math.atan2(start[1] - centre[1], start[0] - centre[0])
    a1 = math.atan2(end[1] - centre[1], end[0] - centre[0])
    sweep = (a0 - a1) if clockwise else (a1 - a0)
    sweep %= 2 * math.pi
    if math.dist(start, end) <= 1e-9:
        sweep = 2 * math.pi
    step = 2 * math.acos(max(-1.0, 1 - FLATNESS / radius)) if radius > FLATNESS else math.pi
    count = max(1, math.ceil(sweep / step))
    sign = -1 if clockwise else 1
    points = [start]
    for k in range(1, count):
        angle = a0 + sign * sweep * k / count
        points.append((centre[0] + radius * math.cos(angle), centre[1] + radius * math.sin(angle)))
    points.append(end)
    return points


def probe_outlines(probe, segments):
    """The probe's contours as point rings with their depths."""
    def number(v):
        return f"{v:.12g}"
    text = []
    for s in segments:
        if s[0] == "L":
            text.append("L " + " ".join(number(v) for v in (*s[1], *s[2])))
        else:
            text.append("A " + " ".join(number(v) for v in (*s[1], s[2], *s[3], *s[4])) +
                        (" 1" if s[5] else " 0"))
    run = subprocess.run([probe], input="\n".join(text) + "\n", capture_output=True, text=True,
                         check=True)
    rings = []
    for row in run.stdout.splitlines():
        fields = row.split()
        if fields[0] == "C":
            rings.append([])
        elif fields[0] == "L":
            rings[-1].append(("L", (float(fields[1]), float(fields[2])),
                              (float(fields[3]), float(fields[4]))))
        elif fields[0] == "A":
            v = [float(f) for f in fields[1:8]]
            rings[-1].append(("A", (v[0], v[1]), v[2], (v[3], v[4]), (v[5], v[6]),
                              fields[8] == "1"))
    result = []
    for ring in rings:
        points = []
        for piece in ring:
            points.extend(flattened(piece)[:-1])
        result.append(points)
    return result


def by_parity(regions):
    from shapely.geometry import Polygon
    region = Polygon()
    for part in regions:
        region = region.symmetric_difference(part)
    return region


def oracle_region(segments):
    """Shapely's region: the noded figures, each connected figure's faces united, nested
    figures by parity."""
    from shapely.geometry import LineString, MultiLineString
    from shapely.ops import polygonize, unary_union
    def on_grid(p):
        return (round(p[0] / GRID) * GRID, round(p[1] / GRID) * GRID)
    lines = []
    for segment in segments:
        points = [on_grid(p) for p in flattened(segment)]
        points = [p for i, p in enumerate(points) if i == 0 or p != points[i - 1]]
        if len(points) > 1:
            lines.append(LineString(points))
    noded = unary_union(lines)
    pieces = list(noded.geoms) if isinstance(noded, MultiLineString) else [noded]
    parent = {}

    def root(p):
        while parent.setdefault(p, p) != p:
            parent[p] = parent[parent[p]]
            p = parent[p]
        return p

    for piece in pieces:
        coordinates = list(piece.coords)
        first = root(coordinates[0])
        for point in coordinates[1:]:
            parent[root(point)] = first
    figures = {}
    for piece in pieces:
        figures.setdefault(root(piece.coords[0]), []).append(piece)
    regions = []
    for figure in figures.values():
        faces = list(polygonize(figure))
        if faces:
            regions.append(unary_union(faces))
    return by_parity(regions), noded


def has_junctions(segments, noded):
    """Whether the noding split a segment: a line ending on another, or two crossing."""
    from shapely.geometry import LineString, MultiLineString, Point
    from shapely.strtree import STRtree
    pieces = list(noded.geoms) if isinstance(noded, MultiLineString) else [noded]
    points = {c for piece in pieces for c in (piece.coords[0], piece.coords[-1])}
    tree = STRtree([Point(p) for p in points])
    for segment in segments:
        chain = flattened(segment)
        for a, b in zip(chain, chain[1:]):
            chord = LineString([a, b])
            for point in tree.query(chord.buffer(MEET)):
                p = (point.x, point.y)
                if math.dist(p, a) > MEET and math.dist(p, b) > MEET and \
                        chord.distance(point) < MEET:
                    return True
    return False


def compare(probe, segments, probed=None):
    """Why the probe's outlines (of `probed`, the same segments unless given) differ from
    shapely's; empty when they agree."""
    from shapely.geometry import Polygon
    oracle, noded = oracle_region(segments)
    rings = probe_outlines(probe, segments if probed is None else probed)
    ours = by_parity([Polygon(ring) for ring in rings if len(ring) > 2])
    faults = []
    if oracle.area > 0 or ours.area > 0:
        if abs(ours.area - oracle.area) > AREA_SHARE * oracle.area:
            faults.append(f"area {ours.area:.6f}, shapely {oracle.area:.6f}")
    if not oracle.is_empty and not ours.is_empty:
        distance = ours.boundary.hausdorff_distance(oracle.boundary)
        if distance > HAUSDORFF:
            faults.append(f"boundaries {distance:.6f} mm apart")
    elif oracle.is_empty != ours.is_empty:
        faults.append("an outline found by one only")
    return faults, has_junctions(segments, noded)


def main(arguments):
    if len(arguments) not in (1, 2):
        print(__doc__)
        return 2
    try:
        import ezdxf  # noqa: F401
        import shapely  # noqa: F401
    except ImportError as error:
        print(f"skipped: {error}")
        return SKIPPED
    import warnings
    warnings.filterwarnings("ignore", message="STRtree will be changed")
    probe = arguments[0]
    failed = False
    own_junctions = 0
    for name, segments in own_drawings().items():
        faults, junctioned = compare(probe, segments)
        own_junctions += junctioned
        print(f"{'FAIL' if faults else 'ok  '} {name}"
              f"{' (T-junctions or crossings)' if junctioned else ''}"
              + (": " + "; ".join(faults) if faults else ""))
        failed |= bool(faults)
    # The check itself: an outline of the T-flange short of a piece of its stem is caught.
    flange = own_drawings()["T-flange of crossing lines"]
    short = flange[:-1] + [line((20, 45), (40, 45))]
    if not compare(probe, flange, short)[0]:
        print("FAIL the check passes a T-flange whose stem is 5 mm short")
        failed = True
    print(f"our own drawings: {len(own_drawings())}, {own_junctions} with T-junctions or "
          "crossings, all must agree")
    folder = arguments[1] if len(arguments) == 2 else DEFAULT_FOLDER
    junctions = agreed = 0
    for path in sorted(glob.glob(os.path.join(folder, "*.dxf"))):
        segments = drawing_segments(path)
        name = os.path.basename(path)
        if not segments:
            print(f"     {name}: no figures read")
            continue
        faults, junctioned = compare(probe, segments)
        junctions += junctioned
        agreed += junctioned and not faults
        print(f"{'differs' if faults else 'ok     '} {name}"
              f"{' (T-junctions or crossings)' if junctioned else ''}"
              + (": " + "; ".join(faults) if faults else ""))
    if junctions:
        share = agreed / junctions
        print(f"outlines found on {agreed} of {junctions} drawings with T-junctions or "
              f"crossings: {100 * share:.0f} %")
        failed |= share < SHARE_GOAL
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
