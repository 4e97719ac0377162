// The deferred pipeline: the models write their colour and normal into the G-buffer, then one full-screen pass
// lights every pixel of it with the main light and the point lights, bloom makes what is brighter than white
// glow, and a last pass copies the result onto the window. A plane, a tilted quad and a glowing patch, seen from
// straight above. engine.js (copied from game/) holds the set-up.
const engine = requireModule('engine.js');
const FULL_SCREEN = { a_position: engine.Format.RG32F, a_texCoord: engine.Format.RG32F };
const NO_DEPTH = { depthStencilState: { depthTest: false, depthWrite: false } };
const QUAD_VS = `in vec2 a_position;
in vec2 a_texCoord;
out vec2 v_uv;
out vec2 v_ndc;
void main() { v_uv = a_texCoord; v_ndc = a_position; gl_Position = vec4(a_position, 0.0, 1.0); }`;
function sampler(name, binding) {
    return { name, binding, type: engine.Type.SAMPLER2D, count: 1, stageFlags: engine.ShaderStage.FRAGMENT };
}

// 1. The pipeline's own effects, registered under the names it looks for before it starts. The lighting pass
// reads the G-buffer ('gbuffer_albedoMap', 'gbuffer_normalMap', 'gbuffer_emissiveMap' and 'depth_stencil')
// and the lights: the main light from the QZCamera block, the point lights from the deferred QZForwardLight
// block, ten of each member, the count in qz_lightDir[0].w. It is the G-buffer pass's second subpass: it writes
// the G-buffer back as it read it (outputs 0 to 2) and the lit colour to output 3.
const AMBIENT = 0.2;
engine.createEffect({
    name: 'pipeline/deferred-lighting', attributes: FULL_SCREEN, vert: QUAD_VS, blocks: ['QZCamera'], pass: NO_DEPTH,
    program: { samplerTextures: [sampler('gbuffer_albedoMap', 0), sampler('gbuffer_normalMap', 1),
                                 sampler('gbuffer_emissiveMap', 2), sampler('depth_stencil', 3)],
               builtins: { globals: { blocks: [{ name: 'QZCamera' }] },
                           locals: { blocks: [{ name: 'QZForwardLight' }] } } },
    frag: `layout(std140) uniform QZForwardLight {
  highp vec4 qz_lightPos[10]; highp vec4 qz_lightColor[10]; highp vec4 qz_lightSizeRangeAngle[10];
  highp vec4 qz_lightDir[10]; highp vec4 qz_lightBoundingSizeVS[10];
};
uniform sampler2D gbuffer_albedoMap;
uniform sampler2D gbuffer_normalMap;
uniform sampler2D gbuffer_emissiveMap;
uniform sampler2D depth_stencil;
in vec2 v_uv;
in vec2 v_ndc;
layout(location = 0) out vec4 o_albedo;
layout(location = 1) out vec4 o_normal;
layout(location = 2) out vec4 o_emissive;
layout(location = 3) out vec4 fragColor;
void main() {
  o_albedo = texture(gbuffer_albedoMap, v_uv);
  o_normal = texture(gbuffer_normalMap, v_uv);
  o_emissive = texture(gbuffer_emissiveMap, v_uv);
  // The pixel's world position, from its depth through the camera's inverse view-projection.
  vec4 world = qz_matViewProjInv * vec4(v_ndc, texture(depth_stencil, v_uv).r * 2.0 - 1.0, 1.0);
  vec3 p = world.xyz / world.w;
  vec3 n = normalize(o_normal.xyz);
  vec3 lit = vec3(${AMBIENT}) + qz_mainLitColor.rgb * max(dot(n, -qz_mainLitDir.xyz), 0.0);
  int count = int(qz_lightDir[0].w);
  for (int i = 0; i < 10; ++i) {
    if (i >= count) break;
    vec3 l = qz_lightPos[i].xyz - p;
    float reach = clamp(1.0 - length(l) / qz_lightSizeRangeAngle[i].y, 0.0, 1.0);
    lit += qz_lightColor[i].rgb * reach * max(dot(n, normalize(l)), 0.0);
  }
  fragColor = vec4(o_albedo.rgb * lit + o_emissive.rgb, 1.0);
}`,
});
engine.createEffect({
    name: 'pipeline/post-process', attributes: FULL_SCREEN, vert: QUAD_VS, pass: NO_DEPTH,
    program: { samplerTextures: [sampler('outputResultMap', 0)] },
    frag: `uniform sampler2D outputResultMap;
in vec2 v_uv;
in vec2 v_ndc;
out vec4 fragColor;
void main() { fragColor = vec4(texture(outputResultMap, v_uv).rgb, 1.0); }`,
});

// 2. Bloom: "pipeline/bloom", eight passes that the bloom stage takes by their place. Pass 0 keeps what is brighter
// than the threshold (bloomParams.z), at half the size; passes 1 and 2 halve the picture again and double it
// back, one linear tap a pixel (4 to 7 do the same for further iterations); pass 3 adds the result, times the
// intensity (bloomParams.w), to the lit colour.
const BLOOM_BLOCK = [{ name: 'BloomUBO', binding: 0, stageFlags: engine.ShaderStage.FRAGMENT,
                       members: [{ name: 'bloomParams', type: engine.Type.FLOAT4, count: 1 }] }];
