#!/usr/bin/env python3
"""The PNG export against Debian's `ansilove`, side by side in one run, over
every picture of the corpus (never copied into the project):

    bench/png_peer.py --program build-bench/brindlecap [--rounds 3]

(a) one process per file for both: `ansilove -o OUT FILE` and
    `brindlecap --png --dots 8 -o OUT FILE` (8-dot cells, as ansilove draws),
    each file's two runs one straight after the other;
(b) Brindlecap with every file in one process, --jobs 1, held to one core;
(c) the same with every core (the default --jobs).

Each figure is the total wall time over the corpus, with the CPU time
(user + system, from wait4) beside it. On a shared machine other work only
ever adds time, so a figure is its fastest round (the median round beside
it). Peak memory is each program's largest ru_maxrss over the corpus,
reported by GNU time (Debian package `time`): a child forked from Python
keeps Python's peak across exec, so the harness does not read its own.
Start: `brindlecap --png` with nothing to do (the hand-over from the main
binary and the export program's start and end). Prints Markdown.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # importing a sibling leaves no cache in the source tree
from summarise import DEFAULT_CORPUS, table  # noqa: E402

PEER = "ansilove"
GNU_TIME = "/usr/bin/time"
ONE_CORE = {0}


def run(command, cores=None):
    """Wall seconds and CPU seconds of one command, its output thrown away.
    posix_spawn, not fork: a forked Python child would add its own
    copy-on-write faults to every program's CPU time."""
    null_streams = [(os.POSIX_SPAWN_OPEN, stream, os.devnull, os.O_RDWR, 0) for stream in (0, 1, 2)]
    own_cores = os.sched_getaffinity(0)
    if cores is not None:
        os.sched_setaffinity(0, cores)  # inherited by the child
    try:
        started = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ, file_actions=null_streams)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - started
    finally:
        os.sched_setaffinity(0, own_cores)
    if os.waitstatus_to_exitcode(status) not in (0, 2):
        raise SystemExit(f"png_peer: {command[0]} failed: status {status}")
    return wall, usage.ru_utime + usage.ru_stime


def peak_memory_kib(command):
    result = subprocess.run([GNU_TIME, "-f", "%M", *command], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def per_file_round(files, program, out):
    peer = ours = (0.0, 0.0)
    for path in files:
        wall, cpu = run([PEER, "-o", os.path.join(out, "peer.png"), path])
        peer = (peer[0] + wall, peer[1] + cpu)
        wall, cpu = run([program, "--png", "--dots", "8", "-o", os.path.join(out, "ours.png"), path])
        ours = (ours[0] + wall, ours[1] + cpu)
    return peer, ours


def summary(rounds):
    walls = [wall for wall, _ in rounds]
    fastest = min(range(len(rounds)), key=lambda index: walls[index])
    return rounds[fastest][0], statistics.median(walls), rounds[fastest][1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    if shutil.which(PEER) is None:
        raise SystemExit(f"png_peer: {PEER} is not installed (Debian package {PEER})")
    program = os.path.abspath(args.program)
    files = sorted(os.path.join(args.corpus, name) for name in os.listdir(args.corpus))
    files = [path for path in files if os.path.isfile(path)]
    cores = len(os.sched_getaffinity(0))

    peer_rounds, ours_rounds, one_core, every_core, start = [], [], [], [], []
    with tempfile.TemporaryDirectory() as out:
        for _ in range(args.rounds):
            peer, ours = per_file_round(files, program, out)
            peer_rounds.append(peer)
            ours_rounds.append(ours)
            batch = [program, "--png", "--dots", "8", "-o", out, *files]
            one_core.append(run([*batch[:4], "--jobs", "1", *batch[4:]], ONE_CORE))
            every_core.append(run(batch))
            start.append(run([program, "--png"]))
        peer_peak = max(peak_memory_kib([PEER, "-o", os.path.join(out, "p.png"), path])
                        for path in files)
        ours_peak = max(peak_memory_kib([program, "--png", "--dots", "8", "-o",
                                         os.path.join(out, "o.png"), path]) for path in files)
        batch_peak = peak_memory_kib([program, "--png", "--dots", "8", "-o", out, *files])

    peer_wall = summary(peer_rounds)[0]
    rows = []
    for name, rounds, target in (
            (f"(a) {PEER}, a process per file", peer_rounds, None),
            ("(a) brindlecap --png, a process per file", ours_rounds, 5),
            ("(b) brindlecap --png, all files, one core", one_core, 10),
            (f"(c) brindlecap --png, all files, {cores} cores", every_core, None)):
        fastest, median, cpu = summary(rounds)
        ratio = peer_wall / fastest
        verdict = "" if target is None else (" met" if ratio >= target else " MISSED")
        rows.append([name, f"{fastest * 1000:.0f}", f"{median * 1000:.0f}", f"{cpu * 1000:.0f}",
                     f"{ratio:.1f}x" + (f" (target {target}x{verdict})" if target else "")])
    print(f"### PNG export against {PEER}: {len(files)} corpus files, {args.rounds} rounds\n")
    print(table(["run", "wall ms (fastest round)", "wall ms (median round)",
                 "CPU ms (fastest round)", f"{PEER}'s (a) wall over this"], rows))
    fastest, median, cpu = summary(start)
    print(f"\n- start and end with nothing to do (`brindlecap --png`): {fastest * 1000:.1f} ms wall"
          f" (median {median * 1000:.1f}), {cpu * 1000:.1f} ms CPU")
    print(f"- peak memory (largest over the files): {PEER} {peer_peak} KiB, brindlecap --png "
          f"{ours_peak} KiB a file, {batch_peak} KiB for all files in one process")


if __name__ == "__main__":
    main()
