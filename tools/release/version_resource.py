#!/usr/bin/env python3
"""Reads the version resource of a Windows DLL (PE32 or PE32+) and prints it.

    version_resource.py DLL                       prints the fixed versions and every string
    version_resource.py DLL --expect VERSION      also fails unless the file and product
                                                  versions (numbers and texts) are VERSION

Python standard library only, so the check does not depend on the build machine's binutils.
"""
import struct
import sys

RT_VERSION = 16


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (96 if magic == 0x10B else 112)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = pe + 24 + optional_size
    found = []
    for i in range(count):
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        found.append((rva, max(virtual_size, raw_size), raw_offset))
    return resource_rva, found


def file_offset(rva, found):
    for start, size, raw in found:
        if start <= rva < start + size:
            return raw + rva - start
    raise ValueError("address %#x lies in no section" % rva)


def version_block(data):
    resource_rva, found = sections(data)
    if not resource_rva:
        raise ValueError("the DLL has no resources")
    base = file_offset(resource_rva, found)

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        return [struct.unpack_from("<II", data, base + offset + 16 + 8 * i) for i in range(named + ids)]

    for ident, target in entries(0):
        if ident == RT_VERSION:
            node = target
            while node & 0x80000000:  # name, then language: take the first of each
                node = entries(node & 0x7FFFFFFF)[0][1]
            rva, size = struct.unpack_from("<II", data, base + node)
            start = file_offset(rva, found)
            return data[start:start + size]
    raise ValueError("the DLL has no version resource")


def parse_node(block, offset):
    """One VS_VERSIONINFO-style node: (key, value bytes, is_text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", block, offset)
    end = offset + length
    key_end = offset + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[offset + 6:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    value = block[value_start:value_start + value_size]
    children = []
    child = (value_start + value_size + 3) & ~3
    while child < end:
        node = parse_node(block, child)
        children.append(node)
        child = (node[4] + 3) & ~3
    return key, value, is_text, children, end


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    key, fixed, _, children, _ = parse_node(version_block(data), 0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        raise ValueError("malformed version resource")
    ms, ls, pms, pls = struct.unpack_from("<8xIIII", fixed, 0)
    info = {
        "file version": "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF),
        "product version": "%d.%d.%d.%d" % (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF),
        "strings": {},
    }
    for name, _, _, tables, _ in children:
        if name == "StringFileInfo":
            for table, _, _, strings, _ in tables:
                info["language"] = table
                for string_key, value, _, _, _ in strings:
                    info["strings"][string_key] = value.decode("utf-16-le").rstrip("\0")
        elif name == "VarFileInfo":
            for var, value, _, _, _ in tables:
                if var == "Translation" and len(value) >= 4:
                    info["translation"] = "%04x, %d" % struct.unpack_from("<HH", value)
    return info


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--expect"):
        sys.exit(__doc__)
    info = read(argv[1])
    print("FILEVERSION      %s" % info["file version"])
    print("PRODUCTVERSION   %s" % info["product version"])
    print("language block   %s, translation %s" % (info.get("language"), info.get("translation")))
    for key, value in info["strings"].items():
        print("%-17s%s" % (key, value))
    if len(argv) == 4:
        want = argv[3]
        numbers = (want.split(".") + ["0"] * 4)[:4]
        faults = [name for name, value in
                  (("FILEVERSION", info["file version"]), ("PRODUCTVERSION", info["product version"]))
                  if value.split(".") != numbers]
        faults += [name for name in ("FileVersion", "ProductVersion")
                   if info["strings"].get(name) != want]
        faults += [name for name in ("ProductName", "FileDescription", "LegalCopyright")
                   if not info["strings"].get(name)]
        if faults:
            sys.exit("version resource of %s differs from %s in: %s" % (argv[1], want, ", ".join(faults)))


if __name__ == "__main__":
    main(sys.argv)
