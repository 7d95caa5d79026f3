#!/usr/bin/python3
"""Check a card sheet PDF against the cards it was made of, whoever made it.

Usage: check_sheet.py SHEET.pdf --cards CARDS.tsv --cells CELLS.json [--qr] [--dpi D]

CARDS.tsv holds one card a line (user name, a tab, password) in sheet order; CELLS.json the
cells of one page in sheet order, in points from the page's top left:
  {"page": [width, height], "cells": [[x, y, width, height], ...]}
Page k holds cards k * len(cells) ... in its cells, the last page as many as are left.

Checks, one line each (exit 1 when one fails):
  * qpdf --check finds the file sound;
  * the page count is the cards over the cells a page, rounded up;
  * every page's text holds the user name of each of its cards (bidi marks removed);
  * with --qr: each card's cell, cut out of its page rendered at D dpi (default 200), decodes
    (zbarimg) to that card's login link, http://10.0.0.1/login?username=U&password=P.
Uses qpdf, poppler-utils, zbar-tools and python3-pil.
"""

import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

BIDI = re.compile("[\u200e\u200f\u202a-\u202e\u2066-\u2069]")
LOGIN_URL = "http://10.0.0.1/login?username={u}&password={p}"


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("pdf")
    ap.add_argument("--cards", required=True)
    ap.add_argument("--cells", required=True)
    ap.add_argument("--qr", action="store_true")
    ap.add_argument("--dpi", type=int, default=200)
    a = ap.parse_args()

    cards = [ln.split("\t") for ln in open(a.cards, encoding="utf-8").read().splitlines() if "\t" in ln]
    geometry = json.load(open(a.cells))
    cells = geometry["cells"]
    page_w, page_h = geometry["page"]
    per_page = len(cells)
    failed = []

    def report(ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failed.append(what)

    check = subprocess.run(["qpdf", "--check", a.pdf], capture_output=True, text=True)
    report(check.returncode == 0, "qpdf --check" + ("" if check.returncode == 0 else ": " + check.stdout[-300:]))

    info = run("pdfinfo", a.pdf)
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    want_pages = math.ceil(len(cards) / per_page)
    report(pages == want_pages, f"pages: {pages} (want {want_pages})")

    missing = 0
    for page in range(1, min(pages, want_pages) + 1):
        text = BIDI.sub("", run("pdftotext", "-f", str(page), "-l", str(page), "-enc", "UTF-8", a.pdf, "-"))
        for user, _ in cards[(page - 1) * per_page: page * per_page]:
            missing += user not in text
    report(missing == 0, f"user names in their pages' text: {len(cards) - missing}/{len(cards)}")

    if a.qr:
        from PIL import Image
        decoded = 0
        with tempfile.TemporaryDirectory() as td:
            for page in range(1, min(pages, want_pages) + 1):
                base = os.path.join(td, f"page{page}")
                run("pdftoppm", "-r", str(a.dpi), "-f", str(page), "-l", str(page), "-singlefile", "-png",
                    a.pdf, base)
                image = Image.open(base + ".png")
                sx, sy = image.size[0] / page_w, image.size[1] / page_h
                on_page = cards[(page - 1) * per_page: page * per_page]
                files = []
                for i, (x, y, w, h) in enumerate(cells[: len(on_page)]):
                    f = os.path.join(td, f"p{page}-c{i:03d}.png")
                    image.crop((int(x * sx), int(y * sy), int((x + w) * sx), int((y + h) * sy))).save(f)
                    files.append(f)
                # One code a file, in the files' order (zbarimg keeps it).
                out = subprocess.run(["zbarimg", "--xml", "-q", "-Sdisable", "-Sqrcode.enable", *files],
                                     capture_output=True, text=True).stdout
                found = {}
                for source, body in re.findall(r"<source href='([^']*)'>(.*?)</source>", out, re.S):
                    data = re.search(r"<data><!\[CDATA\[(.*?)\]\]></data>", body, re.S)
                    if data:
                        found[source] = data.group(1)
                for f, (user, password) in zip(files, on_page):
                    decoded += found.get(f) == LOGIN_URL.format(u=user, p=password)
                os.remove(base + ".png")
                for f in files:
                    os.remove(f)
        report(decoded == len(cards), f"QR codes decoding to their card's link: {decoded}/{len(cards)}")

    print("all checks passed" if not failed else f"{len(failed)} check(s) FAILED")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
