#!/usr/bin/python3
"""Measures Debian's dxf2gcode, the program a user would pick instead of kopa-host, on DXF
drawings: the whole-process time of its "Optimize and export" (its route optimisation on),
the share of the drawing's curve length its program cuts, and the XY rapid length of its
program against the reference tour of reference_tour.py (beside this script). With
--kopa-host the same figures for kopa-host's program.

dxf2gcode 20191025 as packaged does not run under Python 3.11: it hands floats to Qt where
Qt wants whole numbers, in gui/routetext.py (a font size) and gui/messagebox.py (a scroll
position). The script copies the package into a private folder under /tmp, makes those two
fixes in the copy only, and removes the folder at the end; nothing is installed or changed
elsewhere. Its command line (-e) never runs the route optimisation, so a small driver calls
the GUI's own actions, optimizeTSP and exportShapes, with Qt's offscreen platform. Its
configuration lives in a private HOME; the one change made there is a single depth pass, so
that each contour is cut once and the cut length compares with the drawing's. With
--tool-diameter D it also turns on its tool-radius offset: its automatic cutter compensation
(outlines outside, holes inside), the tool path computed by dxf2gcode itself rather than left
to the machine's G41/G42, with tool 1 of diameter D; give kopa-host the same diameter in
--kopa-options.

The move counts are the program's cutting moves in the XY plane (its G01, G02 and G03 lines
that move X or Y; plunges and retracts left out).

Lengths in millimetres. The rapid length counts the XY moves of G0 up to the last cutting
move, so dxf2gcode's return to its start point at the end is left out (kopa-host does not
return). Times are the median of --runs runs of the whole process.

    dxf2gcode_peer.py [--runs N] [--tolerance MM] [--tool-diameter MM]
                      [--kopa-host PROGRAM [--kopa-config FILE] [--kopa-options "..."]
                                           [--kopa-switches "-S ..."]]
                      [DXF...]

Without drawings it takes /usr/share/openscad/testdata/dxf/*.dxf. Exits 0 with a note when
dxf2gcode is not installed; never part of make test.
"""

import argparse
import glob
import logging
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_tour  # noqa: E402

PACKAGE = "/usr/lib/python3/dist-packages/dxf2gcode"
MAIN = "/usr/bin/dxf2gcode"
UI_MODULES = ["/usr/lib/python3/dist-packages/dxf2gcode_ui5.py",
              "/usr/lib/python3/dist-packages/dxf2gcode_images5_rc.py"]
DEFAULT_DRAWINGS = "/usr/share/openscad/testdata/dxf/*.dxf"

# The two local fixes: (file in the package, text as packaged, text that runs).
FIXES = [
    ("gui/routetext.py", 'QFont("Arial", 10/self.sc)', 'QFont("Arial", int(10/self.sc))'),
    ("gui/messagebox.py", "setValue(1e9)", "setValue(int(1e9))"),
]

# Loads a drawing, runs the route optimisation and exports, as the GUI's "Optimize and
# export" does; the set-up follows dxf2gcode's own start.
DRIVER = r"""
import sys
import dxf2gcode_main as main
import dxf2gcode.globals.globals as g
from dxf2gcode.globals.config import MyConfig
from dxf2gcode.globals.logger import LoggerClass
from PyQt5.QtWidgets import QApplication

log = LoggerClass(main.logger)
g.config = MyConfig()
log.set_console_handler_loglevel()
log.add_window_logger()
app = QApplication(sys.argv[:1])
from dxf2gcode_ui5 import Ui_MainWindow
from dxf2gcode.gui.canvas2d import MyGraphicsScene, ShapeGUI
main.Ui_MainWindow = Ui_MainWindow
main.MyGraphicsScene = MyGraphicsScene
main.Shape = ShapeGUI
window = main.MainWindow(app)
g.window = window
log.add_window_logger(window.ui.messageBox)
g.quiet = True
window.filename = sys.argv[1]
window.load()
window.optimizeTSP()
sys.exit(window.exportShapes(None, sys.argv[2]))
"""


