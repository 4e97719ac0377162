// What the skeleton pages' games share: the material a skeleton's (or an armature's) draws use, the node they are
// drawn on with its render entity, the atlas page loaded as a texture of the middleware, and the frames that draw
// them. Each game loads it as skeleton-2d.js beside its main.js and hands it the engine.js it loaded.

// The material: the atlas texel times the vertex colour, in window pixels from the bottom-left corner (y up, as a
// skeleton's y). engine.PASS_2D blends by alpha and turns the depth test off, so that the slots cover each other in
// their draw order (with the depth test on, a later slot at the same depth is dropped).
exports.material = function (engine, name) {
    return engine.createMaterial(engine.createEffect({
        name,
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
};

// The node `name` of the scene at the window's centre, and its render entity: dynamic (the skeleton hands it its
// draws each frame), enabled, and known to the root's 2D batcher.
exports.entityNode = function (engine, root, scene, name) {
    const node = engine.activate(new jsb.Node(name));
    node.setParent(scene);
    node.setWorldPosition(jsb.window.innerWidth / 2, jsb.window.innerHeight / 2, 0);
    const entity = new n2d.RenderEntity(1);
    entity.node = node;
    new Uint8Array(entity.getEntitySharedBufferForJS())[10] |= 1; // enabled
    root.getBatcher2D().syncRootNodesToNative([scene]);
    return { node, entity };
};

// The atlas page: the image file `file` made a texture (see images.md), handed to the middleware as its texture and
// then to `loaded`.
exports.loadPage = function (engine, file, loaded) {
    jsb.loadImage(file, (image) => {
        const texture = new jsb.Texture2D();
        texture.create(image.width, image.height, image.format);
        texture.uploadData(image.data);
        texture.setFilters(engine.Filter.POINT, engine.Filter.POINT);
        const page = new middleware.Texture2D();
        page.setPixelsWide(image.width);
        page.setPixelsHigh(image.height);
        page.setRealTexture(texture);
        loaded(page);
    });
};

// The frames: the middleware advances and writes the draws of every skeleton handed to it, then the root draws. The
// third frame in which `shown()` answers something (the skeleton, once it is started) writes "drew the hero".
exports.run = function (engine, root, shown) {
    const skeletons = middleware.MiddlewareManager.getInstance();
    let framesShown = 0;
    engine.run(root, (dt) => {
        skeletons.update(dt);
        skeletons.render(dt);
        if (shown() && ++framesShown === 3) console.log('drew the hero');
    });
};
