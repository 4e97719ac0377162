// What a game needs of the engine below a framework: the set-up calls, the node and 2D shared blocks, effects
// over the engine's built-in uniform blocks, a box mesh, 2D sprites drawn by the root's batcher, canvas textures
// and the frame loop. Copy this file into your own game and load it with
//     const engine = requireModule('engine.js');
// Everything here is plain script over the `jsb`, `gfx`, `nr` and `n2d` objects the engine gives every game.

// ---- named values ------------------------------------------------------------------------------------------------
// The device takes its enumerations as plain numbers; these are the ones a game usually needs.

// Texel and vertex-attribute formats.
const Format = { R32F: 11, RG32F: 21, RGB32F: 32, RGBA8: 35, RGBA32F: 44, DEPTH_STENCIL: 55 };
const RGBA8_BYTES = 4; // per texel
// Bits: what a texture is used for.
const TextureUsage = { TRANSFER_SRC: 0x1, TRANSFER_DST: 0x2, SAMPLED: 0x4, COLOR_ATTACHMENT: 0x10,
                       DEPTH_STENCIL_ATTACHMENT: 0x20 };
const Filter = { NONE: 0, POINT: 1, LINEAR: 2 };
const Address = { WRAP: 0, MIRROR: 1, CLAMP: 2 };
const BlendFactor = { ZERO: 0, ONE: 1, SRC_ALPHA: 2, DST_ALPHA: 3, ONE_MINUS_SRC_ALPHA: 4 };
const CullMode = { NONE: 0, FRONT: 1, BACK: 2 };
// Bits: what a camera clears before it draws.
const ClearFlag = { COLOR: 1, DEPTH: 2, STENCIL: 4 };
ClearFlag.ALL = ClearFlag.COLOR | ClearFlag.DEPTH | ClearFlag.STENCIL;
const Projection = { ORTHO: 0, PERSPECTIVE: 1 };
// The types of a material's own uniforms and textures, and the shader stages that read them (bits).
const Type = { FLOAT4: 16, MAT4: 25, SAMPLER2D: 28 };
const ShaderStage = { VERTEX: 0x1, FRAGMENT: 0x10 };

// A node's shared block (an ArrayBuffer over native memory): the byte of its activity flags and the bit the
// native side reads as "active in the hierarchy". A framework keeps it for every node; here activate() sets it.
const NODE_ACTIVE_FLAGS_BYTE = 16;
const NODE_ACTIVE_IN_HIERARCHY = 1 << 0;

// A render entity's shared block: its colour bytes (red, green, blue, alpha) and the byte of its flags.
const ENTITY_COLOR_BYTE = 4;
const ENTITY_FLAGS_BYTE = 10;
const ENTITY_ENABLED = 1 << 0;
const RENDER_ENTITY_DYNAMIC = 1; // its draw infos are added by script, one by one

// A draw info's attribute block: the byte offsets of its vertex count and of its data hash (draws of one hash
// and material merge into one batch; 0 never merges).
const DRAW_INFO_VB_COUNT_OFFSET = 16;
const DRAW_INFO_DATA_HASH_OFFSET = 24;

// A 2D mesh buffer's layout block, as 32-bit words: bytes and vertices in use, the index offset the batcher
// fills, and its dirty mark.
const MESH_LAYOUT_WORDS = 4;
const MESH_LAYOUT_BYTES_USED = 0;
const MESH_LAYOUT_VERTICES_USED = 1;

// The batcher's vertex: position (3 floats), texture coordinate (2) and colour (4). The batcher writes position
// and colour; the texture coordinates are the script's.
const VERTEX_FLOATS = 9;
const FLOAT_BYTES = Float32Array.BYTES_PER_ELEMENT;
const VERTEX_UV = 3;
const QUAD_VERTICES = 4;
const QUAD_INDICES = [0, 1, 2, 1, 3, 2];

// ---- set-up ------------------------------------------------------------------------------------------------------

