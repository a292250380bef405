"""sealtool's standard streams carry bytes unchanged, on every system.

    sealtool_streams_test.py -- [EMULATOR...] SEALTOOL

A Windows C library reads and writes in text mode unless told otherwise: a
read ends at ^Z (1A) and turns CR-LF into LF, a write turns LF into CR-LF.
Every byte value goes through standard input and output here, so either
shows. The program runs as the build runs its programs (EMULATOR: wine for a
Windows build), in a scratch folder, with relative names only. Oracles:
Python's base64 and hashlib (SM3 from OpenSSL).
"""
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

COMMAND = []
OK = 0

# Every byte value, then the ones text mode treats specially, in the orders
# that matter (CR-LF, a lone LF, ^Z before more data).
BYTES = bytes(range(256)) + b"\r\n\n\x1a\r\x1a\n\x1a\x1a\r\r\n"


def sample_b64(data):
    """The sample base64 variant, from Python's standard base64."""
    text = base64.b64encode(data).decode()
    return text.replace("+", "*").replace("/", "-").replace("=", "[")


class StreamsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sealtool-streams-")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_tool(self, *args, stdin=b""):
        proc = subprocess.run(COMMAND + list(args), input=stdin, capture_output=True,
                              cwd=self.dir, timeout=120)
        return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")

    def test_b64_decode_writes_every_byte_as_it_is(self):
        rc, out, err = self.run_tool("b64", "decode", stdin=sample_b64(BYTES).encode() + b"\n")
        self.assertEqual(rc, OK, err)
        self.assertEqual(out, BYTES)

    def test_b64_encode_reads_every_byte_as_it_is(self):
        rc, out, err = self.run_tool("b64", "encode", stdin=BYTES)
        self.assertEqual(rc, OK, err)
        self.assertEqual(out, sample_b64(BYTES).encode() + b"\n")

    def test_sm3_of_standard_input_reads_past_control_bytes(self):
        rc, out, err = self.run_tool("sm3", stdin=BYTES)
        self.assertEqual(rc, OK, err)
        self.assertEqual(out, (hashlib.new("sm3", BYTES).hexdigest() + "  -\n").encode())

    def test_cipher_round_trip_through_the_streams(self):
        data = BYTES[:256]
        rc, coded, err = self.run_tool("cipher", "encode", "--key", "0123456789abcdef", stdin=data)
        self.assertEqual(rc, OK, err)
        self.assertEqual(len(coded), len(data))
        rc, back, err = self.run_tool("cipher", "decode", "--key", "0123456789abcdef",
                                      stdin=coded)
        self.assertEqual((rc, back), (OK, data), err)

    def test_sample_through_both_streams_and_a_file(self):
        # The sample is zlib data under SM4: bytes of every value.
        rc, sample, err = self.run_tool("create", "-", "--user", "Li Lei", stdin=b"old-pw\r\n")
        self.assertEqual(rc, OK, err)
        rc, out, err = self.run_tool("show", "-", "--json", "--show-pin", stdin=sample)
        self.assertEqual(rc, OK, err)
        shown = json.loads(out)
        self.assertEqual((shown["user_name"], shown["password"]), ("Li Lei", "old-pw"))
        with open(os.path.join(self.dir, "a.sign"), "wb") as f:
            f.write(sample)
        # passwd reads its three lines from standard input; CR-LF line ends
        # are taken as a Windows console or file gives them.
        rc, out, err = self.run_tool("passwd", "a.sign", "--pin-stdin",
                                     stdin=b"old-pw\r\nnew-pw\r\nnew-pw\r\n")
        self.assertEqual(rc, OK, err)
        self.assertIn(b"password was changed", out)
        rc, out, err = self.run_tool("show", "a.sign", "--json", "--show-pin")
        self.assertEqual(rc, OK, err)
        self.assertEqual(json.loads(out)["password"], "new-pw")
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.sign"])


if __name__ == "__main__":
    if "--" not in sys.argv:
        sys.exit(__doc__)
    COMMAND = sys.argv[sys.argv.index("--") + 1:]
    unittest.main(argv=sys.argv[:sys.argv.index("--")], verbosity=2)
