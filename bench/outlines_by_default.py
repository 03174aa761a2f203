#!/usr/bin/python3
"""Measures, for the closing note, how many drawings of crossing lines kopa-host cuts by
their outlines when a tool diameter is given and --outlines is not: on the DXF import tests
of a CAD program (Debian's openscad-testing-data), those whose lines cross or meet in
T-junctions (as tools/outlines/shapely_check.py finds them), each converted by kopa-host
with --tool-diameter and read back by LinuxCNC's interpreter (linuxcnc-uspace).

The independent outline: python3-shapely's region of the same figures (shapely_check.py's
oracle: flattened, noded, polygonized, the faces united, nested figures by parity), widened
by the tool's radius with round corners: its boundary is where the tool's centre runs round
the outlines outside and the holes inside. A drawing agrees when every point of the cut lies
on that boundary and every point of the boundary on the cut, within CUT_TOLERANCE (a
Hausdorff distance between the cut's sample points and the boundary). Where the tool cannot
reach a wall or a hole is smaller than the tool, the cut and the widened region part
although the outline is right: the program is then compared with the one --outlines writes
(whose outlines shapely_check.py checks against the same oracle), and the row says whether
they are the same.

    outlines_by_default.py KOPA-HOST [--tool-diameter MM] [DXF...]

Prints one row a drawing and the share; never part of make test.
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "outlines"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "tests", "support"))
import linuxcnc_reading  # noqa: E402
import shapely_check  # noqa: E402
from offset_drawings_test import SAMPLE_SPACING, cut_points, set_up_folder  # noqa: E402

DEFAULT_DRAWINGS = "/usr/share/openscad/testdata/dxf/*.dxf"
# Half the spacing of the cut's sample points, the program's thousandths and the chords of
# the widened region's round corners.
CUT_TOLERANCE = SAMPLE_SPACING / 2 + 0.005
ROUND_SEGMENTS = 64  # a quarter circle's chords in the widened region


def measure(kopa_host, path, diameter):
    """Whether the drawing has junctions, kopa-host's saying, and the distance."""
    from shapely.geometry import MultiPoint, Point
    segments = shapely_check.drawing_segments(path)
    if not segments:
        return None
    region, noded = shapely_check.oracle_region(segments)
    if not shapely_check.has_junctions(segments, noded):
        return None
    with tempfile.TemporaryDirectory(prefix="kopa-outlines-") as folder:
        name = set_up_folder(folder, path)
        def convert(extra, program):
            return subprocess.run(
                [kopa_host, name, "--colour-pen", "7=1", "--tool-diameter", "%g" % diameter] +
                extra + ["--", "-J", program], cwd=folder, capture_output=True,
                env=dict(os.environ, LC_ALL="C.UTF-8"))

        convert(["--outlines"], "outlines.nc")
        run = convert([], "out.nc")
        with open(os.path.join(folder, "out.nc"), "rb") as ours, \
                open(os.path.join(folder, "outlines.nc"), "rb") as theirs:
            as_outlines = ours.read() == theirs.read()
        said = [line for line in run.stdout.decode("utf-8", "replace").splitlines()
                if "outline" in line]
        if run.returncode not in (0, 1):
            return run.returncode, said, None, as_outlines
        reading = linuxcnc_reading.read_with_linuxcnc(os.path.join(folder, "out.nc"))
    points = cut_points(reading)
    if region.is_empty or not points:
        return run.returncode, said, None, as_outlines
    widened = region.buffer(diameter / 2, ROUND_SEGMENTS).boundary
    cut = MultiPoint(points)
    off_boundary = max(widened.distance(Point(p)) for p in points)
    uncut = max(cut.distance(q) for q in samples(widened))
    return run.returncode, said, max(off_boundary, uncut), as_outlines


def samples(lines):
    """Points along the lines, SAMPLE_SPACING apart."""
    from shapely.geometry import Point
    points = []
    for line in getattr(lines, "geoms", [lines]):
        steps = max(1, int(line.length / SAMPLE_SPACING))
        points += [line.interpolate(line.length * k / steps) for k in range(steps + 1)]
    return points


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kopa_host")
    parser.add_argument("drawings", nargs="*")
    parser.add_argument("--tool-diameter", dest="diameter", type=float, default=3.0)
    args = parser.parse_args()
    import logging
    import warnings
    logging.getLogger("ezdxf").setLevel(logging.CRITICAL)
    warnings.filterwarnings("ignore", message="STRtree will be changed")
    host = os.path.abspath(args.kopa_host)
    junctioned = agreed = same = 0
    for path in args.drawings or sorted(glob.glob(DEFAULT_DRAWINGS)):
        found = measure(host, path, args.diameter)
        if found is None:
            continue
        junctioned += 1
        status, said, distance, as_outlines = found
        agrees = distance is not None and distance <= CUT_TOLERANCE
        agreed += agrees
        same += as_outlines
        print("%s\t%s\tstatus %d\t%s\t%s\t%s" % (
            "agrees " if agrees else "differs", os.path.basename(path), status,
            "no cut" if distance is None else "%.4f mm" % distance,
            "as --outlines" if as_outlines else "not as --outlines",
            " / ".join(said) or "(no outline said)"))
    if junctioned:
        print("outlines cut on %d of %d drawings with T-junctions or crossings: %.0f %%"
              % (agreed, junctioned, 100 * agreed / junctioned))
        print("the program --outlines writes on %d of %d" % (same, junctioned))
    return 0


if __name__ == "__main__":
    sys.exit(main())
