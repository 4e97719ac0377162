#!/usr/bin/env python3
"""CPU the frame loop costs for the sample game and for a game that draws nothing, and the frame intervals it keeps.

Runs the sample game (game/: a turning lit box, a sprite and a label) and an interval-recording game that draws
nothing on the real executable under a private X server, and reports per executable:
  - the main thread's CPU time per frame (from /proc/<pid>/task/<pid>/schedstat, read while the game runs),
  - the whole process's CPU time per frame,
  - the frame intervals at 60 fps (median, p99, max) seen by the scripts.
Several executables may be given (label=path); their runs alternate, so that they are measured side by side on a
shared, noisy machine.

    python3 bench/frame_cpu.py [--exe after=build/app/halvorune --exe before=/tmp/old/halvorune]
                               [--runs 3] [--frames 600] [--driver x11 --driver dummy]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

from startup_and_frames import percentile, start_xvfb

INTERVAL_GAME = r"""
var frames = 0, last = -1, intervals = [];
var warmUp = 60, target = 60 + %(frames)d;
window.gameTick = function () {
    var now = performance.now();
    if (frames >= warmUp) intervals.push(now - last);
    last = now;
    frames++;
    if (frames === warmUp) console.log('CPU_MARK ' + frames);
    if (frames === target) {
        console.log('CPU_MARK ' + frames);
        for (var i = 0; i < intervals.length; i += 100) {
            console.log('INTERVALS ' + JSON.stringify(intervals.slice(i, i + 100).map(function (v) {
                return Math.round(v * 1000) / 1000;
            })));
        }
        console.log('INTERVALS_END');
    }
    if (frames === target + 30) __exit();
};
"""

HERE = os.path.dirname(os.path.abspath(__file__))
TICKS = os.sysconf('SC_CLK_TCK')
RUN_DEADLINE_SECONDS = 120


def cpu_seconds(pid):
    """Main-thread and whole-process CPU seconds of a running process."""
    with open('/proc/%d/task/%d/schedstat' % (pid, pid)) as f:
        main = int(f.read().split()[0]) / 1e9
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    process = (int(fields[11]) + int(fields[12])) / TICKS
    return main, process


def make_folder(exe, main_js=None):
    """A game folder beside a copy of the executable: the whole sample game, or its adapter and `main_js`."""
    root = tempfile.mkdtemp(prefix='qz-frame-cpu-')
    game = os.path.join(HERE, '..', 'game')
    if main_js is None:
        shutil.copytree(game, root, dirs_exist_ok=True)
    else:
        shutil.copytree(os.path.join(game, 'jsb-adapter'), os.path.join(root, 'jsb-adapter'))
        with open(os.path.join(root, 'main.js'), 'w') as f:
            f.write(main_js)
    shutil.copy2(exe, os.path.join(root, 'halvorune'))
    return root


def run(root, display, driver, args, mark):
    """Runs the game and samples its CPU at every line `mark(line)` gives a frame number for."""
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(root, 'home'), 'SDL_VIDEODRIVER': driver}
    if driver == 'x11':
        env['DISPLAY'] = display
    proc = subprocess.Popen([os.path.join(root, 'halvorune')] + args, cwd=root, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, bufsize=1)
    # A game that never ends (one that did not start, or never reaches its last frame) would keep its output open
    # and the loop below waiting for ever: past the deadline it is ended, and its lines tell why.
    watchdog = threading.Timer(RUN_DEADLINE_SECONDS, proc.kill)
    watchdog.start()
    samples, lines = [], []
    try:
        for line in proc.stdout:
            lines.append(line)
            frame = mark(line)
            if frame is not None:
                try:
                    samples.append((frame,) + cpu_seconds(proc.pid))
                except (FileNotFoundError, ProcessLookupError):
                    pass
        proc.wait()
    finally:
        watchdog.cancel()
    if len(samples) < 2 or proc.returncode != 0:
        sys.exit('the game did not report its frames (exit status %s):\n%s' % (proc.returncode, ''.join(lines[-30:])))
    (f0, m0, p0), (f1, m1, p1) = samples[0], samples[-1]
    frames = f1 - f0
    return (m1 - m0) / frames, (p1 - p0) / frames, lines


def sample_game_run(exe, display, driver, frames):
    # The sample game loads engine.js and its sounds beside main.js: it runs from a copy of its whole folder.
    root = make_folder(exe)

    def mark(line):
        # "frame N at T ms", once a second; the first one comes after a second of warm-up.
        if 'JS: frame ' in line and ' at ' in line:
            return int(line.split('JS: frame ', 1)[1].split(' ', 1)[0])
        return None
    try:
        main, process, _ = run(root, display, driver, ['--frames=%d' % (frames + 90)], mark)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return main, process


def interval_game_run(exe, display, driver, frames):
    root = make_folder(exe, INTERVAL_GAME % {'frames': frames})

    def mark(line):
        if 'JS: CPU_MARK ' in line:
            return int(line.rsplit(' ', 1)[1])
        return None
    try:
        main, process, lines = run(root, display, driver, [], mark)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    intervals = []
    for line in lines:
        if 'INTERVALS ' in line:
            intervals.extend(json.loads(line.split('INTERVALS ', 1)[1]))
    return main, process, intervals


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--exe', action='append', default=[], help='label=path of an executable (repeatable)')
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--frames', type=int, default=600)
    parser.add_argument('--driver', action='append', default=[], help='SDL video driver: x11 or dummy')
    args = parser.parse_args()
    exes = [e.split('=', 1) for e in args.exe] or [['build', os.path.join(HERE, '..', 'build', 'app', 'halvorune')]]
    drivers = args.driver or ['x11', 'dummy']

    results = {}
    xvfb, display = start_xvfb()
    try:
        for _ in range(args.runs):
            for driver in drivers:
                for label, exe in exes:
                    r = results.setdefault((label, driver), {'sample': [], 'interval': [], 'intervals': []})
                    r['sample'].append(sample_game_run(exe, display, driver, args.frames))
                    main_cpu, process_cpu, intervals = interval_game_run(exe, display, driver, args.frames)
                    r['interval'].append((main_cpu, process_cpu))
                    r['intervals'].extend(intervals)
    finally:
        xvfb.terminate()
        xvfb.wait()

    for driver in drivers:
        for label, _ in exes:
            r = results[(label, driver)]
            sm = statistics.median(m for m, _ in r['sample']) * 1e3
            sp = statistics.median(p for _, p in r['sample']) * 1e3
            im = statistics.median(m for m, _ in r['interval']) * 1e3
            ip = statistics.median(p for _, p in r['interval']) * 1e3
            iv = r['intervals']
            print('[%s, %s] sample game: main thread %.3f ms CPU per frame, process %.3f ms; interval game: main '
                  'thread %.3f ms, process %.3f ms; intervals over %d frames: median %.3f ms, p99 %.3f ms, '
                  'max %.3f ms (medians of %d runs)'
                  % (label, driver, sm, sp, im, ip, len(iv), statistics.median(iv), percentile(iv, 0.99), max(iv),
                     args.runs))
        if len(exes) == 2:
            a, b = (results[(label, driver)] for label, _ in exes)
            ratio = (statistics.median(m for m, _ in a['sample']) / statistics.median(m for m, _ in b['sample']))
            print('[%s] main-thread CPU per frame of the sample game, %s / %s: %.3f'
                  % (driver, exes[0][0], exes[1][0], ratio))


if __name__ == '__main__':
    main()
