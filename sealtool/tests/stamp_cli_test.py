"""sealtool stamp end to end: documents written by scripts/contract_pdf.py
(and turned into cross-reference streams with object streams by qpdf),
seals drawn by scripts/seal_png.py and seal_gif.py, keys from the PFX files
and SoftHSM2 tokens that testing/make_tokens.sh makes.

Oracles: poppler's pdfsig (validity, coverage), OpenSSL's cms command (the
CMS over the bytes that /ByteRange names, cut out here by regular
expression), qpdf --check (structure), pdftoppm (where the seal shows).
SEALTOOL, SEALKIT_DEVICE_FIXTURES and the PKCS#11 module variables are set
by CTest.
"""
import hashlib
import os
import re
import subprocess
import sys
import unittest

import pdf_oracles
from pdf_oracles import Signature
from sealtool_cli_test import FAILURE, OK, USAGE, Folder

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import contract_pdf  # noqa: E402
import seal_gif  # noqa: E402
import seal_png  # noqa: E402

SEALTOOL = os.environ.get("SEALTOOL", "sealtool")
FIXTURES = os.environ.get("SEALKIT_DEVICE_FIXTURES", "")
TEST_MODULE = os.environ.get("SEALKIT_PKCS11_TEST_MODULE", "/usr/lib/softhsm/libsofthsm2.so")
TOOL_MODULE = os.environ.get("SEALKIT_PKCS11_TOOL_MODULE", "/usr/lib/softhsm/libsofthsm2.so")
PIN, PFX_PASSWORD = b"123456", b"sealkit-pass"
MM = 72 / 25.4
# How far the seal's pixels may lie from where they were asked for, in points.
TOLERANCE = 2


def contents(path):
    with open(path, "rb") as f:
        return f.read()


class StampFolder(Folder):
    """A scratch folder, the fixtures' keys and a sealtool that finds them."""

    def setUp(self):
        super().setUp()
        if not os.path.isdir(os.path.join(FIXTURES, "pki")):
            self.skipTest("no device fixtures")
        self.home = self.path("home")
        os.mkdir(self.home)
        self.env = {**os.environ, "HOME": self.home, "OPENSSL_CONF": "/dev/null",
                    "SOFTHSM2_CONF": os.path.join(FIXTURES, "tokens.conf"),
                    "SEALKIT_PKCS11_MODULE": TEST_MODULE}

    def pki(self, name):
        return os.path.join(FIXTURES, "pki", name)

    def sealtool(self, *args, stdin=b"", env=None):
        """(exit status, stderr text) of one sealtool run."""
        proc = subprocess.run([SEALTOOL, *args], input=stdin, capture_output=True, timeout=120,
                              env=env or self.env)
        return proc.returncode, proc.stderr.decode("utf-8", "replace")

    def contract(self, name="in.pdf", pages=3, xref="table"):
        """A contract of |pages| pages, its cross-reference a table or a stream
        (with object streams, as qpdf writes it)."""
        table = self.write(name if xref == "table" else "table-" + name,
                           contract_pdf.contract_pdf(pages))
        if xref == "table":
            return table
        subprocess.run(["qpdf", "--object-streams=generate", table, self.path(name)], check=True)
        return self.path(name)

    def seal(self, name="seal.png", width=64, height=64):
        return self.write(name, seal_png.seal_png(width, height))

    def key(self, key, signer):
        """The options and secret lines that sign with |key| ("rsa" or "ec")
        held by |signer| ("pfx" or "token")."""
        if signer == "pfx":
            return ["--pfx", self.pki(key + ".p12")], PFX_PASSWORD + b"\n"
        self.env["SEALKIT_PKCS11_TOKEN"] = "sealkit-" + key
        return ["--token"], PIN + b"\n"

    def stamp(self, source, out, *args, key="rsa", signer="pfx", stdin=None,
              place=("--page", "1", "--at", "330,40", "--size", "120,120")):
        key_args, secrets = self.key(key, signer)
        rc, err = self.sealtool("stamp", source, out, *place, *key_args, *args,
                                stdin=secrets if stdin is None else stdin)
        self.assertEqual(rc, OK, err)
        return out

    def pdfsig(self, path):
        return pdf_oracles.pdfsig(path, self.home)

    def assert_valid(self, report, total):
        self.assertIn("  - Signature Validation: Signature is Valid.", report)
        self.assertIn("  - Signature Type: ETSI.CAdES.detached", report)
        self.assertIn("  - Total document signed" if total else "  - Not total document signed",
                      report)


