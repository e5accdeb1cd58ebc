#!/usr/bin/env python3
"""Thumbnails as a file manager makes them: one process of

    brindlecap-png --thumbnail SIZE IN OUT

per picture, for every picture of the corpus and the format corpus, at the
freedesktop sizes 128 (normal) and 256 (large). Each file is timed from just
before the spawn to the reaped exit (wall), and by the CPU time the process
used (user + system, from wait4); a file's figure is the fastest of --rounds
runs, so that a busy spell of the shared machine falls on one run rather
than on the file. The budget is 20 ms a file.

    bench/thumbnail.py --program build-bench/brindlecap-png [--rounds 5]

Pictures are read from the shared corpus (never copied into the project);
the thumbnails go to a temporary folder. Prints Markdown tables.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # importing a sibling leaves no cache in the source tree
from summarise import DEFAULT_CORPUS, table  # noqa: E402

SIZES = (128, 256)
BUDGET_MS = 20.0


def pictures(folders):
    found = []
    for folder in folders:
        if os.path.isdir(folder):
            found += [os.path.join(folder, name) for name in sorted(os.listdir(folder))]
    return found


def run_once(program, size, picture, out):
    """Wall and CPU milliseconds of one thumbnail, and whether it was written.
    A file manager names a new file each time; replacing one costs the file
    system more, so the image is removed again after each run."""
    argv = [program, "--thumbnail", str(size), picture, out]
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        pid = os.posix_spawn(program, argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = (time.perf_counter() - start) * 1000
    cpu = (usage.ru_utime + usage.ru_stime) * 1000
    written = os.waitstatus_to_exitcode(status) == 0 and os.path.exists(out)
    if os.path.exists(out):
        os.unlink(out)
    return wall, cpu, written


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def measure(program, size, files, rounds, folder):
    walls, cpus, slowest, failed = [], [], ("", 0.0), 0
    out = os.path.join(folder, "thumbnail.png")
    for picture in files:
        runs = [run_once(program, size, picture, out) for _ in range(rounds)]
        if not all(written for _, _, written in runs):
            failed += 1
        wall = min(w for w, _, _ in runs)
        walls.append(wall)
        cpus.append(min(c for _, c, _ in runs))
        if wall > slowest[1]:
            slowest = (os.path.basename(picture), wall)
    return walls, cpus, slowest, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the built brindlecap-png")
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    files = pictures([args.corpus, os.path.join(os.path.dirname(args.corpus), "formats", "files")])
    if not files:
        sys.exit("thumbnail.py: no pictures at " + args.corpus)
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for size in SIZES:
            walls, cpus, slowest, failed = measure(args.program, size, files, args.rounds, folder)
            over = sum(1 for wall in walls if wall > BUDGET_MS)
            rows.append([str(size), str(len(files)),
                         f"{statistics.median(walls):.1f}", f"{percentile(walls, 0.9):.1f}",
                         f"{max(walls):.1f} ({slowest[0]})", f"{statistics.median(cpus):.1f}",
                         f"{over}", f"{failed}"])
    print(f"### Thumbnails, a process a file (fastest of {args.rounds} runs a file, ms)")
    print()
    print(table(["size", "files", "wall median", "wall 90%", "wall most (file)", "CPU median",
                 f"over {BUDGET_MS:.0f} ms", "not written"], rows))
    print(f"load average at the end: {' '.join(open('/proc/loadavg').read().split()[:3])}")


if __name__ == "__main__":
    main()
