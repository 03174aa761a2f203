#!/usr/bin/env python3
"""Fails when a library of tools/ depends on one it must never depend on.

Each folder of tools/ is one library. The arrows are read from the include lines of its
sources (its unit tests left out: they may use anything) and from the target_link_libraries
lines of its CMakeLists.txt files (test executables left out). Never present:
  geometry -> anything;
  curves, contours, leads, offset, outlines or machines -> kopa_host or pictures;
  any library but pictures -> cairo or librsvg.

Usage: layering_check.py TOOLS_FOLDER, or layering_check.py --self-test.
Status 0 when the layering holds, 1 with one line for each arrow that must not be there.
"""

import os
import re
import sys
import tempfile

LIBRARIES = ("geometry", "curves", "contours", "leads", "offset", "outlines", "machines", "text",
             "nc_read", "files", "cli", "pictures", "kopa_host", "kopa_view")
# The geometry of the cut: never a program's front end, nor the pictures.
CUT_GEOMETRY = ("curves", "contours", "leads", "offset", "outlines", "machines")
PICTURE_LIBRARIES = "cairo/librsvg"
CONVERTER = "the converter"

# What a CMake target other than the tools' own ones stands for.
OUTSIDE_TARGETS = {"kopa_core": CONVERTER, "kopa_version": CONVERTER}
CMAKE_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LINK_CALL = re.compile(r"target_link_libraries\s*\(([^)]*)\)", re.S)
TARGET_CALL = re.compile(r"add_(?:library|executable)\s*\(\s*([^\s)]+)")


def forbidden(library, needed):
    """Why library must not depend on needed; None when it may."""
    if needed == library:
        return None
    if library == "geometry":
        return "geometry depends on nothing"
    if library in CUT_GEOMETRY and needed in ("kopa_host", "pictures"):
        return library + " never depends on " + needed
    if needed == PICTURE_LIBRARIES and library != "pictures":
        return "only pictures sees cairo and librsvg"
    return None


def included(kind, name):
    """The library an include line names; None for the standard and the C library."""
    if kind == "<":
        if re.match(r"(cairo|librsvg)\b", name):
            return PICTURE_LIBRARIES
        return None
    first = name.split("/")[0]
    if first in LIBRARIES:
        return first
    return CONVERTER if "/" in name or name == "kopa_version.h" else None


def library_files(tools, library):
    for folder, _, names in sorted(os.walk(os.path.join(tools, library))):
        for name in sorted(names):
            yield os.path.join(folder, name)


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def own_targets(tools):
    """Every CMake target of tools/, with the library that builds it."""
    targets = {}
    for library in LIBRARIES:
        for path in library_files(tools, library):
            if os.path.basename(path) == "CMakeLists.txt":
                with open(path, encoding="utf-8") as file:
                    for target in TARGET_CALL.findall(strip_cmake_comments(file.read())):
                        targets[target] = library
    return targets


def linked(item, targets):
    if item in targets:
        return targets[item]
    if item in OUTSIDE_TARGETS:
        return OUTSIDE_TARGETS[item]
    if re.search(r"rsvg|cairo", item, re.I):
        return PICTURE_LIBRARIES
    return item


