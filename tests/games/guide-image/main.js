// An image file shown as a sprite: jsb.loadImage decodes tiles.png (shipped beside main.js), a Texture2D takes its
// pixels, and the texture's device texture and sampler go to a sprite of the root's 2D batcher.
const engine = requireModule('engine.js');
const { root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('image');
engine.createCamera(root, scene, { node: new jsb.Node('camera'), clearColor: { x: 0.2, y: 0.2, z: 0.25, w: 1 } });
const sprites = new engine.Sprites(root, scene, 1);
let tiles = null; // the sprite, once the image has come

// The answer comes in a later frame: { data, width, height, format }, the pixels the top row first. Without a
// second argument the file could not be read or decoded (the log names it).
jsb.loadImage('tiles.png', (image) => {
    if (!image) {
        console.log('could not load tiles.png');
        __exit();
        return;
    }
    // A texture of the image's size and pixel format, filled with its pixels.
    const texture = new jsb.Texture2D();
    texture.create(image.width, image.height, image.format);
    texture.uploadData(image.data);
    jsb.destroyImage(image.data); // the texture holds its own copy: free the decoded pixels now
    // Pixel art: each window pixel takes the nearest texel, so the texels stay sharp squares.
    texture.setFilters(engine.Filter.POINT, engine.Filter.POINT);
    // The sprite takes the device texture and the texture's sampler, 64 window pixels a texel.
    tiles = sprites.add({ texture: texture.getGFXTexture(), sampler: texture.getGFXSampler(), x: 100, y: 80,
                          width: image.width * 64, height: image.height * 64 });
    tiles.size = image.width + ' x ' + image.height;
});

let framesShown = 0;
engine.run(root, () => {
    // The first frame with the sprite is on the screen two frames later.
    if (tiles && ++framesShown === 3) console.log('showing tiles.png, ' + tiles.size + ' texels');
});
