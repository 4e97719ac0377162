#!/usr/bin/env python3
"""Start-up time and frame pacing of the real executable under a private X server.

Reports, over repeated runs, the time from process start (just before exec) to the first gameTick, the time to
the first presented frame of a game that draws one lit box (the sample game's engine.js, its box effect, a light
and a camera; cold, without the programs an earlier run kept, and warm), and the distribution of the intervals
between gameTick calls at the default 60 frames per second. In the same turns it starts the raw GLES3 program
(bench/raw/raw_boxes.cpp, one box on an 800 x 600 window) and reports the time from its exec to its first swapped
frame, the floor SDL, EGL and the driver set, cold and warm as the scene game. Each of the two keeps the driver's
shader cache in a folder of its own, which a cold start empties (with the engine's kept programs), so that neither
starts with programs the driver kept for the other or for an earlier cold run. With --against, a second engine
executable is started in turn with the first (A then B, and B then A in every other turn, as the raw program
with them) and the medians of both and their ratio are reported, with the two engines' per-turn ratio for the scene
game.

    python3 bench/startup_and_frames.py [--build build] [--runs 10] [--frames 900] [--frame-runs 3]
                                        [--against OTHER_HALVORUNE]
"""
import argparse
import atexit
import json
import os
import pwd
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_GAME = r"""
var frames = 0, last = -1, intervals = [];
var target = %(frames)d;
window.gameTick = function (ms) {
    var now = performance.now();
    if (frames === 0) console.log('FIRST_TICK_EPOCH_MS ' + Date.now());
    else intervals.push(now - last);
    last = now;
    frames++;
    if (frames > target) {
        // Log lines are cut at 4 KiB: hand the intervals over in slices.
        for (var i = 0; i < intervals.length; i += 100) {
            console.log('INTERVALS ' + JSON.stringify(intervals.slice(i, i + 100).map(function (v) {
                return Math.round(v * 1000) / 1000;
            })));
        }
        console.log('INTERVALS_END');
        __exit();
    }
};
"""

# One lit box, as the sample game draws it. The device keeps at most one frame ahead: handing over the second frame
# waits until the render thread has swapped the first, so the time right after the second frame's hand-over is
# when the first picture was on screen. The first tick comes as at 60 frames per second; after it the game asks
# for 1000, so that the second tick follows at once and neither of the two pacing steps holds it back a frame
# beyond the first swap.
SCENE_GAME = r"""
const engine = requireModule('engine.js');
const { root } = engine.start();
const scene = engine.createScene('bench');
const effect = engine.createEffect({
    name: 'bench-lit',
    blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F, a_normal: engine.Format.RGB32F },
    vert: 'in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n' +
          'void main() {\n  v_normal = mat3(qz_matWorldIT) * a_normal;\n' +
          '  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);\n}\n',
    frag: 'in vec3 v_normal;\nout vec4 fragColor;\n' +
          'void main() {\n  float d = max(dot(normalize(v_normal), -qz_mainLitDir.xyz), 0.0);\n' +
          '  fragColor = vec4(vec3(0.95, 0.55, 0.15) * (0.3 + 0.7 * d), 1.0);\n}\n',
});
const mesh = jsb.MeshUtils.createMesh(engine.boxGeometry({ width: 1, height: 1, length: 1 }));
const box = engine.activate(new jsb.Node('box'));
box.setParent(scene);
engine.createModel(scene, box, mesh, engine.createMaterial(effect));
engine.createMainLight(scene, { x: -0.5, y: -0.7, z: -0.6 });
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 3.5);
engine.createCamera(root, scene, { node: cameraNode, clearColor: { x: 0.1, y: 0.12, z: 0.18, w: 1 } });
engine.run(root, () => {});
const frameTick = window.gameTick;
let ticks = 0;
window.gameTick = (ms) => {
    frameTick(ms);
    if (++ticks === 1) jsb.setPreferredFramesPerSecond(1000);
    if (ticks === 2) {
        console.log('PRESENTED_EPOCH_MS ' + Date.now());
        __exit();
    }
};
"""


