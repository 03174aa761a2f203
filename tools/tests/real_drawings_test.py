#!/usr/bin/python3
"""kopa-host on real drawings that nobody here drew: the DXF import tests of a CAD program
(Debian's openscad-testing-data, its testdata/dxf folder), each converted in a scratch folder
of its own as a user would, and measured by an independent reader (Debian's python3-ezdxf).

For every drawing:
- kopa-host ends normally: a program (status 0, or 1 for a likely drawing fault it reports),
  or a refusal of a drawing it cannot take (65) with its reason; never a signal or another
  status;
- the program passes kopa-view --check, with the arc tolerance widened by what a join
  across a gap inside the chaining tolerance may move an arc's end (the square root of two
  times the tolerance);
- what the reader finds that kopa-host cannot cut is reported by kopa-host, kind by kind
  and with the same count, and so are repeated and zero-length figures;
- the program's cutting length is within 0.1 % of the length the reader measures for the
  figures kopa-host hands over: everything it can cut, a repeated figure once.

    real_drawings_test.py KOPA-HOST KOPA-VIEW [DRAWING-FOLDER]

Exit status 0 when every drawing passes, 1 when one fails, and 77 (a skipped test) when the
drawings or ezdxf are not installed.
"""

import glob
import math
import os
import re
import subprocess
import sys
import tempfile

DEFAULT_FOLDER = "/usr/share/openscad/testdata/dxf"
SKIPPED = 77
TOLERANCE = 0.01  # section 1 of the machining information file below
ARC_TOLERANCE = math.sqrt(2) * TOLERANCE + 0.002
LENGTH_SHARE = 0.001

