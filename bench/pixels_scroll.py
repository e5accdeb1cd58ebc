#!/usr/bin/env python3
"""The pixel host on a pseudo-terminal that answers like kitty or like
`xterm -ti vt340`: bytes a frame and frames a second during a Cheap scroll,
key to frame, CPU while scrolling and while idle, and the time from start to
the first picture against the text host.

    bench/pixels_scroll.py --program build-bench/brindlecap [--downs 12]
                           [--cell 10x20] [--picture FILE]

The harness is the terminal (see startup.py): it answers the questions the
pixel host asks at start (kitty's query and the device attributes, the cell
size) and reads everything without drawing it, so the figures are the
program's, not a terminal emulator's. A frame is one kitty placement (or
one transmission of the frame image), or one sixel image. A frame is late
when it comes more than one and a half 70 Hz frames after the one before.
Each Down is let finish before the next (keys that come fast are a held
key's repeats, which the keyboard queue thins out).
"""

import argparse
import os
import re
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True
from startup import Spawned, cpu_sample  # noqa: E402
from summarise import DEFAULT_CORPUS, table  # noqa: E402

FRAME_SECONDS = 1 / 70
LATE_SECONDS = FRAME_SECONDS * 1.5
CHEAP_SETTINGS = bytes([1, 0, 0])  # Cheap, 80x25, no frontend
DOWN = b"\x1b[B"
QUIET_SECONDS = 0.3
IDLE_SECONDS = 3.0
START_TIMEOUT = 10.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
DEFAULT_PICTURE = "alvold__examples__avg-alove.ans"

KITTY_FRAME = re.compile(rb"\x1b_Ga=p,|\x1b_Ga=t,f=100,t=d,q=2,i=1,")
SIXEL_END = re.compile(rb"\x1bP0;1;0q.*?\x1b\\", re.S)


def answers(protocol, cell):
    width, height = cell
    size = b"\x1b[6;%d;%dt" % (height, width)
    if protocol == "kitty":
        return b"\x1b_Gi=31;OK\x1b\\" + size + b"\x1b[?62;c"
    return size + b"\x1b[?2;0;2000;2000S\x1b[?63;1;2;4;6;9;15;22c"


class Terminal:
    """A running program and every byte it wrote, with the time it came."""

    def __init__(self, argv, protocol, cell):
        self.spawned = Spawned(argv)
        self.protocol = protocol
        self.cell = cell
        self.chunks = []  # (time, bytes)
        self.answered = protocol is None

    def pump(self, seconds):
        """Reads for `seconds`, answering the questions once."""
        end = time.perf_counter() + seconds
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return
            data = self.spawned.read(left)
            if data is None:
                return
            if data:
                self.chunks.append((time.perf_counter(), data))
                if not self.answered and b"\x1b[c" in self.output():
                    os.write(self.spawned.fd, answers(self.protocol, self.cell))
                    self.answered = True

    def output(self):
        return b"".join(data for _, data in self.chunks)

    def quiet(self):
        """Reads until the program has written nothing for QUIET_SECONDS."""
        while True:
            count = len(self.chunks)
            self.pump(QUIET_SECONDS)
            if len(self.chunks) == count:
                return