def percentile(values, p):
    ordered = sorted(values)
    k = (len(ordered) - 1) * p
    lo, hi = int(k), min(int(k) + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (k - lo)


def start_xvfb():
    # Xvfb chooses a free display and writes its number to the pipe.
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        sys.exit('no X server could be started')
    return proc, ':' + number


def make_game(executable, frames=None, name='halvorune'):
    """The interval game of `frames` ticks beside a copy of the executable named `name`, or the one-box scene game."""
    root = tempfile.mkdtemp(prefix='qz-bench-')
    atexit.register(shutil.rmtree, root, True)  # also when a run fails and the script stops early
    here = os.path.dirname(os.path.abspath(__file__))
    shutil.copy2(executable, os.path.join(root, name))
    shutil.copytree(os.path.join(here, '..', 'game', 'jsb-adapter'), os.path.join(root, 'jsb-adapter'))
    shutil.copy2(os.path.join(here, '..', 'game', 'engine.js'), os.path.join(root, 'engine.js'))
    with open(os.path.join(root, 'main.js'), 'w') as f:
        f.write(SCENE_GAME if frames is None else BENCH_GAME % {'frames': frames})
    return root


# The scene games' executables have names of their own, so that their writable folders (named after the
# executable, where the device keeps its linked programs) are the bench's alone.
SCENE_NAME = 'qz-bench-scene-%d' % os.getpid()
AGAINST_NAME = 'qz-bench-against-%d' % os.getpid()
# Also when a run fails: the folders are below the user's home.
atexit.register(lambda: [shutil.rmtree(writable_folder(name), ignore_errors=True) for name in (SCENE_NAME, AGAINST_NAME)])


def writable_folder(name):
    # The executable finds its home folder in the user database, not in HOME.
    return os.path.join(pwd.getpwuid(os.getuid()).pw_dir, '.local', 'share', name)


def driver_cache(root):
    """The driver's own shader cache of the programs started from `root`, a folder of their own: the engine and
    the raw program warm their caches alike, and a cold start empties it."""
    return os.path.join(root, 'driver-cache')


def run_scene(root, display, name, cold):
    """Milliseconds from exec to the first presented frame of the one-box scene game; a cold start finds no
    programs kept by an earlier run, neither the engine's nor the driver's."""
    cache = os.path.join(writable_folder(name), 'program-cache')
    if cold:
        shutil.rmtree(cache, ignore_errors=True)
        shutil.rmtree(driver_cache(root), ignore_errors=True)
    elif not (os.path.isdir(cache) and os.listdir(cache)):
        sys.exit('a warm start found no kept programs in ' + cache)
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(root, 'home'), 'DISPLAY': display,
           'MESA_SHADER_CACHE_DIR': driver_cache(root)}
    started_ns = time.time_ns()
    out = subprocess.run([os.path.join(root, name)], cwd=root, env=env, capture_output=True, text=True,
                         timeout=120).stdout
    for line in out.splitlines():
        if 'PRESENTED_EPOCH_MS ' in line:
            return int(line.rsplit(' ', 1)[1]) - started_ns / 1e6
    sys.exit('the scene game did not report:\n' + out)


def run_once(root, display, extra_env=None):
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(root, 'home'), 'DISPLAY': display}
    env.update(extra_env or {})
    started_ns = time.time_ns()
    out = subprocess.run([os.path.join(root, 'halvorune')], cwd=root, env=env, capture_output=True, text=True,
                         timeout=120).stdout
    first = None
    intervals = []
    complete = False
    for line in out.splitlines():
        if 'FIRST_TICK_EPOCH_MS ' in line:
            first = int(line.rsplit(' ', 1)[1]) - started_ns / 1e6
        elif 'INTERVALS ' in line:
            intervals.extend(json.loads(line.split('INTERVALS ', 1)[1]))
        elif 'INTERVALS_END' in line:
            complete = True
    if first is None or not complete:
        sys.exit('bench game did not report:\n' + out)
    return first, intervals


