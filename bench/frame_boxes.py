#!/usr/bin/env python3
"""Whole frames of N static lit boxes: the engine's forward pipeline against a raw GLES3 program.

The engine side is a game built by script (one box mesh, one material of a lit effect, N models in a square grid,
a directional main light, a perspective camera, the forward pipeline) on the real executable; the raw side is
bench_raw_boxes drawing the same boxes on the same driver, with glUniform per draw ("raw-uniform") or one uniform
buffer bound per box ("raw-block"); with --range, one buffer's ranges bound per box ("raw-range"); with --vectors,
the 224 bytes of the engine's per-model block as one uniform vec4[14] set by glUniform4fv per box ("raw-vectors").
With --instanced, the engine also runs the scene with a material whose effect takes the instanced path, and the raw
program its instanced draw. With --move-one, the engine also runs the scene with its first box moved every
frame (the cost of one change among N still boxes; with --instanced too, also on the instanced path). Both run
on a 1280 x 1024 window under a private X server, unpaced, and the runs of all sides alternate, so that they see
the same load; every other run takes them in the opposite order.

Per side and N it prints the medians over the runs of: frames per second, the process's CPU per frame, the CPU
per frame of the main thread, of the busiest other thread (the engine's render thread), of the driver's worker
threads (llvmpipe-*) and of the rest; the madvise calls per frame (counted by perf when it is there); and the
ratios of the engine's figures to each raw side's.

    python3 bench/frame_boxes.py [--build build] [--boxes 100 --boxes 1000 --boxes 5000] [--runs 3]
                                 [--seconds 4] [--instanced] [--move-one] [--exe label=path ...]

Several engine executables may be given (--exe before=/tmp/old/halvorune --exe after=build/app/halvorune): each
is one more side, measured in the same alternation. One executable may be given twice under two labels, with
--env label=NAME=VALUE setting a variable for one of them (e.g. GLIBC_TUNABLES for the allocator's defaults).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading

from startup_and_frames import start_xvfb

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 1280, 1024

BOXES_GAME = r"""
const N = %(boxes)d, WARMUP = %(warmup)d, FRAMES = %(frames)d, INSTANCED = %(instanced)s, MOVE_ONE = %(move)s;
const engine = requireModule('engine.js');
jsb.setPreferredFramesPerSecond(1000); // unpaced: the frame takes what it costs
const { device, root } = engine.start();
engine.followWindowSize(root);
window.addEventListener('resize', (e) => console.log('RESIZED ' + e.width + 'x' + e.height));
const scene = engine.createScene('boxes');
// The lit effect; with USE_INSTANCING (the material's define) the world matrix comes from the instanced stream
// the engine fills, and identical sub-models take the instanced queue.
const header = 'precision highp float;\n' + engine.blockSource('QZCamera') + engine.blockSource('QZLocal');
const sources = {
    vert: header + 'in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n' +
          '#if USE_INSTANCING\n' +
          'in vec4 a_matWorld0;\nin vec4 a_matWorld1;\nin vec4 a_matWorld2;\n' +
          'mat4 worldMatrix() { return transpose(mat4(a_matWorld0, a_matWorld1, a_matWorld2, vec4(0, 0, 0, 1))); }\n' +
          '#else\n' +
          'mat4 worldMatrix() { return qz_matWorld; }\n' +
          '#endif\n' +
          'void main() {\n' +
          '  mat4 world = worldMatrix();\n' +
          '  v_normal = mat3(world) * a_normal;\n' +
          '  gl_Position = qz_matViewProj * world * vec4(a_position, 1.0);\n' +
          '}\n',
    frag: header + 'in vec3 v_normal;\nout vec4 fragColor;\n' +
          'void main() {\n' +
          '  float d = max(dot(normalize(v_normal), -qz_mainLitDir.xyz), 0.0);\n' +
          '  fragColor = vec4(vec3(0.95, 0.55, 0.15) * (0.3 + 0.7 * d), 1.0);\n' +
          '}\n',
};
const effect = new jsb.EffectAsset();
effect._name = 'boxes-lit';
effect._uuid = 'effect:boxes-lit';
effect.shaders = [{
    name: 'boxes-lit', hash: 4901, glsl3: sources,
    builtins: { globals: { blocks: [{ name: 'QZCamera' }], samplerTextures: [] },
                locals: { blocks: [{ name: 'QZLocal' }], samplerTextures: [] } },
    defines: [{ name: 'USE_INSTANCING', type: 'boolean' }],
    attributes: [{ name: 'a_position', format: engine.Format.RGB32F }, { name: 'a_normal', format: engine.Format.RGB32F }]
        .concat(['a_matWorld0', 'a_matWorld1', 'a_matWorld2'].map((name) => (
            { name, format: engine.Format.RGBA32F, isInstanced: true, defines: ['USE_INSTANCING'] }))),
}];
effect.techniques = [{ name: 'default', passes: [{ program: 'boxes-lit' }] }];
effect.onLoaded();
const material = new jsb.Material();
material.initialize({ effectAsset: effect, defines: INSTANCED ? { USE_INSTANCING: true } : {} });
const mesh = jsb.MeshUtils.createMesh(engine.boxGeometry());
// The raw program's layout: a square grid 1.5 apart, every box turned by 0.6 radians about (1, 1, 0).
const columns = Math.ceil(Math.sqrt(N));
const turn = engine.axisAngle({ x: 1, y: 1, z: 0 }, 0.6);
let first = null;
for (let i = 0; i < N; ++i) {
    const node = engine.activate(new jsb.Node('box'));
    if (i === 0) first = node;
    node.setParent(scene);
    node.setWorldPosition(((i %% columns) - (columns - 1) / 2) * 1.5, (Math.floor(i / columns) - (columns - 1) / 2) * 1.5, 0);
    node.setWorldRotation(turn[0], turn[1], turn[2], turn[3]);
    engine.createModel(scene, node, mesh, material);
}
engine.createMainLight(scene, { x: -0.5, y: -0.7, z: -0.6 });
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, columns * 1.5 / 2 / Math.tan(22.5 * Math.PI / 180) * 1.1);
const camera = engine.createCamera(root, scene, { node: cameraNode, clearColor: { x: 0.1, y: 0.12, z: 0.18, w: 1 } });
camera.fov = 45 * Math.PI / 180;
camera.nearClip = 1;
camera.farClip = 1000;
let frame = 0, started = 0;
console.log('READY');
engine.run(root, () => {
    ++frame;
    // With MOVE_ONE the first box slides a little each frame; every other box stays still.
    if (MOVE_ONE) first.setWorldPosition(-(columns - 1) / 2 * 1.5 + (frame %% 10) * 0.01, -(columns - 1) / 2 * 1.5, 0);
    if (frame === WARMUP) {
        console.log('CPU_MARK ' + frame);
        started = performance.now();
    } else if (frame === WARMUP + FRAMES) {
        console.log('CPU_MARK ' + frame);
        console.log('FPS ' + (FRAMES * 1000 / (performance.now() - started)).toFixed(3));
        console.log('DRAWS ' + device.numDrawCalls); // of the last frame the device finished
    } else if (frame === WARMUP + FRAMES + 3) {
        __exit();
    }
});
"""


def thread_cpu(pid):
    """CPU seconds per thread of a running process: {tid: (name, seconds)}."""
    threads = {}
    for tid in os.listdir('/proc/%d/task' % pid):
        try:
            with open('/proc/%d/task/%s/schedstat' % (pid, tid)) as f:
                seconds = int(f.read().split()[0]) / 1e9
            with open('/proc/%d/task/%s/comm' % (pid, tid)) as f:
                name = f.read().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
        threads[int(tid)] = (name, seconds)
    return threads


def split_threads(pid, before, after, frames):
    """Per-frame CPU of the main thread, the busiest other thread, the driver's workers and the rest."""
    deltas = {tid: (name, seconds - before.get(tid, (name, 0.0))[1]) for tid, (name, seconds) in after.items()}
    main = deltas.pop(pid, ('', 0.0))[1]
    driver = sum(s for name, s in deltas.values() if name.startswith('llvmpipe'))
    others = sorted((s for name, s in deltas.values() if not name.startswith('llvmpipe')), reverse=True)
    busiest = others[0] if others else 0.0
    rest = sum(others[1:])
    total = main + driver + busiest + rest
    return {k: v / frames * 1e3 for k, v in
            (('process', total), ('main', main), ('busiest', busiest), ('driver', driver), ('rest', rest))}


