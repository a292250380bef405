"""sealtool end to end: the program run on real files, as a user runs it.

Oracles: OpenSSL's command line for SM3 digests and certificate details,
sample_fields (QENExtractSignInfo, without sealtool) for what a sample holds,
Python's base64 module for the sample base64 variant. SEALTOOL and
SAMPLE_FIELDS name the programs (set by CTest).
"""
import base64
import hashlib
import json
import os
import pty
import re
import resource
import select
import shutil
import signal
import stat
import subprocess
import tempfile
import termios
import time
import unittest

SEALTOOL = os.environ.get("SEALTOOL", "sealtool")
SAMPLE_FIELDS = os.environ.get("SAMPLE_FIELDS", "sample_fields")
OK, FAILURE, USAGE = 0, 1, 2

# A GIF header with a logical screen of 40 x 30 and an empty image.
GIF = b"GIF89a\x28\x00\x1e\x00\x00\x00\x00;"


def run(*args, stdin=b"", cwd=None):
    """Runs sealtool; returns (exit status, stdout bytes, stderr text)."""
    proc = subprocess.run([SEALTOOL, *args], input=stdin, capture_output=True, cwd=cwd,
                          timeout=60)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")


def sample_fields(path):
    """The fields of a sample as QENExtractSignInfo reads them."""
    out = subprocess.run([SAMPLE_FIELDS, path], capture_output=True, check=True).stdout
    fields = {}
    for line in out.decode().splitlines():
        name, value = line.split("=", 1)
        fields[name] = int(value) if name[0] in "IC" and name.endswith(
            ("Length", "Type", "Width", "Height")) else bytes.fromhex(value)
    return fields


def unnamed_files_supported(folder):
    """Whether the file system of |folder| makes files without a name."""
    try:
        os.close(os.open(folder, os.O_TMPFILE | os.O_RDWR, 0o600))
        return True
    except OSError:
        return False


def make_certificate(folder, name="sealtool test"):
    """A self-signed RSA certificate in DER, made by OpenSSL."""
    key, der = os.path.join(folder, "cert.key"), os.path.join(folder, "cert.der")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", key,
                    "-subj", "/CN=%s/O=sealkit" % name, "-days", "30", "-outform", "DER",
                    "-out", der], check=True, capture_output=True,
                   env={**os.environ, "OPENSSL_CONF": "/dev/null"})
    return der


