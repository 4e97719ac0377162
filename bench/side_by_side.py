#!/usr/bin/env python3
"""Two builds of one Google Benchmark executable, measured side by side in one run.

Runs the two executables in turn for a number of rounds (so that both see the same load on a shared machine), each
round with --benchmark_repetitions, and prints per benchmark the median over all repetitions of either, their
ratio (second / first), the lowest and highest sample of either, the median and range of the rounds' own ratios
(each round's two medians, measured back to back) and, with --baseline, each median divided by that benchmark's median in the same
executable (a benchmark both builds share, such as a bare callback: it takes the machine's drift out). With
--counter, a sample is that counter's value instead (main_ns_per_frame, say). The results are read from a file of
their own, so that an executable may print what it likes on its standard output; the runs of a benchmark registered
as interleaved pairs ("NAME/pair:N...") count as samples of NAME.

    python3 bench/side_by_side.py OLD NEW [--filter REGEX] [--rounds 5] [--repetitions 5] [--baseline NAME]
                                  [--counter NAME]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import tempfile


def run(executable, pattern, repetitions, counter=None):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        subprocess.run([executable, "--benchmark_filter=" + pattern, "--benchmark_repetitions=%d" % repetitions,
                        "--benchmark_out=" + path, "--benchmark_out_format=json"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        with open(path) as f:
            results = json.load(f)
    finally:
        os.unlink(path)
    times, medians = {}, {}
    for b in results["benchmarks"]:
        # The counter when one is asked for; a rate counter ("per_call") is reported in seconds; without either, the
        # CPU time per iteration.
        if counter is not None:
            if counter not in b:
                continue
            value = b[counter]
        else:
            value = b["per_call"] * 1e9 if "per_call" in b else b["cpu_time"]
        name = re.sub(r"/pair:\d+", "", b["run_name"])
        if b.get("run_type") == "iteration":
            times.setdefault(name, []).append(value)
        elif b.get("aggregate_name") == "median":
            medians[name] = value
    # A benchmark that reports its aggregates only gives its median of the run.
    for name, value in medians.items():
        times.setdefault(name, [value])
    return times


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("first")
    p.add_argument("second")
    p.add_argument("--filter", default=".")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--repetitions", type=int, default=5)
    p.add_argument("--baseline", help="a benchmark whose median the others are divided by, in each executable")
    p.add_argument("--counter", help="a counter whose values are the samples, in place of the times")
    a = p.parse_args()
    samples = [{}, {}]
    # Per benchmark, each round's ratio of the second's median to the first's, the two measured back to back.
    round_ratios = {}
    for _ in range(a.rounds):
        this_round = [{}, {}]
        for i, executable in enumerate((a.first, a.second)):
            for name, values in run(executable, a.filter, a.repetitions, a.counter).items():
                samples[i].setdefault(name, []).extend(values)
                this_round[i][name] = statistics.median(values)
        for name, first in this_round[0].items():
            if name in this_round[1] and first > 0:
                round_ratios.setdefault(name, []).append(this_round[1][name] / first)
    medians = [{name: statistics.median(v) for name, v in s.items()} for s in samples]
    names = [n for n in medians[0] if n in medians[1]]
    print("%-40s %12s %12s %8s %19s %19s %19s" % ("benchmark", "first", "second", "ratio", "first spread",
                                                   "second spread", "round ratios") +
          ("   %10s %10s" % ("first/base", "second/base") if a.baseline else ""))
    for name in names:
        first, second = medians[0][name], medians[1][name]
        spreads = ["%.2f-%.2f" % (min(s[name]), max(s[name])) for s in samples]
        ratios = round_ratios.get(name, [0.0])
        spreads.append("%.3f [%.3f-%.3f]" % (statistics.median(ratios), min(ratios), max(ratios)))
        line = "%-40s %12.2f %12.2f %8.3f %19s %19s %19s" % (name, first, second, second / first, *spreads)
        if a.baseline and a.baseline in medians[0] and a.baseline in medians[1]:
            line += "   %10.3f %10.3f" % (first / medians[0][a.baseline], second / medians[1][a.baseline])
        print(line)
    print("(%d rounds of %d repetitions each; times per call in ns where the benchmark reports per_call, else CPU "
          "time per iteration; round ratios: the median, lowest and highest of the rounds' second / first)"
          % (a.rounds, a.repetitions))


if __name__ == "__main__":
    main()