// The node listeners call these on the script object of a node. A framework's node class answers them; without
// one they must exist and do nothing.
const NODE_CALLBACKS = ['_onActiveNode', '_onChildAdded', '_onChildRemoved', '_onLocalPositionRotationScaleUpdated',
                        '_onLocalPositionUpdated', '_onLocalRotationUpdated', '_onLocalScaleUpdated', '_onReAttach',
                        '_onRemovePersistRootNode', '_onSceneUpdated', '_onSiblingIndexChanged'];

// The device, the root over the game window and the forward pipeline (the deferred one with `deferred: true`,
// whose effects must be registered first), in the order they need each other. Returns { device, root, pipeline }.
function start({ deferred = false } = {}) {
    NODE_CALLBACKS.forEach((name) => { jsb.Node.prototype[name] = function () {}; });
    const device = gfx.DeviceManager.create();
    const root = new jsb.Root(device);
    root._initialize(null); // makes the render window of the game window: root.mainWindow
    const builtins = jsb.BuiltinResMgr.getInstance();
    if (!builtins.isInitialized()) builtins.initBuiltinRes(); // the default textures effects fall back to
    const pipeline = deferred ? new nr.DeferredPipeline() : new nr.ForwardPipeline();
    if (!pipeline.initialize({}) || !root.setRenderPipeline(pipeline)) {
        throw new Error('the ' + (deferred ? 'deferred' : 'forward') + ' pipeline did not start');
    }
    return { device, root, pipeline };
}

// Marks a node active in the hierarchy, as a framework does when it enters an active scene.
function activate(node) {
    new Uint8Array(node._initAndReturnSharedBuffer())[NODE_ACTIVE_FLAGS_BYTE] |= NODE_ACTIVE_IN_HIERARCHY;
    return node;
}

// A scene as the director runs it: active, loaded (its nodes belong to it), with its render scene.
function createScene(name) {
    const scene = activate(new jsb.Scene(name));
    scene._load();
    return scene;
}

// Drives the frames: `update(dt, ms)` runs first in every tick (dt in seconds since the previous tick, 0 in
// the first; ms since the start), then the root draws the frame. The node change flags are reset after each
// frame, so that a frame only redoes what moved.
function run(root, update) {
    let frame = 0;
    let last = null;
    window.gameTick = (ms) => {
        const dt = last === null ? 0 : (ms - last) / 1000;
        last = ms;
        update(dt, ms);
        root.frameMove(dt, ++frame);
        jsb.Node.resetHasChangedFlags();
    };
}

// The root's windows follow the game window: without this the picture keeps its first size and is cropped.
function followWindowSize(root) {
    window.addEventListener('resize', (e) => root.resize(e.width, e.height, e.windowId));
}

