#!/usr/bin/python3
"""Runs the companion programs of two builds, kopa-host and kopa-view, on the same DXF drawings
with the same option sets and compares everything they leave behind: the exit status, stdout
and stderr, and every file of the working folder (the NC program, the pictures, an exchange
file) byte for byte, then kopa-view on every program kopa-host wrote, drawn and checked.

    bench/companions_differential_run.py OLD_BUILD_DIR NEW_BUILD_DIR [--generated N]
        [--seed S] [--keep DIR] [--keep-count N] [--jobs N] [--limit N]

The drawings: those of the DXF tests (tools/tests/drawings, fuzz/dxf-seeds,
fuzz/regressions/dxf), the example, the real drawings of openscad-testing-data, and N
generated ones (lines, arcs, circles, polylines with bulges, blocks inserted turned, scaled
and mirrored, ellipses, splines, depth notes, hidden layers, dashed rapid lines). Each run has
a scratch folder of its own, the same path and the same TMPDIR for the old and the new build,
so that the names they print agree; in GLib's own log lines the process number and the time
are masked. The first differences (--keep-count, default 20) are kept
in --keep (default /tmp/kopa-companions-differential): the drawing, the arguments, and what
each build printed and left.
"""

import argparse
import concurrent.futures
import math
import os
import pathlib
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parent.parent
DRAWING_FOLDERS = [
    SOURCE / "tools" / "tests" / "drawings",
    SOURCE / "fuzz" / "dxf-seeds",
    SOURCE / "fuzz" / "regressions" / "dxf",
    SOURCE / "examples" / "dxf",
    pathlib.Path("/usr/share/openscad/testdata/dxf"),
]
# Long enough for the slowest drawing of the tests on a loaded machine; a run that takes
# longer is compared as a timeout.
RUN_SECONDS = 120

# The depth layer of the generated drawings' notes besides DEPTH, for --depth-layer.
NOTES_LAYER = "NOTES"
TO_PEN_1 = ["--colour-pen", "7=1"]
# name, kopa-host's options, and the machining information file: every pen ("full"), or the
# example's, which has pens 1 and 2 only ("example").
OPTION_SETS = [
    ("list", ["--list"], "full"),
    ("list-selected", ["--list", "--layers", "CUT", "--colours", "1,7"], "full"),
    ("default", [], "full"),
    ("colour-pen", TO_PEN_1, "full"),
    ("example-pens", ["--color-pen", "7=2"], "example"),
    ("order-drawing", TO_PEN_1 + ["--order", "drawing"], "full"),
    ("conventional", TO_PEN_1 + ["--direction", "conventional"], "full"),
    ("as-drawn", TO_PEN_1 + ["--direction", "drawing", "--order", "drawing"], "full"),
    ("pictures", TO_PEN_1 + ["--svg", "picture.svg", "--png", "picture.png"], "full"),
    ("numbered-decimal", TO_PEN_1 + ["--", "-N", "-J", "part.nc"], "full"),
    ("depth", TO_PEN_1 + ["--", "-Z", "part.nc"], "full"),
    ("depth-layer", TO_PEN_1 + ["--depth-layer", NOTES_LAYER, "--svg", "picture.svg", "--",
                                "-Z", "-N", "part.nc"], "full"),
    ("circles-skip", TO_PEN_1 + ["--circles", "skip"], "full"),
    ("units-inch", TO_PEN_1 + ["--units", "inch"], "full"),
    ("pen-from-layer", ["--pen-from", "layer", "--layer-pen", "0=1", "--layer-pen", "CUT=2",
                        "--layer-pen", "HOLES=3"], "full"),
    ("keep-and-hidden", TO_PEN_1 + ["--keep-duplicates", "--take-hidden"], "full"),
    ("tolerances", TO_PEN_1 + ["--curve-tolerance", "0.1", "--depth-snap", "0.5",
                               "--max-digits", "6"], "full"),
    ("points", TO_PEN_1 + ["--origin", "-5,-3", "--start", "10,10", "--note", "0,-20",
                           "--note-size", "3"], "full"),
    ("exchange-only", TO_PEN_1 + ["--exchange-only"], "full"),
    # The tool-centre offset: a small tool, a large one with an allowance, one far larger than
    # most parts (the raw offsets crowded with crossings), and the outlines with leads.
    ("tool-3", TO_PEN_1 + ["--tool-diameter", "3"], "full"),
    ("tool-12-allowance", TO_PEN_1 + ["--tool-diameter", "12", "--allowance", "0.5"], "full"),
    ("tool-60", TO_PEN_1 + ["--tool-diameter", "60"], "full"),
    ("tool-3-outlines-leads", TO_PEN_1 + ["--tool-diameter", "3", "--outlines", "--lead-in", "2",
                                          "--overcut", "1"], "full"),
    ("lathe-kept-exchange", TO_PEN_1 + ["--keep-exchange", "--", "-G", "-D2", "lathe.nc"],
     "full"),
    ("rapid-line-type", TO_PEN_1 + ["--line-type", "CONTINUOUS=rapid", "--line-type",
                                    "DASHED=cutting"], "full"),
]
# Runs without a drawing: the usage texts and the wrong command lines.
PLAIN_RUNS = [
    ("kopa-host", []), ("kopa-host", ["--help"]), ("kopa-host", ["--version"]),
    ("kopa-host", ["missing.dxf"]), ("kopa-host", ["a.dxf", "--order", "sideways"]),
    ("kopa-host", ["a.dxf", "--origin", "1"]), ("kopa-view", []), ("kopa-view", ["--help"]),
    ("kopa-view", ["--version"]), ("kopa-view", ["missing.nc"]),
]
# kopa-view on each program: drawn, and checked as thousandths and as millimetres.
VIEW_RUNS = [
    ["--svg", "view.svg", "--png", "view.png"],
    ["--check"],
    ["--decimal", "--check", "--arc-tolerance", "0.02", "--max-digits", "6"],
]
# What the programs may leave besides the NC programs.
NOT_PROGRAMS = {".svg", ".png", ".dxf", ".cfg", ".txt", ".$$2", ".$$$"}


