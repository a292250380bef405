"""The build's structure, as CMake evaluated it and as the CMakeLists say it.

- Include roots, from the table sealkit_tree_structure_test writes: a static
  core gives what links it (unit tests, benchmarks, fuzz targets) include/
  and its own folder, whose internal headers they name ("ck_size.h"); its
  shared library gives callers include/ alone and does not pass its core on.
- No CMakeLists.txt names a file inside another folder's tests/: what the
  tests of several folders share lives in testing/.

Usage: tree_structure_test.py SOURCE_DIR INCLUDE_ROOTS_TSV
"""
import os
import re
import sys
import unittest

# A path into some folder's tests/, written from the top of the tree or
# upwards from the CMakeLists.txt's own folder.
FROM_TOP = re.compile(r"\$\{(?:PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}/([\w/.-]*?/tests)/")
FROM_HERE = re.compile(r"\$\{CMAKE_CURRENT_SOURCE_DIR\}/((?:\.\./)+[\w/.-]*?/tests)/")
SKIPPED_FOLDERS = {".git", "build"}


def read_roots(path):
    """[(kind, target, folder, include dirs, link libraries)], folder's paths normalised."""
    rows = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            if not line.strip():
                continue
            kind, target, folder, includes, links = line.rstrip("\n").split("\t")
            rows.append((kind, target, os.path.normpath(folder),
                         {os.path.normpath(d) for d in includes.split("|") if d},
                         [lib for lib in links.split("|") if lib]))
    return rows


def cmake_files(source_dir):
    for root, dirs, files in os.walk(source_dir):
        dirs[:] = [d for d in dirs if d not in SKIPPED_FOLDERS]
        if "CMakeLists.txt" in files:
            yield os.path.join(root, "CMakeLists.txt")


class IncludeRoots(unittest.TestCase):
    def test_cores_give_their_folder_and_shared_libraries_only_include(self):
        rows = read_roots(ROOTS_TSV)
        cores = {folder: target for kind, target, folder, _, _ in rows if kind == "core"}
        self.assertGreaterEqual(len(cores), 4, "the table lists the libraries")
        for kind, target, folder, includes, links in rows:
            with self.subTest(target=target):
                public = os.path.join(folder, "include")
                if kind == "core":
                    self.assertLessEqual({public, folder}, includes)
                else:
                    inside = {d for d in includes if d == folder or d.startswith(folder + os.sep)}
                    self.assertEqual(inside, {public})
                    self.assertNotIn(cores[folder], " ".join(links))


class TestsStayInTheirFolder(unittest.TestCase):
    def test_no_build_names_another_folders_tests(self):
        for path in cmake_files(SOURCE_DIR):
            here = os.path.relpath(os.path.dirname(path), SOURCE_DIR)
            with open(path, encoding="utf-8") as text:
                cmake = text.read()
            named = FROM_TOP.findall(cmake) + [
                os.path.normpath(os.path.join(here, up)) for up in FROM_HERE.findall(cmake)]
            for tests_folder in named:
                owner = os.path.dirname(tests_folder)
                with self.subTest(cmake=os.path.relpath(path, SOURCE_DIR)):
                    self.assertTrue(here == owner or here.startswith(owner + os.sep),
                                    f"names {tests_folder}/; shared helpers go in testing/")


if __name__ == "__main__":
    SOURCE_DIR, ROOTS_TSV = sys.argv[1], sys.argv[2]
    del sys.argv[1:3]
    unittest.main()