// ---- effects over the engine's built-in uniform blocks -----------------------------------------------------------
// The engine fills these blocks itself; a shader names the ones it reads. The members are the engine's layout
// (std140, in this order); a shader may declare a block's leading members only.
const BUILTIN_BLOCKS = {
    // Per frame: time (seconds, frame time, frames), window size in pixels (width, height, 1/width, 1/height).
    QZGlobal: { set: 'globals', members: ['highp vec4 qz_time', 'mediump vec4 qz_screenSize',
                                          'mediump vec4 qz_nativeSize', 'mediump vec4 qz_probeInfo',
                                          'mediump vec4 qz_debug_view_mode'] },
    // Per camera: its matrices and position, the main light's direction (xyz, towards where it shines) and
    // colour (rgb; w the illuminance), the ambient light, fog, near and far planes and the viewport.
    QZCamera: { set: 'globals', members: ['highp mat4 qz_matView', 'highp mat4 qz_matViewInv', 'highp mat4 qz_matProj',
                                          'highp mat4 qz_matProjInv', 'highp mat4 qz_matViewProj',
                                          'highp mat4 qz_matViewProjInv', 'highp vec4 qz_cameraPos',
                                          'mediump vec4 qz_surfaceTransform', 'mediump vec4 qz_screenScale',
                                          'mediump vec4 qz_exposure', 'mediump vec4 qz_mainLitDir',
                                          'mediump vec4 qz_mainLitColor', 'mediump vec4 qz_ambientSky',
                                          'mediump vec4 qz_ambientGround', 'mediump vec4 qz_fogColor',
                                          'mediump vec4 qz_fogBase', 'mediump vec4 qz_fogAdd',
                                          'mediump vec4 qz_nearFar', 'mediump vec4 qz_viewPort'] },
    // Per model: its world matrix and the inverse transpose (for normals). The block's later members are for
    // light maps, shadows and reflection probes.
    QZLocal: { set: 'locals', members: ['highp mat4 qz_matWorld', 'highp mat4 qz_matWorldIT'] },
    // Per light with shadows, in its shadow-caster pass and in the passes that read its map: the light's view and
    // view-projection matrices and the map's parameters.
    QZShadow: { set: 'globals', members: ['highp mat4 qz_matLightView', 'highp mat4 qz_matLightViewProj',
                                          'highp vec4 qz_shadowInvProjDepthInfo', 'highp vec4 qz_shadowProjDepthInfo',
                                          'highp vec4 qz_shadowProjInfo', 'highp vec4 qz_shadowNFLSInfo',
                                          'highp vec4 qz_shadowWHPBInfo', 'highp vec4 qz_shadowLPNNInfo',
                                          'highp vec4 qz_shadowColor', 'highp vec4 qz_planarNDInfo'] },
    // Per additional light, in the 'forward-add' passes: its position, colour, size, range and angle (x, y, z),
    // and direction.
    QZForwardLight: { set: 'locals', members: ['highp vec4 qz_lightPos', 'highp vec4 qz_lightColor',
                                               'highp vec4 qz_lightSizeRangeAngle', 'highp vec4 qz_lightDir'] },
};
// Built-in textures a shader may sample: the 2D batcher binds a draw's texture to qz_spriteTexture, the forward
// pipeline the main light's shadow map (depth in red) to qz_shadowMap.
const BUILTIN_SAMPLERS = { qz_spriteTexture: { set: 'locals', type: 'sampler2D' },
                           qz_shadowMap: { set: 'globals', type: 'highp sampler2D' } };

function blockSource(name) {
    const block = BUILTIN_BLOCKS[name];
    if (!block) throw new Error('no built-in uniform block ' + name);
    return 'layout(std140) uniform ' + name + ' {\n' + block.members.map((m) => '  ' + m + ';\n').join('') + '};\n';
}

// A stable 32-bit hash of a text (FNV-1a): a program's hash must change when its sources do.
function hashOf(text) {
    const FNV_OFFSET = 0x811c9dc5;
    const FNV_PRIME = 0x01000193;
    let hash = FNV_OFFSET;
    for (let i = 0; i < text.length; ++i) hash = Math.imul(hash ^ text.charCodeAt(i), FNV_PRIME) >>> 0;
    return hash;
}

// A material's own uniforms are members of one block, which the engine lays out tightly (each member right after
// the one before): only vec4 and mat4 members land where std140 puts them, so those are the types offered here
// (pack single numbers into a vec4).
const MATERIAL_BLOCK = 'QZMaterial';
const UNIFORM_GLSL = { [Type.FLOAT4]: 'vec4', [Type.MAT4]: 'mat4' };