class StampMatrixTest(StampFolder):
    """Each key kind, each key holder, each cross-reference style."""

    def check_signed_document(self, source, out, certificate, xref):
        before, after = contents(source), contents(out)
        self.assertTrue(after.startswith(before), "the input is not a prefix of the output")
        signature = Signature(after)
        self.assertTrue(signature.covers_whole_file())
        self.assertEqual(signature.byte_range[1], signature.contents_offset - 1)

        reports = self.pdfsig(out)
        self.assertEqual(len(reports), 1, reports)
        self.assert_valid(reports[0], total=True)

        rc, err = pdf_oracles.cms_verify(self.dir, signature)
        self.assertEqual(rc, 0, err)
        attributes = pdf_oracles.signed_attributes(self.dir, signature)
        self.assertEqual(sorted(attributes), ["contentType", "id-smime-aa-signingCertificateV2",
                                              "messageDigest"])
        self.assertIn("[HEX DUMP]:" + pdf_oracles.certificate_sha256(certificate),
                      attributes["id-smime-aa-signingCertificateV2"])

        rc, text = pdf_oracles.qpdf_check(out)
        self.assertEqual(rc, 0, text)
        self.assertIn("No syntax or stream encoding errors", text)

        style, dictionary = pdf_oracles.last_xref_section(after)
        self.assertEqual(style, xref)
        input_startxref = re.findall(rb"startxref\s+(\d+)", before)[-1].decode()
        self.assertRegex(dictionary, r"/Prev\s+%s\b" % input_startxref)

    def test_every_key_holder_and_cross_reference_style(self):
        for key in ("rsa", "ec"):
            for signer in ("pfx", "token"):
                for xref in ("table", "stream"):
                    with self.subTest(key=key, signer=signer, xref=xref):
                        source = self.contract("%s-%s-%s.pdf" % (key, signer, xref), xref=xref)
                        out = self.stamp(source, source + ".signed.pdf", "--image", self.seal(),
                                         "--reason", "Agreed", key=key, signer=signer)
                        self.check_signed_document(source, out, self.pki(key + ".der"), xref)

    def test_second_stamp_keeps_the_first_valid(self):
        cases = [("table", "ec", "token", [], "Signature2"),
                 ("stream", "rsa", "pfx", ["--field", "Approval"], "Approval")]
        for xref, key, signer, field, field_name in cases:
            with self.subTest(xref=xref):
                source = self.contract(xref + ".pdf", xref=xref)
                once = self.stamp(source, self.path(xref + "-1.pdf"), "--image", self.seal())
                twice = self.stamp(once, self.path(xref + "-2.pdf"), "--image", self.seal(),
                                   *field, key=key, signer=signer,
                                   place=("--page", "2", "--at", "40,40", "--size", "100,100"))
                self.assertTrue(contents(twice).startswith(contents(once)))
                first, latest = self.pdfsig(twice)
                self.assert_valid(first, total=False)
                self.assert_valid(latest, total=True)
                self.assertIn("Signature Field Name: Signature1\n", first)
                self.assertIn("Signature Field Name: %s\n" % field_name, latest)
                # A field name is used once.
                rc, err = self.sealtool("stamp", twice, self.path("again.pdf"), "--page", "1",
                                        "--at", "10,10", "--size", "50,50", "--image",
                                        self.seal(), "--field", field_name, "--pfx",
                                        self.pki("rsa.p12"), stdin=PFX_PASSWORD + b"\n")
                self.assertEqual(rc, FAILURE, err)
                self.assertIn("has a field named '%s' already" % field_name, err)
                self.assertFalse(os.path.exists(self.path("again.pdf")))


