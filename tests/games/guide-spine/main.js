// Spine: a skeleton and its atlas loaded from the game's files, drawn by the root's 2D batcher with a 2D material,
// two animations mixed and an event heard. hero.json, hero.atlas and hero.png are shipped beside main.js.
const engine = requireModule('engine.js');
const { root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('spine');
engine.createCamera(root, scene, { node: new jsb.Node('camera'), clearColor: { x: 0.2, y: 0.2, z: 0.25, w: 1 } });

// 1. The material the skeleton's draws use: the atlas texel times the vertex colour, in window pixels from the
// bottom-left corner (y up, as a skeleton's y). engine.PASS_2D blends by alpha and turns the depth test off, so
// that the slots cover each other in their draw order (with the depth test on, a later slot at the same depth is
// dropped).
const material = engine.createMaterial(engine.createEffect({
    name: 'spine-2d',
    blocks: ['QZGlobal'],
    samplers: ['qz_spriteTexture'],
    attributes: { a_position: engine.Format.RGB32F, a_texCoord: engine.Format.RG32F, a_color: engine.Format.RGBA8 },
    vert: `in vec3 a_position;
in vec2 a_texCoord;
in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  vec2 clip = a_position.xy * qz_screenSize.zw * 2.0 - 1.0;
  gl_Position = vec4(clip, 0.0, 1.0);
  v_uv = a_texCoord;
  v_color = a_color;
}`,
    frag: `in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(qz_spriteTexture, v_uv) * v_color; }`,
    pass: engine.PASS_2D,
}));

// 2. The node the skeleton is drawn on: its origin at the window's centre, one skeleton unit a window pixel.
const node = engine.activate(new jsb.Node('hero'));
node.setParent(scene);
node.setWorldPosition(jsb.window.innerWidth / 2, jsb.window.innerHeight / 2, 0);
const entity = new n2d.RenderEntity(1); // dynamic: the skeleton hands it its draws each frame
entity.node = node;
new Uint8Array(entity.getEntitySharedBufferForJS())[10] |= 1; // enabled
root.getBatcher2D().syncRootNodesToNative([scene]);

function start(page) {
    // 3. The skeleton data, registered under a name ('hero'): the skeleton file, the atlas's text and its pages,
    // each page's name in the atlas mapped to a texture of the middleware; 1 is the scale of the skeleton units.
    const atlas = jsb.FileUtils.getInstance().getStringFromFile('hero.atlas');
    const data = spine.initSkeletonData('hero', 'hero.json', atlas, { 'hero.png': page }, 1);
    if (!data) {
        console.log('could not load hero.json');
        return;
    }

    // 4. A skeleton that plays the animations of the data registered as 'hero', drawn through the entity.
    const hero = new spine.SkeletonAnimation();
    spine.initSkeletonRenderer(hero, 'hero');
    hero.setRenderEntity(entity);
    hero.setMaterial(material);
    hero.setBatchEnabled(true);

    // 5. Events the animations key, and a mix: from 'rest' to 'raise' the arm turns over half a second.
    hero.setEventListener((entry, event) => {
        const at = event.time.toFixed(2);
        const name = event.data.name;
        console.log('event ' + name + ' (' + event.stringValue + ') at ' + at + ' s of ' + entry.animation.name);
    });
    hero.setMix('rest', 'raise', 0.5);
    hero.setAnimation(0, 'rest', true); // track 0, looping
    hero.update(0);
    hero.setAnimation(0, 'raise', false); // mixes in from 'rest'

    // 6. A fixed moment: a quarter of a second into the mix, half way, then paused there. Leave these two lines
    // out and the skeleton plays on with the frames (beginSchedule hands it to the middleware's frame updates).
    hero.update(0.25);
    hero.paused(true);
    hero.beginSchedule();
    const arm = hero.findBone('arm');
    console.log('the arm is at ' + arm.rotation.toFixed(1) + ' degrees, half way from rest to raise');
    return hero;
}

// The atlas page: an image file to a texture (see images.md), handed to the middleware as its texture.
let hero = null;
jsb.loadImage('hero.png', (image) => {
    const texture = new jsb.Texture2D();
    texture.create(image.width, image.height, image.format);
    texture.uploadData(image.data);
    texture.setFilters(engine.Filter.POINT, engine.Filter.POINT);
    const page = new middleware.Texture2D();
    page.setPixelsWide(image.width);
    page.setPixelsHigh(image.height);
    page.setRealTexture(texture);
    hero = start(page);
});

// The frame: the middleware advances and writes every skeleton's draws, then the root draws.
const skeletons = middleware.MiddlewareManager.getInstance();
let framesShown = 0;
engine.run(root, (dt) => {
    skeletons.update(dt);
    skeletons.render(dt);
    if (hero && ++framesShown === 3) console.log('drew the hero');
});