// The declarations, the shader records and the pass properties of a material's own uniforms and textures.
function materialInputs(uniforms, textures) {
    const names = Object.keys(uniforms);
    const stages = ShaderStage.VERTEX | ShaderStage.FRAGMENT;
    const properties = {};
    const members = names.map((n) => {
        const { type, value } = uniforms[n];
        if (!UNIFORM_GLSL[type]) throw new Error('uniform ' + n + ': use Type.FLOAT4 or Type.MAT4');
        properties[n] = value === undefined ? { type } : { type, value };
        return { name: n, type, count: 1 };
    });
    const records = { blocks: [], samplerTextures: [] };
    let source = '';
    if (names.length) {
        records.blocks.push({ name: MATERIAL_BLOCK, binding: 0, stageFlags: stages, members });
        source += 'layout(std140) uniform ' + MATERIAL_BLOCK + ' {\n' +
                  names.map((n) => '  ' + UNIFORM_GLSL[uniforms[n].type] + ' ' + n + ';\n').join('') + '};\n';
    }
    Object.keys(textures).forEach((n, i) => {
        records.samplerTextures.push({ name: n, binding: i + 1, type: Type.SAMPLER2D, count: 1, stageFlags: stages });
        properties[n] = { type: Type.SAMPLER2D, value: textures[n] };
        source += 'uniform sampler2D ' + n + ';\n';
    });
    return { source, records, properties };
}

// The shader record of one program: `name`, its GLSL ES 3 bodies `vert` and `frag` (the precision line, the
// built-in blocks named in `blocks`, the samplers named in `samplers` and the material's own inputs `own` are
// declared before them), its vertex inputs `attributes` and further record entries `program`.
function shaderRecord({ name, vert, frag, attributes, blocks = [], samplers = [], program = {} }, own) {
    const header = 'precision highp float;\n' + blocks.map(blockSource).join('') + own.source;
    const samplerLines = samplers.map((s) => 'uniform ' + BUILTIN_SAMPLERS[s].type + ' ' + s + ';\n').join('');
    // "#line 1" numbers the game's own first line 1 again: a compile error names the line of `vert` or `frag`,
    // not of the source the engine and this helper assembled around it.
    const sources = { vert: header + '#line 1\n' + vert, frag: header + samplerLines + '#line 1\n' + frag };
    const builtins = { globals: { blocks: [], samplerTextures: [] }, locals: { blocks: [], samplerTextures: [] } };
    blocks.forEach((b) => builtins[BUILTIN_BLOCKS[b].set].blocks.push({ name: b }));
    samplers.forEach((s) => builtins[BUILTIN_SAMPLERS[s].set].samplerTextures.push({ name: s }));
    return Object.assign({
        name, hash: hashOf(sources.vert + '\n' + sources.frag), glsl3: sources, builtins,
        attributes: Object.keys(attributes).map((a) => ({ name: a, format: attributes[a] })),
    }, own.records, program);
}

// An effect of one technique. Its first pass is the program of `name`, `vert`, `frag`, `attributes`, `blocks`,
// `samplers` and `program` (see shaderRecord), with the pass states `pass` (blendState, depthStencilState,
// rasterizerState, priority, phase, ...). `passes` adds passes, each a record of the same entries of its own
// program (`name` included). `uniforms` maps the material's own uniforms to their type and default value, e.g.
// { mainColor: { type: Type.FLOAT4, value: [1, 1, 1, 1] } }; `textures` maps its own 2D textures to the engine
// texture they show until one is set ('white', 'grey', 'black', ...): every pass declares both, and a material
// sets them by name (setPropertyVec4, setPropertyColor, setPropertyTextureBase, ...). `program` entries go to the
// shader record (`descriptors` for the custom pipeline). The effect is registered under `name`.
function createEffect(first) {
    const { name, uniforms = {}, textures = {}, pass = {}, passes = [] } = first;
    const own = materialInputs(uniforms, textures);
    const effect = new jsb.EffectAsset();
    effect._name = name;
    effect._uuid = 'effect:' + name;
    const all = [Object.assign({}, first, { pass })].concat(passes);
    effect.shaders = all.map((p) => shaderRecord(p, own));
    effect.techniques = [{ name: 'default', passes: all.map((p) => Object.assign({ program: p.name,
                                                                                  properties: own.properties },
                                                                                p.pass || {})) }];
    effect.onLoaded();
    return effect;
}

