#!/usr/bin/env python3
"""The per-run ratios of interleaved-pair benchmarks (Interleaved.h), over several runs of one or more builds.

Each run of an executable reports, per benchmark, the median of its per-pair ratios a / b (the "ratio" counter).
This script runs the given executables in turn (first, second, ..., first, second, ...) for a number of rounds,
so that every build sees the same load on a shared machine, and prints per benchmark and executable the median of
the runs' ratios with its quartiles, and the median of each side in ns.

    python3 bench/pair_ratios.py before=/tmp/old/bench_binding_kit after=build/bench/bench_binding_kit \
        [--rounds 9] [--filter REGEX] [--min-time 0.2]
"""
import argparse
import json
import statistics
import subprocess
import tempfile


def quartiles(values):
    values = sorted(values)
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def run(executable, pattern, min_time):
    # The interleaved reporter takes the console: the figures are read from the JSON file output.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [executable, "--benchmark_filter=" + pattern, "--benchmark_out=" + out.name,
                "--benchmark_out_format=json"]
        if min_time:
            args.append("--benchmark_min_time=%g" % min_time)
        subprocess.run(args, capture_output=True, text=True, check=True)
        document = json.load(open(out.name))
    found = {}
    for b in document["benchmarks"]:
        if b.get("run_type") != "iteration" or "ratio" not in b:
            continue
        found[b["run_name"]] = (b["ratio"], b["a"], b["b"])
    return found


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("executables", nargs="+", help="label=path")
    p.add_argument("--rounds", type=int, default=9)
    p.add_argument("--filter", default=".")
    p.add_argument("--min-time", type=float, default=0.0, help="seconds per benchmark (Google Benchmark's default when 0)")
    a = p.parse_args()
    builds = [e.split("=", 1) if "=" in e else (e, e) for e in a.executables]
    samples = {}  # (benchmark, label) -> list of (ratio, a, b)
    order = []
    for _ in range(a.rounds):
        for label, path in builds:
            for name, sample in run(path, a.filter, a.min_time).items():
                if name not in order:
                    order.append(name)
                samples.setdefault((name, label), []).append(sample)
    print("%-26s %-8s %8s %8s %8s %9s %9s" % ("benchmark", "build", "q1", "ratio", "q3", "a ns", "b ns"))
    for name in order:
        for label, _ in builds:
            runs = samples.get((name, label))
            if not runs:
                continue
            q1, q2, q3 = quartiles([r for r, _, _ in runs])
            print("%-26s %-8s %8.3f %8.3f %8.3f %9.2f %9.2f" % (name, label, q1, q2, q3,
                                                                statistics.median(x for _, x, _ in runs),
                                                                statistics.median(x for _, _, x in runs)))
    print("(%d rounds, the builds run in turn; ratio = median over runs of each run's median per-pair ratio a / b, "
          "with its quartiles)" % a.rounds)


if __name__ == "__main__":
    main()
