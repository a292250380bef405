#!/usr/bin/env python3
"""The archives that the archive tests of every system read, built once at
build time by zip_fixtures.py (Python's zipfile, which shares no code with
minizip), so that a test needs no Python of its own: under wine a Windows
test cannot run the host's.

    archive_fixture_set.py OUT_DIR

Each archive lands in OUT_DIR under the name the tests use. What a builder
prints goes to ARCHIVE.out, and what QENUnzip must print for a sound archive
(zip_fixtures.py's unzip-lines view) to ARCHIVE.lines. tree-src/ holds the
files tree.zip was made from, dated as the tests expect in US Eastern time.
"""
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ZIP_FIXTURES = os.path.join(HERE, "zip_fixtures.py")

# The archive tests' time zone and moments (archive_harness.h).
TIME_ZONE = "EST5EDT,M3.2.0,M11.1.0"
SUMMER = 1623779159  # 2021-06-15 13:45:59 EDT
WINTER = 1610736358  # 2021-01-15 13:45:58 EST

DEEP = "/".join(["p" * 100, "q" * 100, "r" * 100]) + ".txt"
SUFFIX_251 = "d/" + "a" * 249
SUFFIX_252 = "d/" + "a" * 250

# Names of entries QENUnzip must refuse, each holding "evil", between
# before.txt and after.txt.
UNSAFE = [
    "../escape1.txt", "..\\escape2.txt", "sub/../../escape3.txt", "sub\\..\\..\\escape4.txt",
    "sub/../inside.txt", "/abs1.txt", "\\abs2.txt", "C:escape5.txt", "c:\\escape6.txt", "../",
    "../newdir/",
]

# Entries whose folders cannot be made in the tests' work directory (a file
# "file" and "real/file" in the way): one archive each.
CHAIN = [
    "file/x.txt", "file/sub/x.txt", "file/sub/more/x.txt", "real/file/x.txt",
    "real/file/sub/x.txt", "file\\sub\\x.txt", "real/new/deeper/x.txt",
]

# Names as stored, each holding "x", that every system extracts alike.
STORED_NAMES = [
    "win\\", "win\\sub\\", "win\\sub/mixed.txt", "deep\\er\\f.txt", "blocker\\x.txt",
    "blocker\\sub\\x.txt", "plain/dir/", "plain/", "deep/er/still/",
]

DATED = [
    ("valid.txt", "2021 6 15 13 45 58"), ("day0.txt", "2021 6 0 12 0 0"),
    ("feb30.txt", "2021 2 30 12 0 0"), ("feb29.txt", "2021 2 29 12 0 0"),
    ("month0.txt", "2021 0 15 12 0 0"), ("month13.txt", "2021 13 15 12 0 0"),
    ("hour24.txt", "2021 6 15 24 0 0"), ("minute60.txt", "2021 6 15 12 60 0"),
    ("second60.txt", "2021 6 15 12 0 60"),
]


def flat(pairs):
    return [item for pair in pairs for item in pair]


FIXTURES = [
    ["make-files", "tree.zip", "tree-src", "top.txt", "empty.txt", "a/b/c/deep.txt",
     "a/b/stored.bin", "a/other/empty.bin", "--stored-suffix", ".bin", "--zip64", "top.txt"],
    ["make-entries", "win.zip", "dir\\sub\\file.txt", "windows", DEEP, "deep"],
    ["make-entries", "--bare", "names.zip"] + flat((n, "x") for n in STORED_NAMES),
    ["make-dated", "dates.zip", "dated"] + flat(DATED),
    ["make-entries", "pack.zip", "from-pack-zip.txt", "x"],
    ["make-entries", "both", "from-both.txt", "x"],
    ["make-entries", "both.zip", "from-both-zip.txt", "x"],
    ["make-entries", SUFFIX_251 + ".zip", "from-251.txt", "x"],
    ["make-entries", SUFFIX_252 + ".zip", "from-252.txt", "x"],
    ["make-truncated", "cut.zip"],
    ["make-commented", "old.zip"],
    ["make-bad-crc", "crc.zip"],
    ["make-garbled-deflate", "inflate.zip"],
    ["make-bzip2", "bzip2.zip"],
    ["make-entries", "blocked.zip", "blocker/x.txt", "blocker/x.txt", "taken", "taken", "ok.txt",
     "ok.txt"],
    ["make-overcounted", "count.zip"],
    ["make-bad-central-record", "central1.zip", "1"],
    ["make-bad-central-record", "central2.zip", "2"],
    ["make-entries", "self.zip", "self.zip", "not an archive", "alias.zip",
     "not an archive either", "after.txt", "after"],
    ["make-zip-bomb", "bomb.zip", "one.zip"],
    ["make-overlap-into", "into.zip"],
    ["make-behind-stub", "stub.zip", "one.zip"],
    ["make-entries", "--bare", "unsafe.zip", "before.txt", "ok"] + flat((n, "evil") for n in UNSAFE)
    + ["after.txt", "ok"],
] + [["make-entries", "chain%d.zip" % i, name, "x"] for i, name in enumerate(CHAIN, 1)]

# The sound archives whose unzip lines the tests compare with.
LINES = ["tree.zip"]


def make_tree(out):
    """The files of tree.zip, with content of every kind and the tests' dates."""
    files = [
        ("top.txt", b"top level\n", SUMMER),
        ("empty.txt", b"", WINTER),
        ("a/b/c/deep.txt", random.Random(5).randbytes(200000), WINTER),
        ("a/b/stored.bin", random.Random(6).randbytes(70000), SUMMER),
        ("a/other/empty.bin", b"", SUMMER),
    ]
    for rel, data, mtime in files:
        path = os.path.join(out, "tree-src", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (mtime, mtime))


def run(out, args):
    result = subprocess.run([sys.executable, ZIP_FIXTURES] + args, cwd=out, check=True,
                            stdout=subprocess.PIPE)
    return result.stdout


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "d"))
    os.environ["TZ"] = TIME_ZONE
    make_tree(out)
    for args in FIXTURES:
        name = next(a for a in args[1:] if not a.startswith("--"))
        printed = run(out, args)
        if printed:
            with open(os.path.join(out, name + ".out"), "wb") as f:
                f.write(printed)
    for name in LINES:
        with open(os.path.join(out, name + ".lines"), "wb") as f:
            f.write(run(out, ["unzip-lines", name]))


if __name__ == "__main__":
    main()
