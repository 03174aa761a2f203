"""An NC program as LinuxCNC's own interpreter reads it (Debian's linuxcnc-uspace: `rs274 -g`
prints the canonical machine calls), and the checks a machinist makes on what it would do.

The interpreter is an independent reader: the tests never restate its rules, they ask it.

    reading = read_with_linuxcnc(path)     # None when rs274 is not installed
    reading.errors                         # its error messages, with the block it stopped at
    problems = machining_problems(reading, stock_top=0, safe_z=5, depth=3)
"""

import math
import os
import re
import shutil
import subprocess
import tempfile

RS274 = "rs274"

# "   12 N..... STRAIGHT_FEED(1.0000, 2.0000, -1.0000, 0.0000, 0.0000, 0.0000)"
CALL = re.compile(r"^\s*\d+\s+N\S*\s+([A-Z_0-9]+)\((.*)\)\s*$")


class Move:
    """One motion of the tool: kind is "rapid", "feed" or "arc"; ends in millimetres."""

    def __init__(self, kind, start, end, centre=None, turn=0):
        self.kind = kind
        self.start = start
        self.end = end
        self.centre = centre  # arcs in the XY plane: (x, y)
        self.turn = turn  # arcs: rs274's rotation, negative clockwise


class Reading:
    def __init__(self):
        self.errors = []
        self.calls = []  # (name, arguments as text)
        self.moves = []
        self.metric = None  # True after G21, False after G20
        self.spindle_started_before_feed = None
        self.program_end_last = False


def _numbers(arguments):
    values = []
    for field in arguments.split(","):
        try:
            values.append(float(field))
        except ValueError:
            values.append(None)
    return values


def available():
    return shutil.which(RS274) is not None


def read_with_linuxcnc(path, timeout=60):
    """What LinuxCNC's interpreter makes of the program at path; None without rs274."""
    if not available():
        return None
    # Its home is a folder of this reading alone: it keeps its tool table in a file there, which
    # readings running at the same time would write over. The table holds tools 1 to 99, so
    # that a tool change is read, not refused.
    with tempfile.TemporaryDirectory(prefix="kopa-rs274-") as home:
        with open(os.path.join(home, "tools.tbl"), "w", encoding="ascii") as table:
            table.writelines("T%d P%d D6 Z0 ;\n" % (tool, tool) for tool in range(1, 100))
        run = subprocess.run([RS274, "-t", "tools.tbl", "-g", os.path.abspath(path)],
                             stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=timeout, cwd=home,
                             env=dict(os.environ, HOME=home))
    reading = Reading()
    lines = run.stdout.decode("latin-1").splitlines() + run.stderr.decode("latin-1").splitlines()
    position = (0.0, 0.0, 0.0)
    spindle_on = False
    for line in lines:
        match = CALL.match(line)
        if not match:
            if line.strip() and line.strip() != "executing":
                reading.errors.append(line.strip())
            continue
        name, arguments = match.group(1), match.group(2)
        reading.calls.append((name, arguments))
        if name == "USE_LENGTH_UNITS":
            reading.metric = "MM" in arguments
        elif name.startswith("START_SPINDLE"):
            spindle_on = True
        elif name == "STOP_SPINDLE_TURNING":
            spindle_on = False
        elif name in ("STRAIGHT_TRAVERSE", "STRAIGHT_FEED"):
            x, y, z = _numbers(arguments)[:3]
            end = (x, y, z)
            kind = "rapid" if name == "STRAIGHT_TRAVERSE" else "feed"
            reading.moves.append(Move(kind, position, end))
            position = end
        elif name == "ARC_FEED":
            values = _numbers(arguments)
            end = (values[0], values[1], values[5])
            reading.moves.append(Move("arc", position, end, (values[2], values[3]),
                                      int(values[4])))
            position = end
        if name in ("STRAIGHT_FEED", "ARC_FEED") and reading.spindle_started_before_feed is None:
            reading.spindle_started_before_feed = spindle_on
    # After the program end the interpreter only resets itself.
    names = [name for name, _ in reading.calls]
    if "PROGRAM_END" in names:
        after = names[len(names) - 1 - names[::-1].index("PROGRAM_END") + 1:]
        reading.program_end_last = all(name in ("ON_RESET",) for name in after)
    return reading


