#!/usr/bin/python3
"""kopa-host's drilled holes read back by LinuxCNC's own interpreter (Debian's linuxcnc-uspace):
a plate drawn with python3-ezdxf, with four circles of a 3 mm drill (one drawn 0.03 mm
large, one with a depth note of its own), one of the 5 mm drill that the machine profile's
pen 3 is (sections 32 and 37), a larger circle that is milled, inside an outline. Converted
for linuxcnc with G81, with G83 (--peck), and for grbl, which has no canned cycles. Checked:
no interpreter error, each hole drilled once at its centre from the approach plane down to
its depth plus the drill's point and the breakthrough, all before the outline and the large
circle are milled; the Grbl program makes LinuxCNC's very cycle moves in G00 and G01; with
--bore helix the large circle bored by helical arcs, no turn deeper than the profile's step,
down to the depth and once round level there; with the tool's offset and leads the same
holes drilled; the report's exact lines.

    host_holes_linuxcnc_test.py KOPA-HOST

Exit status 0 when it passes, 1 when it fails, 77 (a skipped test) without ezdxf or rs274.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import linuxcnc_reading  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEPTH = 3.0
NOTE_DEPTH = 1.5
APPROACH = 2.0  # section 6 of the profiles, above the top at 0
SAFE_Z = 10.0  # section 5 of the profiles
PECK = 1.5
STEP = 1.0  # section n6 of the profiles
TOLERANCE = 1e-3
SMALL = [(8, 8), (52, 8), (52, 32), (8, 32)]  # 3 mm; the last one drawn 3.03 mm
NOTED = (52, 32)  # the one with a depth note of its own
LARGE = (30, 20)  # 5 mm
MILLED = (30, 30)  # 8 mm, no drill of its size


def bottom(depth, diameter):
    """The cut's depth, the drill's point (0.3 D) and the breakthrough (0.5 mm)."""
    return -depth - 0.3 * diameter - 0.5


EXPECTED_HOLES = sorted(
    [(x, y, bottom(NOTE_DEPTH if (x, y) == NOTED else DEPTH, 3.0)) for x, y in SMALL]
    + [(LARGE[0], LARGE[1], bottom(DEPTH, 5.0))])


def write_plate(path):
    import ezdxf
    drawing = ezdxf.new()
    drawing.header["$INSUNITS"] = 4  # millimetres
    drawing.layers.add("DEPTH")
    space = drawing.modelspace()
    space.add_lwpolyline([(0, 0), (60, 0), (60, 40), (0, 40)], close=True,
                         dxfattribs={"color": 1})
    for index, centre in enumerate(SMALL):
        space.add_circle(centre, 1.515 if index == 3 else 1.5, dxfattribs={"color": 1})
    space.add_text("0,-%g" % NOTE_DEPTH, dxfattribs={"layer": "DEPTH", "height": 2.5,
                                                      "insert": NOTED})
    space.add_circle(LARGE, 2.5, dxfattribs={"color": 1})
    space.add_circle(MILLED, 4, dxfattribs={"color": 1})
    drawing.saveas(path)


def profile_with_drill(machine, folder):
    """The shipped profile with pen 3's tool given: a 5 mm drill."""
    with open(os.path.join(SOURCE, "dist", "machines", machine + ".cfg"), "rb") as file:
        text = file.read().decode("ascii")
    commented = "'##32##\r\n'{\r\n'3\r\n'}\r\n'##37##\r\n'{\r\n'mill\r\n'}"
    if commented not in text:
        commented = commented.replace("\r\n", "\n")
    if commented not in text:
        raise RuntimeError("the %s profile gives pen 3's tool otherwise" % machine)
    newline = "\r\n" if "\r\n" in commented else "\n"
    given = newline.join(["##32##", "{", "5", "}", "##37##", "{", "drill", "}"])
    path = os.path.join(folder, machine + "-drill.cfg")
    with open(path, "wb") as file:
        file.write(text.replace(commented, given).encode("ascii"))
    return path


def drilling(reading):
    """The holes as the interpreter drills them: each feed straight down, with the index of
    its move, grouped by where it is; and the index of the first move that cuts in XY."""
    downs = {}
    first_cut = None
    for number, move in enumerate(reading.moves):
        moves_xy = (abs(move.end[0] - move.start[0]) > TOLERANCE
                    or abs(move.end[1] - move.start[1]) > TOLERANCE)
        if move.kind != "rapid" and moves_xy and first_cut is None:
            first_cut = number
        if move.kind == "feed" and not moves_xy and move.end[2] < move.start[2] - TOLERANCE:
            downs.setdefault((round(move.end[0], 3), round(move.end[1], 3)), []).append(
                (number, move))
    return downs, first_cut


