// The sample game: a lit box turning in the middle of the window, a sprite in its bottom-left corner and a label
// in its top-left corner showing the frames per second, all drawn by the forward pipeline and following the
// window's size. A click plays a sound; keys, clicks and size changes are written to the log. Escape, the
// window's close button or the number of frames given on the command line (--frames=N) end the game.
const engine = requireModule('engine.js');

let maxFrames = 0;
const args = (jsb.process && jsb.process.argv) || [];
for (let i = 1; i < args.length; ++i) {
    const m = /^--frames=(\d+)$/.exec(args[i]);
    if (m) maxFrames = parseInt(m[1], 10);
}

const ESCAPE = 27;
const CLICK_SOUND = 'sounds/click.wav';

// What the picture holds: the colours are the screenshot test's too (tests/application/SampleGameWindowTest.cpp).
const CLEAR_COLOR = { x: 0.1, y: 0.12, z: 0.18, w: 1 };
const BOX_COLOR = [0.95, 0.55, 0.15];      // lit by the main light, never darker than AMBIENT of it
const AMBIENT = 0.3;
const BOX_SIZE = 1;
const BOX_TURNS_PER_SECOND = 0.125;
const BOX_AXIS = { x: 0.3, y: 1, z: 0.2 };
const CAMERA_DISTANCE = 3.5;                // the box, 1 unit across, fills about a third of the height
const LIGHT_DIRECTION = { x: -0.5, y: -0.7, z: -0.6 };
const SPRITE_SIZE = 96;                     // pixels, square
const SPRITE_COLOR = [60, 200, 140, 255];   // the tint of its white disc
const LABEL = { width: 160, height: 40, inset: 10, font: 'bold 22px sans-serif', background: 'rgb(20, 20, 28)',
                text: '#ffffff' };
const MARGIN = 16;                          // pixels between the window's edges and the sprite and label
const REPORT_MS = 1000;                     // the log and the label are brought up to date once a second

console.log('main.js: language ' + __getCurrentLanguage() +
            (maxFrames ? ', ending after ' + maxFrames + ' frames' : ', Escape ends the game'));

const { device, root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('sample');

// ---- the box, its light and the camera ---------------------------------------------------------------------------
const boxEffect = engine.createEffect({
    name: 'sample-lit',
    blocks: ['QZCamera', 'QZLocal'],
    attributes: { a_position: engine.Format.RGB32F, a_normal: engine.Format.RGB32F },
    vert: 'in vec3 a_position;\nin vec3 a_normal;\nout vec3 v_normal;\n' +
          'void main() {\n' +
          '  v_normal = mat3(qz_matWorldIT) * a_normal;\n' +
          '  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);\n' +
          '}\n',
    frag: 'in vec3 v_normal;\nout vec4 fragColor;\n' +
          'const vec3 ALBEDO = vec3(' + BOX_COLOR.join(', ') + ');\n' +
          'const float AMBIENT = ' + AMBIENT.toFixed(3) + ';\n' +
          'void main() {\n' +
          '  float diffuse = max(dot(normalize(v_normal), -qz_mainLitDir.xyz), 0.0);\n' +
          '  fragColor = vec4(ALBEDO * (AMBIENT + (1.0 - AMBIENT) * diffuse), 1.0);\n' +
          '}\n',
});
const boxMesh = jsb.MeshUtils.createMesh(engine.boxGeometry({ width: BOX_SIZE, height: BOX_SIZE, length: BOX_SIZE }));
const boxNode = engine.activate(new jsb.Node('box'));
boxNode.setParent(scene);
engine.createModel(scene, boxNode, boxMesh, engine.createMaterial(boxEffect));
engine.createMainLight(scene, LIGHT_DIRECTION);

const cameraNode = new jsb.Node('camera');
cameraNode.setWorldPosition(0, 0, CAMERA_DISTANCE);
engine.createCamera(root, scene, { node: cameraNode, clearColor: CLEAR_COLOR });

// ---- 2D: the sprite and the label --------------------------------------------------------------------------------
const sprites = new engine.Sprites(root, scene, 2); // room for the sprite and the label
const sampler = engine.linearSampler(device);

// The sprite's picture, made here: a white disc with a soft edge on a transparent ground, RGBA bytes.
const discTexture = engine.createTexture(device, SPRITE_SIZE, SPRITE_SIZE);
engine.upload(device, discTexture, discPixels(SPRITE_SIZE), SPRITE_SIZE, SPRITE_SIZE);
function discPixels(size) {
    const BYTES_PER_PIXEL = 4;
    const FULL = 255;
    const EDGE = 1; // pixels of soft edge, inside the square
    const pixels = new Uint8Array(size * size * BYTES_PER_PIXEL);
    const centre = size / 2;
    const radius = size / 2 - EDGE;
    for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size; ++x) {
            const distance = Math.hypot(x + 0.5 - centre, y + 0.5 - centre); // from the pixel's centre
            const coverage = Math.min(Math.max((radius - distance) / EDGE, 0), 1);
            pixels.set([FULL, FULL, FULL, Math.round(coverage * FULL)], (y * size + x) * BYTES_PER_PIXEL);
        }
    }
    return pixels;
}
const sprite = sprites.add({ texture: discTexture, sampler, x: 0, y: 0, width: SPRITE_SIZE, height: SPRITE_SIZE,
                             color: SPRITE_COLOR });

