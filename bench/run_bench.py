#!/usr/bin/env python3
"""Measures the calculator beside the plain stdio yardstick and prints a table.

Both programs read the same deterministic piped input and write to a file:
1,000,000 requests for wall time and peak memory, 100,000 for instruction
counts (callgrind: the same count on a busy machine), and "3" alone for
start-up. Their outputs must agree byte for byte except on exact ties, which
only the calculator rounds away from zero. The measured programs run with an
environment of their locale alone, since every variable costs the C
library's start-up instructions: the counts repeat from any shell.

    bench/run_bench.py BUILD_DIR                    prints the table
    bench/run_bench.py BUILD_DIR --quick            a small one, to try the script
    bench/run_bench.py BUILD_DIR --readme README.md  also writes it into the
        README's benchmark, with the fast paths it was taken with
"""
import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import time
from collections import namedtuple
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "support"))
from texts import BENCH_BUSH_SIGHTS, BUSH_ITEM, DISTANCE_ITEM, QUIT_LINE, fast_paths  # noqa: E402

# The table's sizes: requests in bulk and for the instruction counts, and the
# runs that each median takes; --quick, for the suite that checks the script
# itself, takes far fewer of each.
Sizes = namedtuple("Sizes", "bulk counted wall_runs start_runs memory_runs")
FULL = Sizes(1_000_000, 100_000, 7, 41, 9)
QUICK = Sizes(20_000, 2_000, 1, 1, 1)


def write_requests(path, count):
    """count requests, 80% item 1 and 20% item 2, everyday values, then quit."""
    chooser = random.Random(20261222)
    lines = []
    for _ in range(count):
        if chooser.random() < 0.8:
            lines.append(f"{DISTANCE_ITEM}\n{chooser.randint(50, 1000)}\n{chooser.randint(0, 100)}\n")
        else:
            lines.append(f"{BUSH_ITEM}\n{chooser.randint(*BENCH_BUSH_SIGHTS)}\n")
    lines.append(QUIT_LINE.decode())
    path.write_text("".join(lines))


CP949, UTF8 = "ko_KR.EUC-KR", "C.UTF-8"


def clean_environment(locale):
    """What a measured program is given: its locale, and nothing else."""
    return {"LC_ALL": locale}


def run(program, source, sink):
    with open(source, "rb") as typed, open(sink, "wb") as written:
        subprocess.run([program], stdin=typed, stdout=written, check=True,
                       env=clean_environment(CP949))


def instructions(program, source, locale=CP949):
    with open(source, "rb") as typed:
        out = subprocess.run(
            [shutil.which("valgrind"), "--tool=callgrind", "--callgrind-out-file=/dev/null",
             program], stdin=typed, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=clean_environment(locale), check=True).stderr.decode()
    return int(re.search(r"Collected : (\d+)", out).group(1))


def calculator_counts(build, counted):
    """The calculator's own instruction counts, by the table's measure: a
    request's in each encoding, start-up taken off, over `counted` requests,
    and its start-up, the static program's too where the build has one."""
    ours, static = build / "sightcalc", build / "static" / "sightcalc"
    scratch = build / "bench-data"
    scratch.mkdir(parents=True, exist_ok=True)
    requests, alone = scratch / "calculator.txt", scratch / "calculator-3.txt"
    write_requests(requests, counted)
    alone.write_bytes(QUIT_LINE)
    counts = {}
    for name, locale in (("code page 949", CP949), ("UTF-8", UTF8)):
        start_up = instructions(ours, alone, locale)
        counts[f"instructions a request, start-up taken off, {name}"] = (
            instructions(ours, requests, locale) - start_up) / counted
    counts['start-up instructions, input "3"'] = instructions(ours, alone)
    if static.exists():
        counts['start-up instructions of the static program, input "3"'] = instructions(
            static, alone)
    return counts


def wall_medians(programs, source, runs):
    """Median seconds of each program, runs alternating between them."""
    times = {program: [] for program in programs}
    for _ in range(runs):
        for program in programs:
            start = time.perf_counter()
            run(program, source, os.devnull)
            times[program].append(time.perf_counter() - start)
    return {program: statistics.median(t) for program, t in times.items()}


def peak_rss_kib(program, source, scratch):
    report = scratch / "time.txt"
    with open(source, "rb") as typed:
        subprocess.run(["/usr/bin/time", "-o", str(report), "-f", "%M", program],
                       stdin=typed, stdout=subprocess.DEVNULL, check=True,
                       env=clean_environment(CP949))
    return int(report.read_text().split()[-1])


def check_agreement(ours, theirs):
    mismatched = 0
    for mine, yours in zip(ours.read_bytes().split(b"\n"), theirs.read_bytes().split(b"\n")):
        if mine != yours:
            mismatched += 1
            # The only allowed difference: the last decimal of an exact tie,
            # one unit further from zero in ours.
            a, b = mine.rsplit(b".", 1), yours.rsplit(b".", 1)
            if a[0] != b[0] or abs(int(a[1]) - int(b[1])) != 1:
                sys.exit(f"outputs differ beyond a tie:\n{mine!r}\n{yours!r}")
    if ours.stat().st_size != theirs.stat().st_size:
        sys.exit("outputs differ in length")
    return mismatched


FAST_PATHS = "Fast paths: "


def fast_paths_lines():
    """What the fast paths take of the bench's requests, as the tests' model
    finds it from the formulas: the one line the README's benchmark carries,
    then a line for each fast path that declines for all of them, with why."""
    taken, reasons = fast_paths()
    return [FAST_PATHS + taken[0]] + reasons


