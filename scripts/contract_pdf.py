#!/usr/bin/env python3
"""Writes a contract to stamp: a PDF of A4 pages of text, written here
without any PDF library, with a classic cross-reference table.

Each page holds a heading, about sixty lines of clauses in Helvetica (some
5 KB of uncompressed content) and a signature line near its foot, so a
100-page file takes about half a megabyte. The text is the same on every
run. Usage: contract_pdf.py OUT.pdf [PAGES]
(A cross-reference stream with object streams: qpdf --object-streams=generate.)
"""
import sys

PAGE_WIDTH, PAGE_HEIGHT = 595, 842  # A4 in points
LINES_PER_PAGE = 60

WORDS = ("the signer agrees that each party shall keep this contract and its annexes "
         "in confidence deliver the goods described in annex one pay within thirty days "
         "of the invoice and settle any dispute before the courts of the place of "
         "delivery under the law agreed herein").split()


def clause_line(page, line):
    """A line of about eighty characters, different on every page and line."""
    words, i = [], page * 131 + line * 17
    while sum(len(w) + 1 for w in words) < 78:
        words.append(WORDS[i % len(WORDS)])
        i += 7
    return "%d.%d %s" % (page, line, " ".join(words))


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def page_content(page, pages):
    ops = ["BT /F1 16 Tf 72 790 Td (%s) Tj ET" % escape("Contract of sale, page %d of %d" %
                                                        (page, pages))]
    ops.append("BT /F1 9 Tf 11 TL 72 760 Td")
    for line in range(LINES_PER_PAGE):
        ops.append("(%s) '" % escape(clause_line(page, line)))
    ops.append("ET")
    # The signature line: a rule with a caption under it.
    ops.append("0.5 w 330 70 m 523 70 l S")
    ops.append("BT /F1 8 Tf 330 60 Td (Signature and seal) Tj ET")
    return ("\n".join(ops) + "\n").encode("latin-1")


def contract_pdf(pages):
    """The bytes of a contract of |pages| pages."""
    objects = {}  # number -> body
    first_page = 4
    kids = [first_page + 2 * i for i in range(pages)]
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = ("<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 %d %d] >>" % (
        " ".join("%d 0 R" % k for k in kids), pages, PAGE_WIDTH, PAGE_HEIGHT)).encode()
    objects[3] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                  b"/Encoding /WinAnsiEncoding >>")
    for i, number in enumerate(kids):
        content = page_content(i + 1, pages)
        objects[number] = ("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                           "/Contents %d 0 R >>" % (number + 1)).encode()
        objects[number + 1] = b"<< /Length %d >>\nstream\n%sendstream" % (len(content), content)
    info = 2 * pages + first_page
    objects[info] = b"<< /Title (Contract of sale) /Producer (sealkit contract_pdf.py) >>"

    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    xref = len(out)
    size = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += b"%010d 00000 n \n" % offsets[number]
    out += (b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R "
            b"/ID [<73ea6c6b69742d636f6e7472616374> <73ea6c6b69742d636f6e7472616374>] >>\n"
            b"startxref\n%d\n%%%%EOF\n" % (size, info, xref))
    return bytes(out)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    pages = int(sys.argv[2]) if len(sys.argv) == 3 else 3
    with open(sys.argv[1], "wb") as f:
        f.write(contract_pdf(pages))


if __name__ == "__main__":
    main()
