#!/usr/bin/env python3
"""One uniform changed from script: `pass.setUniform(handle, value)` then `pass.update()`, for 1,000 passes.

A game on the real executable makes 1,000 materials of one effect whose block holds 16 four-float vectors and 4
matrices (512 bytes), and times per frame, by the script's clock, four sides in a rotating order: each pass takes
one changed Vec4 and is updated, either after `setRootBufferDirty(true)` (whole: the whole block is sent, as every
update did before the pass kept its changed range) or after an accessor read of the same cost (`rootBufferDirty`:
range, only the changed bytes are sent); and setUniform alone, 1,000 calls with a fresh {x, y, z, w} object
(object) or with a number (number). It prints the medians per 1,000 passes of the first two and the median of the
per-frame ratios whole / range, and the median time of one setUniform call of the last two, on the GLES3 device
behind its render thread and on the empty device, under a private X server.

With --against OTHER (another build folder, or its executable), both executables run the game in turn, in
alternating order, for every run; the table then gives each one's medians side by side and the median ratio
other / this of the per-call times.

    python3 bench/set_uniform.py [--build build] [--frames 300] [--runs 1] [--against OTHER]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from startup_and_frames import start_xvfb

HERE = os.path.dirname(os.path.abspath(__file__))

GAME = r"""
const PASSES = 1000, WARMUP = 30, FRAMES = %(frames)d;
const engine = requireModule('engine.js');
const { root } = engine.start();
const FLOAT4 = 16, MAT4 = 25, FRAGMENT = 0x10;
const members = [];
for (let i = 0; i < 16; ++i) members.push({ name: 'v' + i, type: FLOAT4, count: 1 });
for (let i = 0; i < 4; ++i) members.push({ name: 'm' + i, type: MAT4, count: 1 });
const effect = new jsb.EffectAsset();
effect._name = 'bench-uniforms';
effect._uuid = 'u-bench-uniforms';
effect.shaders = [{ name: 'bench-uniforms', hash: 4901,
                    glsl3: { vert: 'void main() { gl_Position = vec4(0.0); }', frag: 'void main() {}' },
                    blocks: [{ name: 'Constants', binding: 0, stageFlags: FRAGMENT, members: members }] }];
effect.techniques = [{ name: 'opaque', passes: [{ program: 'bench-uniforms', properties: {} }] }];
jsb.EffectAsset.register(effect);
jsb.ProgramLib.getInstance().register(effect);
const materials = [], passes = [];
for (let i = 0; i < PASSES; ++i) {
    const m = new jsb.Material();
    m.initialize({ effectName: 'bench-uniforms' });
    materials.push(m);
    passes.push(m.getPasses()[0]);
}
const handle = passes[0].getHandle('v5');
if (!(handle > 0) || passes[0].getRootBlock().byteLength !== 512) throw new Error('the block is not as planned');

let value = 0;
function side(kind) {
    const begin = performance.now();
    if (kind === 'object') {
        for (let i = 0; i < PASSES; ++i) passes[i].setUniform(handle, { x: ++value, y: i, z: 2, w: 3 });
    } else if (kind === 'number') {
        for (let i = 0; i < PASSES; ++i) passes[i].setUniform(handle, ++value);
    } else {
        const whole = kind === 'whole';
        for (let i = 0; i < PASSES; ++i) {
            const pass = passes[i];
            pass.setUniform(handle, { x: ++value, y: i, z: 2, w: 3 });
            if (whole) pass.setRootBufferDirty(true); else if (pass.rootBufferDirty !== true) throw new Error('not dirty');
            pass.update();
        }
    }
    return performance.now() - begin;
}
function median(values) {
    const v = values.slice().sort((a, b) => a - b), mid = v.length >> 1;
    return v.length %% 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}