def resize(display):
    """Sizes the engine's window to WIDTH x HEIGHT (it starts at its default size)."""
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(['xdotool', 'search', '--sync', '--name', '^Halvorune$', 'windowsize', '%@', str(WIDTH),
                    str(HEIGHT)], env=env, check=True, timeout=20, stdout=subprocess.DEVNULL)


def run(command, cwd, display, needs_resize, extra_env=None):
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(cwd, 'home'), 'DISPLAY': display}
    env.update(extra_env or {})
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            bufsize=1)
    marks, lines, fps, counter, resized, draws = [], [], None, None, not needs_resize, float('nan')
    # A game that fails keeps its window open: the run ends after a time far beyond any measured stretch.
    watchdog = threading.Timer(240, proc.kill)
    watchdog.start()
    for line in proc.stdout:
        lines.append(line)
        if line.rstrip().endswith('READY') and needs_resize:
            resize(display)
        elif 'RESIZED %dx%d' % (WIDTH, HEIGHT) in line:
            resized = True
        elif 'CPU_MARK ' in line:
            frame = int(line.rsplit(' ', 1)[1])
            try:
                marks.append((frame, thread_cpu(proc.pid)))
            except (FileNotFoundError, ProcessLookupError):
                pass
            if len(marks) == 1 and shutil.which('perf'):
                counter = subprocess.Popen(['perf', 'stat', '-x', ',', '-e', 'syscalls:sys_enter_madvise', '-p',
                                            str(proc.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            elif len(marks) == 2 and counter:
                counter.send_signal(signal.SIGINT)
        elif 'FPS ' in line:
            fps = float(line.rsplit(' ', 1)[1])
        elif 'DRAWS ' in line:
            draws = int(line.rsplit(' ', 1)[1])
    proc.wait(timeout=120)
    watchdog.cancel()
    madvise = None
    if counter:
        _, err = counter.communicate(timeout=30)
        for row in err.splitlines():
            fields = row.split(',')
            if len(fields) > 2 and 'madvise' in fields[2] and fields[0].isdigit():
                madvise = int(fields[0])
    if len(marks) < 2 or fps is None or not resized:
        sys.exit('%s did not report its frames (or was not resized):\n%s' % (command[0], ''.join(lines[-30:])))
    (f0, t0), (f1, t1) = marks[0], marks[1]
    frames = f1 - f0
    result = split_threads(proc.pid, t0, t1, frames)
    result['fps'] = fps
    result['draws'] = draws
    result['madvise'] = madvise / frames if madvise is not None else float('nan')
    return result


def engine_folder(exe, boxes, warmup, frames, instanced, move=False):
    # Beside the executable, so that the game folder hard-links it instead of copying it.
    root = tempfile.mkdtemp(prefix='qz-frame-boxes-', dir=os.path.dirname(os.path.abspath(exe)))
    os.link(exe, os.path.join(root, 'halvorune'))
    shutil.copytree(os.path.join(HERE, '..', 'game', 'jsb-adapter'), os.path.join(root, 'jsb-adapter'))
    shutil.copy2(os.path.join(HERE, '..', 'game', 'engine.js'), os.path.join(root, 'engine.js'))
    with open(os.path.join(root, 'main.js'), 'w') as f:
        f.write(BOXES_GAME % {'boxes': boxes, 'warmup': warmup, 'frames': frames,
                              'instanced': 'true' if instanced else 'false', 'move': 'true' if move else 'false'})
    return root


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(HERE, '..', 'build'))
    parser.add_argument('--exe', action='append', default=[], help='label=path of an engine executable (repeatable)')
    parser.add_argument('--boxes', action='append', type=int, default=[])
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--seconds', type=float, default=4.0, help='about how long each measured stretch lasts')
    parser.add_argument('--instanced', action='store_true', help='add the instanced engine and raw sides')
    parser.add_argument('--range', action='store_true',
                        help='add the raw side binding ranges of one uniform buffer (a dynamic offset per box)')
    parser.add_argument('--vectors', action='store_true',
                        help='add the raw side setting the 224 bytes of a model block as uniform vec4[14] per box')
    parser.add_argument('--raw-only', action='store_true', help='the raw sides only')
    parser.add_argument('--move-one', action='store_true',
                        help='add engine sides whose first box moves every frame while the others stay still')
    parser.add_argument('--env', action='append', default=[],
                        help='label=NAME=VALUE: an environment variable for that engine side (repeatable)')
    args = parser.parse_args()
    counts = args.boxes or [100, 1000, 5000]
    side_env = {}
    for item in args.env:
        label, assignment = item.split('=', 1)
        name, value = assignment.split('=', 1)
        side_env.setdefault(label, {})[name] = value
    exes = [e.split('=', 1) for e in args.exe] or [['engine', os.path.join(args.build, 'app', 'halvorune')]]
    exes = [[label, os.path.abspath(exe)] for label, exe in exes]
    # Absolute: each side runs in a folder of its own.
    raw = os.path.abspath(os.path.join(args.build, 'bench', 'bench_raw_boxes'))
    if not os.path.exists(raw):
        sys.exit('build bench_raw_boxes first: ' + raw)
    # A rough frame rate per N, so that a measured stretch lasts about --seconds.
    guess = {100: 150, 1000: 50, 5000: 12}

    sides = [] if args.raw_only else [(label, 'engine', exe, False) for label, exe in exes]
    if args.instanced and not args.raw_only:
        sides += [(label + '-instanced', 'engine', exe, True) for label, exe in exes]
    if args.move_one and not args.raw_only:
        sides += [(label + '-move1', 'engine', exe, False) for label, exe in exes]
        if args.instanced:
            sides += [(label + '-instanced-move1', 'engine', exe, True) for label, exe in exes]
    sides += [('raw-uniform', 'raw', 'uniform', False), ('raw-block', 'raw', 'block', False)]
    if args.range:
        sides.append(('raw-range', 'raw', 'range', False))
    if args.vectors:
        sides.append(('raw-vectors', 'raw', 'vectors', False))
    if args.instanced:
        sides.append(('raw-instanced', 'raw', 'instanced', True))

    results = {}
    xvfb, display = start_xvfb()
    folders = []
    try:
        for turn in range(args.runs):
            for n in counts:
                frames = max(20, int(guess.get(n, 30) * args.seconds))
                warmup = max(20, frames // 5)
                # Every other turn runs the sides in the opposite order, so that no side always runs first.
                for label, kind, what, instanced in (sides if turn % 2 == 0 else sides[::-1]):
                    if kind == 'engine':
                        folder = engine_folder(what, n, warmup, frames, instanced, label.endswith('-move1'))
                        folders.append(folder)
                        r = run([os.path.join(folder, 'halvorune')], folder, display, True, side_env.get(label))
                    else:
                        folder = tempfile.mkdtemp(prefix='qz-raw-boxes-')
                        folders.append(folder)
                        r = run([raw, '--mode=' + what, '--boxes=%d' % n, '--frames=%d' % frames,
                                 '--warmup=%d' % warmup, '--width=%d' % WIDTH, '--height=%d' % HEIGHT],
                                folder, display, False)
                    results.setdefault((label, n), []).append(r)
    finally:
        xvfb.terminate()
        xvfb.wait()
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)

    def median(label, n, key):
        return statistics.median(r[key] for r in results[(label, n)])

    keys = ['fps', 'process', 'main', 'busiest', 'driver', 'rest', 'madvise', 'draws']
    print('%-22s %6s %9s %10s %9s %9s %9s %9s %9s %7s' % ('side', 'N', 'fps', 'process', 'main', 'busiest',
                                                            'llvmpipe', 'rest', 'madvise', 'draws'))
    print('%-22s %6s %9s %10s %9s %9s %9s %9s %9s %7s' % ('', '', '', 'ms/frame', 'ms', 'ms', 'ms', 'ms', '/frame',
                                                            '/frame'))
    for n in counts:
        for label, _, _, _ in sides:
            v = [median(label, n, k) for k in keys]
            print('%-22s %6d %9.2f %10.3f %9.3f %9.3f %9.3f %9.3f %9.2f %7.0f' % ((label, n) + tuple(v)))
    print('\nratios (medians of %d runs): process CPU per frame engine/raw, fps engine/raw' % args.runs)
    for n in counts:
        for label, kind, _, instanced in sides:
            if kind != 'engine':
                continue
            for raw_label, raw_kind, _, raw_instanced in sides:
                if raw_kind != 'raw' or (raw_instanced and not instanced):
                    continue
                print('  N=%-5d %-20s / %-14s  CPU %.3f  fps %.3f' % (
                    n, label, raw_label, median(label, n, 'process') / median(raw_label, n, 'process'),
                    median(label, n, 'fps') / median(raw_label, n, 'fps')))


if __name__ == '__main__':
    main()
