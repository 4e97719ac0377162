// DragonBones: an armature and its texture atlas loaded from the game's files, drawn by the root's 2D batcher with a
// 2D material, a frame event heard and one animation faded into another. hero_ske.json, hero_tex.json and
// hero_tex.png are shipped beside main.js.
const engine = requireModule('engine.js');
const { root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('dragonbones');
engine.createCamera(root, scene, { node: new jsb.Node('camera'), clearColor: { x: 0.2, y: 0.2, z: 0.25, w: 1 } });

// 1. The material the armature's draws use and the node it is drawn on, from skeleton-2d.js (shipped beside
// main.js, shared with the Spine page): the atlas texel times the vertex colour, in window pixels from the
// bottom-left corner, blended by alpha in draw order; the node at the window's centre, whose render entity the
// armature draws through, scaled so that one armature unit is 50 window pixels (the atlas's regions are 2 texels a
// side, so each image is 100 pixels a side).
const UNIT = 50;
const skeleton2d = requireModule('skeleton-2d.js');
const material = skeleton2d.material(engine, 'dragonbones-2d');
const { node, entity } = skeleton2d.entityNode(engine, root, scene, 'hero');
node.setWorldScale(UNIT, UNIT, 1);

const factory = dragonBones.QZFactory.getFactory();
function start(page) {
    // 2. The data and the atlas, each parsed from its text and registered under the name 'hero'; the atlas's page
    // is a texture of the middleware.
    const files = jsb.FileUtils.getInstance();
    const data = factory.parseDragonBonesData(files.getStringFromFile('hero_ske.json'), 'hero');
    const atlas = factory.parseTextureAtlasData(files.getStringFromFile('hero_tex.json'), page, 'hero');
    if (!data || !atlas) {
        console.log('could not load hero_ske.json or hero_tex.json');
        return null;
    }

    // 3. A display of the armature 'hero' of the data 'hero', drawn through the entity; the factory's clock
    // advances and draws the armatures added to it.
    const display = factory.buildArmatureDisplay('hero', 'hero');
    display.setRenderEntity(entity);
    display.setMaterial(material);
    const armature = display.armature();
    factory.add(armature);

    // 4. Events: the display dispatches the types added (the function given with a type is a framework's and is
    // not called here) to its one callback, which gets the event object. The armature queues its events as it
    // advances; the factory's clock hands them out when it next advances, in the frame.
    display.addDBEventListener('frameEvent', null);
    display.addDBEventListener('fadeIn', null);
    display.setDBEventCallback((event) => {
        const at = event.time.toFixed(2);
        console.log(event.type + ' ' + event.name + ' at ' + at + ' s of ' + event.animationState.name);
    });

    // 5. 'rest' plays (its frame event 'wave' keyed at 0.1 s), then 'raise' fades in over half a second while
    // 'rest' fades out. A fading animation holds its time: 'raise' starts playing once it has faded in.
    const animation = display.getAnimation();
    animation.play('rest');
    armature.advanceTime(0.15);
    animation.fadeIn('raise', 0.5);

    // 6. A fixed moment: a quarter of a second into the fade, half way, then held there. Leave these two lines
    // out and the armature plays on with the frames.
    armature.advanceTime(0.25);
    animation.timeScale = 0;
    const m = armature.getBone('arm').globalTransformMatrix;
    const degrees = Math.atan2(m.b, m.a) * 180 / Math.PI;
    console.log('the arm is at ' + degrees.toFixed(1) + ' degrees, half way from rest to raise');
    return display;
}

// The atlas page, hero_tex.png made a texture of the middleware (skeleton-2d.js), starts the armature; in every
// frame the middleware advances the factory's clock and writes every armature's draws, then the root draws.
let hero = null;
skeleton2d.loadPage(engine, 'hero_tex.png', (page) => { hero = start(page); });
skeleton2d.run(engine, root, () => hero);
