#!/usr/bin/env python3
"""One uniform changed from script: `pass.setUniform(handle, value)` then `pass.update()`, for 1,000 passes.

A game on the real executable makes 1,000 materials of one effect whose block holds 16 four-float vectors and 4
matrices (512 bytes), and times per frame, by the script's clock, two sides in alternation (whole, range, range,
whole, ...): each pass takes one changed Vec4 and is updated, either after `setRootBufferDirty(true)` (the whole
block is sent, as every update did before the pass kept its changed range) or after an accessor read of the same
cost (`rootBufferDirty`: only the changed bytes are sent). It prints the medians per 1,000 passes and the median
of the per-frame ratios whole / range, on the GLES3 device behind its render thread and on the empty device, under
a private X server.

    python3 bench/set_uniform.py [--build build] [--frames 300] [--runs 1]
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
function side(whole) {
    const begin = performance.now();
    for (let i = 0; i < PASSES; ++i) {
        const pass = passes[i];
        pass.setUniform(handle, { x: ++value, y: i, z: 2, w: 3 });
        if (whole) pass.setRootBufferDirty(true); else if (pass.rootBufferDirty !== true) throw new Error('not dirty');
        pass.update();
    }
    return performance.now() - begin;
}
function median(values) {
    const v = values.slice().sort((a, b) => a - b), mid = v.length >> 1;
    return v.length %% 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}
const whole = [], range = [];
let frame = 0;
engine.run(root, () => {
    ++frame;
    const wholeFirst = frame %% 2 === 0;
    const a = side(wholeFirst), b = side(!wholeFirst);
    if (frame > WARMUP && frame <= WARMUP + FRAMES) {
        whole.push(wholeFirst ? a : b);
        range.push(wholeFirst ? b : a);
    } else if (frame === WARMUP + FRAMES + 1) {
        const ratios = whole.map((w, i) => w / range[i]);
        console.log('SET_UNIFORM ' + JSON.stringify({ whole: median(whole) * 1000, range: median(range) * 1000,
                                                      ratio: median(ratios) }));
    } else if (frame === WARMUP + FRAMES + 3) {
        __exit();
    }
});
"""


def game_folder(exe, frames):
    # Beside the executable, so that the game folder hard-links it instead of copying it.
    root = tempfile.mkdtemp(prefix='qz-set-uniform-', dir=os.path.dirname(os.path.abspath(exe)))
    os.link(exe, os.path.join(root, 'halvorune'))
    shutil.copytree(os.path.join(HERE, '..', 'game', 'jsb-adapter'), os.path.join(root, 'jsb-adapter'))
    shutil.copy2(os.path.join(HERE, '..', 'game', 'engine.js'), os.path.join(root, 'engine.js'))
    with open(os.path.join(root, 'main.js'), 'w') as f:
        f.write(GAME % {'frames': frames})
    return root


def run(root, display, extra_env):
    env = {'PATH': '/usr/bin:/bin', 'HOME': os.path.join(root, 'home'), 'DISPLAY': display}
    env.update(extra_env)
    out = subprocess.run([os.path.join(root, 'halvorune')], cwd=root, env=env, capture_output=True, text=True,
                         timeout=300).stdout
    for line in out.splitlines():
        if 'SET_UNIFORM ' in line:
            return json.loads(line.split('SET_UNIFORM ', 1)[1])
    sys.exit('the game did not report:\n' + '\n'.join(out.splitlines()[-30:]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default=os.path.join(HERE, '..', 'build'))
    parser.add_argument('--frames', type=int, default=300)
    parser.add_argument('--runs', type=int, default=1)
    args = parser.parse_args()
    exe = os.path.join(args.build, 'app', 'halvorune')
    configurations = [('GLES3 device', {}), ('empty device', {'__EGL_VENDOR_LIBRARY_FILENAMES': '/nonexistent.json'})]
    root = game_folder(exe, args.frames)
    xvfb, display = start_xvfb()
    try:
        print('us of script time per 1,000 passes (setUniform of one Vec4 + update), medians of %d frames'
              % args.frames)
        print('%-14s %12s %12s %10s' % ('device', 'whole block', 'range', 'whole/range'))
        for _ in range(args.runs):
            for name, env in configurations:
                r = run(root, display, env)
                print('%-14s %12.1f %12.1f %9.3fx' % (name, r['whole'], r['range'], r['ratio']))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
