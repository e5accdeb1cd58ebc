#!/usr/bin/env python3
"""Markdown tables from the JSON that bench_ansi and bench_terminal write
with --benchmark_out=FILE --benchmark_out_format=json:

    bench/summarise.py ansi ansi.json [CORPUS_FOLDER]
    bench/summarise.py terminal terminal.json

For the terminal every figure is the median over the repetitions of one
benchmark; for the interpreter it is the fastest repetition of each file,
then the median over the corpus files.
"""

import collections
import json
import os
import statistics
import sys

NANOSECONDS_PER_SECOND = 1e9
BYTES_PER_MEGABYTE = 1e6
PICTURE_BYTES = 64000  # what the viewer, and so both interpreters, read of a file
DEFAULT_CORPUS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                               "..", "..", "shared", "corpus", "files"))
# Targets the figures are held to.
ANSI_SPEED_TARGET = 25.0  # render_ansi's throughput over libvterm's: the median file's ratio and the ratio of the medians
SCROLL_SHARE_TARGET = 0.1  # one-row scroll bytes over a plain repaint's, corpus median
COLOUR_DEPTHS = {"0": "16 colours", "1": "256 colours", "2": "24-bit"}


def repetitions(path):
    """Each benchmark's runs (not the aggregates), by name without the
    /manual_time suffix."""
    with open(path) as text:
        report = json.load(text)
    runs = collections.defaultdict(list)
    for run in report["benchmarks"]:
        if run.get("run_type") == "iteration" and "error_occurred" not in run:
            runs[run["run_name"].replace("/manual_time", "")].append(run)
    return runs


def median_of(runs, key):
    return statistics.median(run[key] for run in runs)


