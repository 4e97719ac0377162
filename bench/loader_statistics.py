#!/usr/bin/env python3
"""What the dynamic loader does before `main`: each executable given is started in turn (A, B, ... then the
reverse order in every other turn) with LD_DEBUG=statistics and no display, so that a game executable stops right
after its window system fails to start, and the loader's own figures are read from its report: the relocations it
applied (symbol lookups, with those served from its cache, and relative ones) and the time it spent in all and in
relocation, in millions of the time stamp counter's cycles. A virtual machine's counter may run at another rate
than its processor, so these compare executables with one another, not with wall time; the wall time from exec
to exit is reported beside them.

    python3 bench/loader_statistics.py [--runs 20] EXECUTABLE [EXECUTABLE ...]
"""
import argparse
import os
import re
import statistics
import subprocess
import time

FIGURES = [
    ('startup', re.compile(r'total startup time in dynamic loader: ([\d,]+) cycles')),
    ('relocation', re.compile(r'time needed for relocation: ([\d,]+) cycles')),
    ('relocations', re.compile(r'\bnumber of relocations: (\d+)')),
    ('from cache', re.compile(r'\bnumber of relocations from cache: (\d+)')),
    ('relative', re.compile(r'number of relative relocations: (\d+)')),
]


def run(executable):
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    env['LD_DEBUG'] = 'statistics'
    started = time.perf_counter()
    done = subprocess.run([executable], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          timeout=60)
    wall = (time.perf_counter() - started) * 1000.0
    found = {'wall': wall}
    for name, pattern in FIGURES:
        match = pattern.search(done.stderr)  # the first report: the one before main
        if match:
            found[name] = int(match.group(1).replace(',', ''))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--runs', type=int, default=20)
    parser.add_argument('executables', nargs='+')
    args = parser.parse_args()
    results = {exe: [] for exe in args.executables}
    for exe in args.executables:  # the page cache holds every file before the first measured turn
        run(exe)
    for turn in range(args.runs):
        order = args.executables if turn % 2 == 0 else args.executables[::-1]
        for exe in order:
            results[exe].append(run(exe))
    first = None
    for exe in args.executables:
        runs = results[exe]

        def median(name):
            values = [r[name] for r in runs if name in r]
            return statistics.median(values) if values else float('nan')

        loader = median('startup') / 1e6
        first = first if first is not None else loader
        print('%s (%d runs, medians): loader %.1f Mcycles (relocation %.1f), %d relocations (%d from cache), '
              '%d relative; exec to exit %.1f ms; loader / first = %.2f'
              % (exe, len(runs), loader, median('relocation') / 1e6, median('relocations'), median('from cache'),
                 median('relative'), median('wall'), loader / first))


if __name__ == '__main__':
    main()