class StampPlacementTest(StampFolder):
    """The seal shows where it was asked for, scaled to fit its box with its
    aspect kept and centred, and nowhere else."""

    def test_seal_pixels_lie_in_the_box(self):
        cases = [
            # page, at, size, units, seal width x height
            (1, (330, 40), (120, 120), "pt", (64, 64)),
            (2, (20, 15), (40, 40), "mm", (64, 64)),
            (3, (100, 500), (200, 100), "pt", (64, 64)),   # wide box: centred across
            (1, (0, 0), (90, 180), "pt", (40, 80)),        # tall seal, corner of the page
        ]
        source = self.contract(pages=3)
        for n, (page, at, size, units, seal_size) in enumerate(cases):
            with self.subTest(page=page, at=at, size=size, units=units):
                out = self.path("out-%d.pdf" % n)
                seal = self.seal("seal-%dx%d.png" % seal_size, *seal_size)
                self.stamp(source, out, "--image", seal, place=(
                    "--page", str(page), "--at", "%g,%g" % at, "--size", "%g,%g" % size,
                    "--units", units))
                scale = MM if units == "mm" else 1
                x, y, w, h = at[0] * scale, at[1] * scale, size[0] * scale, size[1] * scale
                fit = min(w / seal_size[0], h / seal_size[1])
                dw, dh = seal_size[0] * fit, seal_size[1] * fit
                drawn = (x + (w - dw) / 2, y + (h - dh) / 2, x + (w + dw) / 2, y + (h + dh) / 2)
                for p in (1, 2, 3):
                    box = pdf_oracles.changed_box(pdf_oracles.render(source, p, self.dir),
                                                  pdf_oracles.render(out, p, self.dir))
                    if p != page:
                        self.assertIsNone(box, "page %d changed" % p)
                        continue
                    self.assertIsNotNone(box)
                    for got, want in zip(box, drawn):
                        self.assertLessEqual(abs(got - want), TOLERANCE, (box, drawn))


class StampTamperTest(StampFolder):
    """Changes after signing, as pdfsig (poppler 22.12) words them."""

    def test_tampering_is_caught(self):
        source = self.contract()
        out = self.stamp(source, self.path("signed.pdf"), "--image", self.seal())
        data = contents(out)
        signature = Signature(data)

        def in_cms(index):
            cms = bytearray(signature.cms)
            cms[index] ^= 0x01
            start = signature.contents_offset
            return data[:start] + cms.hex().encode() + data[start + 2 * len(cms):]

        text = data.index(b"(Contract of sale, page 1 of 3)")
        digest = signature.cms.index(hashlib.sha256(signature.signed).digest())
        cases = [
            ("a byte of page 1's content", data[:text + 1] + b"K" + data[text + 2:],
             ["Digest Mismatch.", "Total document signed"]),
            ("a byte of the CMS's message digest", in_cms(digest + 5),
             ["Digest Mismatch.", "Total document signed"]),
            # The signature value ends the CMS (there are no unsigned attributes).
            ("a byte of the CMS's signature value", in_cms(len(signature.cms) - 3),
             ["Signature is Invalid.", "Total document signed"]),
            ("bytes appended", data + b"\n% appended\n",
             ["Signature is Valid.", "Not total document signed"]),
        ]
        for name, tampered, words in cases:
            with self.subTest(name):
                (report,) = self.pdfsig(self.write("tampered.pdf", tampered))
                self.assertIn("  - Signature Validation: " + words[0], report)
                self.assertIn("  - " + words[1] + "\n", report)