function bloomPass(name, body, combine = false) {
    const samplers = [sampler('inputTexture', 1)].concat(combine ? [sampler('bloomTexture', 2)] : []);
    return { name, attributes: FULL_SCREEN, vert: QUAD_VS, pass: NO_DEPTH,
             program: { blocks: BLOOM_BLOCK, samplerTextures: samplers },
             frag: `layout(std140) uniform BloomUBO { highp vec4 bloomParams; };
uniform sampler2D inputTexture;
${combine ? 'uniform sampler2D bloomTexture;' : ''}
in vec2 v_uv;
in vec2 v_ndc;
out vec4 fragColor;
void main() { ${body} }` };
}
const scale = (name) => bloomPass(name, 'fragColor = vec4(texture(inputTexture, v_uv).rgb, 1.0);');
// The lit colour is read at the camera's place in it (v_uv); the bloom's own pictures cover the camera's area.
const COMBINE = `vec3 glow = texture(bloomTexture, v_ndc * 0.5 + 0.5).rgb;
  fragColor = vec4(texture(inputTexture, v_uv).rgb + glow * bloomParams.w, 1.0);`;
engine.createEffect(Object.assign(
    bloomPass('pipeline/bloom', 'fragColor = vec4(max(texture(inputTexture, v_uv).rgb - bloomParams.z, 0.0), 1.0);'),
    { passes: [scale('bloom-down'), scale('bloom-up'), bloomPass('bloom-combine', COMBINE, true),
               scale('bloom-down-2'), scale('bloom-up-2'), scale('bloom-down-3'), scale('bloom-up-3')] }));

// 3. The device, the root and the deferred pipeline in place of the forward one; bloom on, at its defaults.
const { root, pipeline } = engine.start({ deferred: true });
engine.followWindowSize(root);
pipeline.bloomEnabled = true;
const bloom = pipeline.getRenderstageByName('BloomStage');
bloom.threshold = 1; // what the lit colour holds above 1 glows
bloom.intensity = 0.8;
bloom.iterations = 2; // halvings after the prefilter's

// 4. What the models draw: their surface, not its lighting. Outputs 0 to 2 are the G-buffer's albedo, normal and
// emissive targets.
function surface(name, albedo, emissive) {
    return engine.createMaterial(engine.createEffect({
        name, blocks: ['QZCamera', 'QZLocal'],
        attributes: { a_position: engine.Format.RGB32F, a_normal: engine.Format.RGB32F },
        uniforms: { albedo: { type: engine.Type.FLOAT4, value: albedo },
                    emissive: { type: engine.Type.FLOAT4, value: emissive } },
        vert: `in vec3 a_position;
in vec3 a_normal;
out vec3 v_normal;
void main() {
  v_normal = mat3(qz_matWorldIT) * a_normal;
  gl_Position = qz_matViewProj * qz_matWorld * vec4(a_position, 1.0);
}`,
        frag: `in vec3 v_normal;
layout(location = 0) out vec4 o_albedo;
layout(location = 1) out vec4 o_normal;
layout(location = 2) out vec4 o_emissive;
void main() {
  o_albedo = vec4(albedo.rgb, 1.0);
  o_normal = vec4(normalize(v_normal), 1.0);
  o_emissive = vec4(emissive.rgb, 1.0);
}`,
    }));
}

// 5. A grey plane of 8 units, an orange quad of one unit above it, turned 0.6 radians about z, and a small patch
// that glows: its emissive colour 4 is past what the window shows, so bloom spreads it.
const scene = engine.createScene('deferred');
function square(name, half, albedo, at, turn, emissive = [0, 0, 0, 1]) {
    const mesh = jsb.MeshUtils.createMesh({ positions: [-half, 0, -half, -half, 0, half, half, 0, half, half, 0, -half],
                                            normals: [0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0],
                                            indices: [0, 1, 2, 0, 2, 3] });
    const node = engine.activate(new jsb.Node(name));
    node.setParent(scene);
    node.setWorldPosition(at.x, at.y, at.z);
    node.setWorldRotation(...engine.axisAngle({ x: 0, y: 0, z: 1 }, turn));
    const model = engine.createModel(scene, node, mesh, surface(name, albedo, emissive));
    model.createBoundingShape({ x: -half, y: -0.01, z: -half }, { x: half, y: 0.01, z: half });
}
square('plane', 4, [0.8, 0.8, 0.8, 1], { x: 0, y: 0, z: 0 }, 0);
square('quad', 0.5, [0.9, 0.5, 0.2, 1], { x: -0.7, y: 0.3, z: -0.2 }, 0.6);
square('patch', 0.1537, [0, 0, 0, 1], { x: 1.3, y: 0.05, z: -0.8 }, 0, [4, 4, 4, 1]);

// 6. The lights: the main light, shining down and to +x, and a point light half a unit above the plane.
const sun = engine.createMainLight(scene, { x: 0.5, y: -1, z: 0 });
sun.color = { x: 0.6, y: 0.6, z: 0.6 };
// The point light comes from top-down.js, shipped beside main.js and shared with the lights page.
const topDown = requireModule('top-down.js');
const bulb = topDown.pointLight(scene, { x: 0.4, y: 0.5, z: 0.3 }, 1.6, { x: 1, y: 0.6, z: 0.2 });

// 7. A camera straight above, looking down, orthographic: 150 window pixels a unit (top-down.js).
const camera = topDown.camera(engine, root, scene);

topDown.run(engine, root, 'drew the plane, the quad and the glowing patch, lit in one pass');
