#!/usr/bin/python3
"""The reference XY rapid length of a drawing, to measure cutting orders against.

The drawing's lines and arcs are joined into contours where their ends meet inside a square
window of the tolerance (both offsets strictly below it; where three or more ends meet, the
two that continue each other most nearly straight are joined). The reference tour starts at
the start point and enters a closed contour at any of its vertices, leaving it there, and an
open contour at either end, leaving it at the other: nearest neighbour, then 2-opt with the
closed contours' vertices chosen anew, until neither gains. No contour is made to wait for
another (no inner-first rule), so the reference is a little shorter than any order that cuts
a part free last.

The drawing is a DXF file (read with Debian's python3-ezdxf; blocks are expanded, circles are
two half circles, ellipses and splines are flattened to the curve tolerance, every point of
the flattening a vertex) or, with --exchange, a jwc_temp.txt as kopa-host writes it.

    reference_tour.py [--tolerance MM] [--start X,Y] [--exchange] FILE...

prints one line per drawing: its name, contours (closed/open) and the reference length in
millimetres.
"""

import argparse
import math
import sys


class Piece:
    """A line or an arc as a chain of points; `ends` are where it may meet others."""

    def __init__(self, points):
        self.points = points

    @property
    def start(self):
        return self.points[0]

    @property
    def end(self):
        return self.points[-1]

    def leaving(self, at_start):
        """The unit direction in which the piece leaves one of its ends."""
        a, b = (self.points[0], self.points[1]) if at_start else (self.points[-1], self.points[-2])
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        return (dx / length, dy / length) if length > 0 else (0.0, 0.0)


def arc_points(centre, radius, start_degrees, sweep_degrees, steps=8):
    """Points along an arc, counter-clockwise for a positive sweep."""
    return [
        (
            centre[0] + radius * math.cos(math.radians(start_degrees + sweep_degrees * k / steps)),
            centre[1] + radius * math.sin(math.radians(start_degrees + sweep_degrees * k / steps)),
        )
        for k in range(steps + 1)
    ]


def pieces_from_dxf(file_name, curve_tolerance=0.01):
    """The drawing's cuttable curves, and their length as ezdxf measures it."""
    import ezdxf.disassemble
    import ezdxf.path
    import ezdxf.recover

    document, _ = ezdxf.recover.readfile(file_name)
    pieces = []
    length = 0.0

    def take(entity):
        nonlocal length
        kind = entity.dxftype()
        if kind in ("LWPOLYLINE", "POLYLINE"):
            if kind == "POLYLINE" and not entity.is_2d_polyline:
                return
            for part in entity.virtual_entities():
                take(part)
            return
        if kind == "LINE":
            start, end = entity.dxf.start, entity.dxf.end
            pieces.append(Piece([(start.x, start.y), (end.x, end.y)]))
            length += math.dist((start.x, start.y), (end.x, end.y))
        elif kind == "ARC":
            points = [(p.x, p.y) for p in ezdxf.path.make_path(entity).flattening(curve_tolerance)]
            if len(points) >= 2:
                pieces.append(Piece(points))
        elif kind == "CIRCLE":
            centre = entity.ocs().to_wcs(entity.dxf.center)
            radius = entity.dxf.radius
            pieces.append(Piece(arc_points((centre.x, centre.y), radius, 0, 180)))
            pieces.append(Piece(arc_points((centre.x, centre.y), radius, 180, 180)))
        elif kind in ("ELLIPSE", "SPLINE"):
            points = [(p.x, p.y) for p in ezdxf.path.make_path(entity).flattening(curve_tolerance)]
            pieces.extend(Piece([a, b]) for a, b in zip(points, points[1:]) if a != b)
        else:
            return
        if kind != "LINE":
            flat = [(p.x, p.y) for p in ezdxf.path.make_path(entity).flattening(curve_tolerance / 100)]
            length += sum(math.dist(a, b) for a, b in zip(flat, flat[1:]))

    for entity in ezdxf.disassemble.recursive_decompose(document.modelspace()):
        take(entity)
    return pieces, length


def pieces_from_exchange(file_name):
    """The lines and arcs of a jwc_temp.txt (line type 1 or rapid types alike)."""
    pieces = []
    with open(file_name, "rb") as exchange:
        for raw in exchange:
            line = raw.decode("latin-1").rstrip("\r\n")
            fields = line[3:].replace(",", " ").split() if line.startswith("ci") else None
            if line.startswith(" "):
                x1, y1, x2, y2 = (float(v) for v in line.split()[:4])
                pieces.append(Piece([(x1, y1), (x2, y2)]))
            elif fields is not None and len(fields) == 3:
                x, y, r = (float(v) for v in fields)
                pieces.append(Piece(arc_points((x, y), r, 0, 180)))
                pieces.append(Piece(arc_points((x, y), r, 180, 180)))
            elif fields is not None and len(fields) >= 6 and float(fields[5]) == 1:
                x, y, r, start, end = (float(v) for v in fields[:5])
                rotation = float(fields[6]) if len(fields) > 6 else 0.0
                start, end = (start + rotation) % 360, (end + rotation) % 360
                sweep = (end - start) % 360 or 360
                pieces.append(Piece(arc_points((x, y), r, start, sweep)))
    return pieces


def meet(a, b, tolerance):
    return abs(a[0] - b[0]) < tolerance and abs(a[1] - b[1]) < tolerance


class Contour:
    def __init__(self, points, closed):
        self.closed = closed
        # The vertices: the ends of its pieces, in path order.
        self.vertices = points

    @property
    def ends(self):
        return self.vertices[0], self.vertices[-1]