class StampSampleTest(StampFolder):
    """The seal from a signature sample, whose password comes first."""

    def sample(self, name, password, certificate, image):
        args = ["create", self.path(name), "--user", "Li Lei", "--image", image]
        if certificate:
            args += ["--cert", certificate]
        rc, err = self.sealtool(*args, stdin=password + b"\n")
        self.assertEqual(rc, OK, err)
        return self.path(name)

    def test_sample_seal_signed_with_its_own_key(self):
        gif = self.write("seal.gif", seal_gif.seal_gif(48))
        source = self.contract()
        cases = [
            ("pfx", "rsa", b"pw-1\n" + PFX_PASSWORD + b"\n"),
            ("token", "ec", b"pw-1\n" + PIN + b"\n", "--family", "HAITAIUKEYT"),
        ]
        for signer, key, stdin, *family in cases:
            with self.subTest(signer=signer, key=key):
                sample = self.sample(key + ".sign", b"pw-1", self.pki(key + ".der"), gif)
                out = self.stamp(source, self.path(key + ".pdf"), "--sample", sample,
                                 "--pin-stdin", *family, key=key, signer=signer, stdin=stdin)
                (report,) = self.pdfsig(out)
                self.assert_valid(report, total=True)
                box = pdf_oracles.changed_box(pdf_oracles.render(source, 1, self.dir),
                                              pdf_oracles.render(out, 1, self.dir))
                self.assertIsNotNone(box)

    def test_refusals(self):
        gif = self.write("seal.gif", seal_gif.seal_gif(48))
        source = self.contract()
        other = self.sample("other.sign", b"pw", self.pki("ec.der"), gif)
        no_image = self.path("no-image.sign")
        rc, err = self.sealtool("create", no_image, "--user", "Li Lei", stdin=b"pw\n")
        self.assertEqual(rc, OK, err)
        cases = [
            ("wrong password", other, b"nope\n" + PFX_PASSWORD + b"\n",
             "wrong password for the sample"),
            ("another person's certificate", other, b"pw\n" + PFX_PASSWORD + b"\n",
             "the sample's certificate is not the signing certificate"),
            ("no image", no_image, b"pw\n" + PFX_PASSWORD + b"\n", "the sample holds no image"),
            ("not a sample", self.write("x.sign", b"text"), b"", "not a signature sample"),
        ]
        for name, sample, stdin, message in cases:
            with self.subTest(name):
                rc, err = self.sealtool("stamp", source, self.path("out.pdf"), "--page", "1",
                                        "--at", "10,10", "--size", "50,50", "--sample", sample,
                                        "--pfx", self.pki("rsa.p12"), stdin=stdin)
                self.assertEqual(rc, FAILURE, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(self.path("out.pdf")))


def make_certificate(folder, name, key_options, extension_bytes=0):
    """A key and a self-signed certificate (PEM), optionally with an
    extension of |extension_bytes| bytes to make it large."""
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    config = os.path.join(folder, name + ".cnf")
    with open(config, "w") as f:
        f.write("[req]\ndistinguished_name = dn\nx509_extensions = ext\n[dn]\n[ext]\n"
                "basicConstraints = CA:FALSE\n")
        if extension_bytes:
            f.write("1.2.3.4.5 = DER:%s\n" % ("41" * extension_bytes))
    pdf_oracles.run(["openssl", "genpkey", *key_options, "-out", key], check=True)
    pdf_oracles.run(["openssl", "req", "-new", "-x509", "-key", key, "-config", config,
                     "-subj", "/CN=%s/O=sealkit" % name, "-days", "30", "-out", cert], check=True)
    return key, cert


