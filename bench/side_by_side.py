#!/usr/bin/env python3
"""Two builds of one Google Benchmark executable, measured side by side in one run.

Runs the two executables in turn for a number of rounds (so that both see the same load on a shared machine), each
round with --benchmark_repetitions, and prints per benchmark the median over all repetitions of either, their
ratio (second / first), the lowest and highest sample of either and, with --baseline, each median divided by that benchmark's median in the same
executable (a benchmark both builds share, such as a bare callback: it takes the machine's drift out).

    python3 bench/side_by_side.py OLD NEW [--filter REGEX] [--rounds 5] [--repetitions 5] [--baseline NAME]
"""
import argparse
import json
import statistics
import subprocess


def run(executable, pattern, repetitions):
    out = subprocess.run([executable, "--benchmark_filter=" + pattern, "--benchmark_repetitions=%d" % repetitions,
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    times, medians = {}, {}
    for b in json.loads(out)["benchmarks"]:
        # A rate counter ("per_call") is reported in seconds; without one, the CPU time per iteration.
        value = b["per_call"] * 1e9 if "per_call" in b else b["cpu_time"]
        if b.get("run_type") == "iteration":
            times.setdefault(b["run_name"], []).append(value)
        elif b.get("aggregate_name") == "median":
            medians[b["run_name"]] = value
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
    a = p.parse_args()
    samples = [{}, {}]
    for _ in range(a.rounds):
        for i, executable in enumerate((a.first, a.second)):
            for name, values in run(executable, a.filter, a.repetitions).items():
                samples[i].setdefault(name, []).extend(values)
    medians = [{name: statistics.median(v) for name, v in s.items()} for s in samples]
    names = [n for n in medians[0] if n in medians[1]]
    print("%-28s %12s %12s %8s %19s %19s" % ("benchmark", "first", "second", "ratio", "first spread",
                                              "second spread") +
          ("   %10s %10s" % ("first/base", "second/base") if a.baseline else ""))
    for name in names:
        first, second = medians[0][name], medians[1][name]
        spreads = ["%.2f-%.2f" % (min(s[name]), max(s[name])) for s in samples]
        line = "%-28s %12.2f %12.2f %8.3f %19s %19s" % (name, first, second, second / first, *spreads)
        if a.baseline and a.baseline in medians[0] and a.baseline in medians[1]:
            line += "   %10.3f %10.3f" % (first / medians[0][a.baseline], second / medians[1][a.baseline])
        print(line)
    print("(%d rounds of %d repetitions each; times per call in ns where the benchmark reports per_call, else CPU "
          "time per iteration)" % (a.rounds, a.repetitions))


if __name__ == "__main__":
    main()
