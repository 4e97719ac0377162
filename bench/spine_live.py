#!/usr/bin/env python3
"""Live posing of 100 or 1,000 skeletons of 30 slots per frame: bench_spine against the independent runtime under node.

Runs build/bench/bench_spine (Google Benchmark, CPU time per frame, median of 5 repetitions) and
bench/spine/oracle_live.js (process CPU time per frame, median of 5 repetitions of the frames after a warm-up),
alternating them --runs times on the same machine, and prints both medians, their ratio (goals: at most 0.5 at 100
skeletons, at most 0.15 at 1,000) and the memory each side holds per skeleton (goal at 1,000: at most 8 kB here).

    python3 bench/spine_live.py [--bench build/bench/bench_spine] [--oracle /work/oracle/spine] [--runs 1]
                                [--skeletons 100|1000]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
GOALS = {100: 0.5, 1000: 0.15}


def native(bench, skeletons):
    name = f'BM_SpineLivePosing{skeletons}x30'
    out = subprocess.run([bench, '--benchmark_format=json', f'--benchmark_filter={name}'], check=True,
                         capture_output=True, text=True).stdout
    for b in json.loads(out)['benchmarks']:
        if b.get('aggregate_name') == 'median':
            us = b['cpu_time'] if b['time_unit'] == 'us' else b['cpu_time'] / 1000.0
            return us, b.get('heapPerSkeleton'), b.get('skeletonPart'), (b.get('bonesPart'), b.get('slotsPart'))
    raise SystemExit('no median in bench_spine output')


def oracle(folder, skeletons):
    # Fewer frames for the larger crowd keep a repetition near the same length.
    frames = 600 if skeletons <= 100 else 60
    out = subprocess.run(['node', '--expose-gc', os.path.join(here, 'spine', 'oracle_live.js'), folder, str(frames),
                          '5', str(skeletons)], check=True, capture_output=True, text=True).stdout
    line = json.loads(out.strip().splitlines()[-1])
    return statistics.median(line['perFrameUs']), line.get('heapPerSkeleton')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--bench', default=os.path.join(here, '..', 'build', 'bench', 'bench_spine'))
    parser.add_argument('--oracle', default='/work/oracle/spine')
    parser.add_argument('--runs', type=int, default=1)
    parser.add_argument('--skeletons', type=int, choices=sorted(GOALS), default=100)
    args = parser.parse_args()
    ours, theirs, ratios, our_heap, their_heap, our_skeleton = [], [], [], [], [], []
    parts = (None, None)
    for _ in range(args.runs):
        a, ha, hs, parts = native(args.bench, args.skeletons)
        b, hb = oracle(args.oracle, args.skeletons)
        ours.append(a)
        theirs.append(b)
        ratios.append(a / b)
        if ha is not None:
            our_heap.append(ha)
        if hs is not None:
            our_skeleton.append(hs)
        if hb is not None:
            their_heap.append(hb)
    a, b = statistics.median(ours), statistics.median(theirs)
    spread = f'{min(ratios):.3f}-{max(ratios):.3f}'
    print(f'live posing, {args.skeletons} skeletons x 30 slots: runtime {a:.1f} us/frame, independent runtime under '
          f'node {b:.1f} us/frame, ratio {statistics.median(ratios):.3f} (runs {spread}; goal <= '
          f'{GOALS[args.skeletons]})')
    if our_heap and their_heap:
        print(f'held per skeleton: runtime {statistics.median(our_heap) / 1024:.2f} kB, independent runtime '
              f'{statistics.median(their_heap) / 1024:.2f} kB of script heap')
    if our_heap and our_skeleton:
        skeleton = statistics.median(our_skeleton)
        print(f'  runtime: skeleton {skeleton / 1024:.2f} kB, animation state '
              f'{(statistics.median(our_heap) - skeleton) / 1024:.2f} kB')
        if None not in parts:
            print(f'  runtime skeleton: bones {parts[0] / 1024:.2f} kB, slots {parts[1] / 1024:.2f} kB, lists and '
                  f'the skeleton object {(skeleton - parts[0] - parts[1]) / 1024:.2f} kB')
    return 0


if __name__ == '__main__':
    sys.exit(main())