def machining_info(pens):
    """A machining information file with every section a run may ask for, for these pens."""
    sections = {1: ["0.01"], 4: ["%", "O0001", "G90G00}"], 5: ["10"], 6: ["2"], 8: [""],
                98: ["G00Z50.", "M30", "%"]}
    for pen in range(1, 10):
        if pen in pens:
            sections[pen * 10 + 1] = ["T%02dM06" % pen, "S8000M03"]
            sections[pen * 10 + 3] = ["F%d" % (100 * pen)]
            sections[pen * 10 + 4] = [" F%d" % (20 * pen)]
            sections[pen * 10 + 5] = [" F2000"]
            sections[pen * 10 + 6] = ["-%g" % (0.5 * pen)]
            sections[pen * 10 + 8] = ["M05"]
        elif pen <= 6:
            sections[pen * 10 + 3] = []
    lines = ["KOPA companions' differential run"]
    for code in sorted(sections):
        lines += ["##%d##" % code, "{"] + sections[code] + ["}"]
    return ("\r\n".join(lines) + "\r\n").encode()


MACHINING_INFO = {"full": machining_info(range(1, 10)), "example": None}


class Dxf:
    """A DXF file as group code and value pairs."""

    def __init__(self):
        self.lines = []

    def add(self, *pairs):
        for code, value in zip(pairs[::2], pairs[1::2]):
            if isinstance(value, float):
                value = "%.6f" % value
            self.lines += [str(code), str(value)]

    def text(self):
        return ("\n".join(self.lines) + "\n").encode()


