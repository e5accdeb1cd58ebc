#!/usr/bin/env python3
"""Writes the sample pictures of this folder and the demo configuration.

The pictures are drawn here, for this project, so that `make run` has
something to show that exercises the viewer: colours, blink and every glyph
(1palette.ans), a picture far longer than a screen (2tower.ans) and one whose
author code asks for 50 rows (3fifty.ans). Run it from any directory; it
writes next to itself.
"""
import math
import os

ESC = b"\x1b"
CRLF = b"\r\n"
HERE = os.path.dirname(os.path.abspath(__file__))

# PC colour number -> the SGR codes the pictures' interpreter knows: bold
# gives the bright half, and 30-37 count red, green, blue the ANSI way.
ANSI_ORDER = [0, 4, 2, 6, 1, 5, 3, 7]


def sgr(foreground=7, background=0, blink=False):
    codes = ["0"]
    if foreground >= 8:
        codes.append("1")
    if blink:
        codes.append("5")
    codes.append(str(30 + ANSI_ORDER[foreground & 7]))
    codes.append(str(40 + ANSI_ORDER[background & 7]))
    return ESC + b"[" + ";".join(codes).encode() + b"m"


def at(row, column):
    """Cursor to a 1-based row and column of the first screen."""
    return ESC + b"[%d;%dH" % (row, column)


def text(s):
    """ASCII text; an escape such as "\\xdb" stands for that code page 437 byte."""
    return s.encode("latin-1")


# ---- 1palette.ans: the sixteen colours, blink, and the code page.

# Bytes that an ANSI picture cannot place as glyphs: backspace, tab, line
# feed, Esc and 1Ch always act (or do nothing) instead of showing.
UNPLACEABLE = {0x08, 0x09, 0x0A, 0x1B, 0x1C}
# Carriage return and 1Ah show as glyphs only right after a carriage return.
AFTER_CARRIAGE_RETURN = {0x0D, 0x1A}


def glyph(byte):
    if byte in UNPLACEABLE:
        return sgr(8) + text("\xfa") + sgr(15)
    if byte in AFTER_CARRIAGE_RETURN:
        return b"\r" + bytes([byte])
    return bytes([byte])


def palette():
    out = bytearray()
    out += sgr(15) + at(1, 1) + text("Brindlecap sample pictures: the sixteen colours, blink and code page 437")
    out += sgr(8) + at(2, 1) + text("\xc4" * 79)
    out += sgr(14) + at(3, 1) + text("    0 1 2 3 4 5 6 7 8 9 A B C D E F")
    for high in range(16):
        out += at(4 + high, 1) + sgr(14) + text("%X_  " % high) + sgr(15)
        for low in range(16):
            out += glyph(high * 16 + low) + b" "
    out += sgr(8) + at(20, 1) + text("\xfa 08 09 0A 1B 1C act in ANSI files")
    out += sgr(7) + at(21, 1) + text("00 and FF show blank")

    left = 42
    out += sgr(14) + at(3, left) + text("Foreground colours on black")
    for half in range(2):
        out += at(4 + 2 * half, left)
        for colour in range(8 * half, 8 * half + 8):
            out += sgr(colour) + text("\xdb\xdb\xdb ")
        out += at(5 + 2 * half, left) + sgr(7)
        for colour in range(8 * half, 8 * half + 8):
            out += text("%-4d" % colour)
    out += sgr(14) + at(9, left) + text("Background colours")
    out += at(10, left)
    for colour in range(8):
        out += sgr(15 if colour in (0, 1, 4, 5, 6, 8) else 0, colour) + text(" %d  " % colour)
    out += sgr(14) + at(12, left) + text("Blink: attribute bit 7")
    out += at(13, left)
    for colour, word in ((12, "blink "), (10, "blink "), (11, "blink ")):
        out += sgr(colour, 0, blink=True) + text(word)
    out += sgr(14, 1, blink=True) + text(" on blue ") + sgr(7)
    out += sgr(14) + at(15, left) + text("Shades and blocks")
    out += at(16, left)
    for colour in (4, 6, 2, 3, 1, 5):
        out += sgr(colour + 8, colour) + text("\xb0\xb1\xb2\xdb")
    out += sgr(7) + at(17, left) + text("\xda\xc4\xc2\xc4\xbf \xc9\xcd\xcb\xcd\xbb \xd5\xcd\xd1\xcd\xb8 \xd6\xc4\xd2\xc4\xb7")
    out += at(18, left) + text("\xc3\xc4\xc5\xc4\xb4 \xcc\xcd\xce\xcd\xb9 \xc6\xcd\xd8\xcd\xb5 \xc7\xc4\xd7\xc4\xb6")
    out += at(19, left) + text("\xc0\xc4\xc1\xc4\xd9 \xc8\xcd\xca\xcd\xbc \xd4\xcd\xcf\xcd\xbe \xd3\xc4\xd0\xc4\xbd")
    out += sgr(8) + at(22, 1) + text("\xc4" * 79)
    out += sgr(7) + at(23, 1) + text("Enter: next picture   Esc: leave   F1: help   S: status   arrows, PgUp, PgDn")
    out += at(24, 1) + sgr(0) + CRLF
    return bytes(out)