def run_case(host, folder, name, machine, options):
    """The program of a run, its reading and the run's output; failures as text."""
    program = name + ".nc"
    run = subprocess.run(
        [host, "plate.dxf", "--machine", profile_with_drill(machine, folder), "--depth",
         "%g" % DEPTH, "--drill", "3=2"] + options + ["--", program],
        cwd=folder, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    if run.returncode != 0:
        return None, None, run, ["%s: kopa-host ended with %d: %s"
                                 % (name, run.returncode, run.stderr.decode())]
    with open(os.path.join(folder, program), "rb") as file:
        text = file.read().decode("ascii")
    reading = linuxcnc_reading.read_with_linuxcnc(os.path.join(folder, program))
    failures = ["%s: %s" % (name, problem)
                for problem in linuxcnc_reading.machining_problems(reading, safe_z=SAFE_Z)]
    return text, reading, run, failures


def check_holes(name, reading, peck):
    failures = []
    downs, first_cut = drilling(reading)
    holes = []
    for (x, y), feeds in downs.items():
        if (x, y) not in [(hx, hy) for hx, hy, _ in EXPECTED_HOLES]:
            continue
        holes.append((x, y, round(min(move.end[2] for _, move in feeds), 4)))
        if first_cut is not None and any(number > first_cut for number, _ in feeds):
            failures.append("%s: the hole at %g,%g is drilled after a contour is milled"
                            % (name, x, y))
        starts = [move.start[2] for _, move in feeds]
        if peck is None and (len(feeds) != 1 or abs(starts[0] - APPROACH) > TOLERANCE):
            failures.append("%s: the hole at %g,%g is not one feed down from Z%g: %s"
                            % (name, x, y, APPROACH, starts))
        if peck is not None and (len(feeds) < 2 or any(
                move.start[2] - move.end[2] > peck + 0.26 for _, move in feeds)):
            failures.append("%s: the hole at %g,%g is not drilled in pecks of %g"
                            % (name, x, y, peck))
    holes.sort()
    wanted = [(x, y, round(z, 4)) for x, y, z in EXPECTED_HOLES]
    if holes != wanted:
        failures.append("%s: holes drilled %s, not %s" % (name, holes, wanted))
    # The 8 mm circle is milled round, not drilled.
    arcs = [move for move in reading.moves
            if move.kind == "arc" and abs(move.centre[0] - MILLED[0]) < TOLERANCE
            and abs(move.centre[1] - MILLED[1]) < TOLERANCE]
    if not arcs:
        failures.append("%s: the 8 mm circle is not milled" % name)
    return failures


REPORT = ["kopa-host: drilled 3.000 mm \u00d7 4 \u2192 pen 2",
          "kopa-host: drilled 5.000 mm \u00d7 1 \u2192 pen 3"]


def check_bore(reading):
    """The 8 mm circle's helix: its arcs in order, each at most half a step down."""
    failures = []
    arcs = [move for move in reading.moves
            if move.kind == "arc" and abs(move.centre[0] - MILLED[0]) < TOLERANCE
            and abs(move.centre[1] - MILLED[1]) < TOLERANCE]
    drops = [arc.start[2] - arc.end[2] for arc in arcs]
    if not arcs or any(drop < -TOLERANCE or drop > STEP / 2 + TOLERANCE for drop in drops):
        failures.append("bore: the helix goes down %s" % drops)
    elif abs(arcs[0].start[2]) > TOLERANCE or abs(arcs[-1].end[2] + DEPTH) > TOLERANCE:
        failures.append("bore: the helix runs from Z%g to Z%g, not from the top to the depth"
                        % (arcs[0].start[2], arcs[-1].end[2]))
    elif len([drop for drop in drops if abs(drop) < TOLERANCE]) != 2:
        failures.append("bore: not one level turn at the depth: %s" % drops)
    return failures


def check(host):
    host = os.path.abspath(host)
    failures = []
    with tempfile.TemporaryDirectory(prefix="kopa-host-holes-") as folder:
        write_plate(os.path.join(folder, "plate.dxf"))
        readings = {}
        for name, machine, options, peck, cycle in [
                ("g81", "linuxcnc", [], None, "G81"),
                ("g83", "linuxcnc", ["--peck", "%g" % PECK], PECK, "G83"),
                ("grbl", "grbl", [], None, None),
                ("grbl-peck", "grbl", ["--peck", "%g" % PECK], PECK, None),
                ("bore", "linuxcnc", ["--bore", "helix"], None, "G81"),
                # The tool's offset and leads leave the drilled circles as drawn.
                ("offset", "linuxcnc", ["--tool-diameter", "2", "--lead-in", "1"], None, "G81")]:
            text, reading, run, problems = run_case(host, folder, name, machine, options)
            failures += problems
            if reading is None:
                continue
            readings[name] = reading
            failures += check_holes(name, reading, peck)
            # The cycles used, and G80 as a block of its own after them.
            cycles = [code for code in ("G81", "G83") if code in text]
            cycles += ["G80"] if "G80" in text.splitlines() else []
            wanted = [] if cycle is None else [cycle, "G80"]
            if cycles != wanted:
                failures.append("%s: the program has %s, not %s" % (name, cycles, wanted))
            lines = [line for line in run.stdout.decode().splitlines()
                     if "drilled" in line or "bored" in line]
            report = REPORT + (["kopa-host: bored by a helix: 1 circle"] if name == "bore" else [])
            if lines != report:
                failures.append("%s: reported %s, not %s" % (name, lines, report))
            if name == "bore":
                failures += check_bore(reading)
        # Without cycles the program makes LinuxCNC's own cycle moves.
        for cycles, plain in (("g81", "grbl"), ("g83", "grbl-peck")):
            if cycles not in readings or plain not in readings:
                continue
            holes = {(x, y) for x, y, _ in EXPECTED_HOLES}

            def drilling_moves(reading):
                return [(move.kind, tuple(round(value, 3) for value in move.end))
                        for move in reading.moves if (round(move.end[0], 3),
                                                      round(move.end[1], 3)) in holes]

            if drilling_moves(readings[cycles]) != drilling_moves(readings[plain]):
                failures.append("%s: the drilling moves are not those of %s's cycles"
                                % (plain, cycles))
    return failures


if __name__ == "__main__":
    sys.exit(linuxcnc_reading.run_drawing_check(check, __doc__, sys.argv[1:]))