def figure_entities(rng, dxf, layer, colour, origin, scale):
    """A figure at origin: a polygon of lines, a slot of lines and arcs, a circle, a closed
    polyline with bulges, an old-style polyline, an open path, an ellipse or a spline; returns
    a point of it where its depth note may stand."""
    x0, y0 = origin
    kind = rng.choice(["polygon", "slot", "circle", "lwpolyline", "polyline", "open", "ellipse",
                       "spline"])
    first = None
    line_type = ["6", "DASHED"] if rng.random() < 0.08 else []
    common = ["8", layer, "62", colour] + line_type
    if kind == "polygon":
        sides = rng.randint(3, 8)
        radius = rng.uniform(2, 30) * scale
        turn = rng.uniform(0, math.tau)
        corners = [(x0 + radius * math.cos(turn + math.tau * i / sides),
                    y0 + radius * math.sin(turn + math.tau * i / sides)) for i in range(sides)]
        for i in range(sides):
            a, b = corners[i], corners[(i + 1) % sides]
            if rng.random() < 0.3:
                a, b = b, a
            if rng.random() < 0.05:  # a gap a little wider than the tolerance: a near miss
                b = (b[0] + 0.03, b[1])
            dxf.add("0", "LINE", *common, "10", a[0], "20", a[1], "11", b[0], "21", b[1])
            if rng.random() < 0.03:  # drawn twice
                dxf.add("0", "LINE", *common, "10", b[0], "20", b[1], "11", a[0], "21", a[1])
        return corners[0]
    elif kind == "slot":
        length, radius = rng.uniform(5, 40) * scale, rng.uniform(1, 8) * scale
        dxf.add("0", "LINE", *common, "10", x0, "20", y0 - radius, "11", x0 + length, "21",
                y0 - radius)
        dxf.add("0", "ARC", *common, "10", x0 + length, "20", y0, "40", radius, "50", 270.0,
                "51", 90.0)
        dxf.add("0", "LINE", *common, "10", x0 + length, "20", y0 + radius, "11", x0, "21",
                y0 + radius)
        dxf.add("0", "ARC", *common, "10", x0, "20", y0, "40", radius, "50", 90.0, "51", 270.0)
        return (x0, y0 - radius)
    elif kind == "circle":
        dxf.add("0", "CIRCLE", *common, "10", x0, "20", y0, "40", rng.uniform(0.5, 20) * scale)
        return origin  # the centre of its two half arcs
    elif kind == "lwpolyline":
        count = rng.randint(2, 7)
        dxf.add("0", "LWPOLYLINE", *common, "90", count, "70", 1 if rng.random() < 0.8 else 0)
        for i in range(count):
            vertex = (x0 + rng.uniform(-20, 20) * scale, y0 + rng.uniform(-20, 20) * scale)
            first = first if i else vertex
            dxf.add("10", vertex[0], "20", vertex[1])
            if rng.random() < 0.4:
                dxf.add("42", rng.choice([0.5, -0.5, 1.0, -1.0, 0.0001, rng.uniform(-2, 2)]))
        return first
    elif kind == "polyline":
        dxf.add("0", "POLYLINE", *common, "66", 1, "10", 0.0, "20", 0.0, "70", 1)
        for i in range(rng.randint(3, 6)):
            vertex = (x0 + rng.uniform(-15, 15) * scale, y0 + rng.uniform(-15, 15) * scale)
            first = first if i else vertex
            dxf.add("0", "VERTEX", "8", layer, "10", vertex[0], "20", vertex[1])
            if rng.random() < 0.3:
                dxf.add("42", rng.uniform(-1, 1))
        dxf.add("0", "SEQEND", "8", layer)
        return first
    elif kind == "open":
        point = (x0, y0)
        for i in range(rng.randint(1, 6)):
            if rng.random() < 0.4:
                radius = rng.uniform(1, 15) * scale
                start = rng.uniform(0, 360)
                end = start + rng.uniform(20, 300)
                centre = (point[0] - radius * math.cos(math.radians(start)),
                          point[1] - radius * math.sin(math.radians(start)))
                dxf.add("0", "ARC", *common, "10", centre[0], "20", centre[1], "40", radius,
                        "50", start % 360, "51", end % 360)
                point = (centre[0] + radius * math.cos(math.radians(end)),
                         centre[1] + radius * math.sin(math.radians(end)))
            else:
                end = (point[0] + rng.uniform(-20, 20) * scale,
                       point[1] + rng.uniform(-20, 20) * scale)
                dxf.add("0", "LINE", *common, "10", point[0], "20", point[1], "11", end[0],
                        "21", end[1])
                point = end
        if rng.random() < 0.05:  # of no length
            dxf.add("0", "LINE", *common, "10", point[0], "20", point[1], "11", point[0],
                    "21", point[1])
        return origin
    elif kind == "ellipse":
        major = rng.uniform(3, 25) * scale
        turn = rng.uniform(0, math.tau)
        ratio = rng.uniform(0.2, 1.0)
        whole = rng.random() < 0.6
        start = 0.0 if whole else rng.uniform(0, 3)
        dxf.add("0", "ELLIPSE", *common, "10", x0, "20", y0, "11", major * math.cos(turn),
                "21", major * math.sin(turn), "40", ratio, "41", start, "42",
                math.tau if whole else rng.uniform(3.2, 6.2))
        along, across = major * math.cos(start), ratio * major * math.sin(start)
        return (x0 + along * math.cos(turn) - across * math.sin(turn),
                y0 + along * math.sin(turn) + across * math.cos(turn))
    else:
        points = [(x0 + 6 * i * scale, y0 + rng.uniform(-10, 10) * scale) for i in range(5)]
        dxf.add("0", "SPLINE", *common, "70", 8, "71", 3, "72", 9, "73", 5)
        for knot in (0, 0, 0, 0, 1, 2, 2, 2, 2):
            dxf.add("40", float(knot))
        for x, y in points:
            dxf.add("10", x, "20", y, "30", 0.0)
        return points[0]