const KINDS = ['whole', 'range', 'object', 'number'];
const times = { whole: [], range: [], object: [], number: [] };
let frame = 0;
engine.run(root, () => {
    ++frame;
    const measured = {};
    for (let k = 0; k < KINDS.length; ++k) {
        const kind = KINDS[(k + frame) %% KINDS.length];
        measured[kind] = side(kind);
    }
    // What the object and number sides wrote is sent by the next frame's updates.
    for (let i = 0; i < PASSES; ++i) passes[i].update();
    if (frame > WARMUP && frame <= WARMUP + FRAMES) {
        for (const kind of KINDS) times[kind].push(measured[kind]);
    } else if (frame === WARMUP + FRAMES + 1) {
        const ratios = times.whole.map((w, i) => w / times.range[i]);
        // ms per 1,000 calls is us per call.
        console.log('SET_UNIFORM ' + JSON.stringify({ whole: median(times.whole) * 1000, range: median(times.range) * 1000,
                                                      ratio: median(ratios), object: median(times.object),
                                                      number: median(times.number) }));
    } else if (frame === WARMUP + FRAMES + 3) {
        __exit();
    }
});
"""


def game_folder(exe, frames, name='halvorune'):
    # Beside the executable, so that the game folder hard-links it instead of copying it.
    root = tempfile.mkdtemp(prefix='qz-set-uniform-', dir=os.path.dirname(os.path.abspath(exe)))
    os.link(exe, os.path.join(root, name))
    shutil.copytree(os.path.join(HERE, '..', 'game', 'jsb-adapter'), os.path.join(root, 'jsb-adapter'))
    shutil.copy2(os.path.join(HERE, '..', 'game', 'engine.js'), os.path.join(root, 'engine.js'))
    with open(os.path.join(root, 'main.js'), 'w') as f:
        f.write(GAME % {'frames': frames})
    return root


def run(root, display, extra_env, name='halvorune'):
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(root, 'home'), 'DISPLAY': display}
    env.update(extra_env)
    out = subprocess.run([os.path.join(root, name)], cwd=root, env=env, capture_output=True, text=True,
                         timeout=300).stdout
    for line in out.splitlines():
        if 'SET_UNIFORM ' in line:
            return json.loads(line.split('SET_UNIFORM ', 1)[1])
    sys.exit('the game did not report:\n' + '\n'.join(out.splitlines()[-30:]))


def executable_of(path):
    return path if os.path.isfile(path) else os.path.join(path, 'app', 'halvorune')


def median(values):
    values = sorted(values)
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(HERE, '..', 'build'))
    parser.add_argument('--frames', type=int, default=300)
    parser.add_argument('--runs', type=int, default=1)
    parser.add_argument('--against', help='another build folder (or executable) to run side by side')
    args = parser.parse_args()
    exes = [('this', executable_of(args.build))]
    if args.against:
        exes.append(('other', executable_of(args.against)))
    configurations = [('GLES3 device', {}), ('empty device', {'__EGL_VENDOR_LIBRARY_FILENAMES': '/nonexistent.json'})]
    # One game folder per executable, each with its own hard link.
    roots = [game_folder(exe, args.frames) for _, exe in exes]
    xvfb, display = start_xvfb()
    results = {}
    try:
        print('us of script time per 1,000 passes (setUniform of one Vec4 + update), us per setUniform call alone; '
              'medians of %d frames' % args.frames)
        print('%-14s %-6s %12s %12s %12s %10s %10s' % ('device', 'build', 'whole block', 'range', 'whole/range',
                                                      'object', 'number'))
        for r in range(args.runs):
            for name, env in configurations:
                order = list(range(len(exes)))
                if r % 2:
                    order.reverse()
                for i in order:
                    res = run(roots[i], display, env)
                    results.setdefault((name, i), []).append(res)
                    print('%-14s %-6s %12.1f %12.1f %11.3fx %10.3f %10.3f' % (
                        name, exes[i][0], res['whole'], res['range'], res['ratio'], res['object'], res['number']))
        if len(exes) == 2:
            print('median over runs of other / this, per setUniform call:')
            for name, _ in configurations:
                mine, theirs = results[(name, 0)], results[(name, 1)]
                for kind in ('object', 'number', 'range'):
                    ratios = [t[kind] / m[kind] for m, t in zip(mine, theirs)]
                    print('  %-14s %-7s this %8.3f  other %8.3f  ratio %6.2fx' % (
                        name, kind, median([m[kind] for m in mine]), median([t[kind] for t in theirs]),
                        median(ratios)))
    finally:
        xvfb.terminate()
        xvfb.wait()
        for root in roots:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
