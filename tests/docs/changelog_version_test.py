#!/usr/bin/env python3
"""The changelog's newest entry is the plugin's version.

    changelog_version_test.py CHANGELOG PLUGIN_H

The version has one place, kPluginVersion in src/host/plugin.h (the plugin record); the release
package carries CHANGELOG.md, whose first "## VERSION" heading must name it, and the entries
must run from the newest version down.
"""
import re
import sys


def versions(changelog):
    return [tuple(int(n) for n in m.split("."))
            for m in re.findall(r"^## (\d+(?:\.\d+)*)\b", changelog, re.M)]


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        entries = versions(f.read())
    with open(argv[2], encoding="utf-8") as f:
        m = re.search(r'kPluginVersion = "(\d+(?:\.\d+)*)";', f.read())
    if not m:
        sys.exit("no kPluginVersion in " + argv[2])
    version = tuple(int(n) for n in m.group(1).split("."))
    if not entries:
        sys.exit("the changelog has no '## VERSION' entry")
    if entries[0] != version:
        sys.exit("the changelog's newest entry is %s, the plugin's version %s"
                 % (".".join(map(str, entries[0])), m.group(1)))
    if entries != sorted(entries, reverse=True) or len(set(entries)) != len(entries):
        sys.exit("the changelog's entries do not run from the newest version down")
    print("the changelog's newest entry is the plugin's version %s" % m.group(1))


if __name__ == "__main__":
    main(sys.argv)