def depth_note(rng, dxf, layer, point):
    """A depth note on the figure, or in a drawing without them none; now and then a text that
    is no depth note."""
    if layer is None:
        return
    dxf.add("0", "TEXT", "8", layer, "10", point[0], "20", point[1], "40", 2.5, "1",
            rng.choice(["0,-3", "0,-4.5", "1,-2", "0,-0.3"] * 25 + ["deep"]))


def generated_drawing(rng):
    """A drawing of a few figures on several layers and colours, some in blocks inserted
    turned, scaled, mirrored or arrayed, with depth notes; now and then hidden layers, an
    unknown colour, units in the header."""
    dxf = Dxf()
    scale = rng.choice([1.0, 1.0, 1.0, 0.1, 10.0])
    if rng.random() < 0.5:
        dxf.add("0", "SECTION", "2", "HEADER", "9", "$INSUNITS", "70",
                rng.choice([0, 1, 4, 4, 5, 6]), "9", "$MEASUREMENT", "70", rng.choice([0, 1]))
        dxf.add("0", "ENDSEC")
    layers = [("0", 7, 0), ("CUT", 1, 0), ("HOLES", 2, 0), (NOTES_LAYER, 3, 0),
              ("DEPTH", 4, 0), ("HIDDEN", -5 if rng.random() < 0.5 else 5,
                                1 if rng.random() < 0.3 else 0)]
    dxf.add("0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", len(layers))
    for name, colour, flags in layers:
        dxf.add("0", "LAYER", "2", name, "70", flags, "62", colour, "6", "CONTINUOUS")
    dxf.add("0", "ENDTAB", "0", "ENDSEC")
    depth_layer = rng.choice([NOTES_LAYER, "DEPTH"]) if rng.random() < 0.9 else None
    colours = [1, 2, 3, 7, 256, 256]
    if rng.random() < 0.1:
        colours.append(12)
    blocks = []
    if rng.random() < 0.5:
        dxf.add("0", "SECTION", "2", "BLOCKS")
        for index in range(rng.randint(1, 2)):
            name = "PART%d" % index
            blocks.append(name)
            dxf.add("0", "BLOCK", "8", "0", "2", name, "70", 0, "10", 0.0, "20", 0.0)
            for _ in range(rng.randint(1, 3)):
                on = figure_entities(rng, dxf, rng.choice(["0", "0", "CUT"]),
                                     rng.choice([0, 0, 1, 256]),
                                     (rng.uniform(-10, 10), rng.uniform(-10, 10)), 1.0)
                depth_note(rng, dxf, depth_layer, on)
            dxf.add("0", "ENDBLK", "8", "0")
        dxf.add("0", "ENDSEC")
    dxf.add("0", "SECTION", "2", "ENTITIES")
    for _ in range(rng.randint(1, 6)):
        origin = (rng.uniform(-100, 100) * scale, rng.uniform(-100, 100) * scale)
        layer = rng.choice(["0", "CUT", "CUT", "HOLES", "HIDDEN"])
        on = figure_entities(rng, dxf, layer, rng.choice(colours), origin, scale)
        depth_note(rng, dxf, depth_layer, on)
    for name in blocks:
        for _ in range(rng.randint(1, 3)):
            mirror = -1 if rng.random() < 0.3 else 1
            dxf.add("0", "INSERT", "8", rng.choice(["0", "CUT", "HOLES"]), "62",
                    rng.choice([1, 2, 256]), "2", name, "10", rng.uniform(-80, 80) * scale,
                    "20", rng.uniform(-80, 80) * scale, "41", mirror * rng.choice([1.0, 2.0]),
                    "42", rng.choice([1.0, 1.0, 0.5]), "50", rng.choice([0.0, 90.0, 30.0]))
            if rng.random() < 0.2:
                dxf.add("70", 2, "71", 2, "44", 60.0 * scale, "45", 60.0 * scale)
    if rng.random() < 0.05:
        dxf.add("0", "TEXT", "8", "0", "10", 0.0, "20", 0.0, "40", 2.5, "1", "_OUT=named.nc")
    dxf.add("0", "ENDSEC", "0", "EOF")
    return dxf.text()