function createMaterial(effect) {
    const material = new jsb.Material();
    material.initialize({ effectAsset: effect });
    return material;
}

// Pass states for 2D: drawn over what is there, blended by its alpha, both faces.
const PASS_2D = {
    blendState: { targets: [{ blend: true, blendSrc: BlendFactor.SRC_ALPHA, blendDst: BlendFactor.ONE_MINUS_SRC_ALPHA,
                              blendSrcAlpha: BlendFactor.ONE, blendDstAlpha: BlendFactor.ONE_MINUS_SRC_ALPHA }] },
    depthStencilState: { depthTest: false, depthWrite: false },
    rasterizerState: { cullMode: CullMode.NONE },
};

// The 2D material the sprites below use: positions in window pixels from the top-left corner, the draw's
// texture times its colour.
function createSpriteMaterial() {
    return createMaterial(createEffect({
        name: 'sprite-2d',
        blocks: ['QZGlobal'],
        samplers: ['qz_spriteTexture'],
        attributes: { a_position: Format.RGB32F, a_texCoord: Format.RG32F, a_color: Format.RGBA32F },
        vert: 'in vec3 a_position;\nin vec2 a_texCoord;\nin vec4 a_color;\nout vec2 v_uv;\nout vec4 v_color;\n' +
              'void main() {\n' +
              '  vec2 clip = a_position.xy * qz_screenSize.zw * 2.0 - 1.0;\n' +
              '  gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);\n' +
              '  v_uv = a_texCoord;\n  v_color = a_color;\n}\n',
        frag: 'in vec2 v_uv;\nin vec4 v_color;\nout vec4 fragColor;\n' +
              'void main() { fragColor = texture(qz_spriteTexture, v_uv) * v_color; }\n',
        pass: PASS_2D,
    }));
}

// ---- meshes and models -------------------------------------------------------------------------------------------

// The engine's primitive box, made here as its native generator makes it: centred on the origin, each face a
// grid of segments with its own vertices (so that the face normals stay sharp), in the order front (+z), right
// (+x), back (-z), left (-x), bottom (-y), top (+y). Counter-clockwise seen from outside.
function boxGeometry({ width = 1, height = 1, length = 1, widthSegments = 1, heightSegments = 1,
                       lengthSegments = 1 } = {}) {
    const hw = width / 2, hh = height / 2, hl = length / 2;
    const corners = [[-hw, -hh, hl], [hw, -hh, hl], [hw, hh, hl], [-hw, hh, hl],
                     [hw, -hh, -hl], [-hw, -hh, -hl], [-hw, hh, -hl], [hw, hh, -hl]];
    // Per face: the corner it starts at, the corner along u and the corner along v, its normal and its tangent.
    const FACES = {
        front: { corners: [2, 3, 1], normal: [0, 0, 1], tangent: [-1, 0, 0, 1] },
        back: { corners: [4, 5, 7], normal: [0, 0, -1], tangent: [-1, 0, 0, 1] },
        top: { corners: [7, 6, 2], normal: [0, 1, 0], tangent: [-1, 0, 0, 1] },
        bottom: { corners: [1, 0, 4], normal: [0, -1, 0], tangent: [-1, 0, 0, 1] },
        right: { corners: [1, 4, 2], normal: [1, 0, 0], tangent: [0, 0, -1, 1] },
        left: { corners: [5, 0, 6], normal: [-1, 0, 0], tangent: [0, 0, 1, 1] },
    };
    const order = [['front', widthSegments, heightSegments], ['right', lengthSegments, heightSegments],
                   ['back', widthSegments, heightSegments], ['left', lengthSegments, heightSegments],
                   ['bottom', widthSegments, lengthSegments], ['top', widthSegments, lengthSegments]];
    const g = { positions: [], normals: [], uvs: [], tangents: [], indices: [],
                minPos: { x: -hw, y: -hh, z: -hl }, maxPos: { x: hw, y: hh, z: hl },
                boundingRadius: Math.sqrt(hw * hw + hh * hh + hl * hl) };
    for (const [name, uSegments, vSegments] of order) {
        const face = FACES[name];
        const [c0, c1, c2] = face.corners.map((c) => corners[c]);
        const base = g.positions.length / 3;
        for (let iy = 0; iy <= vSegments; ++iy) {
            const v = iy / vSegments;
            for (let ix = 0; ix <= uSegments; ++ix) {
                const u = ix / uSegments;
                for (let k = 0; k < 3; ++k) g.positions.push(c0[k] + u * (c1[k] - c0[k]) + v * (c2[k] - c0[k]));
                g.normals.push(...face.normal);
                g.tangents.push(...face.tangent);
                g.uvs.push(u, v);
            }
        }
        for (let iy = 0; iy < vSegments; ++iy) {
            for (let ix = 0; ix < uSegments; ++ix) {
                const a = base + iy * (uSegments + 1) + ix;
                const b = a + uSegments + 1;
                g.indices.push(a, a + 1, b, b, a + 1, b + 1);
            }
        }
    }
    return g;
}