class Folder(unittest.TestCase):
    """Each test works in a scratch folder of its own."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sealtool-test-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def create(self, name="a.sign", user="Li Lei", password=b"secret", *extra):
        rc, _, err = run("create", self.path(name), "--user", user, *extra,
                         stdin=password + b"\n")
        self.assertEqual(rc, OK, err)
        return self.path(name)


class FrameTest(Folder):
    def test_help_and_version(self):
        rc, out, _ = run("--version")
        self.assertEqual(rc, OK)
        self.assertRegex(out.decode(), r"^sealtool \(sealkit\) \d+\.\d+\.\d+\n$")
        rc, out, _ = run("--help")
        self.assertEqual(rc, OK)
        commands = ["create", "show", "export-image", "export-cert", "cipher", "b64", "sm3",
                    "token", "pfx", "passwd", "stamp"]
        for command in commands:
            self.assertIn("\n  " + command + " ", out.decode())
            rc, out_cmd, _ = run(command, "--help")
            self.assertEqual(rc, OK, command)
            self.assertTrue(out_cmd.decode().startswith("Usage: sealtool " + command), command)

    def test_usage_errors_exit_2_with_message_on_stderr(self):
        cases = [
            (),
            ("frobnicate",),
            ("create",),
            ("create", "x.sign"),                       # no --user
            ("create", "x.sign", "--user"),             # option without value
            ("create", "x.sign", "--user", "a", "--width", "wide"),
            ("show", "a", "b"),
            ("show", "a", "--bogus"),
            ("cipher", "encode"),                       # no key
            ("cipher", "encode", "--key", "short"),
            ("cipher", "sideways", "--key", "0123456789abcdef"),
            ("b64",),
            ("export-image", "a.sign"),
        ]
        for args in cases:
            with self.subTest(args=args):
                rc, out, err = run(*args, cwd=self.dir)
                self.assertEqual(rc, USAGE)
                self.assertEqual(out, b"")
                self.assertTrue(err.startswith("sealtool"), err)
        self.assertEqual(os.listdir(self.dir), [])

    def test_full_standard_output_is_a_failure(self):
        data = self.write("data", b"x" * 100)
        for args in (("--help",), ("b64", "encode", data), ("sm3", data)):
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    proc = subprocess.run([SEALTOOL, *args], stdout=full,
                                          stderr=subprocess.PIPE)
                self.assertEqual(proc.returncode, FAILURE)
                self.assertIn(b"standard output: No space left on device", proc.stderr)

    def test_closed_standard_input_when_reading_from_it(self):
        for args in (("show", "-"), ("sm3",), ("b64", "encode")):
            with self.subTest(args=args):
                proc = subprocess.run([SEALTOOL, *args], capture_output=True, stdin=None,
                                      preexec_fn=lambda: os.close(0))
                self.assertEqual(proc.returncode, FAILURE)
                self.assertIn(b"standard input: Bad file descriptor", proc.stderr)

    def test_only_regular_files_are_read_by_name(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        sample = self.create("a.sign")
        cases = [
            ("show", fifo),
            ("show", "/dev/null"),
            ("sm3", fifo),
            ("sm3", "/dev/null"),
            ("b64", "encode", fifo, self.path("out.b64")),
            ("create", self.path("new.sign"), "--user", "u", "--image", fifo),
        ]
        for args in cases:
            with self.subTest(args=args):
                # The timeout guards against a hang; it measures nothing.
                proc = subprocess.run([SEALTOOL, *args], input=b"pw\n", capture_output=True,
                                      timeout=10)
                self.assertEqual(proc.returncode, FAILURE)
                self.assertIn(b"not a regular file", proc.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.sign", "fifo"])
        # "-" still reads standard input, a pipe here.
        with open(sample, "rb") as f:
            proc = subprocess.run([SEALTOOL, "show", "-"], input=f.read(),
                                  capture_output=True, timeout=10)
        self.assertEqual(proc.returncode, OK, proc.stderr)
        self.assertIn(b"User name:    Li Lei\n", proc.stdout)


def run_in_locale(locale, *args, stdin=b""):
    """run() with LC_ALL set to |locale| (named by the variable, not installed
    as a rule: the code set comes from the name)."""
    proc = subprocess.run([SEALTOOL, *args], input=stdin, capture_output=True, timeout=60,
                          env={**os.environ, "LC_ALL": locale})
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")


class CreateTest(Folder):
    def test_every_field_reads_back_as_given(self):
        cert = make_certificate(self.dir)
        image = self.write("seal.gif", GIF + b"\x00" * 100)
        sample = self.create("full.sign", "Wang Fang", b"pass word", "--image", image, "--cert",
                             cert, "--cert-type", "-7")
        fields = sample_fields(sample)
        with open(cert, "rb") as f:
            cert_bytes = f.read()
        self.assertEqual(fields["UserName"], b"Wang Fang")
        self.assertEqual(fields["PIN"], b"pass word")
        self.assertEqual(fields["Image"], GIF + b"\x00" * 100)
        self.assertEqual((fields["ImageWidth"], fields["ImageHeight"]), (40, 30))
        self.assertEqual(fields["Cert"], cert_bytes)
        self.assertEqual(fields["CertType"], -7)
        self.assertEqual(os.stat(sample).st_mode & 0o777, 0o600)

    def test_size_from_options_and_defaults(self):
        cases = [
            # extra options, expected (width, height, cert type)
            ((), (0, 0, 0)),
            (("--image", "GIF", "--width", "5"), (5, 30, 0)),
            (("--image", "GIF", "--width", "-1", "--height", "2147483647"), (-1, 2147483647, 0)),
            (("--image", "DATA", "--width", "8", "--height", "9"), (8, 9, 0)),
            (("--cert", "DATA"), (0, 0, 1)),
        ]
        gif, data = self.write("s.gif", GIF), self.write("s.bin", b"not an image")
        for n, (extra, expected) in enumerate(cases):
            with self.subTest(extra=extra):
                extra = [{"GIF": gif, "DATA": data}.get(e, e) for e in extra]
                fields = sample_fields(self.create("c%d.sign" % n, "u", b"pw", *extra))
                self.assertEqual((fields["ImageWidth"], fields["ImageHeight"], fields["CertType"]),
                                 expected)

    def test_limits_at_their_edges(self):
        gif = GIF + b"\x00" * (12288 - len(GIF))
        ok_cases = [
            ("image of 12288 bytes", ["--image", self.write("max.gif", gif)], b"pw"),
            ("certificate of 2048 bytes", ["--cert", self.write("max.der", b"c" * 2048)], b"pw"),
            ("password of 20 bytes", [], b"p" * 20),
            ("user name of 19 bytes", ["--user", "u" * 19], b"pw"),
        ]
        for n, (name, extra, password) in enumerate(ok_cases):
            with self.subTest(name):
                rc, _, err = run("create", self.path("ok%d.sign" % n), "--user", "u", *extra,
                                 stdin=password + b"\n")
                self.assertEqual(rc, OK, err)
        refused = [
            ("image over 12288 bytes", ["--image", self.write("big.gif", gif + b"\x00")], b"pw",
             "image is over 12288 bytes"),
            ("certificate over 2048 bytes", ["--cert", self.write("big.der", b"c" * 2049)], b"pw",
             "certificate is over 2048 bytes"),
            ("password over 20 bytes", [], b"p" * 21, "password is over 20 bytes"),
            ("user name over 19 bytes", ["--user", "u" * 20], b"pw", "user name is over 19"),
            ("empty password", [], b"", "password is empty"),
            ("password that would come back condensed", [], b" two  blanks",
             "would not read back"),
            ("image of unknown size", ["--image", self.write("x.bin", b"xyz")], b"pw",
             "--width and --height"),
            ("missing image", ["--image", self.path("none.gif")], b"pw",
             "No such file or directory"),
            ("a folder as image", ["--image", self.dir], b"pw", "Is a directory"),
        ]
        for name, extra, password, message in refused:
            with self.subTest(name):
                out = self.path("refused.sign")
                rc, _, err = run("create", out, "--user", "u", *extra, stdin=password + b"\n")
                self.assertEqual(rc, FAILURE)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(out))

    def test_never_overwrites_without_force(self):
        existing = self.write("old.sign", b"keep me")
        rc, _, err = run("create", existing, "--user", "u", stdin=b"pw\n")
        self.assertEqual(rc, FAILURE)
        self.assertIn("exists already", err)
        self.assertEqual(self.read("old.sign"), b"keep me")
        rc, _, err = run("create", existing, "--user", "u", "--force", stdin=b"pw\n")
        self.assertEqual(rc, OK, err)
        self.assertEqual(sample_fields(existing)["PIN"], b"pw")
        # No temporary file is left behind.
        self.assertEqual(sorted(os.listdir(self.dir)), ["old.sign"])

    def test_closed_standard_input(self):
        out = self.path("x.sign")
        rc, _, err = run("create", out, "--user", "u", stdin=b"")
        self.assertEqual(rc, FAILURE)
        self.assertIn("standard input ended before the password", err)
        proc = subprocess.run([SEALTOOL, "create", out, "--user", "u"], capture_output=True,
                              stdin=None, preexec_fn=lambda: os.close(0))
        self.assertEqual(proc.returncode, FAILURE)
        self.assertIn(b"standard input", proc.stderr)
        self.assertFalse(os.path.exists(out))

    def test_standard_input_cannot_carry_both_password_and_image(self):
        rc, _, err = run("create", self.path("x.sign"), "--user", "u", "--image", "-",
                         stdin=b"pw\n" + GIF)
        self.assertEqual(rc, USAGE)
        self.assertIn("standard input", err)

    def test_sample_to_standard_output(self):
        rc, out, err = run("create", "-", "--user", "u", stdin=b"pw\n")
        self.assertEqual(rc, OK, err)
        with open(self.path("out.sign"), "wb") as f:
            f.write(out)
        self.assertEqual(sample_fields(self.path("out.sign"))["PIN"], b"pw")

    def test_password_line_is_read_up_to_1024_bytes(self):
        out = self.path("long.sign")
        cases = [
            # standard input, message
            (b"p" * 1024 + b"\n", "the password is over 20 bytes"),  # as before
            (b"p" * 1024 + b"\r\n", "the password is over 20 bytes"),
            (b"p" * 1025 + b"\n", "the password is too long (over 1024 bytes)"),
            (b"p" * 2000 + b"\n", "the password is too long (over 1024 bytes)"),
            ("/dev/zero", "the password is too long (over 1024 bytes)"),
        ]
        for stdin, message in cases:
            with self.subTest(stdin=stdin[:8], length=len(stdin)):
                args = [SEALTOOL, "create", out, "--user", "a", "--pin-stdin"]
                # The timeout guards against an endless read; it measures nothing.
                if isinstance(stdin, str):
                    with open(stdin, "rb") as source:
                        proc = subprocess.run(args, stdin=source, capture_output=True, timeout=10)
                else:
                    proc = subprocess.run(args, input=stdin, capture_output=True, timeout=10)
                self.assertEqual(proc.returncode, FAILURE)
                self.assertIn(message, proc.stderr.decode())
                self.assertFalse(os.path.exists(out))

    def test_text_not_valid_in_the_code_set_is_named_as_such(self):
        cases = [
            # locale, user name, password, message
            ("C.UTF-8", b"a\xffb", b"pw", "the user name is not valid text in the locale's "
             "code set (UTF-8)"),
            ("C.UTF-8", b"\xed\xa0\x80", b"pw", "the user name is not valid"),  # a surrogate
            ("zh_CN.GB18030", b"a\x81", b"pw", "the user name is not valid text in the locale's "
             "code set (GB18030)"),
        ]
        out = self.path("bad.sign")
        for locale, user, password, message in cases:
            with self.subTest(locale=locale, user=user, password=password):
                rc, _, err = run_in_locale(locale, "create", out, "--user", user,
                                           stdin=password + b"\n")
                self.assertEqual(rc, FAILURE)
                self.assertIn(message, err)
                self.assertNotIn("white space", err)
                self.assertFalse(os.path.exists(out))
        # A password is kept byte for byte, valid text or not: passwd takes
        # it back as bytes.
        rc, _, err = run_in_locale("C.UTF-8", "create", out, "--user", "u", stdin=b"p\xc3w\n")
        self.assertEqual(rc, OK, err)
        self.assertEqual(sample_fields(out)["PIN"], b"p\xc3w")
        # Valid text in either code set is kept: the name as UTF-8, the
        # password byte for byte.
        for locale, encoding in (("C.UTF-8", "utf-8"), ("zh_CN.GB18030", "gb18030")):
            with self.subTest(locale=locale):
                out = self.path(encoding + ".sign")
                rc, _, err = run_in_locale(locale, "create", out, "--user", "张三".encode(encoding),
                                           stdin="密码".encode(encoding) + b"\n")
                self.assertEqual(rc, OK, err)
                fields = sample_fields(out)
                self.assertEqual((fields["UserName"], fields["PIN"]),
                                 ("张三".encode(), "密码".encode(encoding)))


class ShowTest(Folder):
    def test_text_and_json_with_certificate(self):
        cert = make_certificate(self.dir, "Show Me")
        sample = self.create("a.sign", "Zhang San", b"s3cret", "--image",
                             self.write("s.gif", GIF), "--cert", cert)
        expected = subprocess.run(
            ["openssl", "x509", "-inform", "DER", "-in", cert, "-noout", "-subject", "-enddate",
             "-nameopt", "RFC2253"], capture_output=True, check=True).stdout.decode()
        subject = expected.split("subject=", 1)[1].splitlines()[0].strip()
        not_after = expected.split("notAfter=", 1)[1].strip()
        not_after_year = not_after.split()[-2]

        rc, out, err = run("show", sample)
        self.assertEqual(rc, OK, err)
        text = out.decode()
        self.assertIn("User name:    Zhang San\n", text)
        self.assertIn("Image:        gif, %d bytes\n" % len(GIF), text)
        self.assertIn("Image size:   40 x 30\n", text)
        self.assertIn("Certificate:  type 1, %d bytes\n" % os.path.getsize(cert), text)
        self.assertIn("  Subject:    %s\n" % subject, text)
        self.assertNotIn("s3cret", text)

        rc, out, err = run("show", "-", "--json", stdin=open(sample, "rb").read())
        self.assertEqual(rc, OK, err)
        shown = json.loads(out)
        self.assertEqual(shown["user_name"], "Zhang San")
        self.assertNotIn("password", shown)
        self.assertEqual((shown["width"], shown["height"], shown["image_type"]), (40, 30, "gif"))
        self.assertEqual(shown["certificate"]["subject"], subject)
        self.assertTrue(shown["certificate"]["not_after"].startswith(not_after_year))

        rc, out, _ = run("show", sample, "--json", "--show-pin")
        self.assertEqual(json.loads(out)["password"], "s3cret")
        rc, out, _ = run("show", sample, "--show-pin")
        self.assertIn("Password:     s3cret\n", out.decode())

    def test_control_bytes_in_a_name_cannot_reach_the_terminal(self):
        # The sample format keeps an escape byte (as "&#x1B;"), so a sample
        # can carry terminal control sequences in its texts.
        sample = self.create("esc.sign", "a\x1b[2Jb", b"p\x07w")
        self.assertEqual(sample_fields(sample)["UserName"], b"a\x1b[2Jb")
        rc, out, _ = run("show", sample, "--show-pin")
        self.assertEqual(rc, OK)
        self.assertIn(b"User name:    a^[[2Jb\n", out)
        self.assertIn(b"Password:     p^Gw\n", out)
        self.assertNotIn(b"\x1b", out)
        rc, out, _ = run("show", sample, "--json")
        self.assertEqual(json.loads(out)["user_name"], "a\x1b[2Jb")
        self.assertNotIn(b"\x1b", out)

    def test_certificate_that_is_not_x509(self):
        sample = self.create("a.sign", "u", b"pw", "--cert", self.write("c.bin", b"opaque"))
        rc, out, _ = run("show", sample, "--json")
        self.assertEqual(rc, OK)
        shown = json.loads(out)
        self.assertEqual((shown["cert_length"], shown["certificate"]), (6, None))
        rc, out, _ = run("show", sample)
        self.assertIn("6 bytes (not X.509)", out.decode())

    def test_errors(self):
        cases = [
            ("missing file", self.path("none.sign"), "No such file or directory"),
            ("not a sample", self.write("text.sign", b"hello, world\n" * 10),
             "not a signature sample"),
            ("empty file", self.write("empty.sign", b""), "not a signature sample"),
            ("a folder", self.dir, "Is a directory"),
        ]
        for name, path, message in cases:
            with self.subTest(name):
                rc, out, err = run("show", path)
                self.assertEqual((rc, out), (FAILURE, b""))
                self.assertIn(message, err)

    # The human form README describes, written here apart from sealtool: C0
    # and DEL in caret form, C1 as cat -v shows it, bytes that are not UTF-8
    # (decoded as surrogate escapes) as \\xNN.
    @staticmethod
    def terminal_form(text):
        out = ""
        for ch in text:
            code = ord(ch)
            if code < 0x20 or code == 0x7F:
                out += "^" + chr(code ^ 0x40)
            elif 0x80 <= code <= 0x9F:
                out += "M-^" + chr((code - 0x80) ^ 0x40)
            elif 0xDC80 <= code <= 0xDCFF:
                out += "\\x%02x" % (code - 0xDC00)
            else:
                out += ch
        return out

    C1 = re.compile(rb"\xc2[\x80-\x9f]")

    def test_c1_controls_in_name_and_password_cannot_reach_the_terminal(self):
        # U+009B is a one-character CSI; U+0085 (NEL) a line end to some terminals.
        user, password = "张\u009b2J", "p\u0085w"
        for locale, encoding in (("C.UTF-8", "utf-8"), ("zh_CN.GB18030", "gb18030")):
            with self.subTest(locale=locale):
                sample = self.path(encoding + ".sign")
                rc, _, err = run_in_locale(locale, "create", sample, "--user",
                                           user.encode(encoding),
                                           stdin=password.encode(encoding) + b"\n")
                self.assertEqual(rc, OK, err)
                self.assertEqual(sample_fields(sample)["UserName"], user.encode())
                rc, out, err = run_in_locale(locale, "show", sample, "--show-pin")
                self.assertEqual(rc, OK, err)
                self.assertIn(("User name:    %s\n" % self.terminal_form(user)).encode(encoding),
                              out)
                self.assertIn(("Password:     %s\n" % self.terminal_form(password))
                              .encode(encoding), out)
                self.assertNotIn("\u009b".encode(encoding), out)
                self.assertNotIn("\u0085".encode(encoding), out)
                rc, out, err = run_in_locale(locale, "show", sample, "--show-pin", "--json")
                self.assertEqual(rc, OK, err)
                shown = json.loads(out)
                self.assertEqual((shown["user_name"], shown["password"]), (user, password))
                self.assertIsNone(self.C1.search(out))

    def make_named_certificate(self, subject, *options, config=None):
        """A self-signed certificate made by OpenSSL with |subject| (bytes)."""
        key, der = self.path("named.key"), self.path("named.der")
        env = {**os.environ, "OPENSSL_CONF": "/dev/null"}
        extra = []
        if config is not None:
            extra = ["-config", self.write("req.cnf", config.encode())]
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout",
                        key, *extra, *options, "-subj", subject, "-days", "30", "-outform",
                        "DER", "-out", der], check=True, capture_output=True, env=env)
        return der

    def openssl_subject(self, der):
        """The subject as OpenSSL's command line prints it in RFC 2253 form
        with UTF-8 left as it is (str, invalid bytes as surrogate escapes);
        None when OpenSSL cannot read the certificate."""
        proc = subprocess.run(["openssl", "x509", "-inform", "DER", "-in", der, "-noout",
                               "-subject", "-nameopt", "RFC2253,-esc_msb"], capture_output=True)
        if proc.returncode != 0:
            return None
        line = proc.stdout.split(b"subject=", 1)[1].rstrip(b"\n")
        return line.decode("utf-8", "surrogateescape")

    def test_c1_controls_in_a_certificate_cannot_reach_the_terminal(self):
        t61_config = "[req]\ndistinguished_name = dn\nstring_mask = default\n[dn]\n"
        cases = [
            # name, -subj, options, config, what the subject's CN must hold
            ("UTF8String", "/CN=a\u009b2Jb\u0085/O=sealkit".encode(), ["-utf8"], None,
             "a\u009b2Jb\u0085"),
            # Without -utf8 each byte is a character; "default" lets OpenSSL
            # store them as a T61String, which it reads as Latin-1.
            ("T61String", b"/CN=a\x9b2Jb\xff/O=sealkit", [], t61_config, "a\u009b2Jb\u00ff"),
        ]
        for name, subject, options, config, cn in cases:
            with self.subTest(name):
                der = self.make_named_certificate(subject, *options, config=config)
                expected = self.openssl_subject(der)
                self.assertIn("CN=" + cn, expected)  # the fixture is what it should be
                sample = self.create(name + ".sign", "u", b"pw", "--cert", der)
                rc, out, err = run("show", sample)
                self.assertEqual(rc, OK, err)
                form = self.terminal_form(expected)
                self.assertIn(("  Subject:    %s\n" % form).encode(), out)
                self.assertIn(("  Issuer:     %s\n" % form).encode(), out)
                self.assertIsNone(self.C1.search(out))
                rc, out, err = run("show", sample, "--json")
                self.assertEqual(rc, OK, err)
                self.assertEqual(json.loads(out)["certificate"]["subject"], expected)
                self.assertIsNone(self.C1.search(out))

    def test_certificate_subject_that_is_not_utf8(self):
        # A UTF8String with bytes that are not UTF-8, put into a certificate
        # OpenSSL made (its signature no longer matches, which show does not
        # check). OpenSSL's own reading is the oracle: what it cannot read is
        # "not X.509"; what it can must not show as an empty subject.
        der = self.make_named_certificate(b"/CN=XXXX/O=sealkit", "-utf8")
        with open(der, "rb") as f:
            data = f.read()
        at = data.rindex(b"\x0c\x04XXXX")  # the subject's, after the issuer's
        data = data[:at + 2] + b"a\xff\x9b" + b"b" + data[at + 6:]
        bad = self.write("bad.der", data)
        sample = self.create("bad.sign", "u", b"pw", "--cert", bad)
        expected = self.openssl_subject(bad)
        rc, out, err = run("show", sample)
        self.assertEqual(rc, OK, err)
        rc, json_out, err = run("show", sample, "--json")
        self.assertEqual(rc, OK, err)
        if expected is None:
            self.assertIn(b"bytes (not X.509)\n", out)
            self.assertIsNone(json.loads(json_out)["certificate"])
        else:
            self.assertIn(("  Subject:    %s\n" % self.terminal_form(expected)).encode(), out)
            self.assertNotEqual(json.loads(json_out)["certificate"]["subject"], "")


class ExportTest(Folder):
    def test_image_and_certificate_come_out_as_stored(self):
        cert = make_certificate(self.dir)
        image = GIF + bytes(range(256))
        sample = self.create("a.sign", "u", b"pw", "--image", self.write("s.gif", image),
                             "--cert", cert)
        rc, _, err = run("export-image", sample, self.path("out.gif"))
        self.assertEqual(rc, OK, err)
        self.assertEqual(self.read("out.gif"), image)
        rc, out, _ = run("export-image", sample, "-")
        self.assertEqual((rc, out), (OK, image))
        rc, _, err = run("export-cert", sample, self.path("out.der"))
        self.assertEqual(rc, OK, err)
        self.assertEqual(self.read("out.der"), open(cert, "rb").read())
        rc, _, err = run("export-cert", sample, self.path("out.pem"), "--pem")
        self.assertEqual(rc, OK, err)
        der_again = subprocess.run(["openssl", "x509", "-in", self.path("out.pem"), "-outform",
                                    "DER"], capture_output=True, check=True).stdout
        self.assertEqual(der_again, open(cert, "rb").read())

    def test_errors(self):
        bare = self.create("bare.sign")
        opaque = self.create("opaque.sign", "u", b"pw", "--cert", self.write("c.bin", b"xx"))
        existing = self.write("exists", b"keep")
        cases = [
            ("no image", ("export-image", bare, self.path("o1")), "holds no image"),
            ("no certificate", ("export-cert", bare, self.path("o2")), "holds no certificate"),
            ("PEM of a non-X.509 certificate", ("export-cert", opaque, self.path("o3"), "--pem"),
             "not X.509"),
            ("existing output", ("export-cert", opaque, existing), "exists already"),
            ("not a sample", ("export-image", existing, self.path("o4")), "not a signature"),
            ("missing sample", ("export-image", self.path("none"), self.path("o5")),
             "No such file"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                rc, _, err = run(*args)
                self.assertEqual(rc, FAILURE)
                self.assertIn(message, err)
        self.assertEqual(self.read("exists"), b"keep")
        self.assertEqual(sorted(os.listdir(self.dir)), ["bare.sign", "c.bin", "exists",
                                                         "opaque.sign"])


class PasswdTest(Folder):
    def test_change_keeps_every_other_field(self):
        cert = make_certificate(self.dir)
        sample = self.create("a.sign", "Li Lei", b"old-pw", "--image", self.write("s.gif", GIF),
                             "--cert", cert)
        before = sample_fields(sample)
        rc, out, err = run("passwd", sample, stdin=b"old-pw\nnew-pw\nnew-pw\n")
        self.assertEqual(rc, OK, err)
        self.assertIn(b"password was changed", out)
        after = sample_fields(sample)
        self.assertEqual(after.pop("PIN"), b"new-pw")
        before.pop("PIN")
        self.assertEqual(after, before)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.sign", "cert.der", "cert.key", "s.gif"])

    def test_checks_in_the_dialogs_order(self):
        cases = [
            # stdin lines, message, exit status
            (b"", "standard input ended before the current password", FAILURE),
            (b"\nnew\nnew\n", "Please enter the old password!", FAILURE),
            (b"x" * 21 + b"\n", "The password is too long", FAILURE),
            # A wrong current password is reported before the new one is looked at.
            (b"wrong\n\n\n", "The old password is wrong", FAILURE),
            (b"Old\nnew\nnew\n", "The old password is wrong", FAILURE),
            (b"old\n", "standard input ended before the new password", FAILURE),
            (b"old\n\nnew\n", "Please enter the new password!", FAILURE),
            (b"old\n" + b"y" * 21 + b"\n", "The password is too long", FAILURE),
            (b"old\nold\nold\n", "The new password must differ from the old one", FAILURE),
            (b"old\nnew\n\n", "Please confirm the password!", FAILURE),
            (b"old\nnew\nNew\n", "The passwords differ", FAILURE),
            (b"old\nnew\n", "ended before the new password's confirmation", FAILURE),
        ]
        sample = self.create("a.sign", "u", b"old")
        original = self.read("a.sign")
        for stdin, message, status in cases:
            with self.subTest(stdin=stdin):
                rc, _, err = run("passwd", sample, stdin=stdin)
                self.assertEqual(rc, status, err)
                self.assertIn(message, err)
                self.assertEqual(self.read("a.sign"), original)
        # The new password may differ from the old one in case only.
        rc, _, err = run("passwd", sample, stdin=b"old\nOLD\nOLD\n")
        self.assertEqual(rc, OK, err)
        self.assertEqual(sample_fields(sample)["PIN"], b"OLD")

    def test_unreadable_sample_is_reported_before_any_password(self):
        cases = [
            ("missing", self.path("none.sign")),
            ("not a sample", self.write("text.sign", b"plain text\n")),
            ("a folder", self.dir),
        ]
        for name, path in cases:
            with self.subTest(name):
                rc, _, err = run("passwd", path, stdin=b"")
                self.assertEqual(rc, FAILURE)
                self.assertIn("Reading the signature sample failed", err)
        rc, _, err = run("passwd")
        self.assertEqual(rc, USAGE)
        self.assertIn("Please choose a signature sample file!", err)

    def test_overlong_password_lines_are_not_read_on(self):
        sample = self.create("a.sign", "u", b"old")
        original = self.read("a.sign")
        long_line = b"x" * 2000 + b"\n"
        cases = [
            (long_line, "the current password is too long (over 1024 bytes)"),
            (b"old\n" + long_line, "the new password is too long (over 1024 bytes)"),
            (b"old\nnew\n" + long_line,
             "the new password's confirmation is too long (over 1024 bytes)"),
        ]
        for stdin, message in cases:
            with self.subTest(message):
                rc, _, err = run("passwd", sample, stdin=stdin)
                self.assertEqual(rc, FAILURE)
                self.assertIn(message, err)
                self.assertEqual(self.read("a.sign"), original)

    @unittest.skipIf(os.geteuid() == 0, "root may write in a read-only folder")
    def test_write_failure_leaves_the_file(self):
        sample = self.create("a.sign", "u", b"old")
        os.chmod(self.dir, 0o555)
        self.addCleanup(os.chmod, self.dir, 0o755)
        rc, _, err = run("passwd", sample, stdin=b"old\nnew\nnew\n")
        self.assertEqual(rc, FAILURE)
        self.assertIn("Writing the signature sample failed! Changing the password failed!", err)
        self.assertEqual(sample_fields(sample)["PIN"], b"old")


    def test_passwords_are_the_bytes_given(self):
        # Whatever create stores, passwd takes back and stores the same way.
        sample = self.create("a.sign", "u", b"p\377w")
        rc, _, err = run("passwd", sample, stdin=b"p\377w\n\377\376x\n\377\376x\n")
        self.assertEqual(rc, OK, err)
        self.assertEqual(sample_fields(sample)["PIN"], b"\377\376x")
        original = self.read("a.sign")
        cases = [
            (b"\377\376x\x00more\n", "The old password is wrong"),
            (b"\377\376x\nab\x00cd\nab\x00cd\n", "must not hold a zero byte"),
        ]
        for stdin, message in cases:
            with self.subTest(stdin=stdin):
                rc, _, err = run("passwd", sample, stdin=stdin)
                self.assertEqual(rc, FAILURE, err)
                self.assertIn(message, err)
                self.assertEqual(self.read("a.sign"), original)

    def test_only_an_existing_writable_regular_file_is_rewritten(self):
        os.mkfifo(self.path("fifo.sign"))
        rc, _, err = run("passwd", self.path("fifo.sign"), stdin=b"")
        self.assertEqual(rc, FAILURE)
        self.assertIn("Reading the signature sample failed", err)
        # Read-only, also for root, as the zip functions treat such files.
        sample = self.create("ro.sign", "u", b"old")
        os.chmod(sample, 0o444)
        original = self.read("ro.sign")
        rc, _, err = run("passwd", sample, stdin=b"old\nnew\nnew\n")
        self.assertEqual(rc, FAILURE)
        self.assertIn("Writing the signature sample failed!", err)
        self.assertEqual(self.read("ro.sign"), original)
        self.assertEqual(sorted(os.listdir(self.dir)), ["fifo.sign", "ro.sign"])

    def test_a_sample_gone_before_the_write_is_not_made_anew(self):
        for gone in ("deleted", "renamed"):
            with self.subTest(gone):
                sample = self.create("g.sign", "u", b"old")
                term = Terminal("passwd", sample)
                self.addCleanup(term.close)
                term.expect("Current password: ")  # the sample has been read
                if gone == "deleted":
                    os.remove(sample)
                else:
                    os.rename(sample, self.path("moved.sign"))
                for answer in ("old", "new", "new"):
                    term.type(answer + "\n")
                    time.sleep(0.05)
                rc, _ = term.finish()
                self.assertEqual(rc, FAILURE, term.seen)
                self.assertIn(b"Writing the signature sample failed!", term.seen)
                self.assertFalse(os.path.exists(sample))
                if gone == "renamed":
                    self.assertEqual(sample_fields(self.path("moved.sign"))["PIN"], b"old")

    def test_rewrite_keeps_owner_group_and_mode(self):
        sample = self.create("a.sign", "u", b"old")
        os.chmod(sample, 0o640)
        owner = (4321, 4322) if os.geteuid() == 0 else (os.geteuid(), os.getegid())
        if os.geteuid() == 0:
            os.chown(sample, *owner)
        rc, _, err = run("passwd", sample, stdin=b"old\nnew\nnew\n")
        self.assertEqual(rc, OK, err)
        st = os.stat(sample)
        self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (*owner, 0o640))
        self.assertEqual(sample_fields(sample)["PIN"], b"new")

    def test_killed_at_any_moment_never_loses_the_sample(self):
        sample = self.create("k.sign", "u", b"pw-a")
        passwords = [b"pw-a", b"pw-b"]
        for i in range(40):
            proc = subprocess.Popen([SEALTOOL, "passwd", sample], stdin=subprocess.PIPE,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            current = sample_fields(sample)["PIN"]
            new = passwords[1] if current == passwords[0] else passwords[0]
            proc.stdin.write(current + b"\n" + new + b"\n" + new + b"\n")
            proc.stdin.flush()
            time.sleep(0.0005 * (i % 20))
            proc.kill()
            proc.wait()
            proc.stdin.close()
            self.assertIn(sample_fields(sample)["PIN"], passwords)
        # A kill in the instant between naming the new file and renaming it
        # leaves it behind, hidden; how often that instant is hit depends on
        # the machine. Where files can be made unnamed, one gets a name only
        # once it is whole, so a leftover is never a half-written sample.
        leftovers = [n for n in os.listdir(self.dir) if n != "k.sign"]
        for name in leftovers:
            self.assertTrue(name.startswith(".sealkit-"), leftovers)
            if unnamed_files_supported(self.dir):
                self.assertIn(sample_fields(self.path(name))["PIN"], passwords)


class OverwriteTest(Folder):
    """--force replaces regular files, keeping what the file was."""

    def encode(self, out, *extra):
        return run("b64", "encode", "-", out, "--force", *extra, stdin=b"abc\n")

    def test_force_replaces_regular_files_only(self):
        os.mkfifo(self.path("fifo"))
        os.symlink("nowhere", self.path("dangling"))
        os.mkdir(self.path("folder"))
        targets = ["fifo", "dangling", "folder"]
        try:
            os.mknod(self.path("null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            targets.append("null")
        except PermissionError:
            pass  # only root may make a device
        for name in targets:
            with self.subTest(name):
                rc, _, err = self.encode(self.path(name))
                self.assertEqual(rc, FAILURE)
                self.assertIn("--force replaces regular files only", err)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("fifo")).st_mode))
        self.assertTrue(os.path.islink(self.path("dangling")))
        self.assertFalse(os.path.exists(self.path("nowhere")))
        if "null" in targets:
            self.assertTrue(stat.S_ISCHR(os.lstat(self.path("null")).st_mode))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(targets))

    def test_force_keeps_link_owner_and_mode_and_spares_read_only_files(self):
        real = self.write("real.txt", b"old")
        os.chmod(real, 0o640)
        owner = (4321, 4322) if os.geteuid() == 0 else (os.geteuid(), os.getegid())
        if os.geteuid() == 0:
            os.chown(real, *owner)
        os.symlink("real.txt", self.path("link.txt"))
        rc, _, err = self.encode(self.path("link.txt"))
        self.assertEqual(rc, OK, err)
        self.assertTrue(os.path.islink(self.path("link.txt")))
        self.assertEqual(self.read("real.txt"), run("b64", "encode", stdin=b"abc\n")[1])
        st = os.stat(real)
        self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777), (*owner, 0o640))
        ro = self.write("ro.txt", b"keep")
        os.chmod(ro, 0o444)
        rc, _, err = self.encode(ro)
        self.assertEqual(rc, FAILURE)
        self.assertIn("read-only", err)
        self.assertEqual(self.read("ro.txt"), b"keep")

    def test_file_size_limit_fails_cleanly(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, resource.RLIM_INFINITY))
        for force in ((), ("--force",)):
            with self.subTest(force=force):
                self.write("old.txt", b"old")
                target = self.path("old.txt") if force else self.path("new.txt")
                proc = subprocess.run([SEALTOOL, "b64", "encode", "-", target, *force],
                                      input=b"x" * 100000, capture_output=True, timeout=60,
                                      preexec_fn=limit)
                self.assertEqual(proc.returncode, FAILURE, proc.stderr)
                self.assertIn(b"File too large", proc.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), ["old.txt"])
                self.assertEqual(self.read("old.txt"), b"old")


class DeviceTest(Folder):
    """token and pfx on SoftHSM2 tokens and PFX files made by make_tokens.sh."""

    PIN, PFX_PASSWORD = b"123456", b"sealkit-pass"

    def setUp(self):
        super().setUp()
        self.fixtures = os.environ.get("SEALKIT_DEVICE_FIXTURES", "")
        if not os.path.isdir(os.path.join(self.fixtures, "pki")):
            self.skipTest("no device fixtures")
        self.env = {"SOFTHSM2_CONF": os.path.join(self.fixtures, "tokens.conf"),
                    "SEALKIT_PKCS11_MODULE": os.environ.get(
                        "SEALKIT_PKCS11_TEST_MODULE", "/usr/lib/softhsm/libsofthsm2.so"),
                    "SEALKIT_PKCS11_TOKEN": "sealkit-rsa"}
        self.saved = {k: os.environ.get(k) for k in self.env}
        os.environ.update(self.env)
        self.addCleanup(self.restore)
        # No sample is stored when a test starts.
        run("token", "delete", stdin=self.PIN + b"\n")

    def restore(self):
        for k, v in self.saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v

    def pki(self, name):
        return os.path.join(self.fixtures, "pki", name)

    def openssl_verify(self, digest, pub, signature, data, *extra):
        return subprocess.run(["openssl", "dgst", digest, "-verify", pub, *extra, "-signature",
                               signature, data], capture_output=True).returncode == 0

    def test_store_a_sample_read_it_back_and_sign(self):
        sample = self.create("a.sign", "Li Lei", b"pw", "--image", self.write("s.gif", GIF))
        for family in ("HAITAIUKEY", "HAITAIUKEYT"):
            with self.subTest(family):
                rc, _, err = run("token", "write", sample, "--family", family,
                                 stdin=self.PIN + b"\n")
                self.assertEqual(rc, OK, err)
                rc, _, err = run("token", "read", self.path(family + ".sign"), "--family",
                                 family, stdin=self.PIN + b"\n")
                self.assertEqual(rc, OK, err)
                self.assertEqual(self.read(family + ".sign"), self.read("a.sign"))
        data = self.write("doc.txt", b"a document to sign\n")
        rc, _, err = run("token", "sign", data, self.path("doc.sig"), stdin=self.PIN + b"\n")
        self.assertEqual(rc, OK, err)
        self.assertTrue(self.openssl_verify("-sha256", self.pki("rsa.pub.pem"),
                                            self.path("doc.sig"), data))
        rc, out, _ = run("pfx", "verify", self.pki("rsa.der"), data, self.path("doc.sig"))
        self.assertEqual((rc, out), (OK, b"Signature verified.\n"))
        rc, _, err = run("token", "delete", stdin=self.PIN + b"\n")
        self.assertEqual(rc, OK, err)
        rc, _, err = run("token", "read", stdin=self.PIN + b"\n")
        self.assertEqual(rc, FAILURE)
        self.assertIn("not on the token", err)

    def test_list_serial_and_certificate(self):
        rc, out, err = run("token", "cert")
        self.assertEqual(rc, OK, err)
        self.assertEqual(out, open(self.pki("rsa.der"), "rb").read())
        tool_module = os.environ.get("SEALKIT_PKCS11_TOOL_MODULE",
                                     "/usr/lib/softhsm/libsofthsm2.so")
        listing = subprocess.run(["pkcs11-tool", "--module", tool_module,
                                  "-L"], capture_output=True, text=True).stdout
        rc, out, _ = run("token", "serial")
        serial = out.decode().strip()
        self.assertEqual(rc, OK)
        self.assertIn("serial num         : " + serial, listing)
        rc, out, _ = run("token", "list")
        self.assertEqual(out.decode(), "HAITAIUKEY: serial %s, certificate "
                         "O=sealkit,CN=sealkit test rsa\n" % serial)

    def test_token_errors(self):
        cases = [
            ("wrong PIN", ("token", "read"), b"654321\n", FAILURE, "wrong PIN"),
            ("no PIN", ("token", "delete"), b"", FAILURE, "standard input ended before the PIN"),
            ("not a sample", ("token", "write", self.write("x.txt", b"text")), self.PIN + b"\n",
             FAILURE, "not a signature sample"),
            ("unknown family", ("token", "list", "--family", "OTHER"), b"", USAGE, "--family"),
            ("unknown action", ("token", "format"), b"", USAGE, "unknown action"),
            ("nothing stored", ("token", "delete"), self.PIN + b"\n", FAILURE, "not on the token"),
        ]
        for name, args, stdin, status, message in cases:
            with self.subTest(name):
                rc, _, err = run(*args, stdin=stdin)
                self.assertEqual(rc, status, err)
                self.assertIn(message, err)
        os.environ["SEALKIT_PKCS11_TOKEN"] = "no such token"
        rc, _, err = run("token", "list")
        self.assertEqual(rc, FAILURE)
        self.assertIn("no key device found", err)

    def test_pfx_cert_sign_verify(self):
        cases = [("rsa", "-sha256", []), ("ec", "-sha256", []),
                 ("sm2", "-sm3", ["-sigopt", "distid:1234567812345678"])]
        data = self.write("doc.txt", b"signed by a PFX\n")
        for key, digest, extra in cases:
            with self.subTest(key):
                rc, out, err = run("pfx", "cert", self.pki(key + ".p12"),
                                   stdin=self.PFX_PASSWORD + b"\n")
                self.assertEqual(rc, OK, err)
                self.assertEqual(out, open(self.pki(key + ".der"), "rb").read())
                sig = self.path(key + ".sig")
                rc, _, err = run("pfx", "sign", self.pki(key + ".p12"), data, sig,
                                 stdin=self.PFX_PASSWORD + b"\n")
                self.assertEqual(rc, OK, err)
                self.assertTrue(self.openssl_verify(digest, self.pki(key + ".pub.pem"), sig, data,
                                                    *extra))
                rc, _, err = run("pfx", "verify", self.pki(key + ".der"), data, sig)
                self.assertEqual(rc, OK, err)
                rc, _, err = run("pfx", "verify", self.pki(key + ".der"),
                                 self.write("other.txt", b"tampered\n"), sig)
                self.assertEqual(rc, FAILURE)
                self.assertIn("does not match", err)
        rc, _, err = run("pfx", "sign", self.pki("rsa.p12"), data, stdin=b"wrong\n")
        self.assertEqual(rc, FAILURE)
        self.assertIn("wrong password", err)
        rc, _, err = run("pfx", "sign", self.pki("rsa.p12"), "-", stdin=b"x\n")
        self.assertEqual(rc, USAGE)


def sample_b64(data):
    """The sample base64 variant, from Python's standard base64."""
    text = base64.b64encode(data).decode()
    return text.replace("+", "*").replace("/", "-").replace("=", "[")


