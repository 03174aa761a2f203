#!/usr/bin/python3
"""Runs two builds of the converter on the same random drawings and switch sets and compares
everything they leave behind: the exit status, the console bytes, and every file of the folder
(the NC program, the write-back jwc_temp.txt, kopa.$$2, kopa_tmp.$$$) byte for byte.

    bench/differential_run.py OLD_KOPA NEW_KOPA [--drawings N] [--seed S] [--keep DIR]
                              [--full-disk]

A restructuring that must not change any output byte is checked by building the converter of
the commit before it once, keeping the binary, and running this script against the new one.
The first differences are kept in --keep (default /tmp/kopa-differential) for inspection.

--full-disk adds for every drawing a deep one, closed polygons with depths of hundreds or
thousands of passes under -Z, and runs it twice: whole, and on a disk that fills up, under a
file size limit somewhere below the size of its program, with the signal of the limit ignored,
so that every file takes the bytes up to the limit and no more. Where each build stops and what
it leaves are compared as well.
"""

import argparse
import math
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

SECTIONS_COMMON = {
    1: ["0.01"],
    4: ["%", "O0001", "G00}"],
    5: ["10"],
    6: ["2"],
    8: [""],
    98: ["M30"],
}


def machining_info(rng):
    """A machining information file with every section the drawing may ask for, now and then
    one left out so that the error paths are compared too."""
    sections = dict(SECTIONS_COMMON)
    sections[1] = [rng.choice(["0.01", "0.001", "0.1", "1.0", "0.05"])]
    sections[4] = rng.choice([["%", "O0001", "G00}"], ["G90 G00}"], ["O0002", ""]])
    for pen in range(1, 10):
        base = pen * 10
        sections[base + 1] = rng.choice([["M03"], ["T%02d" % pen, "M03"], [""]])
        sections[base + 3] = rng.choice([[" F300"], [""], [" F150}"]])
        sections[base + 4] = [rng.choice([" F100", " F50", ""])]
        sections[base + 5] = [rng.choice([" F500", " F600", ""])]
        sections[base + 6] = [rng.choice(["-1.5", "-2", "-0.7", "-3"])]
        sections[base + 8] = rng.choice([["M05"], [""]])
    sections[8] = [""]
    sections[991] = ["M03"]
    if rng.random() < 0.05:
        del sections[rng.choice(sorted(sections))]
    lines = ["KOPA differential run"]
    for code in sorted(sections):
        header = "##99##" if code == 991 else "##%d##" % code
        lines.append(header)
        lines.append("{")
        lines.extend(sections[code])
        lines.append("}")
    return "\r\n".join(lines) + "\r\n"


def number(rng, value):
    form = rng.random()
    if form < 0.6:
        return "%.3f" % value
    if form < 0.9:
        return repr(round(value, rng.randint(0, 12)))
    return "%.15g" % value