// A model of `mesh`'s first sub-mesh drawn with `material`, placed by `node`, in `scene`.
function createModel(scene, node, mesh, material) {
    const model = new jsb.Model();
    model.node = node;
    model.transform = node;
    model.initSubModel(0, mesh.renderingSubMeshes[0], material);
    model.enabled = true;
    scene.getRenderScene().addModel(model);
    return model;
}

// A camera drawing `scene` into `window` (the game window by default), placed by `node`.
function createCamera(root, scene, { name = 'camera', node, window = root.mainWindow, priority = 0,
                                     projection = Projection.PERSPECTIVE, clearColor = { x: 0, y: 0, z: 0, w: 1 } }) {
    const camera = root.createCamera();
    if (!camera.initialize({ name, node, projection, priority, window })) throw new Error('camera ' + name);
    camera.attachToScene(scene.getRenderScene());
    scene.getRenderScene().addCamera(camera);
    camera.clearFlag = ClearFlag.ALL;
    camera.clearColor = clearColor;
    return camera;
}

// A directional light shining along `direction` ({x, y, z}), made the scene's main light.
function createMainLight(scene, direction) {
    const length = Math.hypot(direction.x, direction.y, direction.z);
    const light = new jsb.DirectionalLight();
    light.direction = { x: direction.x / length, y: direction.y / length, z: direction.z / length };
    scene.getRenderScene().addDirectionalLight(light);
    scene.getRenderScene().setMainLight(light);
    return light;
}

// The rotation by `angle` radians about `axis` ({x, y, z}) as a quaternion [x, y, z, w].
function axisAngle(axis, angle) {
    const length = Math.hypot(axis.x, axis.y, axis.z);
    const s = Math.sin(angle / 2) / length;
    return [axis.x * s, axis.y * s, axis.z * s, Math.cos(angle / 2)];
}

// An off-screen window of width x height pixels: give it to a camera (createCamera's `window`) to draw into a
// picture instead of the game window, and read it back with readPixels.
function createRenderTarget(root, width, height) {
    return root.createWindow({ title: 'off-screen', width, height,
                               renderPassInfo: { colorAttachments: [{ format: Format.RGBA8 }],
                                                 depthStencilAttachment: { format: Format.DEPTH_STENCIL } } });
}

// The pixels an off-screen window holds after its frame: width x height x 4 bytes (RGBA), the top row first.
// The device hands them over bottom row first, as the picture lies in memory.
function readPixels(device, target) {
    const { width, height } = target;
    const bottomUp = new Uint8Array(width * height * RGBA8_BYTES);
    device.copyTextureToBuffers(target.framebuffer.colorTextures[0], [bottomUp],
                                [{ texExtent: { width, height, depth: 1 } }]);
    const rowBytes = width * RGBA8_BYTES;
    const topDown = new Uint8Array(bottomUp.length);
    for (let row = 0; row < height; ++row) {
        topDown.set(bottomUp.subarray(row * rowBytes, (row + 1) * rowBytes), (height - 1 - row) * rowBytes);
    }
    return topDown;
}

