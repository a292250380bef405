"""The key and PKI libraries show exactly the names of their ordinal tables.

A Windows build exports what the library's .def file lists; the Linux build
exports what its version script lets through. Both must give callers the
same operations, so the names nm finds in the built library are compared
with the .def file, which no Linux build reads.

Usage: library_names_test.py LIBRARY DEF_FILE
"""
import subprocess
import sys
import unittest

LIBRARY, DEF_FILE = sys.argv[1], sys.argv[2]


def shown_names(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


# The statements of a module-definition file; the names follow EXPORTS.
DEF_STATEMENTS = {"LIBRARY", "NAME", "EXPORTS", "DESCRIPTION", "STACKSIZE", "HEAPSIZE",
                  "SECTIONS", "VERSION"}


def def_names(path):
    names, in_exports = set(), False
    for line in open(path, encoding="ascii"):
        words = line.split(";", 1)[0].split()
        if not words:
            continue
        if words[0] in DEF_STATEMENTS:
            in_exports = words[0] == "EXPORTS"
        elif in_exports:
            names.add(words[0])
    return names


class LibraryNames(unittest.TestCase):
    def test_the_library_shows_what_the_def_file_exports(self):
        expected = def_names(DEF_FILE)
        self.assertTrue(expected, "no names in " + DEF_FILE)
        self.assertEqual(shown_names(LIBRARY), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