def set_up_peer(folder):
    """The private copy with its two fixes, the driver and a configuration of one pass."""
    shutil.copytree(PACKAGE, os.path.join(folder, "dxf2gcode"))
    shutil.copy(MAIN, os.path.join(folder, "dxf2gcode_main.py"))
    for module in UI_MODULES:
        shutil.copy(module, folder)
    for name, packaged, fixed in FIXES:
        path = os.path.join(folder, "dxf2gcode", name)
        with open(path, encoding="utf-8") as source:
            text = source.read()
        if packaged not in text:
            raise RuntimeError(f"{name} is not as expected: {packaged!r} missing")
        with open(path, "w", encoding="utf-8") as source:
            source.write(text.replace(packaged, fixed))
    with open(os.path.join(folder, "driver.py"), "w", encoding="utf-8") as driver:
        driver.write(DRIVER)
    os.makedirs(os.path.join(folder, "home"))


def peer_environment(folder):
    environment = dict(os.environ)
    environment.update(HOME=os.path.join(folder, "home"), QT_QPA_PLATFORM="offscreen",
                       PYTHONPATH=folder, PYTHONDONTWRITEBYTECODE="1")
    return environment


def configure_single_pass(folder):
    """dxf2gcode writes its configuration on its first start; then a single depth pass."""
    config = os.path.join(folder, "home", ".config", "dxf2gcode", "config", "config.cfg")
    with open(config, encoding="utf-8") as source:
        text = source.read()
    mill_depth = re.search(r"axis3_mill_depth\s*=\s*(\S+)", text).group(1)
    text = re.sub(r"axis3_slice_depth\s*=\s*\S+", f"axis3_slice_depth = {mill_depth}", text)
    with open(config, "w", encoding="utf-8") as source:
        source.write(text)


def configure_offset(folder, diameter):
    """Its own tool-radius offset on every shape, with tool 1 of the diameter."""
    config = os.path.join(folder, "home", ".config", "dxf2gcode", "config", "config.cfg")
    with open(config, encoding="utf-8") as source:
        text = source.read()
    for key, value in (("automatic_cutter_compensation", "True"),
                       ("done_by_machine", "False")):
        text, changed = re.subn(rf"{key}\s*=\s*\S+", f"{key} = {value}", text)
        if changed != 1:
            raise RuntimeError(f"dxf2gcode's configuration has no single {key}")
    # The first tool's diameter: the first "diameter" after its [[1]] heading.
    text, changed = re.subn(r"(\[\[1\]\][^\[]*?diameter\s*=\s*)\S+", rf"\g<1>{diameter}", text,
                            count=1)
    if changed != 1:
        raise RuntimeError("dxf2gcode's configuration has no tool 1")
    with open(config, "w", encoding="utf-8") as source:
        source.write(text)


def timed_runs(command, runs, **options):
    """The last run's result and the median wall time of all runs, in seconds."""
    times = []
    for _ in range(runs):
        began = time.perf_counter()
        result = subprocess.run(command, capture_output=True, **options)
        times.append(time.perf_counter() - began)
    return result, statistics.median(times)


WORD = re.compile(r"([A-Z])\s*([-+]?(?:\d+\.?\d*|\.\d+))")


