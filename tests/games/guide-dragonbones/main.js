// DragonBones: an armature and its texture atlas loaded from the game's files, drawn by the root's 2D batcher with a
// 2D material, a frame event heard and one animation faded into another. hero_ske.json, hero_tex.json and
// hero_tex.png are shipped beside main.js.
const engine = requireModule('engine.js');
const { root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('dragonbones');
engine.createCamera(root, scene, { node: new jsb.Node('camera'), clearColor: { x: 0.2, y: 0.2, z: 0.25, w: 1 } });

// 1. The material the armature's draws use: the atlas texel times the vertex colour, in window pixels from the
// bottom-left corner. engine.PASS_2D blends by alpha and turns the depth test off, so that the slots cover each
// other in their draw order.
const material = engine.createMaterial(engine.createEffect({
    name: 'dragonbones-2d',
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

// 2. The node the armature is drawn on: its origin at the window's centre, one armature unit 50 window pixels (the
// atlas's regions are 2 texels a side, so each image is 100 pixels a side).
const UNIT = 50;
const node = engine.activate(new jsb.Node('hero'));
node.setParent(scene);
node.setWorldPosition(jsb.window.innerWidth / 2, jsb.window.innerHeight / 2, 0);
node.setWorldScale(UNIT, UNIT, 1);
const entity = new n2d.RenderEntity(1); // dynamic: the armature hands it its draws each frame
entity.node = node;
new Uint8Array(entity.getEntitySharedBufferForJS())[10] |= 1; // enabled
root.getBatcher2D().syncRootNodesToNative([scene]);

const factory = dragonBones.QZFactory.getFactory();
function start(page) {
    // 3. The data and the atlas, each parsed from its text and registered under the name 'hero'; the atlas's page
    // is a texture of the middleware.
    const files = jsb.FileUtils.getInstance();
    const data = factory.parseDragonBonesData(files.getStringFromFile('hero_ske.json'), 'hero');
    const atlas = factory.parseTextureAtlasData(files.getStringFromFile('hero_tex.json'), page, 'hero');
    if (!data || !atlas) {
        console.log('could not load hero_ske.json or hero_tex.json');
        return null;
    }

    // 4. A display of the armature 'hero' of the data 'hero', drawn through the entity; the factory's clock
    // advances and draws the armatures added to it.
    const display = factory.buildArmatureDisplay('hero', 'hero');
    display.setRenderEntity(entity);
    display.setMaterial(material);
    const armature = display.armature();
    factory.add(armature);

    // 5. Events: the display dispatches the types added (the function given with a type is a framework's and is
    // not called here) to its one callback, which gets the event object. The armature queues its events as it
    // advances; the factory's clock hands them out when it next advances, in the frame.
    display.addDBEventListener('frameEvent', null);
    display.addDBEventListener('fadeIn', null);
    display.setDBEventCallback((event) => {
        const at = event.time.toFixed(2);
        console.log(event.type + ' ' + event.name + ' at ' + at + ' s of ' + event.animationState.name);
    });

    // 6. 'rest' plays (its frame event 'wave' keyed at 0.1 s), then 'raise' fades in over half a second while
    // 'rest' fades out. A fading animation holds its time: 'raise' starts playing once it has faded in.
    const animation = display.getAnimation();
    animation.play('rest');
    armature.advanceTime(0.15);
    animation.fadeIn('raise', 0.5);

    // 7. A fixed moment: a quarter of a second into the fade, half way, then held there. Leave these two lines
    // out and the armature plays on with the frames.
    armature.advanceTime(0.25);
    animation.timeScale = 0;
    const m = armature.getBone('arm').globalTransformMatrix;
    const degrees = Math.atan2(m.b, m.a) * 180 / Math.PI;
    console.log('the arm is at ' + degrees.toFixed(1) + ' degrees, half way from rest to raise');
    return display;
}

// The atlas page: an image file to a texture (see images.md), handed to the middleware as its texture.
let hero = null;
jsb.loadImage('hero_tex.png', (image) => {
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

// The frame: the middleware advances the factory's clock and writes every armature's draws, then the root draws.
const armatures = middleware.MiddlewareManager.getInstance();
let framesShown = 0;
engine.run(root, (dt) => {
    armatures.update(dt);
    armatures.render(dt);
    if (hero && ++framesShown === 3) console.log('drew the hero');
});
