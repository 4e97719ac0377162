// Spine: a skeleton and its atlas loaded from the game's files, drawn by the root's 2D batcher with a 2D material,
// two animations mixed and an event heard. hero.json, hero.atlas and hero.png are shipped beside main.js.
const engine = requireModule('engine.js');
const { root } = engine.start();
engine.followWindowSize(root);
const scene = engine.createScene('spine');
engine.createCamera(root, scene, { node: new jsb.Node('camera'), clearColor: { x: 0.2, y: 0.2, z: 0.25, w: 1 } });

// 1. The material the skeleton's draws use and the node it is drawn on, from skeleton-2d.js (shipped beside
// main.js, shared with the DragonBones page): the atlas texel times the vertex colour, in window pixels from the
// bottom-left corner, blended by alpha in draw order; the node at the window's centre, one skeleton unit a window
// pixel, whose render entity the skeleton draws through.
const skeleton2d = requireModule('skeleton-2d.js');
const material = skeleton2d.material(engine, 'spine-2d');
const { entity } = skeleton2d.entityNode(engine, root, scene, 'hero');

function start(page) {
    // 2. The skeleton data, registered under a name ('hero'): the skeleton file, the atlas's text and its pages,
    // each page's name in the atlas mapped to a texture of the middleware; 1 is the scale of the skeleton units.
    const atlas = jsb.FileUtils.getInstance().getStringFromFile('hero.atlas');
    const data = spine.initSkeletonData('hero', 'hero.json', atlas, { 'hero.png': page }, 1);
    if (!data) {
        console.log('could not load hero.json');
        return;
    }

    // 3. A skeleton that plays the animations of the data registered as 'hero', drawn through the entity.
    const hero = new spine.SkeletonAnimation();
    spine.initSkeletonRenderer(hero, 'hero');
    hero.setRenderEntity(entity);
    hero.setMaterial(material);
    hero.setBatchEnabled(true);

    // 4. Events the animations key, and a mix: from 'rest' to 'raise' the arm turns over half a second.
    hero.setEventListener((entry, event) => {
        const at = event.time.toFixed(2);
        const name = event.data.name;
        console.log('event ' + name + ' (' + event.stringValue + ') at ' + at + ' s of ' + entry.animation.name);
    });
    hero.setMix('rest', 'raise', 0.5);
    hero.setAnimation(0, 'rest', true); // track 0, looping
    hero.update(0);
    hero.setAnimation(0, 'raise', false); // mixes in from 'rest'

    // 5. A fixed moment: a quarter of a second into the mix, half way, then paused there. Leave these two lines
    // out and the skeleton plays on with the frames (beginSchedule hands it to the middleware's frame updates).
    hero.update(0.25);
    hero.paused(true);
    hero.beginSchedule();
    const arm = hero.findBone('arm');
    console.log('the arm is at ' + arm.rotation.toFixed(1) + ' degrees, half way from rest to raise');
    return hero;
}

// The atlas page, hero.png made a texture of the middleware (skeleton-2d.js), starts the skeleton; in every frame the
// middleware advances and writes every skeleton's draws, then the root draws.
let hero = null;
skeleton2d.loadPage(engine, 'hero.png', (page) => { hero = start(page); });
skeleton2d.run(engine, root, () => hero);