def drawing(rng):
    """A drawing of a few contours of lines and arcs, in scrambled slot order and direction,
    with gaps, pens, line types and depth notes; now and then something malformed."""
    scale = rng.choice([1, 10, 100, 1000, 0.01])
    out = ["hq", "hk 0", "hs " + " ".join(["1"] * 16)]
    if rng.random() < 0.8:
        out.append("lg%x" % rng.randint(0, 15))
    out.append("hcw " + " ".join(["2.5"] * 10))
    out.append("hcd " + " ".join(["0.5"] * 10))
    ox, oy = rng.uniform(-50, 50) * scale, rng.uniform(-50, 50) * scale
    out.append("hp1   %s %s" % (number(rng, ox), number(rng, oy)))
    start = (rng.uniform(-100, 100) * scale, rng.uniform(-100, 100) * scale)
    out.append("hp2   %s %s" % (number(rng, start[0]), number(rng, start[1])))
    out.append("hp3   %s %s" % (number(rng, start[0]), number(rng, start[1] - 20 * scale)))
    records = []
    notes = []
    point = start
    for _contour in range(rng.randint(0, 4)):
        pen = rng.choice([1, 1, 1, 2, 0, 7, 9])
        first = point
        pieces = rng.randint(1, 12)
        for index in range(pieces):
            closing = index == pieces - 1 and pieces > 2 and rng.random() < 0.5
            if rng.random() < 0.35:
                radius = rng.uniform(1, 40) * scale
                angle = rng.uniform(0, 360)
                centre = (point[0] - radius * math.cos(math.radians(angle)),
                          point[1] - radius * math.sin(math.radians(angle)))
                sweep = rng.uniform(10, 300)
                clockwise = rng.random() < 0.5
                end_angle = angle - sweep if clockwise else angle + sweep
                end = (centre[0] + radius * math.cos(math.radians(end_angle)),
                       centre[1] + radius * math.sin(math.radians(end_angle)))
                a, b = (end_angle, angle) if clockwise else (angle, end_angle)
                records.append((pen, 1, "ci %s %s %s %s %s 1 0" % (
                    number(rng, centre[0]), number(rng, centre[1]), number(rng, radius),
                    number(rng, a % 360), number(rng, b % 360))))
                last_centre = centre
            else:
                end = first if closing else (point[0] + rng.uniform(-60, 60) * scale,
                                             point[1] + rng.uniform(-60, 60) * scale)
                if rng.random() < 0.08:  # a gap the window may or may not bridge
                    end = (end[0] + rng.uniform(-0.02, 0.02), end[1])
                a, b = (end, point) if rng.random() < 0.4 else (point, end)
                records.append((pen, 1, " %s %s %s %s" % (number(rng, a[0]), number(rng, a[1]),
                                                           number(rng, b[0]), number(rng, b[1]))))
                last_centre = None
            point = end
        note_at = last_centre if last_centre is not None and rng.random() < 0.7 else point
        if rng.random() < 0.9:
            height = rng.choice([0, 0, 1, 0.5])
            depth = rng.choice([-3, -5, -4.5, -1, -0.3, 2])
            notes.append('c2 %s %s 1 0 "%s,%s' % (number(rng, note_at[0]),
                                                 number(rng, note_at[1]), height, depth))
        # a rapid move on to the next contour
        nxt = (point[0] + rng.uniform(-80, 80) * scale, point[1] + rng.uniform(-80, 80) * scale)
        if rng.random() < 0.8:
            records.append((pen, 2, " %s %s %s %s" % (number(rng, point[0]), number(rng, point[1]),
                                                       number(rng, nxt[0]), number(rng, nxt[1]))))
        point = nxt
    rng.shuffle(records) if rng.random() < 0.7 else None
    pen_now, type_now = None, None
    if rng.random() < 0.1:
        records.insert(0, (None, None, " 0 0 1 1"))
    for pen, line_type, text in records:
        if line_type is not None and line_type != type_now:
            out.append("lt%d" % line_type)
            type_now = line_type
        if pen is not None and pen != pen_now:
            out.append("lc%d" % pen)
            pen_now = pen
        out.append(text)
    out.extend(notes)
    if rng.random() < 0.05:
        out.append('ch 0 0 1 0 "_OUT=named.nc')
    if rng.random() < 0.03:
        out.append(" 1e39 0 0 0")
    return "\r\n".join(out) + "\r\n"


def deep_drawing(rng):
    """One or two closed polygons of up to 300 sides in scrambled slot order, joined by a rapid
    line, each with its depth note on its start point and a depth of hundreds or thousands of
    passes: a program of up to a few megabytes."""
    out = ["hq", "hp1   0 0", "hp2   100 0", "hp3   0 -150"]
    cutting, rapid, notes = [], [], []
    for contour in range(rng.randint(1, 2)):
        pen = rng.choice([1, 2])
        sides = rng.randint(3, 300)
        radius = 100.0 - 40 * contour  # centred on the origin, starting on the x axis
        corners = [(radius * math.cos(2 * math.pi * i / sides),
                    radius * math.sin(2 * math.pi * i / sides)) for i in range(sides)]
        corners[0] = (radius, 0.0)
        for i in range(sides):
            a, b = corners[i], corners[(i + 1) % sides]
            cutting.append((pen, " %.6f %.6f %.6f %.6f" % (a[0], a[1], b[0], b[1])))
        notes.append('c2 %.6f 0 1 0 "0,%s' % (radius, rng.choice([-200, -700, -1500, -3000])))
        if contour == 1:
            rapid.append((pen, " 100 0 60 0"))
    rng.shuffle(cutting)
    for line_type, records in (("lt1", cutting), ("lt2", rapid)):
        if records:
            out.append(line_type)
        for pen, text in records:
            out += ["lc%d" % pen, text]
    return "\r\n".join(out + notes) + "\r\n"


SWITCHES = ["-N", "-S", "-I", "-M", "-M1", "-M2", "-M3", "-J", "-G", "-D1", "-D2", "-Z", "-E",
            "-K", "-S2", "-Cother.cfg"]


