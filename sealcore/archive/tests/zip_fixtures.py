#!/usr/bin/env python3
"""Zip archives for the archive tests, built and read by Python's zipfile,
which shares no code with minizip: the tests judge QENZip and QENUnzip by it.

    zip_fixtures.py COMMAND ARGUMENT...

A builder writes archives into the current directory (or where its
arguments say) and prints nothing; a view prints what zipfile sees in an
archive, one line an entry. Entry names on the command line are taken byte
for byte and read as Latin-1, so any byte but NUL reaches the archive as
given; file paths are used as the operating system passes them.
"""
import argparse
import io
import os
import struct
import sys
import time
import zipfile

LOCAL_HEADER = b"PK\x03\x04"
CENTRAL_RECORD = b"PK\x01\x02"
END_RECORD = b"PK\x05\x06"
LOCAL_HEADER_SIZE = 30
CENTRAL_RECORD_SIZE = 46


def entry_name(argument):
    return os.fsencode(argument).decode("latin-1")


def data_offset(archive, entry):
    """Where the data of |entry| begins in the file |archive|."""
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(entry)
    return info.header_offset + LOCAL_HEADER_SIZE + len(entry.encode()) + len(info.extra)


def patch(archive, change):
    data = bytearray(open(archive, "rb").read())
    change(data)
    open(archive, "wb").write(data)


# Views -----------------------------------------------------------------------