def find_contours(pieces, tolerance):
    """Pieces joined where their ends meet: nearest pairs first, a meeting point never wider
    than the window nor holding both ends of one piece."""
    ends = [p.start if e % 2 == 0 else p.end for p in pieces for e in (0, 1)]
    # An arc, unlike a line, may close on itself.
    loops = [len(p.points) > 2 for p in pieces]
    root = list(range(len(ends)))
    members = [[e] for e in range(len(ends))]

    def find(e):
        while root[e] != e:
            root[e] = root[root[e]]
            e = root[e]
        return e

    order = sorted(range(len(ends)), key=lambda e: ends[e][0])
    pairs = []
    for i, a in enumerate(order):
        for b in order[i + 1:]:
            if ends[b][0] - ends[a][0] >= tolerance:
                break
            if (a // 2 != b // 2 or loops[a // 2]) and meet(ends[a], ends[b], tolerance):
                pairs.append((math.dist(ends[a], ends[b]), min(a, b), max(a, b)))
    for _, a, b in sorted(pairs):
        keep, take = find(a), find(b)
        if keep == take:
            continue
        joined = members[keep] + members[take]
        xs = [ends[e][0] for e in joined]
        ys = [ends[e][1] for e in joined]
        if max(xs) - min(xs) >= tolerance or max(ys) - min(ys) >= tolerance:
            continue
        if any(find(e ^ 1) == keep and not loops[e // 2] for e in members[take]):
            continue
        root[take] = keep
        members[keep], members[take] = joined, []

    partner = [-1] * len(ends)
    for group in members:
        turns = []
        for i, a in enumerate(group):
            for b in group[i + 1:]:
                u = pieces[a // 2].leaving(a % 2 == 0)
                v = pieces[b // 2].leaving(b % 2 == 0)
                turns.append((u[0] * v[0] + u[1] * v[1], a, b))
        for _, a, b in sorted(turns):
            if partner[a] < 0 and partner[b] < 0:
                partner[a], partner[b] = b, a

    used = [False] * len(pieces)

    def walk(end):
        points = [ends[end]]
        while not used[end // 2]:
            used[end // 2] = True
            end ^= 1
            points.append(ends[end])
            if partner[end] < 0:
                return Contour(points, False)
            end = partner[end]
        return Contour(points[:-1], True)

    contours = [walk(e) for e in range(len(ends)) if partner[e] < 0 and not used[e // 2]]
    contours += [walk(2 * p) for p in range(len(pieces)) if not used[p]]
    return contours


class Stop:
    def __init__(self, contour, entry, exit_):
        self.contour = contour
        self.entry = entry
        self.exit = exit_


def placed(contour, tool):
    """The contour entered where it is nearest to the tool."""
    if contour.closed:
        vertex = min(contour.vertices, key=lambda v: math.dist(tool, v))
        return Stop(contour, vertex, vertex)
    a, b = contour.ends
    return Stop(contour, a, b) if math.dist(tool, a) <= math.dist(tool, b) else Stop(contour, b, a)


def tour_length(stops, start):
    length, tool = 0.0, start
    for stop in stops:
        length += math.dist(tool, stop.entry)
        tool = stop.exit
    return length


def reference_tour(contours, start):
    remaining = list(contours)
    stops, tool = [], start
    while remaining:
        best = min((placed(c, tool) for c in remaining), key=lambda s: math.dist(tool, s.entry))
        remaining.remove(best.contour)
        stops.append(best)
        tool = best.exit

    def before(i):
        return start if i == 0 else stops[i - 1].exit

    improved = True
    while improved:
        improved = False
        n = len(stops)
        for i in range(n):
            for j in range(i, n):
                a = before(i)
                gain = math.dist(a, stops[i].entry) - math.dist(a, stops[j].exit)
                if j + 1 < n:
                    nxt = stops[j + 1].entry
                    gain += math.dist(stops[j].exit, nxt) - math.dist(stops[i].entry, nxt)
                if gain > 1e-9:
                    stops[i:j + 1] = [Stop(s.contour, s.exit, s.entry) for s in reversed(stops[i:j + 1])]
                    improved = True
        for k, stop in enumerate(stops):
            if not stop.contour.closed:
                continue
            a = before(k)
            nxt = stops[k + 1].entry if k + 1 < n else None

            def cost(v):
                return math.dist(a, v) + (math.dist(v, nxt) if nxt is not None else 0.0)

            vertex = min(stop.contour.vertices, key=cost)
            if cost(vertex) < cost(stop.entry) - 1e-9:
                stops[k] = Stop(stop.contour, vertex, vertex)
                improved = True
    return tour_length(stops, start), stops


def parse_point(text):
    x, y = text.split(",")
    return float(x), float(y)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--tolerance", type=float, default=0.01)
    parser.add_argument("--start", type=parse_point, default=(0.0, 0.0))
    parser.add_argument("--exchange", action="store_true", help="the files are jwc_temp.txt files")
    args = parser.parse_args()
    for name in args.files:
        try:
            pieces = pieces_from_exchange(name) if args.exchange else pieces_from_dxf(name)[0]
        except Exception as error:  # a drawing that cannot be read is reported, not measured
            print(f"{name}\tcannot be read: {error}")
            continue
        contours = find_contours(pieces, args.tolerance)
        closed = sum(c.closed for c in contours)
        length, _ = reference_tour(contours, args.start)
        print(f"{name}\t{closed}/{len(contours) - closed}\t{length:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