def switch_set(rng):
    chosen = [s for s in SWITCHES if rng.random() < 0.18]
    if rng.random() < 0.3:
        chosen.append("-Z")
    if rng.random() < 0.02:
        chosen.append("-X")
    if "-Z" in chosen and rng.random() < 0.85:  # mostly not the refused combinations
        chosen = [s for s in chosen if s not in ("-I", "-G", "-D1", "-D2")]
    if "-G" in chosen and "-I" in chosen and rng.random() < 0.85:
        chosen.remove("-I")
    rng.shuffle(chosen)
    return chosen


def run_in(folder, binary, arguments, file_size_limit=None):
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, resource.RLIM_INFINITY))
    result = subprocess.run([binary] + arguments, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                            preexec_fn=limit_file_size if file_size_limit is not None else None)
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as handle:
            files[name] = handle.read()
    return result.returncode, result.stdout, files


def run_both(scratch, binaries, inputs, arguments, file_size_limit=None):
    results = []
    for side, binary in zip(("old", "new"), binaries):
        folder = os.path.join(scratch, side)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, content in inputs.items():
            with open(os.path.join(folder, name), "wb") as handle:
                handle.write(content)
        results.append(run_in(folder, os.path.abspath(binary), arguments, file_size_limit))
    return results


def report(results, inputs, arguments, keep, what_run):
    """Keeps the inputs of a drawing whose runs differ and says where they differ."""
    shutil.rmtree(keep, ignore_errors=True)
    os.makedirs(keep)
    for name, content in inputs.items():
        with open(os.path.join(keep, name), "wb") as handle:
            handle.write(content)
    with open(os.path.join(keep, "args"), "w") as handle:
        handle.write(" ".join(arguments) + "\n")
    what = [k for i, k in enumerate(("status", "console")) if results[0][i] != results[1][i]]
    names = set(results[0][2]) | set(results[1][2])
    what += [n for n in sorted(names) if results[0][2].get(n) != results[1][2].get(n)]
    print("%s (%s): differs in %s" % (what_run, " ".join(arguments), ", ".join(what)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--drawings", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", default="/tmp/kopa-differential")
    parser.add_argument("--full-disk", action="store_true")
    options = parser.parse_args()

    rng = random.Random(options.seed)
    disk = random.Random(options.seed + 1) if options.full_disk else None
    binaries = (options.old, options.new)
    differences = 0
    statuses = {}
    with tempfile.TemporaryDirectory(prefix="kopa-differential-") as scratch:
        for index in range(options.drawings):
            inputs = {"jwc_temp.txt": drawing(rng).encode(),
                      "kopa.cfg": machining_info(rng).encode()}
            inputs["other.cfg"] = machining_info(rng).encode()
            if rng.random() < 0.2:
                inputs["out.nc"] = b"an older program\r\n"
            arguments = switch_set(rng) + [rng.choice(["out.nc", "OUT.NC", "prog.nc"])]
            results = run_both(scratch, binaries, inputs, arguments)
            statuses[results[0][0]] = statuses.get(results[0][0], 0) + 1
            runs = [("drawing %d" % index, inputs, arguments, results)]
            if disk is not None:
                deep = dict(inputs, **{"jwc_temp.txt": deep_drawing(disk).encode()})
                deep_arguments = ["-Z"] + [s for s in ("-N", "-J") if disk.random() < 0.4]
                deep_arguments.append("out.nc")
                whole = run_both(scratch, binaries, deep, deep_arguments)
                written = len(whole[0][2].get("out.nc", b""))
                limit = disk.randint(0, written + 1000)
                runs.append(("deep drawing %d" % index, deep, deep_arguments, whole))
                runs.append(("deep drawing %d, files up to %d bytes" % (index, limit), deep,
                             deep_arguments,
                             run_both(scratch, binaries, deep, deep_arguments, limit)))
            for what_run, run_inputs, run_arguments, pair in runs:
                if pair[0] == pair[1]:
                    continue
                differences += 1
                if differences <= 20:
                    keep = os.path.join(options.keep, what_run.replace(" ", "-").replace(",", ""))
                    report(pair, run_inputs, run_arguments, keep, what_run)
            if (index + 1) % 500 == 0:
                print("%d drawings compared, %d differ" % (index + 1, differences),
                      file=sys.stderr)
    print("%d drawings compared%s, %d differ; statuses of the old build: %s" % (
        options.drawings, " (and as many deep ones, whole and on a disk that fills up)"
        if disk else "", differences,
        ", ".join("%d: %d" % (k, v) for k, v in sorted(statuses.items()))))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