def written_into_readme(readme, block):
    """`readme`'s text with its benchmark's block, from the line after "Last
    run, `scripts/bench.sh`:" to the table's last row, replaced by `block`."""
    head, rest = readme.split("Last run, `scripts/bench.sh`:\n\n", 1)
    lines = rest.split("\n")
    end = max(i for i, line in enumerate(lines[:60]) if line.startswith("|")) + 1
    return head + "Last run, `scripts/bench.sh`:\n\n" + block + "\n".join(lines[end:])


def main():
    args = sys.argv[1:]
    readme, sizes = None, FULL
    if len(args) == 3 and args[1] == "--readme":
        readme = Path(args[2])
    elif len(args) == 2 and args[1] == "--quick":
        sizes = QUICK
    elif len(args) != 1 or args[0].startswith("-"):
        sys.exit(__doc__)
    build = Path(args[0]).resolve()
    ours = build / "sightcalc"
    theirs = build / "bench" / "yardstick"
    # The inputs are made anew on every run, in a second or so: none is kept
    # that a change of the texts or of this script would leave stale.
    scratch = build / "bench-data"
    scratch.mkdir(parents=True, exist_ok=True)
    bulk, small, quit_only = scratch / "bulk.txt", scratch / "counted.txt", scratch / "3.txt"
    write_requests(bulk, sizes.bulk)
    write_requests(small, sizes.counted)
    quit_only.write_bytes(QUIT_LINE)

    run(ours, bulk, scratch / "ours.out")
    run(theirs, bulk, scratch / "theirs.out")
    ties = check_agreement(scratch / "ours.out", scratch / "theirs.out")

    rows = []
    for name, locale in (("code page 949", CP949), ("UTF-8", UTF8)):
        a, b = instructions(ours, small, locale), instructions(theirs, small, locale)
        rows.append((f"instructions, {sizes.counted:,} requests, {name}", f"{a:,}", f"{b:,}", b / a,
                     "fewer"))
        a -= instructions(ours, quit_only, locale)
        b -= instructions(theirs, quit_only, locale)
        rows.append((f"instructions a request, start-up taken off, {name}",
                     f"{a / sizes.counted:.1f}", f"{b / sizes.counted:.1f}", b / a, "fewer"))
    walls = wall_medians([ours, theirs], bulk, sizes.wall_runs)
    rows.append((f"wall time, {sizes.bulk:,} requests (median of {sizes.wall_runs})",
                 f"{walls[ours] * 1e3:.1f} ms", f"{walls[theirs] * 1e3:.1f} ms",
                 walls[theirs] / walls[ours], "faster"))
    a, b = instructions(ours, quit_only), instructions(theirs, quit_only)
    rows.append(("start-up instructions, input \"3\"", f"{a:,}", f"{b:,}", a / b, "of the yardstick's"))
    static = build / "static" / "sightcalc"
    if static.exists():
        a = instructions(static, quit_only)
        rows.append(("start-up instructions of the static program, input \"3\"", f"{a:,}", f"{b:,}",
                     a / b, "of the yardstick's"))
    walls = wall_medians([ours, theirs], quit_only, sizes.start_runs)
    rows.append((f"start-up wall time (median of {sizes.start_runs})", f"{walls[ours] * 1e3:.2f} ms",
                 f"{walls[theirs] * 1e3:.2f} ms", walls[ours] / walls[theirs], "of the yardstick's"))
    # Peak memory varies by a page table or two from run to run: medians of
    # runs alternating between the two programs.
    peaks = {ours: [], theirs: []}
    for _ in range(sizes.memory_runs):
        for program in peaks:
            peaks[program].append(peak_rss_kib(program, bulk, scratch))
    a, b = statistics.median(peaks[ours]), statistics.median(peaks[theirs])
    rows.append((f"peak memory (max RSS), {sizes.bulk:,} requests (median of {sizes.memory_runs})",
                 f"{a:,} KiB", f"{b:,} KiB", a / b, "of the yardstick's"))

    cpu = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory_gib = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    out = []
    out.append(f"Machine: {cpu}, {len(os.sched_getaffinity(0))} CPUs visible, {memory_gib:.0f} GiB, "
               f"{platform.system()} {platform.release()}")
    # The same commit gives other counts with another compiler or C library.
    cache = (build / "CMakeCache.txt").read_text()
    compiler = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache, re.MULTILINE).group(1)
    version = subprocess.run([compiler, "--version"], capture_output=True, text=True).stdout
    libc, libc_version = platform.libc_ver()
    out.append(f"Toolchain: {version.splitlines()[0]}, {libc} {libc_version}")
    out += fast_paths_lines()
    if ties:
        out.append(f"Outputs agree byte for byte but for {ties} lines, which differ only in their "
                   "last decimal, as exact ties do.")
    else:
        out.append("Outputs agree byte for byte (everyday values give no exact ties).")
    out += ["", "| measure | sightcalc | stdio yardstick | ratio |", "|---|---|---|---|"]
    out += [f"| {name} | {mine} | {yours} | {ratio:.2f}x {sense} |"
            for name, mine, yours, ratio, sense in rows]
    print("\n".join(out))
    if readme:
        readme.write_text(written_into_readme(readme.read_text(encoding="utf-8"),
                                              "\n".join(out) + "\n"), encoding="utf-8")
        print(f"written into {readme}")


if __name__ == "__main__":
    main()
