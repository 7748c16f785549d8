#!/usr/bin/env python3
"""Writes the release archive, reads it back and prints its listing.

    make_zip.py ZIP EPOCH NAME=FILE...

Each FILE goes into ZIP as NAME (names in UTF-8, marked as such for the unpacking program), in
the order given, every entry dated EPOCH (seconds, UTC), so the same files give the same archive
byte for byte. After writing, every entry is read back and compared with its file; the listing
(size, date, name) and the archive's SHA-256 are printed.
"""
import hashlib
import sys
import time
import zipfile


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    archive, epoch, pairs = argv[1], int(argv[2]), argv[3:]
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip date starts at 1980
    entries = []
    for pair in pairs:
        name, _, path = pair.partition("=")
        if not name or not path:
            sys.exit("not NAME=FILE: " + pair)
        entries.append((name, path))

    with zipfile.ZipFile(archive, "w") as out:
        for name, path in entries:
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            # Made on Unix, as Info-ZIP's zip says: unzip then takes the names as the UTF-8
            # they are (for an archive made on FAT it converts them from the DOS code page);
            # Windows and 7-Zip read the UTF-8 flag.
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            with open(path, "rb") as f:
                out.writestr(info, f.read(), compresslevel=9)

    with zipfile.ZipFile(archive) as back:
        if back.testzip() is not None:
            sys.exit("damaged entry in " + archive)
        names = back.namelist()
        if names != [name for name, _ in entries]:
            sys.exit("the archive's entries differ from those written")
        for name, path in entries:
            with open(path, "rb") as f:
                if back.read(name) != f.read():
                    sys.exit("%s in the archive differs from %s" % (name, path))
        print("  %10s  %-16s  %s" % ("bytes", "date (UTC)", "name"))
        for info in back.infolist():
            print("  %10d  %04d-%02d-%02d %02d:%02d  %s" % ((info.file_size,) + info.date_time[:5] + (info.filename,)))
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    print("  %d entries; SHA-256 %s" % (len(entries), digest))


if __name__ == "__main__":
    main(sys.argv)
