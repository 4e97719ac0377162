#!/usr/bin/env python3
"""Where a whole frame's wall time goes: a timeline of the boxes scene's threads, frame by frame.

It runs the boxes scene of bench/frame_boxes.py (the engine executable, optionally on its instanced path) or the
raw program (bench_raw_boxes --mode=...) on a 1280 x 1024 window under a private X server, and once the frames are
steady records for a few seconds, machine-wide, every context switch and every call of eglSwapBuffers (a uprobe
on libEGL; perf must be allowed to add it). Frames are the stretches between two swaps of the thread that swaps.
Per frame it takes, as medians:
  - the frame's wall time;
  - the swapping thread (the engine's render thread, the raw program's main thread): on a CPU, asleep, and
    runnable but waiting for a CPU (the machine's load); its sleep split by what runs meanwhile: the process's
    llvmpipe threads (the wait for the rasterizer), the X server (the present's copy), the process's main thread
    (the engine's frame hand-over) or none of them;
  - the engine's main thread: on a CPU and asleep (it waits at the frame hand-over when the render thread is late);
  - the CPU of the process's llvmpipe threads and of the X server.

    python3 bench/frame_timeline.py [--exe build/app/halvorune] [--boxes 5000] [--instanced] [--raw MODE]
                                    [--seconds 4]
"""
import argparse
import collections
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import frame_boxes
from startup_and_frames import start_xvfb

HERE = os.path.dirname(os.path.abspath(__file__))
SWITCH = re.compile(r'prev_pid=(\d+) .*prev_state=(\S+) ==> next_comm=.*? next_pid=(\d+)')
EVENT = re.compile(r'\s*\S.*?\s+(\d+)\s+([\d.]+):\s+(\S+):\s*(.*)')


def add_swap_probe():
    """The uprobe on eglSwapBuffers (kept when it is there already); returns the event name."""
    egl = os.path.realpath('/usr/lib/x86_64-linux-gnu/libEGL.so.1')
    subprocess.run(['perf', 'probe', '-q', '-x', egl, 'eglSwapBuffers'], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return 'probe_libEGL:eglSwapBuffers'


def start(args, display, folder):
    """Starts the measured program; returns it once its frames are steady at the measured size."""
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(folder, 'home'), 'DISPLAY': display}
    if args.raw:
        raw = os.path.abspath(os.path.join(args.build, 'bench', 'bench_raw_boxes'))
        command = [raw, '--mode=' + args.raw, '--boxes=%d' % args.boxes, '--frames=100000', '--warmup=20',
                   '--width=%d' % frame_boxes.WIDTH, '--height=%d' % frame_boxes.HEIGHT]
    else:
        game = frame_boxes.engine_folder(args.exe, args.boxes, 20, 100000, args.instanced)
        command = [os.path.join(game, 'halvorune')]
        folder = game
    proc = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, bufsize=1)
    for line in proc.stdout:
        if line.rstrip().endswith('READY'):
            frame_boxes.resize(display)
        if 'CPU_MARK' in line:
            return proc
    sys.exit('the program ended before its frames were steady')


