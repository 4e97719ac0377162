// 2D: sprites in window pixels drawn by the root's 2D batcher, one of them a picture made with the 2D canvas.
const engine = requireModule('engine.js');
const { device, root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('flat');
const cameraNode = new jsb.Node('camera');
engine.createCamera(root, scene, { node: cameraNode, clearColor: { x: 0.2, y: 0.2, z: 0.25, w: 1 } });

// Room for two sprites; their textures are sampled through one sampler.
const sprites = new engine.Sprites(root, scene, 2);
const sampler = engine.linearSampler(device);

// A picture made pixel by pixel: an 8 x 8 checkerboard of two greys.
const CHECKS = 8;
const checker = new Uint8Array(CHECKS * CHECKS * 4);
for (let y = 0; y < CHECKS; ++y) {
    for (let x = 0; x < CHECKS; ++x) {
        const grey = (x + y) % 2 ? 255 : 128;
        checker.set([grey, grey, grey, 255], (y * CHECKS + x) * 4);
    }
}
const checkerTexture = engine.createTexture(device, CHECKS, CHECKS);
engine.upload(device, checkerTexture, checker, CHECKS, CHECKS);
// 128 x 128 pixels from the window's top-left corner, tinted orange.
const board = sprites.add({ texture: checkerTexture, sampler, x: 40, y: 40, width: 128, height: 128,
                            color: [255, 160, 60, 255] });

// A picture drawn with the 2D canvas: a panel and a line of text. Each drawing call takes its attributes last.
// The canvas centres text on x until textAlign says otherwise, and puts its top at y until textBaseline does.
const label = new engine.CanvasTexture(device, 200, 48);
label.context.fillRect(0, 0, 200, 48, { fillStyle: '#203040' });
const TEXT = { font: 'bold 24px sans-serif', fillStyle: '#ffffff', textAlign: 'left', textBaseline: 'middle' };
label.context.fillText('Hello, 2D', 12, 24, undefined, TEXT);
label.update(); // hands the canvas's pixels to label.texture
sprites.add({ texture: label.texture, sampler, x: 200, y: 40, width: 200, height: 48 });

let frames = 0;
engine.run(root, () => {
    board.place(40 + frames, 40); // slides one pixel to the right per frame
    if (++frames === 20) {
        console.log('drew 20 frames of sprites');
        __exit();
    }
});
