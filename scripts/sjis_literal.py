#!/usr/bin/env python3
"""Print a C++ string literal holding the Shift-JIS bytes of a UTF-8 text.

Usage: scripts/sjis_literal.py 'text with \\n escapes'
Every byte outside printable ASCII becomes a \\xNN escape; the literal is split
after an escape when a hexadecimal digit follows, so the escape ends there.
"""
import sys


def literal(text: str) -> str:
    data = text.encode("cp932")
    out = []
    previous_was_hex = False
    for byte in data:
        ch = chr(byte)
        if 0x20 <= byte < 0x7F and ch not in '"\\':
            if previous_was_hex and ch in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(ch)
            previous_was_hex = False
        else:
            named = {0x0A: "\\n", 0x0D: "\\r", 0x09: "\\t", 0x07: "\\a",
                     0x22: '\\"', 0x5C: "\\\\"}
            if byte in named:
                out.append(named[byte])
                previous_was_hex = False
            else:
                out.append("\\x%02X" % byte)
                previous_was_hex = True
    return '"' + "".join(out) + '"'


if __name__ == "__main__":
    for argument in sys.argv[1:]:
        text = argument.encode().decode("unicode_escape").encode("latin-1").decode("utf-8")
        print(literal(text))