def findings(tools):
    """One line for each forbidden arrow under the tools folder, in file order."""
    lines = []
    for library in ("geometry", "curves", "contours", "pictures", "kopa_host"):
        if not os.path.isdir(os.path.join(tools, library)):
            lines.append("tools/" + library + " is missing: the layering cannot be checked")
    targets = own_targets(tools)
    for library in LIBRARIES:
        for path in library_files(tools, library):
            shown = "tools/" + os.path.relpath(path, tools).replace(os.sep, "/")
            name = os.path.basename(path)
            if name.endswith((".cc", ".h")) and not name.endswith("_test.cc"):
                with open(path, encoding="utf-8") as file:
                    for number, line in enumerate(file, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        needed = included(match.group(1), match.group(2))
                        reason = needed and forbidden(library, needed)
                        if reason:
                            lines.append("%s:%d: includes %s%s%s: %s" % (
                                shown, number, match.group(1), match.group(2),
                                ">" if match.group(1) == "<" else '"', reason))
            elif name == "CMakeLists.txt":
                with open(path, encoding="utf-8") as file:
                    text = strip_cmake_comments(file.read())
                for call in LINK_CALL.finditer(text):
                    items = call.group(1).split()
                    if not items or items[0].endswith("_tests"):
                        continue
                    number = text.count("\n", 0, call.start()) + 1
                    for item in items[1:]:
                        if item in CMAKE_KEYWORDS:
                            continue
                        reason = forbidden(library, linked(item, targets))
                        if reason:
                            lines.append("%s:%d: %s links %s: %s" % (
                                shown, number, items[0], item, reason))
    return lines


def self_test():
    """Plants each forbidden arrow in a small tree and expects exactly these findings."""
    tree = {
        "geometry/CMakeLists.txt": "add_library(kopa_geometry STATIC geometry.cc)\n",
        "geometry/geometry.h": '#include <cmath>\n#include "base/stop.h"\n',
        "curves/CMakeLists.txt":
            "add_library(kopa_curves STATIC curve.cc)\n"
            "target_link_libraries(kopa_curves PUBLIC kopa_geometry)\n",
        "curves/curve.cc": '#include "geometry/geometry.h"\n#include "kopa_host/dxf/drawing.h"\n',
        "curves/curve_test.cc": '#include "pictures/picture.h"\n',
        "contours/CMakeLists.txt":
            "add_library(kopa_contours STATIC contour.cc)\n"
            "# target_link_libraries(kopa_contours PUBLIC kopa_host_core)\n"
            "target_link_libraries(kopa_contours\n    PUBLIC kopa_geometry kopa_pictures)\n",
        "contours/contour.cc": '#include "text/text.h"\n',
        "text/text.cc": "#include <cairo.h>\n",
        "pictures/CMakeLists.txt":
            "add_library(kopa_pictures STATIC png.cc)\n"
            "target_link_libraries(kopa_pictures PRIVATE PkgConfig::KOPA_RSVG)\n",
        "pictures/png.cc": "#include <cairo.h>\n#include <librsvg/rsvg.h>\n",
        "kopa_host/CMakeLists.txt":
            "add_library(kopa_host_core STATIC run.cc)\n"
            "target_link_libraries(kopa_host_core PUBLIC kopa_pictures PkgConfig::KOPA_RSVG)\n"
            "target_link_libraries(kopa_host_tests PRIVATE PkgConfig::KOPA_RSVG)\n",
        "kopa_host/host/run.cc": '#include "pictures/picture.h"\n#include "curves/curve.h"\n',
    }
    expected = [
        'tools/geometry/geometry.h:2: includes "base/stop.h": geometry depends on nothing',
        'tools/curves/curve.cc:2: includes "kopa_host/dxf/drawing.h": '
        "curves never depends on kopa_host",
        "tools/contours/CMakeLists.txt:3: kopa_contours links kopa_pictures: "
        "contours never depends on pictures",
        "tools/text/text.cc:1: includes <cairo.h>: only pictures sees cairo and librsvg",
        "tools/kopa_host/CMakeLists.txt:2: kopa_host_core links PkgConfig::KOPA_RSVG: "
        "only pictures sees cairo and librsvg",
    ]
    with tempfile.TemporaryDirectory() as folder:
        for name, text in tree.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
        found = findings(folder)
    if found != expected:
        print("expected:\n  " + "\n  ".join(expected) + "\nfound:\n  " + "\n  ".join(found))
        return 1
    return 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) != 1:
        print("usage: layering_check.py TOOLS_FOLDER | --self-test", file=sys.stderr)
        return 2
    lines = findings(arguments[0])
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