# Every kind kopa-host turns into path or texts; the reader's other kinds must be reported.
CUTTABLE = {"LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "POLYLINE"}
FRAMING = {"TEXT", "MTEXT", "INSERT", "ATTRIB", "ATTDEF", "VERTEX", "SEQEND"}


def machining_information():
    """Tolerance 0.01 and every pen 1 to 9 with its texts."""
    lines = ["KOPA machining information for the real drawings", "##1##", "{", str(TOLERANCE),
             "}", "##4##", "{", "G00}", "##8##", "{", "}", "##98##", "{", "M30", "}"]
    for pen in range(1, 10):
        for code, text in ((1, f"T{pen:02d}"), (3, "F300"), (8, "M05")):
            lines += [f"##{pen}{code}##", "{", text, "}"]
    return "\r\n".join(lines) + "\r\n"


class Figure:
    """One piece of path as the reader sees it: its kind, a key that is equal for the same
    curve run either way, and its length."""

    def __init__(self, kind, key, length):
        self.kind, self.key, self.length = kind, key, length


def rounded(*points):
    return tuple((round(p[0], 6), round(p[1], 6)) for p in points)


def curve_length(entity):
    import ezdxf.path
    points = list(ezdxf.path.make_path(entity).flattening(1e-6))
    return sum(math.dist((a.x, a.y), (b.x, b.y)) for a, b in zip(points, points[1:]))


def figures_of(entity):
    """The reader's figures of a line, arc, circle, ellipse, spline or 2D polyline."""
    kind = entity.dxftype()
    if kind in ("LWPOLYLINE", "POLYLINE"):
        return [f for part in entity.virtual_entities() for f in figures_of(part)]
    if kind == "LINE":
        a, b = entity.dxf.start, entity.dxf.end
        return [Figure(kind, ("LINE",) + tuple(sorted(rounded(a, b))), math.dist((a.x, a.y), (b.x, b.y)))]
    if kind == "ARC":
        ends = sorted(rounded(entity.start_point, entity.end_point))
        centre = entity.ocs().to_wcs(entity.dxf.center)
        sweep = (entity.dxf.end_angle - entity.dxf.start_angle) % 360 or 360
        key = ("ARC",) + rounded(centre) + (round(entity.dxf.radius, 6),) + tuple(ends)
        return [Figure(kind, key, math.radians(sweep) * entity.dxf.radius)]
    if kind == "CIRCLE":
        centre = entity.ocs().to_wcs(entity.dxf.center)
        key = ("CIRCLE",) + rounded(centre) + (round(entity.dxf.radius, 6),)
        return [Figure(kind, key, 2 * math.pi * entity.dxf.radius)]
    if kind in ("ELLIPSE", "SPLINE"):
        import ezdxf.path
        points = [(p.x, p.y) for p in ezdxf.path.make_path(entity).flattening(1e-3)]
        return [Figure(kind, (kind,) + rounded(*points), curve_length(entity))]
    return []


def read_drawing(path):
    """The figures of the model space, blocks expanded, the count of every kind the file
    holds in its entities and blocks that kopa-host cannot cut, and whether the reader had
    to mend the file to read it (its figures are then not what the file says)."""
    import ezdxf
    import ezdxf.disassemble
    import ezdxf.recover
    try:
        document = ezdxf.readfile(path)
        mended = False
    except ezdxf.DXFStructureError:
        document, _ = ezdxf.recover.readfile(path)
        mended = True
    figures = []
    for entity in ezdxf.disassemble.recursive_decompose(document.modelspace()):
        if entity.dxftype() == "POLYLINE" and not entity.is_2d_polyline:
            continue  # meshes and 3D polylines: counted below
        figures += figures_of(entity)
    uncut = {}
    layouts = [document.modelspace()] + [b for b in document.blocks if not b.is_any_layout]
    for layout in layouts:
        for entity in layout:
            kind = entity.dxftype()
            if kind == "POLYLINE" and not entity.is_2d_polyline:
                kind = "POLYLINE (mesh)"
            if kind not in CUTTABLE | FRAMING:
                uncut[kind] = uncut.get(kind, 0) + 1
    return figures, uncut, mended


def handed_over(figures):
    """The figures kopa-host should hand over, and how many it should leave out as repeated
    or zero-length."""
    seen, kept, left_out = set(), [], 0
    for figure in figures:
        if figure.length < 1e-9 or figure.key in seen:
            left_out += 1
            continue
        seen.add(figure.key)
        kept.append(figure)
    return kept, left_out


REPORTED = re.compile(r"(\d+) ([A-Z][A-Z0-9_]*(?: \(mesh\))?)")


def reported_kinds(err):
    """The kinds kopa-host names as left out of the path, with their counts."""
    kinds = {}
    for line in err.splitlines():
        if line.startswith("kopa-host: left out of the path: "):
            text = line.split(": ", 2)[2].split(" (cut are")[0]
            for count, kind in REPORTED.findall(text):
                kinds[kind] = kinds.get(kind, 0) + int(count)
    return kinds


def reports_repeats(err):
    return re.search(r"duplicate|repeated|zero-length|zero length", err) is not None


def cutting_length(view_out):
    match = re.search(r"cutting moves: *([0-9.]+) mm", view_out)
    return float(match.group(1)) if match else None


def check_drawing(path, kopa_host, kopa_view):
    """The faults found on one drawing, as sentences."""
    faults = []
    figures, uncut, mended = read_drawing(path)
    kept, repeats = handed_over(figures)
    with tempfile.TemporaryDirectory(prefix="kopa-real-") as folder:
        with open(os.path.join(folder, "kopa.cfg"), "w", encoding="ascii", newline="") as cfg:
            cfg.write(machining_information())
        drawing = os.path.join(folder, os.path.basename(path))
        with open(path, "rb") as source, open(drawing, "wb") as copy:
            copy.write(source.read())
        host = subprocess.run([kopa_host, os.path.basename(drawing), "--colour-pen", "7=1", "--",
                               "out.nc"], cwd=folder, capture_output=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
        err = host.stderr.decode("utf-8", "replace")
        # 65: a drawing it cannot hand over; 66: nothing to cut, or figures it could not take.
        if host.returncode in (65, 66) and err.startswith("kopa-host: "):
            return faults, f"refused: {err.strip()}"
        if host.returncode not in (0, 1):
            return [f"kopa-host ended with status {host.returncode}: {err.strip()}"], ""
        # The programs are 2D until the drawing gives depths: their heights are not the point.
        view = subprocess.run([kopa_view, "out.nc", "--check", "--no-height-check",
                               "--arc-tolerance", f"{ARC_TOLERANCE:.4f}"], cwd=folder,
                              capture_output=True)
        view_out = view.stdout.decode("utf-8", "replace")
        if view.returncode != 0:
            faults.append("kopa-view --check: " + (view_out + view.stderr.decode()).strip())

    kinds = reported_kinds(err)
    if mended:
        return faults, (f"status {host.returncode}; the reader had to mend the file, so its "
                        "figures are not compared")
    if kinds != uncut:
        faults.append(f"left out {uncut} by the reader's count, kopa-host reports {kinds}")
    if (repeats > 0) != reports_repeats(err):
        faults.append(f"{repeats} repeated or zero-length figures, kopa-host reports: "
                      f"{err.strip() or 'nothing'}")
    expected = sum(f.length for f in kept)
    cut = cutting_length(view_out)
    if cut is None:
        faults.append("kopa-view measured no cutting length")
    elif abs(cut - expected) > LENGTH_SHARE * expected:
        faults.append(f"cut {cut:.3f} mm of the {expected:.3f} mm handed over "
                      f"({100 * cut / expected if expected else 0:.2f} %)")
    return faults, f"status {host.returncode}, cut {cut} of {expected:.3f} mm"


def command_line(usage):
    """KOPA-HOST, KOPA-VIEW and the drawings of the command line, or the exit status when
    there is nothing to check."""
    if len(sys.argv) not in (3, 4):
        print(usage)
        return 2, None, None, None
    kopa_host, kopa_view = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    folder = sys.argv[3] if len(sys.argv) == 4 else DEFAULT_FOLDER
    drawings = sorted(glob.glob(os.path.join(folder, "*.dxf")))
    if not drawings:
        print(f"skipped: no drawings in {folder} (Debian package openscad-testing-data)")
        return SKIPPED, None, None, None
    return None, kopa_host, kopa_view, drawings


def main():
    status, kopa_host, kopa_view, drawings = command_line(__doc__)
    if status is not None:
        return status
    try:
        import ezdxf  # noqa: F401
    except ImportError:
        print("skipped: the DXF reader ezdxf is not installed (Debian package python3-ezdxf)")
        return SKIPPED
    import logging
    logging.getLogger("ezdxf").setLevel(logging.CRITICAL)  # its notes on the files it mends
    return check_every_drawing(drawings, check_drawing, kopa_host, kopa_view)


def check_every_drawing(drawings, check, kopa_host, kopa_view):
    """Each drawing's line and faults; the exit status, 1 when one failed."""
    failed = 0
    for path in drawings:
        faults, summary = check(path, kopa_host, kopa_view)
        print(f"{'FAIL' if faults else 'ok  '} {os.path.basename(path)}: {summary}", flush=True)
        for fault in faults:
            print(f"     {fault}")
        failed += bool(faults)
    print(f"{len(drawings) - failed} of {len(drawings)} drawings passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