class StampRefusalTest(StampFolder):
    """Bad input: a clear message, exit status 1, and no file left behind."""

    def mismatched_token(self):
        """A token store of its own whose certificate is not its key's."""
        store = self.path("store")
        os.mkdir(store)
        conf = self.path("mismatch.conf")
        with open(conf, "w") as f:
            f.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n"
                    % store)
        env = {**self.env, "SOFTHSM2_CONF": conf, "SEALKIT_PKCS11_TOKEN": "mismatch"}
        key, _ = make_certificate(self.dir, "token-key", ["-algorithm", "EC", "-pkeyopt",
                                                          "ec_paramgen_curve:P-256"])
        _, cert = make_certificate(self.dir, "other-cert", ["-algorithm", "EC", "-pkeyopt",
                                                            "ec_paramgen_curve:P-256"])
        p8, der = self.path("key.p8"), self.path("other.der")
        pdf_oracles.run(["openssl", "pkcs8", "-topk8", "-nocrypt", "-in", key, "-out", p8],
                        check=True)
        pdf_oracles.run(["openssl", "x509", "-in", cert, "-outform", "DER", "-out", der],
                        check=True)
        for args in (["softhsm2-util", "--init-token", "--free", "--label", "mismatch", "--pin",
                      "123456", "--so-pin", "12345678"],
                     ["softhsm2-util", "--import", p8, "--token", "mismatch", "--id", "01",
                      "--label", "k", "--pin", "123456"],
                     ["pkcs11-tool", "--module", TOOL_MODULE, "--token-label", "mismatch",
                      "--login", "--pin", "123456", "--write-object", der, "--type", "cert",
                      "--id", "01", "--label", "c"]):
            subprocess.run(args, check=True, capture_output=True, env=env)
        return env

    def pfx_of(self, name, key_options, extension_bytes=0):
        key, cert = make_certificate(self.dir, name, key_options, extension_bytes)
        pfx = self.path(name + ".p12")
        pdf_oracles.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-passout",
                         "pass:pw", "-out", pfx], check=True)
        return pfx

    def test_bad_input_table(self):
        source = self.contract()
        seal = self.seal()
        text = self.write("notes.txt", b"not a PDF at all\n" * 20)
        truncated = self.write("truncated.pdf", contents(source)[:9000])
        encrypted = self.path("encrypted.pdf")
        subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--", source, encrypted],
                       check=True)
        garbage = self.write("garbage.png", b"\x89PNG\r\n\x1a\n" + b"\x00" * 100)
        too_big = self.write("big.png", seal_png.seal_png(64, 64) + b"\x00" * 12288)
        # A certificate with an extension larger than any CMS a stamp reserves.
        huge = self.pfx_of("huge", ["-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"],
                           extension_bytes=530 * 1024)
        sm2 = self.pki("sm2.p12")
        mismatch_env = self.mismatched_token()
        os.symlink(source, self.path("link.pdf"))
        pfx = ["--pfx", self.pki("rsa.p12")]
        token = ["--token"]
        place = ["--page", "1", "--at", "330,40", "--size", "120,120"]
        secret = PFX_PASSWORD + b"\n"
        cases = [
            # name, input, options, stdin, environment, message
            ("not a PDF", text, place + pfx, secret, None, "notes.txt: not a PDF file"),
            ("truncated", truncated, place + pfx, secret, None, "truncated or damaged"),
            ("encrypted", encrypted, place + pfx, secret, None, "the PDF is encrypted"),
            ("missing", self.path("none.pdf"), place + pfx, secret, None,
             "none.pdf: No such file or directory"),
            ("page out of range", source, ["--page", "4"] + place[2:] + pfx, secret, None,
             "the document has no page 4"),
            ("box outside the page", source, place[:2] + ["--at", "500,800"] + place[4:] + pfx,
             secret, None, "the seal's box does not lie within page 1"),
            ("image unreadable", source, place + pfx + ["--image", garbage], secret, None,
             "garbage.png: the seal image is neither a PNG nor a GIF"),
            ("image over 12 KiB", source, place + pfx + ["--image", too_big], secret, None,
             "big.png: the image is over 12288 bytes"),
            ("wrong PFX password", source, place + pfx, b"wrong\n", None,
             "wrong password for the PFX file"),
            ("wrong PIN", source, place + token, b"654321\n", None, "wrong PIN"),
            ("no PIN", source, place + token, b"", None, "standard input ended before the PIN"),
            ("key not the certificate's", source, place + token, PIN + b"\n", mismatch_env,
             "the key does not belong to the certificate"),
            ("SM2 key", source, place + ["--pfx", sm2], secret, None,
             "its key is neither RSA nor EC P-256"),
            ("CMS larger than any space", source, place + ["--pfx", huge], b"pw\n", None,
             "larger than any space"),
            ("output is the input", source, place + pfx, secret, None, "the same file"),
            ("output is a link to the input", source, place + pfx + ["--force"], secret, None,
             "the same file"),
            ("output folder missing", source, place + pfx, secret, None, "cannot be written"),
        ]
        outputs = {"output is the input": source,
                   "output is a link to the input": self.path("link.pdf"),
                   "output folder missing": self.path("gone/out.pdf")}
        for name, source_path, options, stdin, env, message in cases:
            with self.subTest(name):
                if "--image" not in options:
                    options = options + ["--image", seal]
                if "--token" in options and env is None:
                    self.key("rsa", "token")
                out = outputs.get(name, self.path("out.pdf"))
                listing = sorted(os.listdir(self.dir))
                before = contents(source)
                rc, err = self.sealtool("stamp", source_path, out, *options, stdin=stdin,
                                        env=env)
                self.assertEqual(rc, FAILURE, err)
                self.assertIn(message, err)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertEqual(sorted(os.listdir(self.dir)), listing)
                self.assertEqual(contents(source), before)

    def test_existing_output_needs_force(self):
        source = self.contract()
        old = self.write("out.pdf", b"old")
        rc, err = self.sealtool("stamp", source, old, "--page", "1", "--at", "10,10", "--size",
                                "50,50", "--image", self.seal(), "--pfx", self.pki("rsa.p12"),
                                stdin=PFX_PASSWORD + b"\n")
        self.assertEqual(rc, FAILURE)
        self.assertIn("exists already; use --force", err)
        self.assertEqual(self.read("out.pdf"), b"old")
        os.chmod(old, 0o640)
        self.stamp(source, old, "--image", self.seal(), "--force")
        self.assertEqual(os.stat(old).st_mode & 0o777, 0o640)
        (report,) = self.pdfsig(old)
        self.assert_valid(report, total=True)
        os.mkdir(self.path("folder.pdf"))
        rc, err = self.sealtool("stamp", source, self.path("folder.pdf"), "--page", "1", "--at",
                                "10,10", "--size", "50,50", "--image", self.seal(), "--pfx",
                                self.pki("rsa.p12"), "--force", stdin=PFX_PASSWORD + b"\n")
        self.assertEqual(rc, FAILURE)
        self.assertIn("not a regular file", err)