def record(seconds, probe, path):
    subprocess.run(['perf', 'record', '-q', '-a', '-e', 'sched:sched_switch', '-e', probe, '-o', path, '--',
                    'sleep', str(seconds)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = subprocess.run(['perf', 'script', '-i', path, '-F', 'comm,tid,time,event,trace'], check=True,
                         capture_output=True, text=True).stdout
    swaps, switches = collections.defaultdict(list), []
    for line in out.splitlines():
        m = EVENT.match(line)
        if not m:
            continue
        tid, t, event, trace = int(m.group(1)), float(m.group(2)), m.group(3), m.group(4)
        if 'eglSwapBuffers' in event:
            swaps[tid].append(t)
        elif 'sched_switch' in event:
            s = SWITCH.search(trace)
            if s:
                switches.append((t, int(s.group(1)), s.group(2), int(s.group(3))))
    return swaps, switches


def intervals(switches):
    """Per thread: its stretches on a CPU, asleep and runnable-but-waiting, as (start, end) lists."""
    on, asleep, waiting = (collections.defaultdict(list) for _ in range(3))
    since, out = {}, {}
    for t, prev, state, nxt in switches:
        if prev in since:
            on[prev].append((since.pop(prev), t))
        out[prev] = (t, state)
        since[nxt] = t
        if nxt in out:
            t0, s0 = out.pop(nxt)
            (waiting if s0.startswith('R') else asleep)[nxt].append((t0, t))
    return on, asleep, waiting


def overlap(stretches, a, b):
    return sum(max(0.0, min(e, b) - max(s, a)) for s, e in stretches)


def union(lists):
    """The stretches when at least one of the lists' threads is on a CPU."""
    merged = []
    for s, e in sorted(x for stretches in lists for x in stretches):
        if merged and s <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], e))
        else:
            merged.append((s, e))
    return merged


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(HERE, '..', 'build'))
    parser.add_argument('--exe', default=None, help='the engine executable (default: BUILD/app/halvorune)')
    parser.add_argument('--boxes', type=int, default=5000)
    parser.add_argument('--instanced', action='store_true', help="the engine's instanced path")
    parser.add_argument('--raw', default=None, help='the raw program in this mode instead of the engine')
    parser.add_argument('--seconds', type=float, default=4.0, help='how long the recording lasts')
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe or os.path.join(args.build, 'app', 'halvorune'))
    probe = add_swap_probe()
    xvfb, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix='qz-frame-timeline-')
    proc = None
    try:
        proc = start(args, display, folder)
        time.sleep(1.0)
        names = {tid: name for tid, (name, _) in frame_boxes.thread_cpu(proc.pid).items()}
        xserver = set(int(t) for t in os.listdir('/proc/%d/task' % xvfb.pid))
        swaps, switches = record(args.seconds, probe, os.path.join(folder, 'perf.data'))
    finally:
        if proc:
            proc.kill()
            proc.wait()
        xvfb.terminate()
        xvfb.wait()
    report(args, names, proc.pid, xserver, swaps, switches)


def report(args, names, pid, xserver, swaps, switches):
    ours = {tid: times for tid, times in swaps.items() if tid in names}
    if not ours:
        sys.exit('no swap of the measured process was recorded')
    swapper = max(ours, key=lambda tid: len(ours[tid]))
    times = ours[swapper]
    on, asleep, waiting = intervals(switches)
    drivers = [tid for tid, name in names.items() if name.startswith('llvmpipe')]
    driver_busy = union([on[t] for t in drivers])
    x_busy = union([on[t] for t in xserver])
    main_busy = on[pid] if swapper != pid else []
    runners = [('llvmpipe', driver_busy), ('X server', x_busy), ('main thread', main_busy)]
    rows = collections.defaultdict(list)
    for a, b in zip(times[:-1], times[1:]):
        rows['frame wall'].append(b - a)
        rows['swapping thread on a CPU'].append(overlap(on[swapper], a, b))
        rows['swapping thread runnable, no CPU'].append(overlap(waiting[swapper], a, b))
        rows['swapping thread asleep'].append(overlap(asleep[swapper], a, b))
        rest = [(max(s, a), min(e, b)) for s, e in asleep[swapper] if min(e, b) > max(s, a)]
        for name, busy in runners:
            got = sum(overlap(busy, s, e) for s, e in rest)
            rows['  asleep while %s runs' % name].append(got)
            rest = subtract(rest, busy)
        rows['  asleep while none of these runs'].append(sum(e - s for s, e in rest))
        if swapper != pid:
            rows['main thread on a CPU'].append(overlap(on[pid], a, b))
            rows['main thread asleep'].append(overlap(asleep[pid], a, b))
        rows['llvmpipe threads CPU (sum)'].append(sum(overlap(on[t], a, b) for t in drivers))
        rows['X server CPU'].append(sum(overlap(on[t], a, b) for t in xserver))
    side = ('raw-' + args.raw) if args.raw else ('engine-instanced' if args.instanced else 'engine')
    print('%s, N=%d, %d frames recorded, %d llvmpipe threads' % (side, args.boxes, len(times) - 1, len(drivers)))
    print('  fps (median frame) %.2f' % (1.0 / statistics.median(rows['frame wall'])))
    for name, values in rows.items():
        print('  %-36s %8.2f ms' % (name, statistics.median(values) * 1e3))


def subtract(stretches, busy):
    """The parts of the stretches when no busy stretch covers them."""
    left = []
    for s, e in stretches:
        cursor = s
        for bs, be in busy:
            if be <= cursor or bs >= e:
                continue
            if bs > cursor:
                left.append((cursor, bs))
            cursor = max(cursor, be)
        if cursor < e:
            left.append((cursor, e))
    return left


if __name__ == '__main__':
    main()