def _arc_extent(move):
    """The XY bounds of an arc, its quadrant points included."""
    cx, cy = move.centre
    radius = math.hypot(move.start[0] - cx, move.start[1] - cy)
    xs = [move.start[0], move.end[0]]
    ys = [move.start[1], move.end[1]]
    begin = math.atan2(move.start[1] - cy, move.start[0] - cx)
    finish = math.atan2(move.end[1] - cy, move.end[0] - cx)
    counter_clockwise = move.turn > 0
    sweep = (finish - begin) if counter_clockwise else (begin - finish)
    sweep %= 2 * math.pi
    if sweep == 0:
        sweep = 2 * math.pi
    for quarter in range(4):
        angle = quarter * math.pi / 2
        offset = ((angle - begin) if counter_clockwise else (begin - angle)) % (2 * math.pi)
        if offset <= sweep:
            xs.append(cx + radius * math.cos(angle))
            ys.append(cy + radius * math.sin(angle))
    return min(xs), min(ys), max(xs), max(ys)


def cut_extent(reading):
    """The XY bounds of the cutting moves (feeds and arcs), or None without any."""
    bounds = None
    for move in reading.moves:
        if move.kind == "rapid":
            continue
        if move.kind == "arc":
            box = _arc_extent(move)
        else:
            box = (min(move.start[0], move.end[0]), min(move.start[1], move.end[1]),
                   max(move.start[0], move.end[0]), max(move.start[1], move.end[1]))
        if bounds is None:
            bounds = box
        else:
            bounds = (min(bounds[0], box[0]), min(bounds[1], box[1]), max(bounds[2], box[2]),
                      max(bounds[3], box[3]))
    return bounds


def machining_problems(reading, safe_z=None, depth=None, stock_top=0.0, tolerance=1e-6):
    """What a machinist would refuse in the reading, one line each; empty when it is sound.

    safe_z: every XY rapid at or above it; depth: the deepest cut reaches stock_top - depth.
    """
    problems = ["the interpreter: " + error for error in reading.errors]
    if reading.metric is not True:
        problems.append("the program does not set millimetres (G21)")
    if not reading.program_end_last:
        problems.append("the program end is not the last thing the program does")
    if reading.spindle_started_before_feed is False:
        problems.append("the first feed move comes before the spindle starts")
    deepest = None
    for number, move in enumerate(reading.moves, 1):
        moves_xy = (abs(move.end[0] - move.start[0]) > tolerance
                    or abs(move.end[1] - move.start[1]) > tolerance)
        if move.kind == "rapid" and moves_xy and safe_z is not None:
            low = min(move.start[2], move.end[2])
            if low < safe_z - tolerance:
                problems.append("move %d: a rapid XY move at Z%.4f, below the safe height %.4f"
                                % (number, low, safe_z))
        if move.kind != "rapid":
            low = min(move.start[2], move.end[2])
            deepest = low if deepest is None else min(deepest, low)
    if depth is not None:
        wanted = stock_top - depth
        if deepest is None or abs(deepest - wanted) > 0.001:
            problems.append("the cut reaches Z%s, not the depth asked for (Z%.4f)"
                            % ("(none)" if deepest is None else "%.4f" % deepest, wanted))
    return problems


SKIPPED = 77  # the exit status of a skipped test


def run_drawing_check(check, usage, arguments, programs=1):
    """The main of a test that draws with python3-ezdxf and reads back with rs274:
    check(the `programs` program paths of arguments: kopa-host's, then kopa-view's) gives the
    failures; skipped where either is missing. Returns the exit status."""
    import sys
    if len(arguments) != programs:
        sys.stderr.write(usage)
        return 2
    try:
        import ezdxf  # noqa: F401
    except ImportError:
        print("python3-ezdxf is not installed: skipped")
        return SKIPPED
    if not available():
        print("rs274 (linuxcnc-uspace) is not installed: skipped")
        return SKIPPED
    failures = check(*arguments)
    for failure in failures:
        print(failure)
    return 1 if failures else 0