def table(heading, rows):
    lines = ["| " + " | ".join(heading) + " |", "|" + "---|" * len(heading)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def verdict(holds):
    return "holds" if holds else "MISSED"


def picture_bytes(corpus, file):
    """The bytes of `file` that both interpreters read: its first 64000."""
    return min(os.path.getsize(os.path.join(corpus, file)), PICTURE_BYTES)


def ansi(path, corpus):
    # Wall-clock time for both: libvterm's is a manual (wall) time that
    # leaves its reset out, so only render_ansi has a CPU time of its own.
    # Each benchmark's figure is its fastest repetition: on a shared machine
    # other work only ever adds time, so the fastest pass is the one least
    # disturbed, for both interpreters alike. The median repetition is shown
    # beside it.
    runs = repetitions(path)
    times = collections.defaultdict(dict)  # file -> kind -> {statistic: ns per pass}
    count = 0
    for name, file_runs in runs.items():
        kind, _, file = name.partition("/")
        if any(run["time_unit"] != "ns" for run in file_runs):
            raise RuntimeError("%s: times not in ns" % name)
        times[file][kind] = {"fastest": min(run["real_time"] for run in file_runs),
                             "median": median_of(file_runs, "real_time"),
                             "fastest CPU": min(run["cpu_time"] for run in file_runs)}
        count = max(count, len(file_runs))
    both = {file: kinds for file, kinds in times.items() if "render_ansi" in kinds and "libvterm" in kinds}
    if not both:
        raise RuntimeError("%s holds no file that both interpreters ran" % path)
    sizes = {file: picture_bytes(corpus, file) for file in both}

    def corpus_median(kind, statistic):
        """(bytes per ns, ns per byte), each the median over the files."""
        return (statistics.median(sizes[file] / kinds[kind][statistic] for file, kinds in both.items()),
                statistics.median(kinds[kind][statistic] / sizes[file] for file, kinds in both.items()))

    def ratios(statistic):
        """The ratio of the corpus medians, and every file's own ratio."""
        ratio = corpus_median("render_ansi", statistic)[0] / corpus_median("libvterm", statistic)[0]
        return ratio, [kinds["libvterm"][statistic] / kinds["render_ansi"][statistic] for kinds in both.values()]

    def megabytes(bytes_per_nanosecond):
        return "%.1f" % (bytes_per_nanosecond * NANOSECONDS_PER_SECOND / BYTES_PER_MEGABYTE)

    ours, ours_per_byte = corpus_median("render_ansi", "fastest")
    theirs, theirs_per_byte = corpus_median("libvterm", "fastest")
    ours_cpu, ours_cpu_per_byte = corpus_median("render_ansi", "fastest CPU")
    rows = [["`render_ansi`", megabytes(ours), "%.3f" % ours_per_byte, megabytes(ours_cpu),
             "%.3f" % ours_cpu_per_byte],
            ["`libvterm`", megabytes(theirs), "%.3f" % theirs_per_byte, "-", "-"]]
    ratio, per_file = ratios("fastest")
    median_ratio, median_per_file = ratios("median")
    print("### The interpreter against libvterm (%d corpus files, fastest of %d repetitions each)\n"
          % (len(both), count))
    print(table(["interpreter", "MB/s", "ns/byte", "MB/s of CPU time", "ns/byte of CPU time"], rows))
    print()
    file_ratio = statistics.median(per_file)
    print("Each figure is the median over the corpus files. Target %gx on both readings: %s. The median "
          "file's ratio (each file's two interpreters timed one after the other): **%.1fx** (%s); throughput "
          "ratio of the medians: **%.1fx** (%s); lowest per-file ratio: %.1fx. From the median repetition "
          "instead of the fastest: %.1fx and %.1fx."
          % (ANSI_SPEED_TARGET, verdict(min(file_ratio, ratio) >= ANSI_SPEED_TARGET), file_ratio,
             verdict(file_ratio >= ANSI_SPEED_TARGET), ratio, verdict(ratio >= ANSI_SPEED_TARGET), min(per_file),
             statistics.median(median_per_file), median_ratio))
    left_out = sorted(file for file, kinds in times.items() if "libvterm" not in kinds)
    if left_out:
        print("Left out (libvterm did not run them): %s." % ", ".join("`%s`" % file for file in left_out))
    print()


def terminal(path):
    runs = repetitions(path)
    figures = {}  # (benchmark, depth) -> (median bytes, ns per frame, runs)
    ratios = {}
    for name, depth_runs in runs.items():
        benchmark, _, depth = name.partition("/")
        frame_rate = median_of(depth_runs, "frames")
        figures[benchmark, depth] = (median_of(depth_runs, "median_bytes"), NANOSECONDS_PER_SECOND / frame_rate,
                                     len(depth_runs))
        if "median_ratio_to_repaint" in depth_runs[0]:
            ratios[depth] = median_of(depth_runs, "median_ratio_to_repaint")
    kinds = [("full_frame", "full frame"), ("one_row_scroll", "one-row scroll"),
             ("unchanged", "unchanged frame"), ("plain_repaint_baseline", "plain full repaint")]
    rows = []
    for depth, depth_name in COLOUR_DEPTHS.items():
        for benchmark, label in kinds:
            if (benchmark, depth) in figures:
                size, nanoseconds, _ = figures[benchmark, depth]
                rows.append([depth_name, label, "%g" % size, "%.0f" % nanoseconds])
    count = max(run_count for _, _, run_count in figures.values())
    print("### Bytes the terminal host writes per frame (corpus median; CPU time median of %d repetitions)\n"
          % count)
    print(table(["colours", "frame", "bytes", "CPU ns to render"], rows))
    print()
    for depth, depth_name in COLOUR_DEPTHS.items():
        if depth not in ratios:
            continue
        unchanged = figures.get(("unchanged", depth), (None,))[0]
        print("- %s: a one-row scroll writes %.2f%% of a plain repaint (median per picture; target at most "
              "%g%%: %s); an unchanged frame writes %g bytes (target 0: %s)."
              % (depth_name, ratios[depth] * 100, SCROLL_SHARE_TARGET * 100,
                 verdict(ratios[depth] <= SCROLL_SHARE_TARGET), unchanged, verdict(unchanged == 0)))
    print()


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("ansi", "terminal"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        if sys.argv[1] == "ansi":
            ansi(sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else DEFAULT_CORPUS)
        else:
            terminal(sys.argv[2])
    except (OSError, ValueError, KeyError, RuntimeError, statistics.StatisticsError) as error:
        print("summarise: %s: %s" % (sys.argv[2], error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