class StampUsageTest(StampFolder):
    """Wrong command lines: exit status 2, nothing asked for, nothing written."""

    def test_usage_errors(self):
        seal, pfx = "seal.png", self.pki("rsa.p12")
        base = ["in.pdf", "out.pdf", "--page", "1", "--at", "1,2", "--size", "3,4"]
        cases = [
            ("no page", ["in.pdf", "out.pdf", "--at", "1,2", "--size", "3,4", "--image", seal,
                         "--pfx", pfx], "--page is required"),
            ("page 0", base[:3] + ["0"] + base[4:] + ["--image", seal, "--pfx", pfx],
             "--page counts from 1"),
            ("no box", base[:4] + ["--image", seal, "--pfx", pfx], "--at is required"),
            ("one coordinate", base[:5] + ["1"] + base[6:] + ["--image", seal, "--pfx", pfx],
             "--at needs two numbers"),
            ("empty size", base[:7] + ["0,4", "--image", seal, "--pfx", pfx],
             "--size needs a width and a height above 0"),
            ("units", base + ["--units", "cm", "--image", seal, "--pfx", pfx], "--units is pt"),
            ("two seals", base + ["--image", seal, "--sample", "s.sign", "--pfx", pfx],
             "either --sample"),
            ("no seal", base + ["--pfx", pfx], "either --sample"),
            ("two keys", base + ["--image", seal, "--pfx", pfx, "--token"], "either --pfx"),
            ("no key", base + ["--image", seal], "either --pfx"),
            ("family without token", base + ["--image", seal, "--pfx", pfx, "--family",
                                             "HAITAIUKEY"], "--family goes with --token"),
            ("unknown family", base + ["--image", seal, "--token", "--family", "X"], "--family"),
            ("standard input", ["-", "out.pdf"] + base[2:] + ["--image", seal, "--pfx", pfx],
             "IN.pdf must be a file"),
            ("field with a dot", base + ["--image", seal, "--pfx", pfx, "--field", "a.b"],
             "--field"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                rc, err = self.sealtool("stamp", *args, stdin=b"")
                self.assertEqual(rc, USAGE, err)
                self.assertIn(message, err)
        self.assertEqual(sorted(os.listdir(self.dir)), ["home"])

    def test_help(self):
        proc = subprocess.run([SEALTOOL, "stamp", "--help"], capture_output=True)
        self.assertEqual(proc.returncode, OK)
        self.assertTrue(proc.stdout.startswith(b"Usage: sealtool stamp IN.pdf OUT.pdf --page N"))


if __name__ == "__main__":
    unittest.main()