def view_entries(args):
    """Each entry's name, method, version needed, flags and extra length; with
    SOURCE, whether its date is SOURCE's mtime in local time at DOS precision
    and whether its data equals SOURCE's bytes."""
    with zipfile.ZipFile(args.archive) as z:
        if z.comment:
            print("comment", z.comment)
        for i in z.infolist():
            line = [i.filename, i.compress_type, i.extract_version, i.flag_bits, len(i.extra)]
            if args.source:
                lt = time.localtime(os.stat(args.source).st_mtime)
                want = tuple(lt[:5]) + (lt[5] // 2 * 2,)
                line.append("date ok" if i.date_time == want else
                            "date %s != %s" % (i.date_time, want))
                line.append("data ok" if z.read(i) == open(args.source, "rb").read() else
                            "data differs")
            print(*line)


def view_unzip_lines(args):
    """The lines QENUnzip prints for the entries of a sound archive, in order."""
    for n in zipfile.ZipFile(args.archive).namelist():
        print(("creating directory " if n.endswith("/") else " extracting: ") + n)


def view_name_bytes(args):
    """For the only entry: its UTF-8 flag, and whether its name holds NAME's
    bytes (read as code page 437, as zipfile reads a name without the flag)."""
    (i,) = zipfile.ZipFile(args.archive).infolist()
    print(i.flag_bits & 0x800, i.filename.encode("cp437") == os.fsencode(args.name))


def view_prefix_of(args):
    """For the only entry: its size, and whether its data begin FILE."""
    with zipfile.ZipFile(args.archive) as z:
        (i,) = z.infolist()
        data = z.read(i)
    print(i.file_size, data == open(args.file, "rb").read()[:len(data)])


def view_headers(args):
    """For the only entry: the version needed and whether a zip64 extra field
    (tag 1) is there, in its local header and in its central record, and the
    size zipfile finally decodes."""

    def has_zip64(extra):
        while len(extra) >= 4:
            tag, size = struct.unpack("<HH", extra[:4])
            if tag == 1:
                return "zip64"
            extra = extra[4 + size:]
        return "plain"

    with zipfile.ZipFile(args.archive) as z:
        (i,) = z.infolist()
        f = z.fp
        f.seek(i.header_offset)
        h = struct.unpack("<4sHHHHHLLLHH", f.read(LOCAL_HEADER_SIZE))
        f.read(h[9])
        local = f.read(h[10])
        print("local", h[1], has_zip64(local), "central", i.extract_version,
              has_zip64(i.extra), i.file_size)


# Builders --------------------------------------------------------------------


def build_entries(args):
    """Entries NAME with data DATA, dated now as zipfile dates a name; with
    --bare, entries made from a bare ZipInfo (1980, no attributes)."""
    pairs = args.name_and_data
    if len(pairs) % 2:
        sys.exit("entries: a NAME without its DATA")
    with zipfile.ZipFile(args.out, "w") as z:
        for name, data in zip(pairs[0::2], pairs[1::2]):
            name = entry_name(name)
            z.writestr(zipfile.ZipInfo(name) if args.bare else name, os.fsencode(data))


def build_files(args):
    """The files REL below SRC, dated by their mtimes in local time; names
    ending in --stored-suffix stored, the rest deflated, --zip64 ones with a
    zip64 extra field although they are small."""
    with zipfile.ZipFile(args.out, "w") as z:
        for rel in args.rel:
            path = os.path.join(args.src, rel)
            i = zipfile.ZipInfo(rel, time.localtime(os.stat(path).st_mtime)[:6])
            stored = args.stored_suffix and rel.endswith(args.stored_suffix)
            i.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            with open(path, "rb") as f, z.open(i, "w", force_zip64=rel in args.zip64) as o:
                o.write(f.read())


def build_dated(args):
    """Entries NAME holding DATA, each with the date "Y M D h m s" as given,
    written into the headers unchecked (out-of-range fields included); then
    prints each entry's name and date as the archive holds them."""
    pairs = args.name_and_date
    if len(pairs) % 2:
        sys.exit("dated: a NAME without its DATE")
    with zipfile.ZipFile(args.out, "w") as z:
        for name, date in zip(pairs[0::2], pairs[1::2]):
            fields = tuple(int(f) for f in date.split())
            z.writestr(zipfile.ZipInfo(entry_name(name), fields), os.fsencode(args.data))
    for i in zipfile.ZipFile(args.out).infolist():
        print(i.filename, *i.date_time)


def build_long_names(args):
    """Two deflated files and a directory entry, all named past the length a
    string keeps without allocating, so that storing each name allocates."""
    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("first-entry-with-a-long-name.txt", "one" * 5000)
        z.writestr("some-directory/with/a-long-nested-name.txt", "two" * 5000)
        z.writestr(zipfile.ZipInfo("a-directory-entry-name/"), "")


def build_commented(args):
    """Three entries of 5000 bytes and a comment of 1000: an archive larger
    than any one-file archive of the tests."""
    with zipfile.ZipFile(args.out, "w") as z:
        z.comment = b"x" * 1000
        for n in ("one", "two", "three"):
            z.writestr(n, n * 5000)


def build_truncated(args):
    """The first half of an archive of one entry: no end record."""
    whole = io.BytesIO()
    zipfile.ZipFile(whole, "w").writestr("f.txt", "x" * 1000)
    data = whole.getvalue()
    open(args.out, "wb").write(data[:len(data) // 2])


def build_bad_crc(args):
    """bad.txt with one data byte flipped after its CRC was taken, then next.txt."""
    with zipfile.ZipFile(args.out, "w") as z:
        z.writestr("bad.txt", b"hello world " * 10)
        z.writestr("next.txt", b"next")
    at = data_offset(args.out, "bad.txt")

    def flip(d):
        d[at + 3] ^= 0x20
    patch(args.out, flip)


def build_garbled_deflate(args):
    """d.txt whose deflate stream begins with eight 0xFF bytes, then e.txt."""
    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("d.txt", b"abc" * 1000)
        z.writestr("e.txt", b"e")
    at = data_offset(args.out, "d.txt")

    def garble(d):
        d[at:at + 8] = b"\xff" * 8
    patch(args.out, garble)


def build_bzip2(args):
    """b.txt compressed with bzip2, which minizip cannot decode, then after.txt."""
    with zipfile.ZipFile(args.out, "w") as z:
        z.writestr("b.txt", b"bz" * 100, compress_type=zipfile.ZIP_BZIP2)
        z.writestr("after.txt", b"after")


def build_bad_central_record(args):
    """c1.txt and c2.txt, with the signature of the NTH central directory
    record spoiled."""
    with zipfile.ZipFile(args.out, "w") as z:
        for n in ("c1.txt", "c2.txt"):
            z.writestr(n, n)

    def spoil(d):
        at = -1
        for _ in range(args.nth):
            at = d.index(CENTRAL_RECORD, at + 1)
        d[at + 2] = 9
    patch(args.out, spoil)


def build_overcounted(args):
    """n1.txt and n2.txt, with an end record that claims three entries."""
    with zipfile.ZipFile(args.out, "w") as z:
        for n in ("n1.txt", "n2.txt"):
            z.writestr(n, n)

    def overcount(d):
        end = d.rindex(END_RECORD)
        d[end + 8:end + 12] = b"\x03\x00\x03\x00"
    patch(args.out, overcount)


def build_big_deflated(args):
    """big.bin (64 KiB of zeros, deflated), then small.txt."""
    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("big.bin", bytes(65536))
        z.writestr("small.txt", b"small")


def build_zip_bomb(args):
    """BASE: a (1 MiB of zeros, deflated) and z ("last"). OUT: BASE with the
    central record of a copied three times as b, c and d, so that four
    entries share a's data."""
    with zipfile.ZipFile(args.base, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a", bytes(1 << 20))
        z.writestr("z", b"last")
    data = open(args.base, "rb").read()
    cd = data.index(CENTRAL_RECORD)
    end = data.rindex(END_RECORD)
    first = data[cd:data.index(CENTRAL_RECORD, cd + 1)]
    records = first + b"".join(first[:CENTRAL_RECORD_SIZE] + n + first[CENTRAL_RECORD_SIZE + 1:]
                               for n in (b"b", b"c", b"d"))
    records += data[cd + len(first):end]
    eocd = bytearray(data[end:])
    eocd[8:16] = struct.pack("<HHI", 5, 5, len(records))
    open(args.out, "wb").write(data[:cd] + records + eocd)


def build_overlap_into(args):
    """x ("hello"), then y, whose sizes claim 10 bytes more than lie between
    its data and the end of the file: y's data run into the central directory."""
    with zipfile.ZipFile(args.out, "w") as z:
        z.writestr("x", b"hello")
        z.writestr("y", b"world")
    with zipfile.ZipFile(args.out) as z:
        i = z.getinfo("y")

    def stretch(d):
        size = len(d) - (i.header_offset + LOCAL_HEADER_SIZE + 1) + 10
        d[i.header_offset + 18:i.header_offset + 22] = struct.pack("<I", size)
        cy = d.rindex(CENTRAL_RECORD)
        d[cy + 20:cy + 24] = struct.pack("<I", size)
    patch(args.out, stretch)


def build_behind_stub(args):
    """ARCHIVE behind 700 bytes of a self-extractor's stub."""
    open(args.out, "wb").write(b"#!stub\n" * 100 + open(args.archive, "rb").read())


def build_hostile(args):
    """before.txt; each NAME from a bare ZipInfo, holding "evil"; hard.txt
    ("replaced"); fifo; the directory up/newdir2/; a name with a NUL inside
    (nul\\0.escape9.txt); after.txt."""
    with zipfile.ZipFile(args.out, "w") as z:
        z.writestr("before.txt", "ok")
        for name in args.name:
            z.writestr(zipfile.ZipInfo(entry_name(name)), "evil")
        z.writestr("hard.txt", "replaced")
        z.writestr("fifo", "evil")
        z.writestr(zipfile.ZipInfo("up/newdir2/"), "")
        z.writestr("nulXXescape9.txt", "evil")
        z.writestr("after.txt", "ok")
    # zipfile cuts a name at NUL, so the NUL goes in afterwards, in both headers.
    data = open(args.out, "rb").read().replace(b"nulXX", b"nul\0.")
    open(args.out, "wb").write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)

    def command(name, function, *arguments):
        p = commands.add_parser(name, help=" ".join(function.__doc__.split()))
        for names, options in arguments:
            p.add_argument(*names, **options)
        p.set_defaults(run=function)

    out = (("out",), {})
    command("entries", view_entries, (("archive",), {}), (("source",), {"nargs": "?"}))
    command("unzip-lines", view_unzip_lines, (("archive",), {}))
    command("name-bytes", view_name_bytes, (("archive",), {}), (("name",), {}))
    command("prefix-of", view_prefix_of, (("archive",), {}), (("file",), {}))
    command("headers", view_headers, (("archive",), {}))
    command("make-entries", build_entries, out, (("--bare",), {"action": "store_true"}),
            (("name_and_data",), {"nargs": "+", "metavar": "NAME DATA"}))
    command("make-files", build_files, out, (("src",), {}), (("rel",), {"nargs": "+"}),
            (("--stored-suffix",), {}), (("--zip64",), {"action": "append", "default": []}))
    command("make-dated", build_dated, out, (("data",), {}),
            (("name_and_date",), {"nargs": "+", "metavar": "NAME DATE"}))
    command("make-long-names", build_long_names, out)
    command("make-commented", build_commented, out)
    command("make-truncated", build_truncated, out)
    command("make-bad-crc", build_bad_crc, out)
    command("make-garbled-deflate", build_garbled_deflate, out)
    command("make-bzip2", build_bzip2, out)
    command("make-bad-central-record", build_bad_central_record, out,
            (("nth",), {"type": int}))
    command("make-overcounted", build_overcounted, out)
    command("make-big-deflated", build_big_deflated, out)
    command("make-zip-bomb", build_zip_bomb, out, (("base",), {}))
    command("make-overlap-into", build_overlap_into, out)
    command("make-behind-stub", build_behind_stub, out, (("archive",), {}))
    command("make-hostile", build_hostile, out, (("name",), {"nargs": "*"}))
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