def frame_times(protocol, chunks):
    """(time, bytes) of each frame in the chunks: the time its end came."""
    frames = []
    pending = 0
    buffer = b""
    for stamp, data in chunks:
        buffer += data
        pending += len(data)
        if protocol == "kitty":
            count = len(KITTY_FRAME.findall(buffer))
            buffer = buffer[-64:] if count == 0 else b""
        else:
            count = len(SIXEL_END.findall(buffer))
            if count:
                buffer = buffer[buffer.rfind(b"\x1b\\") + 2:]
        for _ in range(count):
            frames.append((stamp, pending // count))
        if count:
            pending = 0
    return frames


def measure(program, protocol, picture, downs, cell):
    folder = tempfile.mkdtemp()
    with open(os.path.join(folder, "bc3.cfg"), "wb") as settings:
        settings.write(CHEAP_SETTINGS)
    os.chdir(folder)
    option = ["--pixels=" + protocol] if protocol else []
    terminal = Terminal([program] + option + [picture], protocol, cell)
    started = terminal.spawned.started
    terminal.quiet()
    if protocol is None:
        first_picture = terminal.chunks[-1][0] - started
    else:
        frames = frame_times(protocol, terminal.chunks)
        if not frames:
            raise RuntimeError("no frame from the %s host" % protocol)
        first_picture = frames[0][0] - started
    pid = terminal.spawned.pid
    before = cpu_sample(pid)[0]
    idle_start = len(terminal.chunks)
    terminal.pump(IDLE_SECONDS)
    idle_cpu = (cpu_sample(pid)[0] - before) / CLOCK_TICKS / IDLE_SECONDS
    idle_bytes = sum(len(data) for _, data in terminal.chunks[idle_start:])
    result = {"start": first_picture, "idle_cpu": idle_cpu, "idle_bytes": idle_bytes}
    if protocol is None:
        terminal.spawned.finish()
        return result
    key_to_frame, rates, sizes, late = [], [], [], 0
    busy_ticks, busy_seconds = 0, 0.0
    for _ in range(downs):
        first_chunk = len(terminal.chunks)
        cpu_before = cpu_sample(pid)[0]
        pressed = time.perf_counter()
        os.write(terminal.spawned.fd, DOWN)
        terminal.quiet()
        frames = frame_times(protocol, terminal.chunks[first_chunk:])
        if not frames:
            continue
        busy_ticks += cpu_sample(pid)[0] - cpu_before
        busy_seconds += frames[-1][0] - pressed
        key_to_frame.append(frames[0][0] - pressed)
        sizes += [size for _, size in frames]
        gaps = [later[0] - earlier[0] for earlier, later in zip(frames, frames[1:])]
        late += sum(1 for gap in gaps if gap > LATE_SECONDS)
        if len(frames) > 1:
            rates.append((len(frames) - 1) / (frames[-1][0] - frames[0][0]))
    terminal.spawned.finish()
    result.update({
        "frames": len(sizes),
        "bytes_median": statistics.median(sizes),
        "bytes_max": max(sizes),
        "rate": statistics.median(rates),
        "late": late,
        "key_to_frame": statistics.median(key_to_frame),
        "scroll_cpu": busy_ticks / CLOCK_TICKS / busy_seconds,
    })
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--picture", default=os.path.join(DEFAULT_CORPUS, DEFAULT_PICTURE))
    parser.add_argument("--downs", type=int, default=12)
    parser.add_argument("--cell", default="10x20", help="the cell size answered, WxH dots")
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)
    picture = os.path.abspath(arguments.picture)
    cell = tuple(int(part) for part in arguments.cell.split("x"))
    text = measure(program, None, picture, 0, cell)
    rows = []
    for protocol in ("kitty", "sixel"):
        r = measure(program, protocol, picture, arguments.downs, cell)
        rows.append([protocol, "%d" % r["frames"], "%.0f" % r["bytes_median"], "%d" % r["bytes_max"],
                     "%.1f" % r["rate"], "%d" % r["late"], "%.1f ms" % (r["key_to_frame"] * 1000),
                     "%.0f %%" % (r["scroll_cpu"] * 100), "%.1f %%" % (r["idle_cpu"] * 100),
                     "%d" % r["idle_bytes"], "%.0f ms" % (r["start"] * 1000)])
    rows.append(["text", "", "", "", "", "", "", "", "%.1f %%" % (text["idle_cpu"] * 100),
                 "%d" % text["idle_bytes"], "%.0f ms" % (text["start"] * 1000)])
    print("Cheap scroll of %s, %d Downs, cells of %s dots, on an 80x25 pseudo-terminal:\n"
          % (os.path.basename(picture), arguments.downs, arguments.cell))
    print(table(["host", "frames", "bytes a frame (median)", "largest frame", "frames a second",
                 "late", "key to frame", "CPU scrolling", "CPU idle", "bytes idle",
                 "start to picture"], rows))


if __name__ == "__main__":
    main()