def run_raw(executable, display, root, cold):
    """Milliseconds from exec to the raw program's first swapped frame; cold without the driver's shader cache
    of its earlier runs."""
    if cold:
        shutil.rmtree(driver_cache(root), ignore_errors=True)
    env = {'PATH': '/usr/bin:/bin', 'DISPLAY': display, 'MESA_SHADER_CACHE_DIR': driver_cache(root)}
    started_ns = time.time_ns()
    out = subprocess.run([executable, '--mode=uniform', '--boxes=1', '--warmup=0', '--frames=1', '--width=800',
                          '--height=600'], env=env, capture_output=True, text=True, timeout=60).stdout
    for line in out.splitlines():
        if line.startswith('FIRST_SWAP_EPOCH_MS '):
            return int(line.split(' ', 1)[1]) - started_ns / 1e6
    sys.exit('the raw program did not report:\n' + out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'build'))
    parser.add_argument('--runs', type=int, default=10)
    parser.add_argument('--frames', type=int, default=900)
    parser.add_argument('--frame-runs', type=int, default=3)
    parser.add_argument('--against', help='a second halvorune executable, started in turn with the first')
    args = parser.parse_args()
    raw = os.path.join(args.build, 'bench', 'bench_raw_boxes')
    if not os.path.exists(raw):
        raw = None

    # The GLES3 device behind its render thread, and the empty device (EGL made to fail), measured in turns.
    configurations = [('GLES3 device', {}), ('empty device', {'__EGL_VENDOR_LIBRARY_FILENAMES': '/nonexistent.json'})]
    results = {name: {'startups': [], 'intervals': [], 'against': []} for name, _ in configurations}
    raws = {True: [], False: []}  # cold, warm
    raw_root = tempfile.mkdtemp(prefix='qz-bench-raw-')
    atexit.register(shutil.rmtree, raw_root, True)
    scenes = {(label, cold): [] for label in ('first', 'against') for cold in (True, False)}
    xvfb, display = start_xvfb()
    try:
        startup_root = make_game(os.path.join(args.build, 'app', 'halvorune'), 2)
        frames_root = make_game(os.path.join(args.build, 'app', 'halvorune'), args.frames)
        against_root = make_game(args.against, 2) if args.against else None
        scene_root = make_game(os.path.join(args.build, 'app', 'halvorune'), name=SCENE_NAME)
        scene_against = make_game(args.against, name=AGAINST_NAME) if args.against else None
        run_once(startup_root, display)  # warm the page cache once
        run_scene(scene_root, display, SCENE_NAME, True)  # and fill the program cache
        if against_root:
            run_once(against_root, display)
            run_scene(scene_against, display, AGAINST_NAME, True)
        if raw:
            run_raw(raw, display, raw_root, True)
        for turn in range(args.runs):
            # Whatever runs first in a turn starts on a machine the others left busier or quieter: every other
            # turn runs the same steps in the opposite order, so that no side always goes first.
            order = -1 if turn % 2 else 1
            for name, env in configurations:
                sides = [(results[name]['startups'], startup_root)]
                if against_root:
                    sides.append((results[name]['against'], against_root))
                for figures, root in sides[::order]:
                    figures.append(run_once(root, display, env)[0])
            for cold in (True, False):
                sides = [(scenes[('first', cold)], lambda c=cold: run_scene(scene_root, display, SCENE_NAME, c))]
                if scene_against:
                    sides.append((scenes[('against', cold)],
                                  lambda c=cold: run_scene(scene_against, display, AGAINST_NAME, c)))
                if raw:
                    sides.append((raws[cold], lambda c=cold: run_raw(raw, display, raw_root, c)))
                for figures, run in sides[::order]:
                    figures.append(run())
        for _ in range(args.frame_runs):
            for name, env in configurations:
                results[name]['intervals'].extend(run_once(frames_root, display, env)[1])
    finally:
        xvfb.terminate()
        xvfb.wait()
    for name, _ in configurations:
        startups = results[name]['startups']
        intervals = results[name]['intervals']
        print('[%s] start-up to first gameTick over %d runs: median %.1f ms, min %.1f ms, max %.1f ms'
              % (name, len(startups), statistics.median(startups), min(startups), max(startups)))
        against = results[name]['against']
        if against:
            print('[%s] --against start-up over %d runs: median %.1f ms, min %.1f ms, max %.1f ms; '
                  'against / first = %.3f' % (name, len(against), statistics.median(against), min(against),
                                              max(against), statistics.median(against) / statistics.median(startups)))
        if not intervals:
            continue
        print('[%s] frame interval at 60 fps over %d frames (%d runs): median %.3f ms, p99 %.3f ms, p1 %.3f ms, '
              'max %.3f ms; median / 16.667 ms = %.4f'
              % (name, len(intervals), args.frame_runs, statistics.median(intervals), percentile(intervals, 0.99),
                 percentile(intervals, 0.01), max(intervals), statistics.median(intervals) / (1000.0 / 60)))
    first, second = (results[name] for name, _ in configurations)
    print('start-up median ratio %s / %s: %.2f' % (configurations[0][0], configurations[1][0],
                                                   statistics.median(first['startups']) /
                                                   statistics.median(second['startups'])))
    raw_startups = raws[False]
    for cold in (True, False):
        if raws[cold]:
            values = raws[cold]
            print('[raw GLES3 program, %s] exec to first swapped frame over %d runs: median %.1f ms, min %.1f ms, '
                  'max %.1f ms' % ('cold' if cold else 'warm', len(values), statistics.median(values), min(values),
                                   max(values)))
    if raw_startups:
        print('start-up median ratio %s / raw warm first swapped frame: %.2f'
              % (configurations[0][0], statistics.median(first['startups']) / statistics.median(raw_startups)))
    for (which, cold), values in sorted(scenes.items(), key=lambda item: (item[0][0] != 'first', not item[0][1])):
        label = 'one-box scene%s, %s' % (' --against' if which == 'against' else '', 'cold' if cold else 'warm')
        if not values:
            continue
        line = '[%s] exec to first presented frame over %d runs: median %.1f ms, min %.1f ms, max %.1f ms' % (
            label, len(values), statistics.median(values), min(values), max(values))
        if raws[cold]:
            # The same turn's runs side by side: the machine's load drifts less within a turn than across turns.
            paired = sorted(v / r for v, r in zip(values, raws[cold]))
            line += ('; / raw %s first swapped frame = %.2f (per turn: median %.2f, min %.2f, max %.2f)'
                     % ('cold' if cold else 'warm', statistics.median(values) / statistics.median(raws[cold]),
                        statistics.median(paired), paired[0], paired[-1]))
        print(line)
    for cold in (True, False):
        first, against = scenes[('first', cold)], scenes[('against', cold)]
        if against:
            # The two engines of one turn side by side, as each against the raw program above.
            paired = sorted(a / f for a, f in zip(against, first))
            print('[one-box scene, %s] --against / first, per turn: median %.3f, min %.3f, max %.3f'
                  % ('cold' if cold else 'warm', statistics.median(paired), paired[0], paired[-1]))


if __name__ == '__main__':
    main()