def program_lengths(text, integer_scale=1.0, start=(0.0, 0.0)):
    """XY rapid length up to the last cutting move, XY cutting length, and the number of
    cutting moves in the XY plane, of a program.

    integer_scale: what a number written without a decimal point counts (KOPA writes
    thousandths of a millimetre as whole numbers)."""
    x, y = start
    motion = None
    rapid = pending = cut = 0.0
    moves = 0
    for line in text.splitlines():
        line = re.sub(r"\([^)]*\)", "", line.split(";")[0]).upper()
        words = {}
        for letter, value in WORD.findall(line):
            number = float(value) * (1.0 if "." in value else integer_scale)
            if letter == "G":
                if float(value) in (0, 1, 2, 3):
                    motion = int(float(value))
            else:
                words[letter] = number
        if "X" not in words and "Y" not in words:
            continue
        nx, ny = words.get("X", x), words.get("Y", y)
        if motion == 0:
            pending += math.dist((x, y), (nx, ny))
        elif motion == 1:
            rapid, pending = rapid + pending, 0.0
            cut += math.dist((x, y), (nx, ny))
            moves += 1
        elif motion in (2, 3):
            rapid, pending = rapid + pending, 0.0
            cx, cy = x + words.get("I", 0.0), y + words.get("J", 0.0)
            radius = math.hypot(x - cx, y - cy)
            turn = math.atan2(ny - cy, nx - cx) - math.atan2(y - cy, x - cx)
            if motion == 2:
                turn = -turn
            turn %= 2 * math.pi
            if turn < 1e-12:
                turn = 2 * math.pi  # the same end point: a full circle
            cut += radius * turn
            moves += 1
        x, y = nx, ny
    return rapid, cut, moves


def run_kopa_host(program, drawing, config, options, switches, runs):
    """kopa-host in a scratch folder of its own with the machining information file, as a
    user runs it: its status, time and program."""
    with tempfile.TemporaryDirectory(prefix="kopa-peer-") as folder:
        local = os.path.join(folder, os.path.basename(drawing))
        shutil.copy(drawing, local)
        shutil.copy(config, os.path.join(folder, "kopa.cfg"))
        command = [program, local] + options + (["--"] + switches + ["out.nc"] if switches else [])
        nc = os.path.join(folder, "out.nc") if switches else os.path.splitext(local)[0] + ".nc"
        result, seconds = timed_runs(command, runs, cwd=folder)
        text = open(nc, encoding="latin-1").read() if os.path.exists(nc) else ""
        return result.returncode, seconds, text


def ratio(value, reference):
    return value / reference if reference > 0 else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("drawings", nargs="*")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--tolerance", type=float, default=0.01)
    parser.add_argument("--tool-diameter", dest="tool_diameter", type=float,
                        help="dxf2gcode's own tool-radius offset on, with this diameter")
    parser.add_argument("--kopa-host", dest="kopa_host", help="kopa-host to measure as well")
    parser.add_argument("--kopa-config", dest="kopa_config",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                             "dist", "kopa.cfg"),
                        help="its machining information file (default: the example kopa.cfg)")
    parser.add_argument("--kopa-options", dest="kopa_options", default="",
                        help='kopa-host\'s own options, e.g. "--colour-pen 7=1"')
    parser.add_argument("--kopa-switches", dest="kopa_switches", default="",
                        help='the converter switches kopa-host passes, e.g. "-S"')
    args = parser.parse_args()
    logging.getLogger("ezdxf").setLevel(logging.CRITICAL)  # its notes on the files it mends
    if args.kopa_host and os.sep in args.kopa_host:
        args.kopa_host = os.path.abspath(args.kopa_host)  # it runs in a scratch folder
    if not (os.path.isdir(PACKAGE) and os.path.exists(MAIN)):
        print("dxf2gcode is not installed (Debian package dxf2gcode): nothing measured")
        return 0
    drawings = args.drawings or sorted(glob.glob(DEFAULT_DRAWINGS))

    folder = tempfile.mkdtemp(prefix="kopa-dxf2gcode-")
    try:
        set_up_peer(folder)
        environment = peer_environment(folder)
        driver = [sys.executable, os.path.join(folder, "driver.py")]
        scratch = os.path.join(folder, "out.ngc")
        subprocess.run(driver + [drawings[0], scratch], capture_output=True, env=environment,
                       cwd=folder)
        configure_single_pass(folder)
        if args.tool_diameter:
            configure_offset(folder, args.tool_diameter)

        rows = []
        for drawing in drawings:
            row = {"name": os.path.basename(drawing)}
            try:
                pieces, row["length"] = reference_tour.pieces_from_dxf(drawing)
            except Exception as error:  # ezdxf cannot read it either: no reference
                print(f"{row['name']}: not measured, ezdxf cannot read it: {error}")
                continue
            contours = reference_tour.find_contours(pieces, args.tolerance)
            row["contours"] = len(contours)
            row["reference"], _ = reference_tour.reference_tour(contours, (0.0, 0.0))
            if os.path.exists(scratch):
                os.remove(scratch)
            result, row["peer time"] = timed_runs(driver + [drawing, scratch], args.runs,
                                                  env=environment, cwd=folder)
            program = open(scratch, encoding="latin-1").read() if os.path.exists(scratch) else ""
            row["peer status"] = result.returncode
            if "RecursionError" in result.stderr.decode("utf-8", "replace"):
                row["peer status"] = "RecursionError"
            row["peer rapid"], row["peer cut"], row["peer moves"] = program_lengths(program)
            if args.kopa_host:
                status, row["kopa time"], text = run_kopa_host(
                    args.kopa_host, drawing, args.kopa_config, args.kopa_options.split(),
                    args.kopa_switches.split(), args.runs)
                row["kopa status"] = status
                row["kopa rapid"], row["kopa cut"], row["kopa moves"] = program_lengths(
                    text, integer_scale=0.001)
            rows.append(row)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    report(rows, bool(args.kopa_host))
    return 0