# ---- 2tower.ans: a tall picture to scroll, with its rows numbered.

TOWER_ROWS = 190
SHADES = [0xB0, 0xB1, 0xB2, 0xDB]
# Bands of colour down the picture: (foreground, background) of the river.
BANDS = [(9, 1), (11, 3), (10, 2), (14, 6), (12, 4), (13, 5)]


def tower_row(y):
    band = BANDS[(y // 32) % len(BANDS)]
    centre = 44 + 18 * math.sin(y / 11.0) + 6 * math.sin(y / 4.3)
    width = 7 + 3 * math.sin(y / 7.0)
    out = bytearray(sgr(8) + text("%3d " % (y + 1)) + sgr(7) + text("\xb3"))
    current = None
    for x in range(5, 79):
        distance = abs(x - centre)
        if distance < width:
            shade = SHADES[min(3, int((width - distance) / width * 4))]
            colour = band
        elif distance < width + 3:
            shade, colour = 0xB0, (8, 0)
        elif (x * 7 + y * 3) % 23 == 0:
            shade, colour = 0xFA, (8, 0)
        else:
            shade, colour = 0x20, (7, 0)
        if colour != current:
            out += sgr(*colour)
            current = colour
        out += bytes([shade])
    return bytes(out) + sgr(7) + CRLF


def tower():
    out = bytearray()
    out += sgr(15) + text("    A river of %d rows: scroll it with Up and Down, PgUp and PgDn" % TOWER_ROWS) + CRLF
    for y in range(TOWER_ROWS):
        out += tower_row(y)
    out += sgr(15) + text("    The end of the river.") + sgr(7) + CRLF
    return bytes(out)


# ---- 3fifty.ans: fifty numbered rows and an author code asking for 80x50.

def fifty():
    out = bytearray()
    for row in range(50):
        colour = [9, 11, 10, 14, 12, 13][row // 10 % 6]
        out += sgr(8) + text("%2d " % (row + 1)) + sgr(colour)
        checker = "".join("\xdb\xdb  " if (column // 4 + row // 2) % 2 == 0 else "    " for column in range(0, 60, 4))
        out += text(checker)
        if row % 10 == 4:
            out += sgr(15) + text("  row %d of 50" % (row + 1))
        out += sgr(7) + CRLF
    return bytes(out) + author_code("Brindlecap examples", True, "Fifty rows at once")


def author_code(author, fifty_rows, description, animation=False):
    def field(s):
        data = text(s)[:30]
        return data + b"\0" * (30 - len(data))

    record = b"\x1a" + field(author) + bytes([1 if fifty_rows else 0]) + field(description)
    return record + bytes([1 if animation else 0])


# ---- bc3.cfg: the Good smooth-scroll method, 25 rows, no frontend.

DEMO_CONFIG = bytes([2, 0, 0])


def main():
    for name, data in (("1palette.ans", palette()), ("2tower.ans", tower()), ("3fifty.ans", fifty()),
                       ("bc3.cfg", DEMO_CONFIG)):
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
