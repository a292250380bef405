"""A library shows its callers exactly what its module-definition file lists.

A Windows build exports what the library's .def file lists; the Linux build
exports what its version script lets through. Both must give callers the
same functions:

- ELF (Linux): the names nm finds in the library are the .def file's names.
- PE (Windows, read with objdump -p): an entry with a name is exported under
  its plain name, never with the @N of a 32-bit __stdcall symbol; a NONAME
  entry under its ordinal and under no name at all.

On ELF the library must also need no __cxa_thread_atexit: thread storage
with a destructor would run library code at a thread's end, which crashes a
DLL of mingw's POSIX thread model, and the code is the same on both.

With --imports-by-ordinal, LIBRARY is a DLL that binds the libraries of the
given .def files by ordinal only: it imports from each of them exactly the
ordinals its .def file lists, and no name.

Usage: library_names_test.py LIBRARY DEF_FILE [OBJDUMP]
       library_names_test.py --imports-by-ordinal LIBRARY OBJDUMP DEF_FILE...
"""
import re
import subprocess
import sys
import unittest

# The statements of a module-definition file; the entries follow EXPORTS.
DEF_STATEMENTS = {"LIBRARY", "NAME", "EXPORTS", "DESCRIPTION", "STACKSIZE", "HEAPSIZE",
                  "SECTIONS", "VERSION"}


class DefFile:
    """The library name and the entries (name, ordinal or None, NONAME)."""

    def __init__(self, path):
        self.library, self.entries, in_exports = None, [], False
        for line in open(path, encoding="ascii"):
            words = line.split(";", 1)[0].split()
            if not words:
                continue
            if words[0] in DEF_STATEMENTS:
                in_exports = words[0] == "EXPORTS"
                if words[0] == "LIBRARY":
                    self.library = words[1]
            elif in_exports:
                # Name[@N] [== ExportName] [@ordinal] [NONAME]
                name = re.sub(r"@\d+$", "", words[0])
                if "==" in words:
                    name = words[words.index("==") + 1]
                ordinals = [int(w[1:]) for w in words[1:] if re.fullmatch(r"@\d+", w)]
                self.entries.append((name, ordinals[0] if ordinals else None,
                                     "NONAME" in words))

    def names(self):
        return {name for name, _, _ in self.entries}

    def named(self):
        return {name for name, _, noname in self.entries if not noname}

    def noname_ordinals(self):
        return {ordinal for _, ordinal, noname in self.entries if noname}


def is_pe(path):
    with open(path, "rb") as f:
        return f.read(2) == b"MZ"


def elf_names(library, which="--defined-only"):
    out = subprocess.run(["nm", "-D", which, library], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def objdump(objdump_program, library):
    return subprocess.run([objdump_program, "-p", library], check=True,
                          capture_output=True, text=True).stdout


def pe_exports(dump):
    """The export table: (names, ordinals)."""
    names, ordinals, section = set(), set(), None
    for line in dump.splitlines():
        if line.startswith("Export Address Table --"):
            section = "addresses"
        elif line.startswith("[Ordinal/Name Pointer] Table"):
            section = "names"
        elif not line.strip():
            section = None
        elif section == "addresses":
            match = re.search(r"\+base\[\s*(\d+)\]", line)
            if match:
                ordinals.add(int(match.group(1)))
        elif section == "names":
            match = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if match:
                names.add(match.group(1))
    return names, ordinals


def pe_imports(dump):
    """{dll: [(ordinal or None, name or None)]} of the import tables."""
    imports, dll = {}, None
    for line in dump.splitlines():
        match = re.match(r"\s*DLL Name: (\S+)", line)
        if match:
            dll = match.group(1).lower()
            imports[dll] = []
        elif dll and not line.strip():
            dll = None
        elif dll and not line.strip().startswith("vma:"):
            # An entry by ordinal has the top bit of its lookup value set
            # and the ordinal in the low 16 bits (objdump prints the
            # ordinal column in hex on x64, in decimal on x86), and no name.
            words = line.split()
            if len(words) >= 3 and words[2] == "<none>":
                imports[dll].append((int(words[0], 16) & 0xFFFF, None))
            elif len(words) >= 3:
                imports[dll].append((None, words[2]))
    return imports


class LibraryNames(unittest.TestCase):
    def test_the_library_shows_what_the_def_file_exports(self):
        library, def_file = ARGS[0], DefFile(ARGS[1])
        self.assertTrue(def_file.entries, "no entries in " + ARGS[1])
        if not is_pe(library):
            self.assertEqual(elf_names(library), def_file.names())
            return
        names, ordinals = pe_exports(objdump(ARGS[2], library))
        self.assertEqual(names, def_file.named())
        self.assertFalse({n for n in names if "@" in n}, "decorated names exported")
        self.assertTrue(def_file.noname_ordinals() <= ordinals,
                        "missing ordinals: %s" % sorted(def_file.noname_ordinals() - ordinals))
        if not def_file.named():
            self.assertEqual(ordinals, def_file.noname_ordinals())

    def test_no_code_of_the_library_runs_at_a_threads_end(self):
        library = ARGS[0]
        if is_pe(library):
            self.skipTest("read from the ELF build, whose code is the same")
        needed = elf_names(library, "--undefined-only")
        self.assertFalse({n for n in needed if n.startswith("__cxa_thread_atexit")})


class ImportsByOrdinal(unittest.TestCase):
    def test_the_libraries_are_bound_by_ordinal_only(self):
        library, objdump_program = ARGS[0], ARGS[1]
        imports = pe_imports(objdump(objdump_program, library))
        for path in ARGS[2:]:
            def_file = DefFile(path)
            dll = def_file.library.lower() + ".dll"
            with self.subTest(dll=dll):
                self.assertIn(dll, imports)
                by_name = [name for _, name in imports[dll] if name is not None]
                self.assertEqual(by_name, [], "imported by name")
                self.assertEqual({ordinal for ordinal, _ in imports[dll]},
                                 def_file.noname_ordinals())


if __name__ == "__main__":
    if sys.argv[1] == "--imports-by-ordinal":
        ARGS, case = sys.argv[2:], ImportsByOrdinal
    else:
        ARGS, case = sys.argv[1:], LibraryNames
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    sys.exit(not unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful())
