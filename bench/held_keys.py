#!/usr/bin/env python3
"""A held key on a real pseudo-terminal: how long the picture runs on after
the key is let go, and how long Esc takes to end the program behind a run of
repeats, for each scroll method.

    bench/held_keys.py --program build-bench/brindlecap [--runs 5]

The harness is the terminal (80x25, as bench/startup.py) and types as a
terminal's key repeat does: Down every 30 ms.

- run-on: Down held for about a second (HOLD_PRESSES presses), then let go;
  from the last press to the last byte the program writes, the picture's
  last move. Nothing else moves on the screen: the picture does not blink.
- Esc: QUEUED_PRESSES presses of Down, then Esc at the same pace; from the
  Esc to the end of the program.

The picture is drawn here: 200 numbered rows, no blink, so that every Down
has a row to go to. Prints a Markdown table of medians and worst cases.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # importing a sibling leaves no cache in the source tree
from startup import Spawned  # noqa: E402

METHODS = {"None": 0, "Cheap": 1, "Good": 2}
SETTINGS_NAME = "bc3.cfg"
PICTURE_NAME = "rows.ans"
PICTURE_ROWS = 200
DOWN_KEY = b"\x1b[B"
ESCAPE_KEY = b"\x1b"
REPEAT_SECONDS = 0.030
HOLD_PRESSES = 33  # about a second of key repeat
QUEUED_PRESSES = 40
# The picture is still once the program has written nothing for this long;
# it must be longer than a smooth row's slowest half (Cheap: 8 frames).
STILL_SECONDS = 1.0
# Without the queue's policy a second of repeats ran on for 5.5 s.
RUN_ON_LIMIT_SECONDS = 20.0
EXIT_LIMIT_SECONDS = 20.0


def picture():
    rows = []
    for row in range(PICTURE_ROWS):
        colour = 31 + row % 7
        rows.append(b"\x1b[0;%dm row %03d " % (colour, row) + b"\xdb" * (row % 60))
    return b"\r\n".join(rows) + b"\r\n"


# The longest gap between two presses in all runs: on a loaded machine the
# harness itself may fall behind the pace it means to keep.
longest_gap = [0.0]


def typed(spawned, key, presses):
    """Types `key` `presses` times at the repeat pace, reading what the
    program writes meanwhile; the time of the last press."""
    next_press = time.perf_counter()
    last = None
    for _ in range(presses):
        os.write(spawned.fd, key)
        if last is not None:
            longest_gap[0] = max(longest_gap[0], time.perf_counter() - last)
        last = time.perf_counter()
        next_press += REPEAT_SECONDS
        while time.perf_counter() < next_press:
            spawned.read(max(0.0, next_press - time.perf_counter()))
    return last


def run_on(argv):
    """Seconds from the last press of a held Down to the picture's last move."""
    spawned = Spawned(argv)
    try:
        spawned.first_burst()
        released = typed(spawned, DOWN_KEY, HOLD_PRESSES)
        last_output = released
        while time.perf_counter() - last_output < STILL_SECONDS:
            if time.perf_counter() - released > RUN_ON_LIMIT_SECONDS:
                raise RuntimeError("the picture never stopped")
            data = spawned.read(STILL_SECONDS)
            if data is None:
                raise RuntimeError("the program ended")
            if data:
                last_output = time.perf_counter()
        return last_output - released
    finally:
        spawned.finish()


def escape_after_queue(argv):
    """Seconds from an Esc typed behind a run of Downs to the program's end."""
    spawned = Spawned(argv)
    try:
        spawned.first_burst()
        typed(spawned, DOWN_KEY, QUEUED_PRESSES)
        time.sleep(REPEAT_SECONDS)
        os.write(spawned.fd, ESCAPE_KEY)
        pressed = time.perf_counter()
        while spawned.read(EXIT_LIMIT_SECONDS) is not None:
            if time.perf_counter() - pressed > EXIT_LIMIT_SECONDS:
                raise RuntimeError("Esc did not end the program")
        return time.perf_counter() - pressed
    finally:
        spawned.finish()


def summary(samples):
    return "%.2f s (worst %.2f s)" % (statistics.median(samples), max(samples))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    folder = tempfile.mkdtemp(prefix="brindlecap-held-")
    try:
        os.chdir(folder)
        with open(PICTURE_NAME, "wb") as out:
            out.write(picture())
        print("### A held key let go, and Esc behind queued repeats (median of %d runs)" % args.runs)
        print()
        print("Down every %d ms, as a terminal's key repeat; %d presses held, %d queued; "
              "terminal 80x25." % (REPEAT_SECONDS * 1000, HOLD_PRESSES, QUEUED_PRESSES))
        print()
        print("| scroll method | picture runs on after the key is let go | Esc behind %d Downs |"
              % QUEUED_PRESSES)
        print("|---|---|---|")
        for method, number in METHODS.items():
            with open(SETTINGS_NAME, "wb") as out:
                out.write(bytes([number, 0, 0]))
            argv = [program, PICTURE_NAME]
            held = [run_on(argv) for _ in range(args.runs)]
            escape = [escape_after_queue(argv) for _ in range(args.runs)]
            print("| %s | %s | %s |" % (method, summary(held), summary(escape)))
        print()
        print("Longest gap between two presses the harness made: %.0f ms." % (longest_gap[0] * 1000))
    finally:
        os.chdir("/")
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
