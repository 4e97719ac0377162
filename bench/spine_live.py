#!/usr/bin/env python3
"""Live posing of 100 skeletons of 30 slots per frame: bench_spine against the independent runtime under node.

Runs build/bench/bench_spine (Google Benchmark, CPU time per frame, median of 5 repetitions) and
bench/spine/oracle_live.js (process CPU time per frame, median of 5 repetitions of 600 frames after a warm-up),
alternating them --runs times on the same machine, and prints both medians and their ratio (goal: at most 0.5).

    python3 bench/spine_live.py [--bench build/bench/bench_spine] [--oracle /work/oracle/spine] [--runs 1]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))


def native(bench):
    out = subprocess.run([bench, '--benchmark_format=json'], check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)['benchmarks']:
        if b.get('aggregate_name') == 'median':
            return b['cpu_time'] if b['time_unit'] == 'us' else b['cpu_time'] / 1000.0
    raise SystemExit('no median in bench_spine output')


def oracle(folder):
    out = subprocess.run(['node', os.path.join(here, 'spine', 'oracle_live.js'), folder], check=True,
                         capture_output=True, text=True).stdout
    return statistics.median(json.loads(out.strip().splitlines()[-1])['perFrameUs'])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--bench', default=os.path.join(here, '..', 'build', 'bench', 'bench_spine'))
    parser.add_argument('--oracle', default='/work/oracle/spine')
    parser.add_argument('--runs', type=int, default=1)
    args = parser.parse_args()
    ours, theirs = [], []
    for _ in range(args.runs):
        ours.append(native(args.bench))
        theirs.append(oracle(args.oracle))
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f'live posing, 100 skeletons x 30 slots: runtime {a:.1f} us/frame, independent runtime under node '
          f'{b:.1f} us/frame, ratio {a / b:.3f} (goal <= 0.5)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
