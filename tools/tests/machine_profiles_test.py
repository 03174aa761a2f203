#!/usr/bin/python3
"""kopa-host's machine profiles on real drawings nobody here drew (Debian's
openscad-testing-data) and on the project's own examples, as a new user runs them: the
drawing, a profile, a depth, and no other option.

For every drawing and profile:
- kopa-host gives a program (status 0 or 1), or refuses a drawing it cannot take (65, 66);
- the programs of the RS274 profiles (grbl, linuxcnc, mach3) are read by LinuxCNC's own
  interpreter without error, and what it would do is sound: millimetres, the spindle on
  before the first feed, every XY rapid at or above the safe height, the cut reaching the
  depth asked for, the program end last, and the extent of the cutting moves that of the
  drawing's figures (the independent reader python3-ezdxf) within 0.01 mm;
- the programs of every profile pass kopa-view --check --machine NAME.

    machine_profiles_test.py KOPA-HOST KOPA-VIEW [--report] [DRAWING...]

Without drawings: /usr/share/openscad/testdata/dxf/*.dxf and examples/dxf/*.dxf. --report
prints the share of drawings that gave a program, per profile. Exit status 0 when every run
passes, 1 when one fails, 77 (skipped) when rs274, ezdxf or the drawings are missing.
"""

import glob
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
import linuxcnc_reading  # noqa: E402

SKIPPED = 77
DEPTH = 3.0
SAFE_Z = 5.0
EXTENT_TOLERANCE = 0.01
ELLIPSE_SAMPLES = 200000
RS274_PROFILES = ("grbl", "linuxcnc", "mach3")
Z_PROFILES = RS274_PROFILES + ("fanuc",)
NO_Z_PROFILES = ("laser", "plasma")
DRAWINGS = ["/usr/share/openscad/testdata/dxf/*.dxf",
            os.path.join(HERE, "..", "..", "examples", "dxf", "*.dxf")]
CUT_KINDS = ("LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "POLYLINE")


def drawing_extent(path):
    """The XY bounds of the figures kopa-host cuts, by ezdxf; None when it cannot tell."""
    import ezdxf
    import ezdxf.bbox
    import ezdxf.disassemble
    import ezdxf.recover
    try:
        document = ezdxf.readfile(path)
    except ezdxf.DXFStructureError:
        return None  # a mended reading is not what the file says
    figures = [entity for entity in ezdxf.disassemble.recursive_decompose(document.modelspace())
               if entity.dxftype() in CUT_KINDS and document.layers.has_entry(entity.dxf.layer)
               and document.layers.get(entity.dxf.layer).is_on()]
    if not figures:
        return None
    # An ellipse by its definition in the file, centre + major·cos t + minor·sin t: the reader
    # flattens one whose ratio is above 1 (its major axis the shorter) 0.01 mm off.
    ellipses = [figure for figure in figures if figure.dxftype() == "ELLIPSE"]
    others = [figure for figure in figures if figure.dxftype() != "ELLIPSE"]
    xs, ys = [], []
    if others:
        box = ezdxf.bbox.extents(others, flatten=0.0001)
        xs += [box.extmin.x, box.extmax.x]
        ys += [box.extmin.y, box.extmax.y]
    for ellipse in ellipses:
        centre, major = ellipse.dxf.center, ellipse.dxf.major_axis
        minor = (-major.y * ellipse.dxf.ratio, major.x * ellipse.dxf.ratio)
        begin, end = ellipse.dxf.start_param, ellipse.dxf.end_param
        sweep = (end - begin) % (2 * math.pi) or 2 * math.pi
        for step in range(ELLIPSE_SAMPLES + 1):
            t = begin + sweep * step / ELLIPSE_SAMPLES
            xs.append(centre.x + major.x * math.cos(t) + minor[0] * math.sin(t))
            ys.append(centre.y + major.y * math.cos(t) + minor[1] * math.sin(t))
    return min(xs), min(ys), max(xs), max(ys)


def run_profile(kopa_host, kopa_view, drawing, profile, folder):
    """The faults of one run, and whether it gave a program."""
    arguments = [kopa_host, drawing, "--machine", profile]
    if profile in Z_PROFILES:
        arguments += ["--depth", str(DEPTH), "--safe-z", str(SAFE_Z)]
    arguments += ["--", "out.nc"]
    host = subprocess.run(arguments, cwd=folder, capture_output=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"))
    err = host.stderr.decode("utf-8", "replace").strip()
    if host.returncode in (65, 66):
        return [], False
    if host.returncode not in (0, 1):
        return ["kopa-host ended with status %d: %s" % (host.returncode, err)], False
    program = os.path.join(folder, "out.nc")
    faults = []
    view = subprocess.run([kopa_view, program, "--check", "--machine", profile],
                          capture_output=True)
    if view.returncode != 0:
        faults.append("kopa-view --check --machine %s: %s" % (
            profile, (view.stdout + view.stderr).decode("utf-8", "replace").strip()))
    if profile in RS274_PROFILES:
        reading = linuxcnc_reading.read_with_linuxcnc(program)
        faults += linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z, depth=DEPTH)
        wanted = drawing_extent(drawing)
        found = linuxcnc_reading.cut_extent(reading)
        if wanted is not None and found is not None and max(
                abs(a - b) for a, b in zip(wanted, found)) > EXTENT_TOLERANCE:
            faults.append("the cut spans %s, the drawing %s" % (
                ", ".join("%.4f" % v for v in found), ", ".join("%.4f" % v for v in wanted)))
    os.remove(program)
    return faults, True


def main(arguments):
    report = "--report" in arguments
    arguments = [a for a in arguments if a != "--report"]
    if len(arguments) < 2:
        print(__doc__)
        return 2
    kopa_host, kopa_view = (os.path.abspath(a) for a in arguments[:2])
    drawings = arguments[2:] or sorted(p for pattern in DRAWINGS for p in glob.glob(pattern))
    if not drawings or not linuxcnc_reading.available():
        print("skipped: no drawings, or LinuxCNC's rs274 is not installed")
        return SKIPPED
    try:
        import ezdxf  # noqa: F401
    except ImportError:
        print("skipped: python3-ezdxf is not installed")
        return SKIPPED
    failed = 0
    programs = {profile: 0 for profile in Z_PROFILES + NO_Z_PROFILES}
    for drawing in drawings:
        with tempfile.TemporaryDirectory(prefix="kopa-profiles-") as folder:
            for profile in programs:
                faults, written = run_profile(kopa_host, kopa_view, os.path.abspath(drawing),
                                              profile, folder)
                programs[profile] += written
                for fault in faults:
                    failed += 1
                    print("%s, %s: %s" % (os.path.basename(drawing), profile, fault))
    if report:
        for profile, count in programs.items():
            print("%-8s %d of %d drawings gave a program" % (profile, count, len(drawings)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
