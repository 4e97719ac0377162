#!/usr/bin/env python3
"""Every Google Benchmark executable of two builds, side by side in one run: what a change did to each figure.

For each bench_* executable found in both folders, runs the two builds in turn for a number of rounds (first,
second, first, second, ... so that both see the same load on a shared machine) and prints per benchmark the median
of either over its rounds, their ratio (second / first) and each side's lowest and highest sample. A row whose
ratio is above --flag and whose samples do not overlap is marked "worse", below 1 / --flag and apart "better".
The counters a benchmark reports (ratios of interleaved pairs, bytes per object, calls per frame) are compared the
same way, as rows of their own named benchmark:counter; only the counters named by --counters are listed.

    python3 bench/every_bench.py BEFORE_DIR AFTER_DIR [--only custom_pipeline,spine] [--rounds 3]
                                 [--min-time 0.1] [--timeout 600] [--counters ratio,bytes_per_model] [--json out]

A folder may hold stripped copies of the executables (`strip -g -o`): debug information does not change the code.
The alsoft.conf the build writes beside the benches is needed beside both sides' bench_audio.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def executables(folder):
    return {name for name in os.listdir(folder)
            if name.startswith("bench_") and os.access(os.path.join(folder, name), os.X_OK)}


def run(executable, min_time, timeout, counters):
    """One run of an executable: {row: value} with CPU (or manual) time per iteration and the chosen counters."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [executable, "--benchmark_out=" + out.name, "--benchmark_out_format=json"]
        if min_time:
            args.append("--benchmark_min_time=%g" % min_time)
        try:
            done = subprocess.run(args, capture_output=True, text=True, timeout=timeout,
                                  cwd=os.path.dirname(executable))
        except subprocess.TimeoutExpired:
            return None, "timed out after %d s" % timeout
        if done.returncode != 0:
            return None, "exit %d: %s" % (done.returncode, done.stderr.strip().splitlines()[-1:] or "")
        try:
            document = json.load(open(out.name))
        except ValueError:
            return None, "no JSON written"
    rows = {}
    for b in document.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        # A rate counter ("per_call") is in seconds; without one, the time per iteration in its unit.
        value = b["per_call"] * 1e9 if "per_call" in b else b.get("cpu_time", b.get("real_time"))
        rows.setdefault(name, []).append(value)
        for counter in counters:
            if counter in b:
                rows.setdefault(name + ":" + counter, []).append(b[counter])
    return {name: statistics.median(v) for name, v in rows.items()}, None


def verdict(first, second, flag):
    ratio = second["median"] / first["median"] if first["median"] else float("nan")
    apart_up = min(second["samples"]) > max(first["samples"])
    apart_down = max(second["samples"]) < min(first["samples"])
    if ratio > flag and apart_up:
        return ratio, "worse"
    if ratio < 1 / flag and apart_down:
        return ratio, "better"
    return ratio, ""


def measure(name, folders, a, counters):
    samples = [{}, {}]
    failures = []
    for _ in range(a.rounds):
        for i, folder in enumerate(folders):
            rows, failure = run(os.path.join(folder, name), a.min_time, a.timeout, counters)
            if failure:
                failures.append("%s (%s): %s" % (name, "first" if i == 0 else "second", failure))
                continue
            for row, value in rows.items():
                samples[i].setdefault(row, []).append(value)
    return samples, failures


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("first")
    p.add_argument("second")
    p.add_argument("--only", help="comma-separated bench names without the bench_ prefix")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--min-time", type=float, default=0.1)
    p.add_argument("--timeout", type=int, default=600)
    p.add_argument("--flag", type=float, default=1.1, help="the ratio above which apart samples are marked worse")
    p.add_argument("--counters", default="ratio", help="comma-separated counters compared as rows of their own")
    p.add_argument("--json", help="also write the rows to this file")
    a = p.parse_args()
    a.first, a.second = os.path.abspath(a.first), os.path.abspath(a.second)
    counters = [c for c in a.counters.split(",") if c]
    names = sorted(executables(a.first) & executables(a.second))
    if a.only:
        # In the order given, so that the figures wanted first come first.
        names = [n for n in ("bench_" + w for w in a.only.split(",") if w) if n in names]
    table, failures = [], []
    print("%-64s %12s %12s %7s  %s" % ("benchmark", "first", "second", "ratio", ""))
    for name in names:
        samples, failed = measure(name, (a.first, a.second), a, counters)
        failures += failed
        for row in [r for r in samples[0] if r in samples[1]]:
            sides = [{"median": statistics.median(s[row]), "samples": s[row]} for s in samples]
            ratio, mark = verdict(sides[0], sides[1], a.flag)
            table.append({"benchmark": row, "first": sides[0]["median"], "second": sides[1]["median"],
                          "ratio": ratio, "mark": mark})
            print("%-64s %12.4g %12.4g %7.3f  %s" % (row[:64], sides[0]["median"], sides[1]["median"], ratio, mark))
            sys.stdout.flush()
    for failure in failures:
        print("failed:", failure)
    print("(%d rounds; CPU time per iteration in the benchmark's unit, or ns per call where it reports per_call)"
          % a.rounds)
    if a.json:
        json.dump(table, open(a.json, "w"), indent=1)


if __name__ == "__main__":
    main()