const label = new engine.CanvasTexture(device, LABEL.width, LABEL.height);
function drawLabel(text) {
    label.context.fillRect(0, 0, LABEL.width, LABEL.height, { fillStyle: LABEL.background });
    label.context.fillText(text, LABEL.inset, LABEL.height / 2, undefined,
                           { font: LABEL.font, fillStyle: LABEL.text, textAlign: 'left', textBaseline: 'middle' });
    label.update();
}
drawLabel('-- fps');
sprites.add({ texture: label.texture, sampler, x: MARGIN, y: MARGIN, width: LABEL.width, height: LABEL.height });

// The sprite keeps to the bottom-left corner, the box to the middle (the camera's aspect follows the window).
function layout(width, height) {
    sprite.place(MARGIN, height - MARGIN - SPRITE_SIZE);
}
layout(jsb.window.innerWidth, jsb.window.innerHeight);

// ---- the frame ---------------------------------------------------------------------------------------------------
let frames = 0;
let lastReport = 0;
let framesAtReport = 0;
let angle = 0;
engine.run(root, (dt, ms) => {
    frames++;
    if (frames === 1) console.log('first frame at ' + ms + ' ms');
    angle += dt * BOX_TURNS_PER_SECOND * 2 * Math.PI;
    boxNode.setWorldRotation(...engine.axisAngle(BOX_AXIS, angle));
    if (ms - lastReport >= REPORT_MS) {
        const fps = Math.round((frames - framesAtReport) * 1000 / (ms - lastReport)); // per second
        console.log('frame ' + frames + ' at ' + ms + ' ms');
        drawLabel(fps + ' fps');
        lastReport = ms;
        framesAtReport = frames;
    }
    if (maxFrames && frames >= maxFrames) {
        console.log('done after ' + frames + ' frames');
        __exit();
    }
});

// ---- input and the window ----------------------------------------------------------------------------------------
window.addEventListener('keydown', (e) => {
    console.log('key down ' + e.keyCode + (e.shiftKey ? ' +shift' : '') + (e.ctrlKey ? ' +ctrl' : ''));
    if (e.keyCode === ESCAPE) {
        console.log('Escape: leaving after ' + frames + ' frames');
        __exit();
    }
});
window.addEventListener('mousedown', (e) => {
    console.log('mouse down button ' + e.button + ' at ' + e.x + ', ' + e.y);
    jsb.AudioEngine.play2d(CLICK_SOUND);
});
window.addEventListener('wheel', (e) => {
    console.log('wheel ' + e.wheelDeltaX + ', ' + e.wheelDeltaY);
});
window.addEventListener('resize', (e) => {
    console.log('resized to ' + e.width + ' x ' + e.height + ' after frame ' + frames);
    layout(e.width, e.height);
});
window.addEventListener('close', () => {
    console.log('window closed: leaving after ' + frames + ' frames');
    __exit();
});
