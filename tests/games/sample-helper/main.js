// The sample game's helper (game/engine.js, copied in by the test) against the engine: its box is the engine's
// primitive box, stream for stream, and its built-in uniform blocks declare the engine's members in order. The
// test writes native.json: boxes made by the native generator with their options, the member lists, and the
// engine's values of the helper's named numbers.
require('check.js');
const engine = requireModule('engine.js');
const native = JSON.parse(jsb.FileUtils.getInstance().getStringFromFile('native.json'));

function sameNumbers(name, actual, expected) {
    if (actual.length !== expected.length) {
        check(name, false, actual.length + ' values, expected ' + expected.length);
        return;
    }
    for (let i = 0; i < actual.length; ++i) {
        if (Math.abs(actual[i] - expected[i]) > 1e-6) {
            check(name, false, 'value ' + i + ' is ' + actual[i] + ', expected ' + expected[i]);
            return;
        }
    }
    check(name, true);
}

native.boxes.forEach(({ options, geometry }) => {
    const box = engine.boxGeometry(options);
    const label = 'box ' + JSON.stringify(options) + ': ';
    ['positions', 'normals', 'uvs', 'tangents', 'indices'].forEach((stream) => {
        sameNumbers(label + stream, box[stream], geometry[stream]);
    });
    sameNumbers(label + 'bounds', [box.minPos.x, box.minPos.y, box.minPos.z, box.maxPos.x, box.maxPos.y, box.maxPos.z,
                                   box.boundingRadius], geometry.bounds);
});

// A declared member is "precision type name": its type and name must be the engine's member at its place.
const TYPES = { vec4: 'FLOAT4', mat4: 'MAT4' };
Object.keys(engine.BUILTIN_BLOCKS).forEach((block) => {
    const declared = engine.BUILTIN_BLOCKS[block].members.map((m) => {
        const [, type, name] = m.split(' ');
        return TYPES[type] + ' ' + name;
    });
    const expected = native.blocks[block].slice(0, declared.length).map(([name, type]) => type + ' ' + name);
    checkEq(block + ' declares the engine\'s leading members', declared.join(', '), expected.join(', '));
});

// Its named numbers are the engine's: every value of its device enumerations and the shared blocks' offsets,
// sizes and bits.
Object.keys(native.numbers).forEach((table) => {
    const ours = engine[table];
    check(table + ' is in the helper', ours !== undefined);
    Object.keys(ours || {}).forEach((name) => {
        checkEq(table + '.' + name, ours[name], native.numbers[table][name]);
    });
});

// Each effect the helper makes compiles and draws: one frame of the box and a sprite into an off-screen picture.
const { device, root } = engine.start();
const scene = engine.createScene('helper');
const picture = engine.createRenderTarget(root, 32, 32);
const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, 3);
engine.createCamera(root, scene, { node: cameraNode, window: picture, clearColor: { x: 0, y: 0, z: 1, w: 1 } });
const effect = engine.createEffect({
    name: 'helper-red', blocks: ['QZCamera', 'QZLocal'], attributes: { a_position: engine.Format.RGB32F },
    vert: 'in vec3 a_position;\nvoid main() { gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0); }\n',
    frag: 'out vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n',
});
const boxNode = engine.activate(new jsb.Node('box'));
boxNode.setParent(scene);
engine.createModel(scene, boxNode, jsb.MeshUtils.createMesh(engine.boxGeometry()), engine.createMaterial(effect));
const sprites = new engine.Sprites(root, scene, 1);
const white = engine.createTexture(device, 1, 1);
engine.upload(device, white, new Uint8Array([255, 255, 255, 255]), 1, 1);
sprites.add({ texture: white, sampler: engine.linearSampler(device), x: 0, y: 0, width: 8, height: 8,
              color: [0, 255, 0, 255] });
root.frameMove(0, 1);
const pixels = engine.readPixels(device, picture);
function pixel(x, y) { return Array.prototype.slice.call(pixels, (y * 32 + x) * 4, (y * 32 + x) * 4 + 3).join(','); }
checkEq('the box in the middle', pixel(16, 16), '255,0,0');
checkEq('the sprite at the top-left corner, the top row first', pixel(2, 2), '0,255,0');
checkEq('the clear colour elsewhere', pixel(30, 30), '0,0,255');
finish();
