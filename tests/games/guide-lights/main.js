// Shadows and additional lights: a box over a plane, seen from straight above, lit by the main light, whose shadow
// map darkens the plane where the box hides it, and by a point light, whose additive pass brightens what lies
// within its range. engine.js (copied from game/) holds the set-up.
const engine = requireModule('engine.js');
const { root, pipeline } = engine.start();
engine.followWindowSize(root);

// 1. Shadow maps on for the pipeline: each light that casts shadows renders the casters' depth into a map.
const shadows = new jsb.ShadowsInfo();
shadows.enabled = true;
shadows.type = 1; // shadow maps (0: planar shadows)
shadows.shadowMapSize = 2048;
shadows.activate(pipeline.pipelineSceneData.shadows);

// 2. The effects. A material's passes each belong to a phase: the base pass ('default') draws the object once
// with the main light; 'shadow-caster' writes its depth along the light into the light's map; 'forward-add' is
// drawn once more for each additional light that reaches it, added onto the base pass.
const CASTER = { blocks: ['QZShadow', 'QZLocal'], attributes: { a_position: engine.Format.RGB32F },
                 vert: `in vec3 a_position;
out float v_depth;
void main() {
  vec4 clip = qz_matLightViewProj * qz_matWorld * vec4(a_position, 1.0);
  v_depth = clip.z / clip.w * 0.5 + 0.5;
  gl_Position = clip;
}`,
                 frag: `in float v_depth;
out vec4 fragColor;
void main() { fragColor = vec4(v_depth, 0.0, 0.0, 1.0); }` };
const WORLD_VS = `in vec3 a_position;
in vec3 a_normal;
out vec3 v_world;
out vec3 v_normal;
void main() {
  vec4 world = qz_matWorld * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = mat3(qz_matWorldIT) * a_normal;
  gl_Position = qz_matViewProj * world;
}`;
const NORMALS = { a_position: engine.Format.RGB32F, a_normal: engine.Format.RGB32F };
const ADDED = { phase: 'forward-add', depthStencilState: { depthFunc: 3 /* less or equal */, depthWrite: false },
                blendState: { targets: [{ blend: true, blendSrc: engine.BlendFactor.ONE,
                                          blendDst: engine.BlendFactor.ONE }] } };
function litMaterial(name, albedo) {
    return engine.createMaterial(engine.createEffect({
        name, attributes: NORMALS, vert: WORLD_VS,
        blocks: ['QZCamera', 'QZShadow', 'QZLocal'], samplers: ['qz_shadowMap'],
        uniforms: { albedo: { type: engine.Type.FLOAT4, value: albedo } },
        // The main light's share, none where the map holds something nearer to the light.
        frag: `in vec3 v_world;
in vec3 v_normal;
out vec4 fragColor;
void main() {
  vec4 clip = qz_matLightViewProj * vec4(v_world, 1.0);
  vec3 map = clip.xyz / clip.w * 0.5 + 0.5;
  float shadowed = map.z - 0.002 > texture(qz_shadowMap, map.xy).r ? 1.0 : 0.0;
  float lit = max(dot(normalize(v_normal), -qz_mainLitDir.xyz), 0.0) * (1.0 - shadowed);
  fragColor = vec4(albedo.rgb * (0.3 + 0.7 * lit), 1.0);
}`,
        // Each additional light: its colour, falling off to nothing at its range.
        passes: [{ name: name + '-add', blocks: ['QZCamera', 'QZLocal', 'QZForwardLight'], attributes: NORMALS,
                   vert: WORLD_VS, pass: ADDED, frag: `in vec3 v_world;
in vec3 v_normal;
out vec4 fragColor;
void main() {
  float reach = max(0.0, 1.0 - length(v_world - qz_lightPos.xyz) / qz_lightSizeRangeAngle.y);
  fragColor = vec4(qz_lightColor.rgb * albedo.rgb * 0.6 * reach, 1.0);
}` }, Object.assign({ name: name + '-caster', pass: { phase: 'shadow-caster' } }, CASTER)],
    }));
}

// 3. A plane of 8 units and a unit box floating above it.
const scene = engine.createScene('lights');
function place(name, mesh, material, at, half, castShadow) {
    const node = engine.activate(new jsb.Node(name));
    node.setParent(scene);
    node.setWorldPosition(at.x, at.y, at.z);
    const model = engine.createModel(scene, node, mesh, material);
    model.createBoundingShape({ x: -half.x, y: -half.y, z: -half.z }, half); // what the light's map must cover
    model.castShadow = castShadow;
}
const planeMesh = jsb.MeshUtils.createMesh({ positions: [-4, 0, -4, -4, 0, 4, 4, 0, 4, 4, 0, -4],
                                             normals: [0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0],
                                             indices: [0, 1, 2, 0, 2, 3] });
place('plane', planeMesh, litMaterial('lit-plane', [0.9, 0.9, 0.9, 1]), { x: 0, y: 0, z: 0 },
      { x: 4, y: 0, z: 4 }, false);
// Its edges a quarter of a window pixel off the pixel grid, so that no pixel centre lies on an edge.
const QUARTER_PIXEL = 1 / 600;
place('box', jsb.MeshUtils.createMesh(engine.boxGeometry()), litMaterial('lit-box', [0.9, 0.5, 0.2, 1]),
      { x: -0.5 + QUARTER_PIXEL, y: 1, z: QUARTER_PIXEL }, { x: 0.5, y: 0.5, z: 0.5 }, true);

// 4. The main light shines down and to +x. Its shadow map covers a fixed area (shadowOrthoSize units either side
// of the light's node, which looks along the light) from shadowNear to shadowFar along it.
const sun = engine.createMainLight(scene, { x: 0.5, y: -1, z: 0 });
const sunNode = new jsb.Node('sun');
sunNode.setWorldPosition(-4, 8, 0); // 8 units back along the light from the origin
sunNode.lookAt({ x: 0, y: 0, z: 0 });
sun.node = sunNode;
sun.shadowEnabled = true;
sun.shadowFixedArea = true;
sun.shadowOrthoSize = 4;
sun.shadowNear = 0.1;
sun.shadowFar = 20;

// 5. An additional light: a point light one unit above the plane, reaching 1.5 units, drawn by 'forward-add'
// (top-down.js, shipped beside main.js and shared with the deferred page, makes it).
const topDown = requireModule('top-down.js');
const bulb = topDown.pointLight(scene, { x: 1, y: 1, z: 0.5 }, 1.5, { x: 1, y: 0.8, z: 0.4 });

// 6. A camera straight above, looking down, orthographic: 150 window pixels a unit (top-down.js).
const camera = topDown.camera(engine, root, scene);

topDown.run(engine, root, 'drew the shadow and the point light');