def found_drawings():
    drawings = []
    for folder in DRAWING_FOLDERS:
        if folder.is_dir():
            drawings += sorted(p for p in folder.iterdir() if p.suffix.lower() == ".dxf")
    return drawings


# GLib's own log lines (librsvg's warnings when a picture is too large for cairo) begin with
# the process number and the time: the one part of a run that differs from run to run.
GLIB_LOG_PREFIX = re.compile(rb"^\(([^():\n]+):\d+\): ([\w-]+) \*\*: \d\d:\d\d:\d\d\.\d\d\d: ",
                             re.MULTILINE)


# No file of a run grows beyond this: a drawing of thousands of elements cut in thousands of
# passes writes programs of gigabytes, which the comparison would read into memory. Such a
# run ends on SIGXFSZ in both builds, a status like any other.
LARGEST_FILE = 256 * 1024 * 1024


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (LARGEST_FILE, LARGEST_FILE))


def run(folder, environment, program, arguments):
    """One run: its status, stdout and stderr; a timeout is a status of its own."""
    try:
        result = subprocess.run([program] + arguments, cwd=folder, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=RUN_SECONDS, preexec_fn=limit_file_size)
        stderr = GLIB_LOG_PREFIX.sub(rb"(\1:PID): \2 **: TIME: ", result.stderr)
        return (result.returncode, result.stdout, stderr)
    except subprocess.TimeoutExpired:
        return ("timeout", b"", b"")


def write_file(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(content)


def folder_files(folder):
    files = {}
    for root, _folders, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as handle:
                files[os.path.relpath(path, folder)] = handle.read()
    return files


def one_build(build, scratch, inputs, host_arguments):
    """kopa-host of one build in a fresh folder at scratch, then kopa-view on every program it
    wrote; what each printed, and what the folder and TMPDIR held afterwards."""
    shutil.rmtree(scratch, ignore_errors=True)
    work, temporary = os.path.join(scratch, "work"), os.path.join(scratch, "tmp")
    os.makedirs(work)
    os.makedirs(temporary)
    for name, content in inputs.items():
        write_file(os.path.join(work, name), content)
    environment = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": scratch,
                   "TMPDIR": temporary}
    runs = []
    if host_arguments is not None:
        runs.append(("kopa-host", host_arguments,
                     run(work, environment, os.path.join(build, "kopa-host"), host_arguments)))
        programs = sorted(n for n in os.listdir(work)
                          if n not in inputs and os.path.splitext(n)[1].lower() not in
                          NOT_PROGRAMS)
        for program in programs:
            for view_arguments in VIEW_RUNS:
                arguments = [program] + view_arguments
                runs.append(("kopa-view", arguments,
                             run(work, environment, os.path.join(build, "kopa-view"),
                                 arguments)))
    return {"runs": runs, "work": folder_files(work), "tmp": folder_files(temporary)}


def plain_build(build, scratch, program, arguments):
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "tmp"))
    environment = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": scratch,
                   "TMPDIR": os.path.join(scratch, "tmp")}
    return {"runs": [(program, arguments, run(scratch, environment,
                                              os.path.join(build, program), arguments))],
            "tmp": folder_files(os.path.join(scratch, "tmp"))}


