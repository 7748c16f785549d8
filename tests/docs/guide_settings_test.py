#!/usr/bin/env python3
"""Every setting the operator guide names is one the plugin reads.

    guide_settings_test.py GUIDE SOURCE_DIR

The guide names settings as code spans "FILE.ini [SECTION] KEY" (or "FILE.ini [SECTION]" for a
whole section) and in ```ini blocks whose first line is "; FILE.ini". A setting is known when
the file, the section and the key are string literals of one unit of the sources (a .h/.cpp pair
of one folder) together with the project headers it includes: that is where the plugin names
what it reads. Comments do not count. Prints one line per unknown setting and fails when there
is any, or when the guide names none at all.
"""
import os
import re
import sys

SPAN = re.compile(r"`([^`\n]+)`")
SETTING = re.compile(r"^(\S+\.ini) \[([^\]\s][^\]]*)\](?: (\S.*))?$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def guide_settings(text):
    """(file, section, key or None, where) for every setting the guide names."""
    found, faults = [], []
    rest = []
    blocks = re.split(r"^```", text, flags=re.M)
    for i, block in enumerate(blocks):
        if i % 2 == 0:
            rest.append(block)
            continue
        lines = block.splitlines()
        if not lines or lines[0].strip() != "ini":
            continue
        header = lines[1].strip() if len(lines) > 1 else ""
        if not re.match(r"^; \S+\.ini$", header):
            faults.append("an ini block without '; FILE.ini' as its first line")
            continue
        file, section = header[2:], None
        for line in lines[2:]:
            line = line.strip()
            if not line or line.startswith(";"):
                continue
            m = re.match(r"^\[(.+)\]$", line)
            if m:
                section = m.group(1)
            elif "=" in line and section:
                found.append((file, section, line.split("=", 1)[0].strip(), "ini block"))
            else:
                faults.append("ini block line not understood: " + line)
    for span in SPAN.findall("".join(rest)):
        if ".ini" not in span or "[" not in span:
            continue  # a file name alone, a path, a log line
        m = SETTING.match(span)
        if not m:
            faults.append("not 'FILE.ini [SECTION] KEY': " + span)
            continue
        found.append((m.group(1), m.group(2), m.group(3), "`%s`" % span))
    return found, faults


def string_literals(code):
    """The string literals of C++ source text, comments left out."""
    literals, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            i = code.find("\n", i)
            i = n if i < 0 else i
        elif code.startswith("/*", i):
            i = code.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "R" and code.startswith('R"', i) and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            open_paren = code.find("(", i + 2)
            delimiter = ")" + code[i + 2:open_paren] + '"'
            end = code.find(delimiter, open_paren)
            literals.append(code[open_paren + 1:end])
            i = end + len(delimiter)
        elif c == '"':
            j, text = i + 1, []
            while j < n and code[j] != '"':
                if code[j] == "\\":
                    text.append(code[j:j + 2])
                    j += 2
                else:
                    text.append(code[j])
                    j += 1
            literals.append("".join(text))
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
    return literals


def source_units(source_dir):
    """The literal sets of every unit: its own files and the project headers they include."""
    own, includes = {}, {}
    for folder, _, names in os.walk(source_dir):
        for name in names:
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                code = f.read()
            own[path] = set(string_literals(code))
            includes[path] = [os.path.join(source_dir, inc) for inc in INCLUDE.findall(code)]
    units = {}
    for path in own:
        unit = units.setdefault(os.path.splitext(path)[0], set())
        unit |= own[path]
        for header in includes[path]:
            unit |= own.get(header, set())
    return list(units.values())


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        settings, faults = guide_settings(f.read())
    units = source_units(argv[2])
    unknown = []
    for file, section, key, where in settings:
        names = {file, section} | ({key} if key else set())
        if not any(names <= unit for unit in units):
            unknown.append("unknown: %s [%s]%s  (%s)" % (file, section, " " + key if key else "", where))
    for line in faults + unknown:
        print(line)
    if not settings:
        print("the guide names no setting")
    print("%d settings named, %d unknown" % (len(settings), len(unknown)))
    return 1 if faults or unknown or not settings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
