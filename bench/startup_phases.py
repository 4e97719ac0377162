#!/usr/bin/env python3
"""Where the time before the first presented frame goes: the one-box scene game of startup_and_frames.py and the
raw GLES3 program, each started under `strace -f -tt` in turns (cold, warm) on a private X server, with the
moments their system calls mark (a library or script opened, the X server reached, a log line written) given as
milliseconds after exec, medians over the runs with their minimum and maximum. strace stops each process at the
calls it traces, so the moments come later than in an untraced run; the columns compare the phases of the two
programs and of two builds, not absolute times. With --against, a second engine executable is traced in the
same turns.

    python3 bench/startup_phases.py [--build build] [--runs 5] [--against OTHER_HALVORUNE]
"""
import argparse
import atexit
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_and_frames as bench  # noqa: E402

LIBRARY = re.compile(r'\.so(\.[0-9.]+)?"|/etc/ld\.so|/lib/|/usr/lib|/proc/self|/sys/devices/system/cpu')

# (label, test of one traced call's text). The first call that passes marks the moment.
ENGINE_MARKS = [
    ('own first file opened (engine and libraries loaded)',
     lambda c: c.startswith('openat(') and not LIBRARY.search(c)),
    ('X server reached (window)', lambda c: c.startswith('connect(') and 'X11-unix' in c),
    ('libEGL opened (device thread)', lambda c: c.startswith('openat(') and 'libEGL.so' in c),
    ('GL driver opened', lambda c: c.startswith('openat(') and ('_dri.so' in c or 'libgallium' in c)),
    ('device initialised (log line)', lambda c: c.startswith('write(') and 'GLES3 device initialized' in c),
    ('web-adapter.js opened (script engine booted)', lambda c: c.startswith('openat(') and 'web-adapter.js' in c),
    ('engine.js opened', lambda c: c.startswith('openat(') and 'engine.js' in c),
    ('kept programs looked at', lambda c: c.startswith('openat(') and 'program-cache' in c),
    ('driver shader cache looked at', lambda c: c.startswith('openat(') and 'driver-cache' in c),
    ('first frame handed over (log line)', lambda c: c.startswith('write(') and 'Device thread detached' in c),
    ('first frame presented', lambda c: c.startswith('write(') and 'PRESENTED_EPOCH_MS' in c),
]
RAW_MARKS = [
    ('own first file opened (libraries linked)', ENGINE_MARKS[0][1]),
    ('X server reached (window)', ENGINE_MARKS[1][1]),
    ('libEGL opened', ENGINE_MARKS[2][1]),
    ('GL driver opened', ENGINE_MARKS[3][1]),
    ('driver shader cache looked at', ENGINE_MARKS[8][1]),
    ('first frame swapped', lambda c: c.startswith('write(') and 'FIRST_SWAP_EPOCH_MS' in c),
]
TRACED = 'trace=execve,openat,connect,write'
LINE = re.compile(r'^(\d+)\s+(\d+):(\d+):(\d+\.\d+)\s+(.*)$')


def seconds(match):
    return int(match.group(2)) * 3600 + int(match.group(3)) * 60 + float(match.group(4))


def moments(trace_path, marks):
    """Milliseconds from the traced execve to each mark's first call (None where no call passed)."""
    start = None
    found = {}
    with open(trace_path, errors='replace') as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                continue
            call = m.group(5)
            if start is None:
                if call.startswith('execve('):
                    start = seconds(m)
                continue
            for label, test in marks:
                if label not in found and test(call):
                    found[label] = (seconds(m) - start) * 1000.0
    return [found.get(label) for label, _ in marks]


def traced(command, env, cwd, marks):
    with tempfile.NamedTemporaryFile(prefix='qz-phases-', suffix='.trace', delete=False) as f:
        path = f.name
    try:
        subprocess.run(['strace', '-f', '-tt', '-s', '200', '--seccomp-bpf', '-e', TRACED, '-o', path] + command,
                       cwd=cwd, env=env, capture_output=True, timeout=180)
        return moments(path, marks)
    finally:
        os.unlink(path)


def scene_run(root, display, name, cold):
    cache = os.path.join(bench.writable_folder(name), 'program-cache')
    if cold:
        shutil.rmtree(cache, ignore_errors=True)
        shutil.rmtree(bench.driver_cache(root), ignore_errors=True)
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(root, 'home'), 'DISPLAY': display,
           'MESA_SHADER_CACHE_DIR': bench.driver_cache(root)}
    return traced([os.path.join(root, name)], env, root, ENGINE_MARKS)


def raw_run(executable, display, root, cold):
    if cold:
        shutil.rmtree(bench.driver_cache(root), ignore_errors=True)
    env = {'PATH': '/usr/bin:/bin', 'DISPLAY': display, 'MESA_SHADER_CACHE_DIR': bench.driver_cache(root)}
    return traced([executable, '--mode=uniform', '--boxes=1', '--warmup=0', '--frames=1', '--width=800',
                   '--height=600'], env, root, RAW_MARKS)


def report(title, marks, runs):
    print(title + ' (%d runs; ms after exec: median [min, max])' % len(runs))
    for i, (label, _) in enumerate(marks):
        values = [r[i] for r in runs if r[i] is not None]
        if not values:
            print('  %-48s  -' % label)
            continue
        print('  %-48s %8.1f  [%.1f, %.1f]%s' % (label, statistics.median(values), min(values), max(values),
                                                   '' if len(values) == len(runs) else
                                                   '  (in %d runs)' % len(values)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'build'))
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--against', help='a second halvorune executable, traced in the same turns')
    args = parser.parse_args()
    if shutil.which('strace') is None:
        sys.exit('strace is not installed')
    raw = os.path.abspath(os.path.join(args.build, 'bench', 'bench_raw_boxes'))
    engines = [('first', os.path.join(args.build, 'app', 'halvorune'), bench.SCENE_NAME)]
    if args.against:
        engines.append(('against', os.path.abspath(args.against), bench.AGAINST_NAME))
    roots = {label: bench.make_game(exe, name=name) for label, exe, name in engines}
    raw_root = tempfile.mkdtemp(prefix='qz-phases-raw-')
    atexit.register(shutil.rmtree, raw_root, True)
    results = {(label, cold): [] for label in [e[0] for e in engines] + ['raw'] for cold in (True, False)}
    xvfb, display = bench.start_xvfb()
    try:
        for label, _, name in engines:  # warm the page cache and fill the kept programs
            scene_run(roots[label], display, name, True)
        raw_run(raw, display, raw_root, True)
        for _ in range(args.runs):
            for cold in (True, False):
                for label, _, name in engines:
                    results[(label, cold)].append(scene_run(roots[label], display, name, cold))
                results[('raw', cold)].append(raw_run(raw, display, raw_root, cold))
                time.sleep(0.05)
    finally:
        xvfb.terminate()
        xvfb.wait()
    for cold in (True, False):
        temperature = 'cold' if cold else 'warm'
        for label, exe, _ in engines:
            report('[one-box scene, %s, %s: %s]' % (temperature, label, exe), ENGINE_MARKS, results[(label, cold)])
        report('[raw GLES3 program, %s]' % temperature, RAW_MARKS, results[('raw', cold)])


if __name__ == '__main__':
    main()