// ---- textures ----------------------------------------------------------------------------------------------------

// An RGBA8 texture a script fills with pixels (see upload).
function createTexture(device, width, height) {
    return device.createTexture({ usage: TextureUsage.SAMPLED | TextureUsage.TRANSFER_DST, format: Format.RGBA8,
                                  width, height }, false);
}

// Replaces the whole texture with `pixels`: width x height x 4 bytes, the top row first.
function upload(device, texture, pixels, width, height) {
    device.copyBuffersToTexture([pixels], texture, [{ texExtent: { width, height, depth: 1 } }]);
}

function linearSampler(device) {
    return device.getSampler({ minFilter: Filter.LINEAR, magFilter: Filter.LINEAR,
                               addressU: Address.CLAMP, addressV: Address.CLAMP });
}

// A 2D canvas whose pictures become a texture: draw on `context` (fillRect, fillText, ... each with its
// attribute object), then call update() to hand the pixels to the texture.
class CanvasTexture {
    constructor(device, width, height) {
        this.width = width;
        this.height = height;
        this.context = new jsb.CanvasRenderingContext2D(width, height);
        this.texture = createTexture(device, width, height);
        this.context._setCanvasBufferUpdatedCallback((pixels) => upload(device, this.texture, pixels, width, height));
    }
    update() { this.context.fetchData(); }
}

// ---- 2D sprites through the root's batcher -----------------------------------------------------------------------

// Quads in window pixels, each with its own texture, drawn by the root's 2D batcher over the 3D picture. All
// share one mesh buffer of room for `capacity` quads; the batcher places each quad by its node and writes its
// colour every frame.
class Sprites {
    constructor(root, scene, capacity) {
        this.scene = scene;
        this.batcher = root.getBatcher2D();
        this.material = createSpriteMaterial();
        this.meshBuffer = new n2d.UIMeshBuffer();
        this.meshBuffer.initialize(this.batcher.getDefaultAttribute(), false);
        this.layout = new Uint32Array(MESH_LAYOUT_WORDS);
        this.meshBuffer.syncSharedBufferToNative(this.layout);
        this.vData = new Float32Array(capacity * QUAD_VERTICES * VERTEX_FLOATS);
        this.iData = new Uint16Array(capacity * QUAD_INDICES.length);
        this.meshBuffer.vData = this.vData;
        this.meshBuffer.iData = this.iData;
        this.batcher.syncMeshBuffersToNative(0, [this.meshBuffer]);
        this.count = 0;
        this.capacity = capacity;
    }