class CodecTest(Folder):
    def test_sm3_matches_openssl(self):
        files = [self.write("empty", b""), self.write("abc", b"abc"),
                 self.write("big", bytes(range(256)) * 4000), self.write("name with blanks", b"x")]
        rc, out, err = run("sm3", *files)
        self.assertEqual(rc, OK, err)
        lines = out.decode().splitlines()
        for path, line in zip(files, lines):
            expected = subprocess.run(["openssl", "dgst", "-sm3", "-r", path], capture_output=True,
                                      check=True).stdout.decode().split()[0]
            self.assertEqual(line, expected + "  " + path)
        # GB/T 32905-2016, example 1: SM3("abc").
        self.assertTrue(lines[1].startswith(
            "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"))
        rc, out, _ = run("sm3", stdin=b"abc")
        self.assertEqual(out.decode(), lines[1].split()[0] + "  -\n")

    def test_sm3_names_are_escaped_as_sha256sum_does(self):
        # sha256sum gives the line format, OpenSSL the SM3 digest.
        names = ("plain", "line\nend", "back\\slash", "carriage\rreturn", "all\r\n\\three\r")
        for n, name in enumerate(names):
            with self.subTest(name=name):
                data = b"content %d" % n
                path = self.write(name, data)
                ours = run("sm3", path)[1]
                theirs = subprocess.run(["sha256sum", path], capture_output=True,
                                        check=True).stdout
                sm3 = subprocess.run(["openssl", "dgst", "-sm3", "-r"], input=data,
                                     capture_output=True, check=True).stdout.split()[0]
                sha = hashlib.sha256(data).hexdigest().encode()
                self.assertEqual(theirs.count(sha), 1)
                self.assertEqual(ours, theirs.replace(sha, sm3))

    def test_sm3_goes_on_after_a_missing_file(self):
        rc, out, err = run("sm3", self.path("none"), self.write("abc", b"abc"))
        self.assertEqual(rc, FAILURE)
        self.assertIn("none: No such file or directory", err)
        self.assertEqual(len(out.decode().splitlines()), 1)

    def test_b64_against_python(self):
        for data in (b"", b"a", b"ab", b"abc", bytes(range(256)), b"\xfb\xff\xfe" * 5):
            with self.subTest(length=len(data)):
                rc, out, _ = run("b64", "encode", stdin=data)
                self.assertEqual((rc, out.decode()), (OK, sample_b64(data) + "\n"))
                rc, back, _ = run("b64", "decode", stdin=out)
                self.assertEqual((rc, back), (OK, data))

    def test_cipher_round_trip_and_block_rule(self):
        key = "0123456789abcdef"
        data = bytes(range(100))
        src = self.write("plain", data)
        rc, _, err = run("cipher", "encode", "--key", key, src, self.path("enc"))
        self.assertEqual(rc, OK, err)
        enc = self.read("enc")
        self.assertEqual(len(enc), 100)
        self.assertNotEqual(enc[:96], data[:96])
        self.assertEqual(enc[96:], data[96:])  # the last 4 bytes pass unchanged
        rc, back, _ = run("cipher", "decode", "--key", key, self.path("enc"))
        self.assertEqual((rc, back), (OK, data))
        rc, _, err = run("cipher", "encode", "--key", key, src, self.path("enc"))
        self.assertEqual(rc, FAILURE)
        self.assertIn("exists already", err)

    def test_cipher_matches_openssl_sm4(self):
        # sealcore reads key and data words little-endian; OpenSSL's SM4 is
        # big-endian, so each 32-bit word is reversed on the way in and out.
        def swap(b):
            return b"".join(b[i:i + 4][::-1] for i in range(0, len(b), 4))
        key = b"sealkit-demo-key"
        data = bytes(range(32))
        rc, out, _ = run("cipher", "encode", "--key", key.decode(), stdin=data)
        self.assertEqual(rc, OK)
        expected = subprocess.run(["openssl", "enc", "-sm4-ecb", "-nopad", "-K", swap(key).hex()],
                                  input=swap(data), capture_output=True, check=True).stdout
        self.assertEqual(out, swap(expected))


