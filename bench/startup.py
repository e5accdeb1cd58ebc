#!/usr/bin/env python3
"""The viewer on a real pseudo-terminal: how long from the process start to
its first picture, how much memory it takes, and how much CPU it uses while
it waits for a key. `cat` of the same picture, converted to UTF-8, goes
through the same terminal for comparison.

    bench/startup.py --program build-bench/brindlecap [--runs 9] [--idle-runs 3]

The harness is the terminal: it holds the master side of a pseudo-terminal
(80x25, TERM=xterm-256color) and reads everything the program writes without
drawing it, so the figures are the program's and not a terminal emulator's.

- start: from just before the fork to the last byte of the first burst of
  output, a burst ending when the program stays quiet for a while (the viewer
  then waits for a key; cat has ended).
- memory: the peak resident set (ru_maxrss) of the program, reported by GNU
  time (Debian package `time`). The harness does not read it from its own
  wait4: a child forked from Python keeps Python's peak across exec.
- idle: CPU time (utime+stime from /proc/PID/stat, and the scheduler's
  nanoseconds from /proc/PID/task/*/schedstat) and context switches over
  --idle-seconds after the first picture, once on a still picture and once on
  a blinking one, with the bytes written meanwhile.

Pictures come from the shared corpus (never copied into the project): the
start picture is the first 64000 bytes of --source, written to a temporary
folder that also holds the viewer's settings (Good scrolling, 25 rows, no
frontend). Prints Markdown tables of medians.
"""

import argparse
import fcntl
import os
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

sys.dont_write_bytecode = True  # importing a sibling leaves no cache in the source tree
from summarise import DEFAULT_CORPUS, PICTURE_BYTES, table  # noqa: E402

TERMINAL_ROWS = 25
TERMINAL_COLUMNS = 80
TERMINAL_TYPE = "xterm-256color"
# Good scrolling, 25 rows, frontend off: the viewer shows the picture at once.
SETTINGS = bytes([2, 0, 0])
SETTINGS_NAME = "bc3.cfg"
ESCAPE_KEY = b"\x1b"
# A waiting viewer writes nothing but blink changes, one every 16 frames at
# 70 Hz; a silence well short of that ends the first picture.
BLINK_HALF_PERIOD_SECONDS = 16 / 70
QUIET_SECONDS = BLINK_HALF_PERIOD_SECONDS * 2 / 3
# A first picture smaller than this is not a picture: the run is wrong.
MIN_FRAME_BYTES = TERMINAL_COLUMNS * TERMINAL_ROWS
START_TIMEOUT_SECONDS = 10.0
EXIT_TIMEOUT_SECONDS = 5.0
REAP_POLL_SECONDS = 0.01
READ_CHUNK = 65536
GNU_TIME = "/usr/bin/time"

# A long scroller without blink: 98075 bytes, about 1300 rows.
DEFAULT_SOURCE = "icy__crates__icy_draw__doc__zO-TheDefinitiveChickDrawingTutorial.ans"
# A one-screen picture with blinking cells in view.
DEFAULT_BLINK_SOURCE = "raa__demo__ansi__CHRIST1.ANS"


