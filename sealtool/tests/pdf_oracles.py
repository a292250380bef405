"""What the stamp tests know of a signed PDF, without any PDF library of
ours or Python's: the last signature's /ByteRange and /Contents by regular
expression, the CMS through OpenSSL's command line, validity through
poppler's pdfsig, structure through qpdf --check, pixels through pdftoppm.
"""
import os
import re
import subprocess

BYTE_RANGE = re.compile(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]")
OPENSSL_ENV = {**os.environ, "OPENSSL_CONF": "/dev/null"}


def der_length(data):
    """The length of the DER element at the start of |data| (header included):
    /Contents holds the CMS padded with zeros to the space reserved."""
    if len(data) < 2 or data[0] != 0x30:
        raise ValueError("not a DER SEQUENCE")
    first = data[1]
    if first < 0x80:
        return 2 + first
    count = first & 0x7F
    return 2 + count + int.from_bytes(data[2:2 + count], "big")


class Signature:
    """The last signature dictionary of a file: its byte range, the bytes it
    covers, and its CMS."""

    def __init__(self, data):
        matches = list(BYTE_RANGE.finditer(data))
        if not matches:
            raise ValueError("no /ByteRange")
        self.byte_range = tuple(int(g) for g in matches[-1].groups())
        start1, length1, start2, length2 = self.byte_range
        gap = data[start1 + length1:start2]
        if not (gap.startswith(b"<") and gap.endswith(b">")):
            raise ValueError("the gap of /ByteRange is not the /Contents string")
        # The gap must be the /Contents value of this very dictionary.
        before = data[:start1 + length1]
        if not re.search(rb"/Contents\s*$", before):
            raise ValueError("/Contents does not precede the gap")
        padded = bytes.fromhex(gap[1:-1].decode("ascii"))
        self.cms = padded[:der_length(padded)]
        self.padding = padded[len(self.cms):]
        self.contents_offset = start1 + length1 + 1  # first hex digit
        self.signed = data[start1:start1 + length1] + data[start2:start2 + length2]
        self.file_length = len(data)

    def covers_whole_file(self):
        start1, _, start2, length2 = self.byte_range
        return start1 == 0 and start2 + length2 == self.file_length


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, env=OPENSSL_ENV, timeout=120, **kwargs)


def cms_verify(folder, signature):
    """openssl cms -verify over the signed bytes (the certificate itself is not
    judged: -noverify); returns (exit status, stderr)."""
    cms = os.path.join(folder, "cms.der")
    content = os.path.join(folder, "signed.bin")
    with open(cms, "wb") as f:
        f.write(signature.cms)
    with open(content, "wb") as f:
        f.write(signature.signed)
    proc = run(["openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", cms,
                "-content", content, "-noverify", "-out", os.devnull])
    return proc.returncode, proc.stderr.decode()


def signed_attributes(folder, signature):
    """openssl cms -cmsout -print's signed attributes, by name: the text
    printed under each "object:" line."""
    cms = os.path.join(folder, "cms.der")
    with open(cms, "wb") as f:
        f.write(signature.cms)
    text = run(["openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", cms],
               check=True).stdout.decode()
    section = text.split("signedAttrs:", 1)[1].split("signatureAlgorithm:", 1)[0]
    attributes = {}
    for part in re.split(r"\n\s*object: ", section)[1:]:
        name = part.split(" (", 1)[0].strip()
        attributes[name] = part
    return attributes


def certificate_sha256(der_path):
    """The certificate's SHA-256 as OpenSSL's dgst gives it, upper-case hex."""
    pem_to_der = run(["openssl", "x509", "-inform", "DER", "-in", der_path, "-outform", "DER"],
                     check=True).stdout
    out = run(["openssl", "dgst", "-sha256", "-r"], input=pem_to_der, check=True).stdout
    return out.split()[0].decode().upper()


def pdfsig(path, home):
    """pdfsig's report, one text block per signature (pdfsig exits 0 even for
    a broken signature, so its words are what counts). |home| keeps its NSS
    database out of the user's."""
    proc = subprocess.run(["pdfsig", path], capture_output=True, timeout=120,
                          env={**os.environ, "HOME": home})
    text = proc.stdout.decode("utf-8", "replace")
    return re.split(r"\nSignature #\d+:\n", text)[1:]


def qpdf_check(path):
    proc = subprocess.run(["qpdf", "--check", path], capture_output=True, timeout=120)
    return proc.returncode, proc.stdout.decode() + proc.stderr.decode()


def last_xref_section(data):
    """("table", trailer text) or ("stream", the stream object's dictionary
    text) of the section the last startxref names."""
    offset = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    tail = data[offset:]
    if tail.startswith(b"xref"):
        trailer = tail[tail.index(b"trailer"):tail.index(b"startxref")]
        return "table", trailer.decode("latin-1")
    match = re.match(rb"\d+\s+\d+\s+obj\s*(<<.*?)stream", tail, re.S)
    if not match:
        raise ValueError("startxref names neither a table nor an object")
    return "stream", match.group(1).decode("latin-1")


def render(path, page, folder, dpi=72):
    """Page |page| rendered by pdftoppm: (width, height, RGB bytes)."""
    prefix = os.path.join(folder, "render")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile",
                    path, prefix], check=True, capture_output=True, timeout=120)
    with open(prefix + ".ppm", "rb") as f:
        data = f.read()
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(match.group(1)), int(match.group(2))
    return width, height, data[match.end():]


def changed_box(before, after):
    """The smallest box, in points from the page's lower-left corner at 72 dpi
    (x0, y0, x1, y1), that holds every pixel in which two renderings of a
    page differ; None when they are alike."""
    width, height, a = before
    _, _, b = after
    if a == b:
        return None
    stride = 3 * width
    def row(image, r):
        return image[r * stride:(r + 1) * stride]

    rows = [r for r in range(height) if row(a, r) != row(b, r)]
    columns = set()
    for r in rows:
        row_a, row_b = row(a, r), row(b, r)
        columns.update(c for c in range(width) if row_a[3 * c:3 * c + 3] != row_b[3 * c:3 * c + 3])
    # Pixel row r covers heights height - r - 1 .. height - r.
    return (min(columns), height - max(rows) - 1, max(columns) + 1, height - min(rows))