    // A sprite of `texture` (drawn with `sampler`) at (x, y), the top-left corner, width x height pixels, tinted
    // by `color` ([r, g, b, a], 0..255). Returns { node, entity, drawInfo, place(x, y) }.
    add({ texture, sampler, x, y, width, height, color = [255, 255, 255, 255] }) {
        if (this.count === this.capacity) throw new Error('no room for another sprite');
        const slot = this.count++;
        const firstVertex = slot * QUAD_VERTICES;
        const vertices = new Float32Array(this.vData.buffer, firstVertex * VERTEX_FLOATS * FLOAT_BYTES,
                                          QUAD_VERTICES * VERTEX_FLOATS);
        const local = new Float32Array(QUAD_VERTICES * VERTEX_FLOATS);
        [[0, 0], [1, 0], [0, 1], [1, 1]].forEach(([u, v], i) => {
            local[i * VERTEX_FLOATS] = u * width;
            local[i * VERTEX_FLOATS + 1] = v * height;
            vertices[i * VERTEX_FLOATS + VERTEX_UV] = u;
            vertices[i * VERTEX_FLOATS + VERTEX_UV + 1] = v;
        });

        const node = activate(new jsb.Node('sprite' + slot));
        node.setParent(this.scene);
        node.setWorldPosition(x, y, 0);
        const entity = new n2d.RenderEntity(RENDER_ENTITY_DYNAMIC);
        entity.node = node;
        const block = new Uint8Array(entity.getEntitySharedBufferForJS());
        block[ENTITY_FLAGS_BYTE] |= ENTITY_ENABLED;
        block.set(color, ENTITY_COLOR_BYTE);

        const drawInfo = new n2d.RenderDrawInfo();
        drawInfo.setRender2dBufferToNative(local);
        drawInfo.vbBuffer = vertices;
        drawInfo.ibBuffer = new Uint16Array(QUAD_INDICES.map((i) => firstVertex + i));
        drawInfo.iDataBuffer = this.iData;
        drawInfo.setMeshBuffer(this.meshBuffer);
        drawInfo.material = this.material;
        drawInfo.texture = texture;
        drawInfo.sampler = sampler;
        drawInfo.stride = VERTEX_FLOATS;
        const attrs = new DataView(drawInfo.getAttrSharedBufferForJS());
        attrs.setUint32(DRAW_INFO_VB_COUNT_OFFSET, QUAD_VERTICES, true);
        attrs.setUint32(DRAW_INFO_DATA_HASH_OFFSET, slot + 1, true); // one batch per sprite: each has its texture
        drawInfo.ibCount = QUAD_INDICES.length;
        drawInfo.vertDirty = true;
        entity.addDynamicRenderDrawInfo(drawInfo);

        this.layout[MESH_LAYOUT_BYTES_USED] = this.count * QUAD_VERTICES * VERTEX_FLOATS * FLOAT_BYTES;
        this.layout[MESH_LAYOUT_VERTICES_USED] = this.count * QUAD_VERTICES;
        this.batcher.syncRootNodesToNative([this.scene]);
        return { node, entity, drawInfo, place: (px, py) => node.setWorldPosition(px, py, 0) };
    }
}

exports.Format = Format;
// The shared blocks' numbers, so that a copy of this file can be held against the engine it runs on.
exports.SHARED_LAYOUT = { NODE_ACTIVE_FLAGS_BYTE, NODE_ACTIVE_IN_HIERARCHY, ENTITY_COLOR_BYTE, ENTITY_FLAGS_BYTE,
                          ENTITY_ENABLED, RENDER_ENTITY_DYNAMIC, DRAW_INFO_VB_COUNT_OFFSET, DRAW_INFO_DATA_HASH_OFFSET,
                          MESH_LAYOUT_WORDS, MESH_LAYOUT_BYTES_USED, MESH_LAYOUT_VERTICES_USED, VERTEX_FLOATS,
                          VERTEX_UV };
exports.TextureUsage = TextureUsage;
exports.Filter = Filter;
exports.Address = Address;
exports.BlendFactor = BlendFactor;
exports.CullMode = CullMode;
exports.ClearFlag = ClearFlag;
exports.Projection = Projection;
exports.Type = Type;
exports.ShaderStage = ShaderStage;
exports.start = start;
exports.activate = activate;
exports.createScene = createScene;
exports.run = run;
exports.followWindowSize = followWindowSize;
exports.BUILTIN_BLOCKS = BUILTIN_BLOCKS;
exports.blockSource = blockSource;
exports.createEffect = createEffect;
exports.createMaterial = createMaterial;
exports.PASS_2D = PASS_2D;
exports.createSpriteMaterial = createSpriteMaterial;
exports.boxGeometry = boxGeometry;
exports.createModel = createModel;
exports.createCamera = createCamera;
exports.createMainLight = createMainLight;
exports.axisAngle = axisAngle;
exports.createRenderTarget = createRenderTarget;
exports.readPixels = readPixels;
exports.createTexture = createTexture;
exports.upload = upload;
exports.linearSampler = linearSampler;
exports.CanvasTexture = CanvasTexture;
exports.Sprites = Sprites;