def compare(item):
    """Both builds on one work item; the item and both results when they differ."""
    index, builds, scratch_root, kind, payload = item
    scratch = os.path.join(scratch_root, "%05d" % index)
    if kind == "plain":
        results = [plain_build(build, scratch, *payload) for build in builds]
    else:
        drawing_name, drawing_bytes, option_set = payload
        name, arguments, info = option_set
        inputs = {drawing_name: drawing_bytes,
                  "kopa.cfg": MACHINING_INFO[info] or
                  (SOURCE / "examples" / "dxf" / "kopa.cfg").read_bytes()}
        results = [one_build(build, scratch, inputs, [drawing_name] + arguments)
                   for build in builds]
    shutil.rmtree(scratch, ignore_errors=True)
    programs = sum(1 for program, _a, _r in results[0]["runs"] if program == "kopa-view")
    host_status = results[0]["runs"][0][2][0] if kind != "plain" else None
    return (index, kind, payload, results if results[0] != results[1] else None,
            programs // len(VIEW_RUNS) if kind != "plain" else 0, host_status)


def differences(results):
    """Where two results differ, in words."""
    what = []
    old, new = results
    for (program, arguments, old_run), (_p, _a, new_run) in zip(old["runs"], new["runs"]):
        for part, label in enumerate(("status", "stdout", "stderr")):
            if old_run[part] != new_run[part]:
                what.append("%s %s: %s" % (program, " ".join(arguments), label))
    if len(old["runs"]) != len(new["runs"]):
        what.append("the number of programs written")
    for place in ("work", "tmp"):
        names = set(old.get(place, {})) | set(new.get(place, {}))
        what += ["%s/%s" % (place, n) for n in sorted(names)
                 if old.get(place, {}).get(n) != new.get(place, {}).get(n)]
    return what


def keep_difference(keep, count, kind, payload, results):
    folder = os.path.join(keep, "%03d" % count)
    os.makedirs(folder)
    if kind == "plain":
        title = "%s %s" % (payload[0], " ".join(payload[1]))
    else:
        drawing_name, drawing_bytes, (name, arguments, info) = payload
        write_file(os.path.join(folder, drawing_name), drawing_bytes)
        title = "%s, option set %s: kopa-host %s (machining information: %s)" % (
            drawing_name, name, " ".join([drawing_name] + arguments), info)
    with open(os.path.join(folder, "what.txt"), "w") as handle:
        handle.write(title + "\n" + "".join("  differs: %s\n" % w for w in differences(results)))
    for side, result in zip(("old", "new"), results):
        for number, (program, arguments, (status, stdout, stderr)) in enumerate(result["runs"]):
            base = os.path.join(folder, side, "run-%d-%s" % (number, program))
            what_ran = "%s %s\nstatus %s\n" % (program, " ".join(arguments), status)
            write_file(base + ".txt", what_ran.encode())
            write_file(base + ".stdout", stdout)
            write_file(base + ".stderr", stderr)
        for place in ("work", "tmp"):
            for name, content in result.get(place, {}).items():
                write_file(os.path.join(folder, side, place, name), content)
    return title


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--generated", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", default="/tmp/kopa-companions-differential")
    parser.add_argument("--keep-count", type=int, default=20)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--limit", type=int, default=0,
                        help="only the first N drawings (a quick look)")
    options = parser.parse_args()
    builds = [os.path.abspath(options.old), os.path.abspath(options.new)]
    for build in builds:
        for program in ("kopa-host", "kopa-view"):
            if not os.access(os.path.join(build, program), os.X_OK):
                parser.error("%s has no %s" % (build, program))

    drawings = [(p.name, p.read_bytes()) for p in found_drawings()]
    rng = random.Random(options.seed)
    drawings += [("generated-%03d.dxf" % i, generated_drawing(rng))
                 for i in range(options.generated)]
    if options.limit:
        drawings = drawings[:options.limit]
    shutil.rmtree(options.keep, ignore_errors=True)
    os.makedirs(options.keep)
    for name, content in drawings:  # the drawings compared, for a run by hand
        if name.startswith("generated-"):
            write_file(os.path.join(options.keep, "generated", name), content)

    with tempfile.TemporaryDirectory(prefix="kopa-companions-") as scratch_root:
        items = [(i, builds, scratch_root, "plain", run) for i, run in enumerate(PLAIN_RUNS)]
        for drawing in drawings:
            for option_set in OPTION_SETS:
                items.append((len(items), builds, scratch_root, "drawing",
                              (drawing[0], drawing[1], option_set)))
        differing = 0
        programs = 0
        done = 0
        statuses = {}
        with concurrent.futures.ProcessPoolExecutor(options.jobs) as pool:
            for index, kind, payload, results, written, status in pool.map(compare, items,
                                                                             chunksize=4):
                done += 1
                programs += written
                if status is not None:
                    statuses[str(status)] = statuses.get(str(status), 0) + 1
                if results is not None:
                    differing += 1
                    if differing <= options.keep_count:
                        title = keep_difference(options.keep, differing, kind, payload,
                                                results)
                        print("differs: %s (kept in %s/%03d)" % (title, options.keep,
                                                                 differing))
                if done % 500 == 0:
                    print("%d of %d runs compared, %d differ" % (done, len(items), differing),
                          file=sys.stderr)
    print("%d drawings x %d option sets = %d kopa-host runs, %d programs each drawn and checked"
          " %d ways by kopa-view, %d runs without a drawing: %d differ" % (
              len(drawings), len(OPTION_SETS), len(drawings) * len(OPTION_SETS), programs,
              len(VIEW_RUNS), len(PLAIN_RUNS), differing))
    print("statuses of the old build's kopa-host: %s" % ", ".join(
        "%s: %d" % (k, v) for k, v in sorted(statuses.items(), key=lambda kv: kv[0].zfill(8))))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