class Terminal:
    """sealtool with a pseudo-terminal on standard input and standard error."""

    def __init__(self, *args):
        self.master, slave = pty.openpty()
        self.slave = slave
        self.proc = subprocess.Popen([SEALTOOL, *args], stdin=slave, stdout=subprocess.PIPE,
                                     stderr=slave, start_new_session=True)
        self.seen = b""

    def expect(self, text, timeout=20):
        deadline = time.monotonic() + timeout
        while text.encode() not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise AssertionError("no %r in %r" % (text, self.seen))
            try:
                self.seen += os.read(self.master, 1024)
            except OSError:
                raise AssertionError("terminal closed; seen %r" % self.seen)

    def type(self, text):
        os.write(self.master, text.encode())

    def finish(self):
        out = self.proc.stdout.read()
        self.proc.wait(timeout=20)
        try:
            while select.select([self.master], [], [], 0.2)[0]:
                self.seen += os.read(self.master, 1024)
        except OSError:
            pass
        return self.proc.returncode, out

    def echo_on(self):
        return bool(termios.tcgetattr(self.slave)[3] & termios.ECHO)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class TerminalTest(Folder):
    def test_password_asked_twice_without_echo(self):
        term = Terminal("create", self.path("t.sign"), "--user", "u")
        self.addCleanup(term.close)
        term.expect("Password for the sample: ")
        term.type("hidden-pw\n")
        term.expect("Password again: ")
        term.type("hidden-pw\n")
        rc, _ = term.finish()
        self.assertEqual(rc, OK, term.seen)
        self.assertNotIn(b"hidden-pw", term.seen)
        self.assertTrue(term.echo_on())
        self.assertEqual(sample_fields(self.path("t.sign"))["PIN"], b"hidden-pw")

    def test_differing_passwords_are_refused(self):
        term = Terminal("create", self.path("t.sign"), "--user", "u")
        self.addCleanup(term.close)
        term.expect("Password for the sample: ")
        term.type("one\n")
        term.expect("Password again: ")
        term.type("two\n")
        rc, _ = term.finish()
        self.assertEqual(rc, FAILURE)
        self.assertIn(b"the two passwords differ", term.seen)
        self.assertFalse(os.path.exists(self.path("t.sign")))

    def test_interrupt_at_the_prompt_gives_echo_back(self):
        term = Terminal("create", self.path("t.sign"), "--user", "u")
        self.addCleanup(term.close)
        term.expect("Password for the sample: ")
        self.assertFalse(term.echo_on())
        term.type("half")
        term.proc.send_signal(signal.SIGINT)
        rc, _ = term.finish()
        self.assertEqual(rc, -signal.SIGINT)
        self.assertTrue(term.echo_on())
        self.assertFalse(os.path.exists(self.path("t.sign")))

    def test_passwd_prompts_three_times_without_echo(self):
        sample = Folder.create(self, "p.sign", "u", b"old-one")
        term = Terminal("passwd", sample)
        self.addCleanup(term.close)
        for prompt, answer in (("Current password: ", "old-one"), ("New password: ", "new-one"),
                               ("New password again: ", "new-one")):
            term.expect(prompt)
            term.type(answer + "\n")
        rc, out = term.finish()
        self.assertEqual(rc, OK, term.seen)
        self.assertNotIn(b"-one", term.seen)
        self.assertEqual(sample_fields(sample)["PIN"], b"new-one")

    def test_password_line_on_the_terminal_is_read_up_to_1024_bytes(self):
        cases = [
            # typed line, message
            ("p" * 1024, b"the password is over 20 bytes"),  # as before
            ("p" * 1025, b"the password is too long (over 1024 bytes)"),
            ("p" * 2000, b"the password is too long (over 1024 bytes)"),
        ]
        for n, (line, message) in enumerate(cases):
            with self.subTest(length=len(line)):
                out = self.path("t%d.sign" % n)
                term = Terminal("create", out, "--user", "u")
                self.addCleanup(term.close)
                self.addCleanup(term.proc.kill)  # should it wait for more
                term.expect("Password for the sample: ")
                term.type(line + "\n")
                if len(line) <= 1024:
                    term.expect("Password again: ")
                    term.type(line + "\n")
                term.expect(message.decode())
                rc, _ = term.finish()
                self.assertEqual(rc, FAILURE, term.seen)
                self.assertIn(message, term.seen)
                self.assertTrue(term.echo_on())
                self.assertFalse(os.path.exists(out))
                # Nothing of the line is left for the next program to read
                # from the terminal (a shell would run it).
                self.assertEqual(select.select([term.slave], [], [], 0)[0], [])

    def test_pin_stdin_reads_a_line_even_with_a_terminal(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        proc = subprocess.run([SEALTOOL, "create", self.path("p.sign"), "--user", "u",
                               "--pin-stdin"], input=b"piped\n", stderr=slave,
                              capture_output=False, stdout=subprocess.PIPE)
        self.assertEqual(proc.returncode, OK)
        self.assertEqual(sample_fields(self.path("p.sign"))["PIN"], b"piped")


if __name__ == "__main__":
    unittest.main()
