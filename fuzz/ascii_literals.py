#!/usr/bin/env python3
"""Fails when a C++ source has a non-ASCII byte outside its comments.

The fuzzing build compiles these sources with clang, which has no GBK code page for literals: a
non-ASCII literal would hold other bytes there than in the plugin. GBK bytes are spelt as escapes.
"""
import sys


def code_without_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif text[i] in "\"'":
            quote, start = text[i], i
            i += 1
            while i < n and text[i] != quote and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            out.append(text[start:i + 1])
            i += 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


failed = False
for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        text = f.read()
    code = code_without_comments(text)
    for number, line in enumerate(code.splitlines(), 1):
        if any(ord(c) > 0x7F for c in line):
            print(f"{path}: non-ASCII in code: {line.strip()}")
            failed = True
sys.exit(1 if failed else 0)