def report(rows, with_kopa):
    heading = ["drawing", "contours", "length", "peer s", "peer cut %", "peer rapid",
               "reference", "peer/ref", "peer moves"]
    if with_kopa:
        heading += ["kopa s", "kopa cut %", "kopa rapid", "kopa/ref", "peer/kopa time",
                    "kopa moves"]
    print("\t".join(heading))
    for row in rows:
        cells = [row["name"], str(row["contours"]), f"{row['length']:.3f}",
                 f"{row['peer time']:.3f}" + ("" if row["peer status"] == 0 else f" ({row['peer status']})"),
                 f"{100 * ratio(row['peer cut'], row['length']):.1f}",
                 f"{row['peer rapid']:.3f}", f"{row['reference']:.3f}",
                 f"{ratio(row['peer rapid'], row['reference']):.3f}", str(row["peer moves"])]
        if with_kopa:
            cells += [f"{row['kopa time']:.3f}" + ("" if row["kopa status"] == 0 else f" ({row['kopa status']})"),
                      f"{100 * ratio(row['kopa cut'], row['length']):.1f}",
                      f"{row['kopa rapid']:.3f}", f"{ratio(row['kopa rapid'], row['reference']):.3f}",
                      f"{ratio(row['peer time'], row['kopa time']):.1f}", str(row["kopa moves"])]
        print("\t".join(cells))

    def summary(label, key):
        ratios = [ratio(r[key], r["reference"]) for r in several if r["reference"] > 0]
        total = ratio(sum(r[key] for r in several), sum(r["reference"] for r in several))
        if ratios:
            print(f"{label} rapid / reference on {len(ratios)} multi-contour drawings: "
                  f"median {statistics.median(ratios):.3f}, sum {total:.3f}")

    times = [r["peer time"] for r in rows]
    if times:
        print(f"peer whole-process time: median {statistics.median(times):.3f} s, "
              f"{min(times):.3f} to {max(times):.3f} s over {len(times)} drawings")
    several = [r for r in rows if r["contours"] > 1]
    summary("peer", "peer rapid")
    if with_kopa:
        kopa_times = [r["kopa time"] for r in rows]
        print(f"kopa-host whole-process time: median {statistics.median(kopa_times):.3f} s; "
              f"peer / kopa-host median {statistics.median(ratio(r['peer time'], r['kopa time']) for r in rows):.1f}")
        summary("kopa-host", "kopa rapid")


if __name__ == "__main__":
    sys.exit(main())