class Spawned:
    """A program on the slave side of a new pseudo-terminal, started in the
    harness's current folder.

    posix_spawn rather than a fork: a forked Python child runs the
    interpreter until its exec, page faults and all, and that would be
    counted against the program."""

    def __init__(self, argv):
        self.name = os.path.basename(argv[0])
        self.status = None
        self.exit_usage = None
        self.fd, slave = os.openpty()  # neither is inherited: both close on exec
        try:
            fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", TERMINAL_ROWS, TERMINAL_COLUMNS, 0, 0))
            environment = {"TERM": TERMINAL_TYPE, "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                           "HOME": os.getcwd(), "LC_ALL": "C.UTF-8"}
            # In a new session, opening the slave makes it the controlling
            # terminal, which the viewer reaches as /dev/tty.
            actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                       (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
            self.started = time.perf_counter()
            self.pid = os.posix_spawn(argv[0], argv, environment, file_actions=actions, setsid=True)
        except OSError:
            os.close(self.fd)
            raise
        finally:
            # Only the child holds the slave now: reading the master fails
            # once the child and its children have gone.
            os.close(slave)

    def read(self, timeout):
        """Bytes the program wrote within `timeout` seconds; b"" on a quiet
        wait, None once the slave side is closed."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return b""
        try:
            data = os.read(self.fd, READ_CHUNK)
        except OSError:  # EIO: every holder of the slave side has gone
            return None
        return data if data else None

    def first_burst(self):
        """(seconds to the first byte, seconds to the last byte, bytes) of the
        output up to the first quiet spell."""
        deadline = self.started + START_TIMEOUT_SECONDS
        first = last = None
        total = 0
        while True:
            now = time.perf_counter()
            if now > deadline:
                raise RuntimeError("no picture within %g s" % START_TIMEOUT_SECONDS)
            data = self.read(QUIET_SECONDS if total >= MIN_FRAME_BYTES else deadline - now)
            if data is None or (data == b"" and total >= MIN_FRAME_BYTES):
                break
            stamp = time.perf_counter()
            if first is None:
                first = stamp
            last = stamp
            total += len(data)
        if total < MIN_FRAME_BYTES:
            raise RuntimeError("only %d bytes before the program went quiet" % total)
        return first - self.started, last - self.started, total

    def drain(self, seconds):
        """Reads for `seconds`; the number of bytes written meanwhile."""
        end = time.perf_counter() + seconds
        total = 0
        while True:
            left = end - time.perf_counter()
            if left <= 0:
                return total
            data = self.read(left)
            if data is None:
                return total
            total += len(data)

    def finish(self):
        """Presses Esc if the program still runs, reads until it ends and
        reaps it; a program that does not end is terminated."""
        try:
            os.write(self.fd, ESCAPE_KEY)
        except OSError:  # it has ended already
            pass
        deadline = time.perf_counter() + EXIT_TIMEOUT_SECONDS
        while self.status is None and time.perf_counter() < deadline:
            # Reading keeps a program that writes as it ends from blocking.
            if self.read(REAP_POLL_SECONDS) is None:
                time.sleep(REAP_POLL_SECONDS)
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.exit_usage = status, usage
        if self.status is None:
            os.kill(self.pid, signal.SIGTERM)
            _, self.status, self.exit_usage = os.wait4(self.pid, 0)
        os.close(self.fd)
        code = os.waitstatus_to_exitcode(self.status)
        if code != 0:
            raise RuntimeError("%s ended with status %d" % (self.name, code))


def cpu_sample(pid):
    """(clock ticks of user+system time, scheduler nanoseconds on a CPU,
    context switches) of every thread of `pid` so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # Fields 14 and 15 of stat(5), counted after the name's closing bracket.
    ticks = int(fields[11]) + int(fields[12])
    nanoseconds = switches = 0
    task_folder = "/proc/%d/task" % pid
    for task in os.listdir(task_folder):
        with open(os.path.join(task_folder, task, "schedstat")) as schedstat:
            nanoseconds += int(schedstat.read().split()[0])
        with open(os.path.join(task_folder, task, "status")) as status:
            for line in status:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
    return ticks, nanoseconds, switches


def run_start(argv):
    """(seconds to the first byte, seconds to the picture, bytes written,
    CPU seconds of the whole run). The CPU time depends far less than the
    others on what else the machine runs."""
    spawned = Spawned(argv)
    try:
        burst = spawned.first_burst()
    finally:
        spawned.finish()
    usage = spawned.exit_usage
    return burst + (usage.ru_utime + usage.ru_stime,)


def run_floor(argv):
    """Seconds from the fork until a program that writes nothing has ended:
    what starting any process costs here."""
    spawned = Spawned(argv)
    try:
        while spawned.read(START_TIMEOUT_SECONDS) is not None:
            pass
        return time.perf_counter() - spawned.started
    finally:
        spawned.finish()


def run_memory(argv):
    """Peak resident kilobytes of `argv`, measured by GNU time."""
    report = "peak-kb"
    spawned = Spawned([GNU_TIME, "-f", "%M", "-o", report] + argv)
    try:
        spawned.first_burst()
    finally:
        spawned.finish()
    with open(report) as text:
        return int(text.read().split()[-1])


def run_idle(argv, seconds):
    spawned = Spawned(argv)
    try:
        spawned.first_burst()
        before = cpu_sample(spawned.pid)
        written = spawned.drain(seconds)
        after = cpu_sample(spawned.pid)
    finally:
        spawned.finish()
    return tuple(b - a for a, b in zip(before, after)) + (written,)


def median(values):
    return statistics.median(values) if values else float("nan")


def make_pictures(corpus, source, blink_source, folder):
    """Writes the start picture, its UTF-8 form and the blink picture; returns
    their paths."""
    with open(os.path.join(corpus, source), "rb") as picture:
        head = picture.read(PICTURE_BYTES)
    if len(head) != PICTURE_BYTES:
        raise RuntimeError("%s holds fewer than %d bytes" % (source, PICTURE_BYTES))
    still = os.path.join(folder, "still.ans")
    utf8 = os.path.join(folder, "still.utf8")
    blink = os.path.join(folder, "blink.ans")
    with open(still, "wb") as out:
        out.write(head)
    # What a user would do to see the picture with cat: every byte as its
    # code page 437 character, control bytes (the escape sequences) kept.
    with open(utf8, "wb") as out:
        out.write(head.decode("cp437").encode("utf-8"))
    shutil.copyfile(os.path.join(corpus, blink_source), blink)
    with open(os.path.join(folder, SETTINGS_NAME), "wb") as out:
        out.write(SETTINGS)
    return still, utf8, blink


def measure_start(viewer, cat, runs):
    """Interleaves the viewer's and cat's runs so both meet the same noise."""
    starts = {"viewer": [], "cat": []}
    peaks = {"viewer": [], "cat": []}
    floors = []
    empty = shutil.which("true")
    have_time = os.access(GNU_TIME, os.X_OK)
    for _ in range(runs):
        floors.append(run_floor([empty]))
        for name, argv in (("viewer", viewer), ("cat", cat)):
            starts[name].append(run_start(argv))
            if have_time:
                peaks[name].append(run_memory(argv))
    rows = []
    for name, argv in (("viewer", viewer), ("cat", cat)):
        first = median([s[0] for s in starts[name]]) * 1000
        last = median([s[1] for s in starts[name]]) * 1000
        written = median([s[2] for s in starts[name]])
        processor = median([s[3] for s in starts[name]]) * 1000
        peak = "%d" % median(peaks[name]) if have_time else "n/a (no %s)" % GNU_TIME
        rows.append(["`%s`" % " ".join(os.path.basename(a) for a in argv),
                     "%.1f" % first, "%.1f" % last, "%.1f" % processor, "%d" % written, peak])
    print("### Start to the first picture, and peak memory (median of %d runs)\n" % runs)
    print(table(["command", "first byte (ms)", "picture complete (ms)", "CPU, whole run (ms)", "bytes written",
                 "peak RSS (KiB)"], rows))
    print()
    print("Starting a process that writes nothing (`true`) through the same harness, to its end: %.1f ms.\n"
          % (median(floors) * 1000))


def measure_idle(pictures, runs, seconds, program):
    ticks_per_second = os.sysconf("SC_CLK_TCK")
    rows = []
    for label, picture in pictures:
        samples = [run_idle([program, os.path.basename(picture)], seconds) for _ in range(runs)]
        ticks = median([s[0] for s in samples])
        rows.append([label, "%g" % ticks, "%.0f" % (ticks * 1000 / ticks_per_second),
                     "%.3f" % (median([s[1] for s in samples]) / 1e6),
                     "%g" % median([s[2] for s in samples]), "%g" % median([s[3] for s in samples])])
    print("### CPU of a waiting viewer over %g s (median of %d runs)\n" % (seconds, runs))
    print(table(["picture", "utime+stime (ticks)", "utime+stime (ms)", "on CPU (ms, schedstat)",
                 "context switches", "bytes written"], rows))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the brindlecap binary")
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    parser.add_argument("--source", default=DEFAULT_SOURCE, help="corpus file whose first 64000 bytes are shown")
    parser.add_argument("--blink-source", default=DEFAULT_BLINK_SOURCE, help="corpus file with blinking cells")
    parser.add_argument("--runs", type=int, default=9, help="runs of each start measurement")
    parser.add_argument("--idle-runs", type=int, default=3)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    args = parser.parse_args()
    if not os.path.isdir(args.corpus):
        print("startup: no corpus at %s; nothing measured" % args.corpus, file=sys.stderr)
        return 0
    program = os.path.abspath(args.program)
    cat = shutil.which("cat")
    home = os.getcwd()
    with tempfile.TemporaryDirectory(prefix="brindlecap-start-") as folder:
        still, utf8, blink = make_pictures(args.corpus, args.source, args.blink_source, folder)
        print("Picture: the first %d bytes of `%s` (UTF-8 form for cat: %d bytes); "
              "terminal %dx%d, TERM=%s.\n" % (PICTURE_BYTES, args.source, os.path.getsize(utf8),
                                              TERMINAL_COLUMNS, TERMINAL_ROWS, TERMINAL_TYPE))
        # Every program runs in the folder, where the viewer finds its settings.
        os.chdir(folder)
        try:
            measure_start([program, os.path.basename(still)], [cat, os.path.basename(utf8)], args.runs)
            measure_idle([("still (%s)" % args.source, still), ("blinking (%s)" % args.blink_source, blink)],
                         args.idle_runs, args.idle_seconds, program)
        finally:
            os.chdir(home)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, RuntimeError) as error:
        print("startup: %s" % error, file=sys.stderr)
        sys.exit(1)
