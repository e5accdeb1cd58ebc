#!/usr/bin/env python3
"""The PNG export of the scene's other formats against Debian's `ansilove`,
file by file over the format corpus (never copied into the project):

    bench/format_peer.py --program build/brindlecap [--corpus DIR]

Both draw each file at 8 dots a cell (`brindlecap --png --dots 8`, and
ansilove's own 8), a binary text picture at the width Brindlecap reads from
its SAUCE record (`ansilove -c` with the same width). The images are then
compared cell by cell, a cell being 8 dots by the picture's font height:

- colours: the share of cells whose set of colours is the same in both;
- rows: how many text rows each image holds;
- pixels: where both draw with the file's own font and palette (XBin, ADF,
  IDF), how many pixels of the area both cover differ.

A file the peer cannot draw is listed with its error. Prints Markdown.
Needs only Python's standard library (the PNGs are decoded here).
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

PEER = "ansilove"
DOTS = 8
OWN_FONT_FORMATS = {"XBin", "ADF", "IDF"}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(data, height, stride, bpp):
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = data[at], bytearray(data[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up, corner = previous[i], previous[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]) & 0xFF
        rows.append(line)
        previous = line
    return rows


def decode_png(path):
    """(width, height, rows of (r, g, b) tuples) for the PNGs both programs write."""
    with open(path, "rb") as handle:
        data = handle.read()
    at, chunks, palette = 8, b"", []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    channels = {2: 3, 3: 1, 6: 4}[colour]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    rows = unfilter(zlib.decompress(chunks), height, stride, max(1, bits // 8))
    pixels = []
    for line in rows:
        if colour == 3:
            per_byte = 8 // depth
            indices = [(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                       for x in range(width)]
            pixels.append([palette[i] for i in indices])
        else:
            pixels.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
    return width, height, pixels


def info(program, path):
    out = subprocess.run([program, "--info", path], capture_output=True, text=True).stdout
    fields = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    return fields


def cell_colours(pixels, column, row, height, width_limit, height_limit):
    colours = set()
    for y in range(row * height, min((row + 1) * height, height_limit)):
        for x in range(column * DOTS, min((column + 1) * DOTS, width_limit)):
            colours.add(pixels[y][x])
    return colours


def compare(program, path, work):
    fields = info(program, path)
    form = fields.get("format", "?")
    columns, _ = (int(n) for n in fields.get("cells", "0x0").split("x"))
    ours, theirs = os.path.join(work, "ours.png"), os.path.join(work, "theirs.png")
    for stale in (ours, theirs):
        if os.path.exists(stale):
            os.remove(stale)
    subprocess.run([program, "--png", "--dots", str(DOTS), "-o", ours, path], check=True,
                   capture_output=True)
    peer = [PEER, "-q", "-o", theirs]
    if form == "BIN":
        peer += ["-c", str(columns)]
    ran = subprocess.run(peer + [path], capture_output=True, text=True)
    if ran.returncode != 0 or not os.path.exists(theirs):
        reason = (ran.stderr or ran.stdout).strip().splitlines()
        return form, None, reason[-1] if reason else f"status {ran.returncode}"
    ow, oh, op = decode_png(ours)
    tw, th, tp = decode_png(theirs)
    font_height = 16
    if form == "XBin":
        with open(path, "rb") as handle:
            font_height = handle.read(10)[9] or 16
    cells_across = min(ow, tw) // DOTS
    rows_both = min(oh, th) // font_height
    same = sum(cell_colours(op, c, r, font_height, ow, oh) == cell_colours(tp, c, r, font_height, tw, th)
               for r in range(rows_both) for c in range(cells_across))
    total = max(1, cells_across * rows_both)
    differing = None
    if form in OWN_FONT_FORMATS:
        differing = sum(op[y][x] != tp[y][x] for y in range(min(oh, th)) for x in range(min(ow, tw)))
    return form, {
        "ours": f"{ow // DOTS}x{oh // font_height}",
        "theirs": f"{tw // DOTS}x{th // font_height}",
        "same": 100.0 * same / total,
        "rows": oh // font_height - th // font_height,
        "pixels": differing,
        "area": min(oh, th) * min(ow, tw),
    }, None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--corpus", default=os.path.join(here, "..", "..", "shared", "corpus",
                                                         "formats", "files"))
    arguments = parser.parse_args()
    print("| file | format | cells ours | cells peer | same colours | rows ours - peer | pixels differing |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(os.listdir(arguments.corpus)):
            form, result, failure = compare(arguments.program, os.path.join(arguments.corpus, name),
                                            work)
            if result is None:
                print(f"| {name} | {form} | | | peer fails: {failure} | | |")
                continue
            pixels = "" if result["pixels"] is None else f"{result['pixels']} of {result['area']}"
            print(f"| {name} | {form} | {result['ours']} | {result['theirs']} | "
                  f"{result['same']:.1f}% | {result['rows']:+d} | {pixels} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
