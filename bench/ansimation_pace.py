#!/usr/bin/env python3
"""Ansimation's pace on a real pseudo-terminal and the real clock: how many
bytes a second the viewer draws at a given baud rate, against N / 10, and
the CPU time it takes meanwhile.

    bench/ansimation_pace.py --program build-bench/brindlecap [--baud 9600] [--seconds 10] [--runs 3]

The harness is the terminal (80x25, as bench/startup.py). The picture is made
here: frames of 24 full rows, each frame home (ESC[H) and 1920 cells of one
shade, the shades ░ and ▓ in turn, so that every byte drawn changes a cell
and reaches the terminal as a glyph; the last byte is a ☺. The pace is the
bytes from the first shade to the ☺ over the time between their arrivals
at the terminal: what a user sees, the frame it waits for (1/70 s) at each
end included. Prints a Markdown table of medians.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # importing a sibling leaves no cache in the source tree
from startup import SETTINGS, SETTINGS_NAME, Spawned, cpu_sample  # noqa: E402

LINE_BITS_PER_BYTE = 10
HOME = b"\x1b[H"
FRAME_CELLS = 24 * 80
SHADES = (b"\xb0", b"\xb2")
SHADE_GLYPHS = ("░".encode(), "▓".encode())
END_BYTE = b"\x01"
END_GLYPH = "☺".encode()
PICTURE_NAME = "pace.ans"
# How long past the expected end the harness waits for the ☺.
LATE_LIMIT_SECONDS = 10.0
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def picture(total_bytes):
    """`total_bytes` bytes: frames, the last of them cut short, then the ☺."""
    frames = []
    left = total_bytes - len(END_BYTE)
    while left > len(HOME):
        cells = min(FRAME_CELLS, left - len(HOME))
        frames.append(HOME + SHADES[len(frames) % 2] * cells)
        left -= len(frames[-1])
    return b"".join(frames) + END_BYTE


def glyphs_in(data):
    return sum(data.count(glyph) for glyph in SHADE_GLYPHS)


def run_play(program, baud, seconds):
    """(bytes a second, CPU seconds of the play)."""
    play = picture(baud // LINE_BITS_PER_BYTE * seconds)
    with open(PICTURE_NAME, "wb") as out:
        out.write(play)
    spawned = Spawned([program, "--baud", str(baud), PICTURE_NAME])
    first = end = None
    cpu_before = None
    seen = b""
    deadline = time.perf_counter() + seconds + LATE_LIMIT_SECONDS
    try:
        while end is None and time.perf_counter() < deadline:
            data = spawned.read(0.1)
            if data is None:
                break
            stamp = time.perf_counter()
            # A glyph's bytes may be cut between two reads.
            seen = seen[-8:] + data
            if first is None and glyphs_in(seen) > 0:
                first = stamp
                cpu_before = cpu_sample(spawned.pid)
            if END_GLYPH in seen:
                end = stamp
        cpu_after = cpu_sample(spawned.pid) if end is not None else None
    finally:
        spawned.finish()
    if first is None or end is None:
        raise RuntimeError("the play did not reach its end within %g s" % LATE_LIMIT_SECONDS)
    # The first shade is byte len(HOME) + 1 of the file, the ☺ its last.
    played = len(play) - len(HOME)
    cpu_seconds = (cpu_after[0] - cpu_before[0]) / TICKS_PER_SECOND
    return played / (end - first), cpu_seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--runs", type=int, default=3)
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)
    folder = tempfile.mkdtemp(prefix="brindlecap-pace-")
    previous = os.getcwd()
    try:
        os.chdir(folder)
        with open(SETTINGS_NAME, "wb") as out:
            out.write(SETTINGS)
        results = [run_play(program, arguments.baud, arguments.seconds) for _ in range(arguments.runs)]
    finally:
        os.chdir(previous)
        shutil.rmtree(folder)
    expected = arguments.baud / LINE_BITS_PER_BYTE
    rates = [rate for rate, _ in results]
    rate = statistics.median(rates)
    print("### Ansimation's pace (%d baud, %d s, %d runs)" % (arguments.baud, arguments.seconds, arguments.runs))
    print()
    print("| expected bytes/s | measured bytes/s (median) | off by | runs | CPU s over the play (median) |")
    print("|---|---|---|---|---|")
    print("| %.0f | %.1f | %+.2f%% | %s | %.2f |" % (
        expected, rate, (rate / expected - 1) * 100, ", ".join("%.1f" % r for r in rates),
        statistics.median(cpu for _, cpu in results)))


if __name__ == "__main__":
    main()
