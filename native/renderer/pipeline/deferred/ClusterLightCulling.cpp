/*
 * Sorts a camera's lights into a grid of view-space boxes with compute shaders, giving each box a
 * list of at most 100 lights found to reach it. The CPU side picks the lights that touch the
 * frustum and packs them into float records. One frame graph pass then builds the boxes if the
 * projection changed and zeroes a shared counter, and a second tests lights against boxes and
 * writes an index list plus a grid of offsets and counts. The passes hand buffers over through the
 * graph's name table. Until initialization has completed, the per-frame call does nothing.
 */
#include "renderer/pipeline/deferred/ClusterLightCulling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "base/Log.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "geometry/Sphere.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderPipeline.h"

namespace qz::pipeline {

namespace {

// Both passes look their buffers up under these handles, so a buffer published by the first pass
// is found by the second only through the same entry.
struct Names {
    framegraph::NameHandle buildPass = framegraph::intern("clusterBuildPass");
    framegraph::NameHandle cullingPass = framegraph::intern("clusterCullingPass");
    framegraph::NameHandle clusterBuffer = framegraph::intern("clusterBuffer");
    framegraph::NameHandle globalIndexBuffer = framegraph::intern("globalIndexBuffer");
    framegraph::NameHandle lightBuffer = framegraph::intern("clusterLightBuffer");
    framegraph::NameHandle lightGridBuffer = framegraph::intern("lightGridBuffer");
    framegraph::NameHandle lightIndexBuffer = framegraph::intern("lightIndexBuffer");
};
// The function-local static interns the names once, on the first call; later calls return the same
// object.
const Names &names() {
    static const Names n;
    return n;
}

// The texts of the OpenGL ES device bind by layout binding alone; the others also name the set.
bool esForm(gfx::API api) { return api == gfx::API::GLES3; }

// printf-style with every "%d" taking the same value, of whatever length the text ends up.
std::string formatWith(const char *text, uint32_t value) {
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        // Reading p[1] is fine at the last character, where it is the terminator. With value 4,
        // "local_size_z=%d" becomes "local_size_z=4"; a percent sign not followed by d is copied
        // unchanged.
        if (p[0] == '%' && p[1] == 'd') {
            out += std::to_string(value);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Under std140 the members start at bytes 0, 16, 32 and 96, 160 bytes in all. updateConstants
// fills floats 0, 4, 8 and 24 to match, and makeProgram lists the same members, so a change here
// has to be made in all three places.
constexpr const char *kConstBlockBody =
    "    vec4 qz_nearFar;\n"
    "    vec4 qz_viewPort;\n"
    "    mat4 qz_matView;\n"
    "    mat4 qz_matProjInv;\n"
    "};\n";

// The compute sources' constant block at binding 0 and their storage buffers from binding 1 on, in the API's form.
std::string declarations(gfx::API api, std::initializer_list<const char *> buffers) {
    const bool es = esForm(api);
    std::string text = es ? "layout(std140)" : "layout(set=0, binding=0, std140)";
    text += " uniform QZConst {\n";
    text += kConstBlockBody;
    // Buffers are numbered by their position in the list, the first getting 1. The resource lists
    // in initialize and the bindBuffer calls use these numbers as literals, so reordering a list
    // means renumbering both.
    uint32_t binding = 1;
    for (const char *buffer : buffers) {
        text += es ? "layout(std430, binding=" : "layout(set=0, binding=";
        text += std::to_string(binding++);
        text += es ? ") " : ", std430) ";
        text += buffer;
    }
    return text;
}

// Each invocation computes one box. Cell (3, 2, 1) has index 1*128 + 2*16 + 3 = 163. Two opposite
// tile corners are unprojected at depth 1 and scaled along their eye rays to the slice's near and
// far planes; the box is the minimum and maximum of those four points. Slice depths grow
// geometrically: with near 1 and far 1000, slice 8 starts at 1000^(8/24) = 10 and slice 16 at 100.
// They are negative because the eye looks down -z.
constexpr const char *kBuildBody = R"(
vec4 screen2Eye(vec4 coord) {
    vec3 ndc = vec3(2.0 * (coord.x - qz_viewPort.x) / qz_viewPort.z - 1.0,
                    2.0 * (coord.y - qz_viewPort.y) / qz_viewPort.w - 1.0,
                    2.0 * coord.z - 1.0);
    vec4 eye = qz_matProjInv * vec4(ndc, 1.0);
    return eye / eye.w;
}

layout(local_size_x=16, local_size_y=8, local_size_z=%d) in;
void main() {
    uint clusterIndex = gl_GlobalInvocationID.z * gl_WorkGroupSize.x * gl_WorkGroupSize.y +
                        gl_GlobalInvocationID.y * gl_WorkGroupSize.x + gl_GlobalInvocationID.x;
    float clusterSizeX = ceil(qz_viewPort.z / float(CLUSTERS_X));
    float clusterSizeY = ceil(qz_viewPort.w / float(CLUSTERS_Y));
    vec4 minScreen = vec4(vec2(gl_GlobalInvocationID.xy) * vec2(clusterSizeX, clusterSizeY), 1.0, 1.0);
    vec4 maxScreen = vec4(vec2(gl_GlobalInvocationID.xy + uvec2(1, 1)) * vec2(clusterSizeX, clusterSizeY), 1.0, 1.0);
    vec3 minEye = screen2Eye(minScreen).xyz;
    vec3 maxEye = screen2Eye(maxScreen).xyz;
    float clusterNear = -qz_nearFar.x * pow(qz_nearFar.y / qz_nearFar.x, float(gl_GlobalInvocationID.z) / 24.0);
    float clusterFar = -qz_nearFar.x * pow(qz_nearFar.y / qz_nearFar.x, float(gl_GlobalInvocationID.z + 1u) / 24.0);
    vec3 minNear = minEye * clusterNear / minEye.z;
    vec3 minFar = minEye * clusterFar / minEye.z;
    vec3 maxNear = maxEye * clusterNear / maxEye.z;
    vec3 maxFar = maxEye * clusterFar / maxEye.z;
    vec3 minBounds = min(min(minNear, minFar), min(maxNear, maxFar));
    vec3 maxBounds = max(max(minNear, minFar), max(maxNear, maxFar));
    b_clusters[2u * clusterIndex + 0u] = vec4(minBounds, 1.0);
    b_clusters[2u * clusterIndex + 1u] = vec4(maxBounds, 1.0);
}
)";

// Lights go through shared memory in batches of one per invocation: each invocation moves one
// light to view space, then all of them test the whole batch. With depth 4 a batch is 512, so 600
// lights take rounds of 512 and 88. The first barrier makes the batch complete before testing, the
// one ending the loop body keeps the next batch from overwriting lights still being tested. Hits
// past 100 are dropped for that cluster. atomicAdd reserves a contiguous range of the index list,
// and the grid stores its offset and count.
constexpr const char *kCullingBody = R"(
struct QZLight {
    vec4 qz_lightPos;
    vec4 qz_lightColor;
    vec4 qz_lightSizeRangeAngle;
    vec4 qz_lightDir;
};
uint qzLightCount() { return uint(b_qzLights[3].w); }
QZLight getQZLight(uint index) {
    QZLight light;
    light.qz_lightPos = b_qzLights[4u * index + 0u];
    light.qz_lightColor = b_qzLights[4u * index + 1u];
    light.qz_lightSizeRangeAngle = b_qzLights[4u * index + 2u];
    light.qz_lightDir = b_qzLights[4u * index + 3u];
    return light;
}
struct Cluster {
    vec3 minBounds;
    vec3 maxBounds;
};
struct LightGrid {
    uint offset;
    uint qzLights;
};
Cluster getCluster(uint index) {
    Cluster cluster;
    cluster.minBounds = b_clusters[2u * index + 0u].xyz;
    cluster.maxBounds = b_clusters[2u * index + 1u].xyz;
    return cluster;
}
bool qzLightIntersectsCluster(QZLight light, Cluster cluster) {
    if (light.qz_lightPos.w > 0.0) {
        vec3 halfExtents = (cluster.maxBounds - cluster.minBounds) * 0.5;
        vec3 center = (cluster.minBounds + cluster.maxBounds) * 0.5;
        float sphereRadius = sqrt(dot(halfExtents, halfExtents));
        light.qz_lightDir = ((qz_matView * vec4(light.qz_lightDir.xyz, 1.0)) - (qz_matView * vec4(0.0, 0.0, 0.0, 1.0)));
        light.qz_lightDir.xyz = normalize(light.qz_lightDir.xyz);
        vec3 v = center - light.qz_lightPos.xyz;
        float lenSq = dot(v, v);
        float v1Len = dot(v, light.qz_lightDir.xyz);
        float cosAngle = light.qz_lightSizeRangeAngle.z;
        float sinAngle = sqrt(1.0 - cosAngle * cosAngle);
        float distanceClosestPoint = cosAngle * sqrt(lenSq - v1Len * v1Len) - v1Len * sinAngle;
        bool angleCull = distanceClosestPoint > sphereRadius;
        bool frontCull = v1Len > sphereRadius + light.qz_lightSizeRangeAngle.y;
        bool backCull = v1Len < -sphereRadius;
        return !(angleCull || frontCull || backCull);
    }
    vec3 closest = max(cluster.minBounds, min(light.qz_lightPos.xyz, cluster.maxBounds));
    vec3 dist = closest - light.qz_lightPos.xyz;
    return dot(dist, dist) <= (light.qz_lightSizeRangeAngle.y * light.qz_lightSizeRangeAngle.y);
}

shared QZLight lights[(16 * 8 * %d)];
layout(local_size_x = 16, local_size_y = 8, local_size_z = %d) in;
void main() {
    uint visibleLights[100];
    uint visibleCount = 0u;
    uint clusterIndex = gl_GlobalInvocationID.z * gl_WorkGroupSize.x * gl_WorkGroupSize.y +
                        gl_GlobalInvocationID.y * gl_WorkGroupSize.x + gl_GlobalInvocationID.x;
    Cluster cluster = getCluster(clusterIndex);
    uint lightCount = qzLightCount();
    uint lightOffset = 0u;
    while (lightOffset < lightCount) {
        uint batchSize = min(gl_WorkGroupSize.x * gl_WorkGroupSize.y * gl_WorkGroupSize.z, lightCount - lightOffset);
        if (uint(gl_LocalInvocationIndex) < batchSize) {
            uint lightIndex = lightOffset + gl_LocalInvocationIndex;
            QZLight light = getQZLight(lightIndex);
            light.qz_lightPos.xyz = (qz_matView * vec4(light.qz_lightPos.xyz, 1.0)).xyz;
            lights[gl_LocalInvocationIndex] = light;
        }
        barrier();
        for (uint i = 0u; i < batchSize; i++) {
            if (visibleCount < 100u && qzLightIntersectsCluster(lights[i], cluster)) {
                visibleLights[visibleCount] = lightOffset + i;
                visibleCount++;
            }
        }
        lightOffset += batchSize;
        barrier();
    }
    barrier();
    uint offset = atomicAdd(b_globalIndex[0], visibleCount);
    for (uint i = 0u; i < visibleCount; i++) {
        b_clusterLightIndices[offset + i] = visibleLights[i];
    }
    b_clusterLightGrid[clusterIndex] = uvec4(offset, visibleCount, 0, 0);
}
)";

// The radius is the light's range, so a light positioned outside the frustum is kept when its
// reach extends into it.
bool sphereReaches(const Vec3 &position, float range, const geometry::Frustum &frustum) {
    return geometry::Sphere(position.x, position.y, position.z, range).intersect(frustum);
}

// The tolerance is relative, with a floor of 1 so that entries near zero are compared absolutely:
// 1000 against 1000.0005 counts as equal (limit about 0.001), 0 against 0.00001 as different
// (limit 0.000001).
bool projectionDiffers(const Mat4 &a, const Mat4 &b) {
    for (size_t i = 0; i < 16; ++i) {
        const float x = a.m[i];
        const float y = b.m[i];
        // Infinity minus infinity is NaN, which would fail the comparison below and pass as equal,
        // so an infinite entry counts as a difference.
        if (std::isinf(x) || std::isinf(y)) return true;
        if (std::abs(x - y) > std::max({std::abs(x), std::abs(y), 1.0F}) * 0.000001F) return true;
    }
    return false;
}

} // namespace

// Replaces the contents of `out` with pointers into the view's light array, so they are valid only
// as long as that array is. The order of the view is kept, and once `limit` lights are taken the
// rest are not looked at.
void collectVisibleLights(const render::FrameView &view, const render::CameraRecord &camera,
                          std::vector<const render::LightRecord *> &out, size_t limit) {
    out.clear();
    if (camera.frustum == nullptr) return;
    const geometry::Frustum &frustum = *camera.frustum;
    // A camera's lights are a contiguous run of the view's array, beginning at firstLight.
    const render::LightRecord *lights = view.getLights().data() + camera.firstLight;
    for (uint32_t i = 0; i < camera.lightCount && out.size() < limit; ++i) {
        const render::LightRecord &light = lights[i];
        switch (light.kind) {
            case render::LightKind::SPHERE:
            case render::LightKind::SPOT:
            case render::LightKind::POINT:
                if (sphereReaches(light.position, light.range, frustum)) out.push_back(&light);
                break;
            case render::LightKind::RANGED_DIRECTIONAL:
                if (light.bounds.overlapsFrustum(frustum)) out.push_back(&light);
                break;
            // Other kinds are left out of the clusters and do not use up the limit.
            default: break;
        }
    }
}

// Calling names() here interns the handles at construction instead of during the first frame with
// lights.
ClusterLightCulling::ClusterLightCulling(RenderPipeline *pipeline) : _pipeline(pipeline) { (void)names(); }

ClusterLightCulling::~ClusterLightCulling() { destroy(); }

// Takes the deepest work group that fits both limits, since deeper groups mean fewer of them to
// dispatch. At 64 bytes a light record, depth 4 needs 512 invocations and 32768 bytes of shared
// memory, depth 2 needs 256 and 16384. If neither fits, the result is 1 without a further test.
uint32_t ClusterLightCulling::workGroupDepthFor(const gfx::DeviceCaps &caps) {
    // The culling program keeps one light record per invocation in shared memory: a depth the invocation limit
    // allows may still want more of it than the device has.
    const uint32_t invocations = caps.maxComputeWorkGroupInvocations;
    const uint32_t shared = caps.maxComputeSharedMemorySize;
    for (uint32_t z : {4U, 2U}) {
        if (invocations >= CLUSTERS_X * CLUSTERS_Y * z && shared >= CLUSTERS_X * CLUSTERS_Y * z * LIGHT_STRIDE) return z;
    }
    return 1;
}

// The two defines only set the tile size; the body spells its local size out as 16 by 8. Both have
// to change together, because a work group spans the whole screen grid in x and y.
std::string ClusterLightCulling::buildSource(gfx::API api, uint32_t workGroupZ) {
    if (static_cast<uint32_t>(api) == 1) return {}; // OpenGL ES 2 has no compute shaders
    const std::string text = "#define CLUSTERS_X 16\n#define CLUSTERS_Y 8\nprecision highp float;\n" +
                             declarations(api, {"buffer b_clustersBuffer { vec4 b_clusters[]; };\n"});
    return text + formatWith(kBuildBody, workGroupZ);
}

// Zeroes the counter from which the culling shader reserves ranges of the index list. Without
// this, offsets would continue from the previous run and move past the end of the list.
std::string ClusterLightCulling::resetSource(gfx::API api) {
    if (static_cast<uint32_t>(api) == 1) return {}; // OpenGL ES 2 has no compute shaders
    return "layout(std430, binding = 0) buffer b_globalIndexBuffer { uint b_globalIndex[]; };\n"
           "layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;\n"
           "void main() {\n"
           "    if (gl_GlobalInvocationID.x == 0u) {\n"
           "        b_globalIndex[0] = 0u;\n"
           "    }\n"
           "}\n";
}

// The buffer order here fixes bindings 1 to 5. The depth goes into the body twice, as the local
// size and as the length of the shared light array, which must hold one light per invocation.
std::string ClusterLightCulling::cullingSource(gfx::API api, uint32_t workGroupZ) {
    if (static_cast<uint32_t>(api) == 1) return {}; // OpenGL ES 2 has no compute shaders
    const std::string text = "precision highp float;\n" +
                             declarations(api, {
                                 "readonly buffer b_qzLightsBuffer { vec4 b_qzLights[]; };\n",
                                 "buffer b_clusterLightIndicesBuffer { uint b_clusterLightIndices[]; };\n",
                                 "buffer b_clusterLightGridBuffer { uvec4 b_clusterLightGrid[]; };\n",
                                 "buffer b_clustersBuffer { vec4 b_clusters[]; };\n",
                                 "buffer b_globalIndexBuffer { uint b_globalIndex[]; };\n",
                             });
    return text + formatWith(kCullingBody, workGroupZ);
}

// Creates the GPU objects that do not depend on a camera. Without a device or compute support it
// returns before `_initialized` is set, and clusterLightCulling then adds no passes.
void ClusterLightCulling::initialize(gfx::Device *device) {
    _device = device;
    if (device == nullptr || !device->hasFeature(gfx::Feature::COMPUTE_SHADER)) return;

    _workGroupZ = workGroupDepthFor(device->getCapabilities());
    if (Log::enabled(LogLevel::LEVEL_INFO)) {
        QZ_LOGI(" work group size: %dx%dx%d", static_cast<int>(CLUSTERS_X), static_cast<int>(CLUSTERS_Y),
                static_cast<int>(_workGroupZ));
    }
    // Host-visible memory, because updateConstants writes it from the CPU.
    _constantsBuffer = device->createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM,
                                                            gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST,
                                                            CONSTANTS_SIZE, CONSTANTS_SIZE});
    // A new buffer holds none of the cached constants. Were the flag left set, a matching cache
    // would skip the first upload.
    _constantsUploaded = false;
    // One group covers the grid in x and y, so only depth is divided: 24 slices take 6 groups at
    // depth 4, 12 at depth 2 and 24 at depth 1. The sources below must be made with the same
    // depth.
    _buildDispatch = gfx::DispatchInfo{1, 1, CLUSTERS_Z / _workGroupZ};
    _resetDispatch = gfx::DispatchInfo{1, 1, 1};
    _cullingDispatch = gfx::DispatchInfo{1, 1, CLUSTERS_Z / _workGroupZ};
    _lightStride = LIGHT_STRIDE;
    // Makes compute writes visible to later compute reads. The build pass issues it after its
    // dispatches, since culling reads both the boxes and the counter.
    _barrier = device->getGeneralBarrier(
        {gfx::AccessFlagBit::COMPUTE_SHADER_WRITE, gfx::AccessFlagBit::COMPUTE_SHADER_READ_OTHER, gfx::BarrierType::FULL});

    const gfx::API api = device->getGfxAPI();
    using A = gfx::MemoryAccessBit;
    makeProgram(_build, buildSource(api, _workGroupZ),
                {{"QZConst", 0, false, A::READ_ONLY}, {"b_clustersBuffer", 1, true, A::WRITE_ONLY}});
    makeProgram(_reset, resetSource(api), {{"b_globalIndexBuffer", 0, true, A::WRITE_ONLY}});
    makeProgram(_culling, cullingSource(api, _workGroupZ),
                {{"QZConst", 0, false, A::READ_ONLY},
                 {"b_qzLightsBuffer", 1, true, A::READ_ONLY},
                 {"b_clusterLightIndicesBuffer", 2, true, A::WRITE_ONLY},
                 {"b_clusterLightGridBuffer", 3, true, A::WRITE_ONLY},
                 {"b_clustersBuffer", 4, true, A::READ_ONLY},
                 {"b_globalIndexBuffer", 5, true, A::READ_WRITE}});
    // Set last, so the per-frame call cannot run with only some of the programs made.
    _initialized = true;
}

// One resource list describes both the shader's interface and the descriptor layout, so these two
// cannot disagree; the binding numbers must still equal those in the source text. Any resource
// that is not storage is given the members of the constant block, whatever its name.
void ClusterLightCulling::makeProgram(Program &program, const std::string &source,
                                      const std::vector<Resource> &resources) {
    gfx::ShaderInfo info;
    info.name = "Compute ";
    info.stages.push_back({gfx::ShaderStageFlagBit::COMPUTE, source});
    gfx::DescriptorSetLayoutInfo layoutInfo;
    for (const Resource &r : resources) {
        if (r.storage) {
            info.buffers.push_back(gfx::UniformStorageBuffer{0, r.binding, r.name, 1, r.access, 0});
        } else {
            gfx::UniformBlock block;
            block.set = 0;
            block.binding = r.binding;
            block.name = r.name;
            block.count = 1;
            block.members = {{"qz_nearFar", gfx::Type::FLOAT4, 1},
                             {"qz_viewPort", gfx::Type::FLOAT4, 1},
                             {"qz_matView", gfx::Type::MAT4, 1},
                             {"qz_matProjInv", gfx::Type::MAT4, 1}};
            info.blocks.push_back(block);
        }
        gfx::DescriptorSetLayoutBinding binding;
        binding.binding = r.binding;
        binding.descriptorType = r.storage ? gfx::DescriptorType::STORAGE_BUFFER : gfx::DescriptorType::UNIFORM_BUFFER;
        binding.count = 1;
        binding.stageFlags = gfx::ShaderStageFlagBit::COMPUTE;
        layoutInfo.bindings.push_back(binding);
    }
    // The order follows the dependencies: the set and the pipeline layout need the descriptor
    // layout, and the state needs the shader and the pipeline layout. Program keeps them all, as
    // the infos carry only plain pointers.
    program.shader = _device->createShader(info);
    program.layout = _device->createDescriptorSetLayout(layoutInfo);
    program.set = _device->createDescriptorSet(gfx::DescriptorSetInfo{program.layout.get()});
    program.pipelineLayout = _device->createPipelineLayout(gfx::PipelineLayoutInfo{{program.layout.get()}});
    gfx::PipelineStateInfo stateInfo;
    stateInfo.shader = program.shader.get();
    stateInfo.pipelineLayout = program.pipelineLayout.get();
    stateInfo.bindPoint = gfx::PipelineBindPoint::COMPUTE;
    program.state = _device->createPipelineState(stateInfo);
}

// Can be called repeatedly, and also runs from the destructor. After it, initialize can build
// everything again.
void ClusterLightCulling::destroy() {
    _constantsBuffer = nullptr;
    _constantsUploaded = false;
    for (Program *p : {&_build, &_reset, &_culling}) *p = Program{};
    _visibleLights.clear();
    _lightData.clear();
    // With the cache empty, the next frame with lights sees an unknown slot and rebuilds the
    // boxes.
    _projectionCache.clear();
    // Must be reset together with `_lightData`: a capacity left above zero would stop updateLights
    // from resizing the emptied array before writing to it.
    _lightCapacity = 0;
    _initialized = false;
}

// Packs the constants in the std140 order of the shader block. Floats 2 and 3 are unused and stay
// zero, which keeps the whole-array comparison below meaningful.
void ClusterLightCulling::updateConstants(const render::CameraRecord &camera) {
    const float s = _pipeline->getPipelineSceneData()->getShadingScale();
    const Vec4 &viewport = camera.viewport;
    const auto w = static_cast<float>(camera.width);
    const auto h = static_cast<float>(camera.height);
    std::array<float, CONSTANTS_SIZE / 4> constants{};
    constants[0] = camera.nearClip;
    constants[1] = camera.farClip;
    // The viewport is given in fractions of the camera's size and becomes scaled pixels: width
    // 1920, fraction 0.5 and shading scale 0.5 give 480, which the build shader splits into 16
    // tiles of 30.
    constants[4] = w * viewport.x * s;
    constants[5] = h * viewport.y * s;
    constants[6] = w * viewport.z * s;
    constants[7] = h * viewport.w * s;
    std::copy(camera.matView.m, camera.matView.m + 16, constants.begin() + 8);
    std::copy(camera.matProjInv.m, camera.matProjInv.m + 16, constants.begin() + 24);
    // Only this instance writes the buffer: constants as the buffer holds them need no upload.
    if (_constantsUploaded && constants == _constants) return;
    _constants = constants;
    _constantsBuffer->update(_constants.data(), CONSTANTS_SIZE);
    _constantsUploaded = true;
}

// Packs each visible light into 16 floats, the four vec4 that the culling shader reads per light.
// It must run before the passes are added, because they size the light buffer from
// `_lightCapacity`.
void ClusterLightCulling::updateLights(const render::FrameView &view, const render::CameraRecord &camera) {
    collectVisibleLights(view, camera, _visibleLights);
    const auto count = static_cast<uint32_t>(_visibleLights.size());
    // Capacity only grows, in powers of two, so small changes in the light count leave the buffer
    // size alone. Five lights give capacity 8 and 128 floats; going back to three keeps both.
    if (count > _lightCapacity) {
        uint32_t capacity = 1;
        while (capacity < count) capacity <<= 1U;
        _lightCapacity = capacity;
        _lightData.resize(static_cast<size_t>(_lightCapacity) * 16, 0.0F);
    }
    const bool hdr = _pipeline->getPipelineSceneData()->isHDR();
    const float scale = camera.exposure * _hdrLuminanceScale;
    for (uint32_t k = 0; k < count; ++k) {
        const render::LightRecord &light = *_visibleLights[k];
        float *r = _lightData.data() + static_cast<size_t>(k) * 16;
        const auto put3 = [r](uint32_t at, const Vec3 &v) {
            r[at] = v.x;
            r[at + 1] = v.y;
            r[at + 2] = v.z;
        };
        put3(0, light.position);
        put3(4, light.color);
        // The fourth color component carries the luminance. Only the HDR value is multiplied by
        // exposure and luminance scale; the LDR value goes in as it is.
        r[7] = hdr ? light.luminanceHDR * scale : light.luminanceLDR;
        switch (light.kind) {
            case render::LightKind::SPHERE:
            case render::LightKind::SPOT:
            case render::LightKind::POINT: {
                const bool spot = light.kind == render::LightKind::SPOT;
                r[3] = light.kind == render::LightKind::SPHERE ? 1.0F : spot ? 2.0F : 3.0F;
                r[8] = light.size;
                r[9] = light.range;
                r[10] = light.spotAngle;
                if (light.kind == render::LightKind::POINT) r[11] = 0.0F;
                if (spot) put3(12, light.direction);
                break;
            }
            case render::LightKind::RANGED_DIRECTIONAL:
                r[3] = 4.0F;
                // For this kind, floats 8 to 10 hold the light's right vector where the other
                // kinds hold size, range and spot angle.
                put3(8, light.right);
                r[11] = 0.0F;
                put3(12, light.direction);
                r[15] = 0.0F;
                break;
            default: break;
        }
    }
    // The shader reads the light count from b_qzLights[3].w, which is float 3*4 + 3 = 15, the last
    // one of the first record. It is written after the loop because a ranged directional light in
    // first place sets that float to zero.
    if (count > 0) _lightData[15] = static_cast<float>(count);
}

// Compares the projection with the one last stored for this camera slot and then stores the new
// one. A call therefore uses up the change: the caller has to add the build pass in the same
// frame.
void ClusterLightCulling::checkProjection(const render::CameraRecord &camera) {
    const uint32_t slot = _pipeline->getPipelineUBO()->currentCameraOffset();
    const Mat4 &projection = camera.matProj;
    // A slot seen for the first time has no boxes yet, so it asks for a build without comparing.
    if (_projectionCache.size() <= slot) {
        _projectionCache.resize(slot + 1);
        _rebuildClusters = true;
    } else {
        _rebuildClusters = projectionDiffers(_projectionCache[slot], projection);
    }
    _projectionCache[slot] = projection;
}

// Prepares the constants and lights on the CPU, then adds the build and culling passes to the
// frame graph. The GPU commands are recorded later, in the execute callbacks.
void ClusterLightCulling::clusterLightCulling(scene::Camera *camera) {
    // Only the camera at offset 0 is clustered, so checkProjection is reached with slot 0 alone.
    if (!_initialized || camera == nullptr || _pipeline->getPipelineUBO()->currentCameraOffset() != 0) return;
    const render::FrameView &view = _pipeline->frameViewOf(camera);
    // The frame view must contain a record for this camera, as the result is dereferenced
    // directly.
    const render::CameraRecord &record = *view.findCamera(camera);
    updateConstants(record);
    updateLights(view, record);
    if (_visibleLights.empty()) return;
    // The projection is taken as built only by a frame that adds the build pass: a frame without lights that
    // cached it would leave the first frame with lights culling against boxes nobody built.
    checkProjection(record);

    const Names &n = names();
    framegraph::FrameGraph &graph = _pipeline->getFrameGraph();
    // A local copy that the execute callback captures by value, so setup and execution act on the
    // same decision even if the member changes in between.
    const bool rebuild = _rebuildClusters;
    // A stride of 0 makes the whole buffer a single element.
    const auto storage = [](uint32_t size, gfx::MemoryUsageBit memory = gfx::MemoryUsageBit::DEVICE,
                            uint32_t stride = 0) {
        return gfx::BufferInfo{gfx::BufferUsageBit::STORAGE, memory, size, stride == 0 ? size : stride};
    };

    struct DataClusterBuild {
        framegraph::TypedHandle<framegraph::Buffer> clusterBuffer;
        framegraph::TypedHandle<framegraph::Buffer> globalIndexBuffer;
    };
    auto buildSetup = [&](framegraph::PassRecordBuilder &builder, DataClusterBuild &data) {
        data.clusterBuffer = framegraph::TypedHandle<framegraph::Buffer>(builder.readFromTable(n.clusterBuffer));
        if (!data.clusterBuffer.isValid()) {
            // Two vec4 per cluster, minimum and maximum corner, 32 bytes.
            data.clusterBuffer = builder.create<framegraph::Buffer>(n.clusterBuffer, storage(CLUSTER_COUNT * 32));
        }
        // The write is declared only when boxes are built. Otherwise the handle is passed on as it
        // is, and culling uses the boxes the buffer already holds.
        if (rebuild) data.clusterBuffer = builder.write(data.clusterBuffer);
        builder.writeToTable(n.clusterBuffer, data.clusterBuffer.handle);

        data.globalIndexBuffer = framegraph::TypedHandle<framegraph::Buffer>(builder.readFromTable(n.globalIndexBuffer));
        if (!data.globalIndexBuffer.isValid()) {
            data.globalIndexBuffer = builder.create<framegraph::Buffer>(n.globalIndexBuffer, storage(4));
        }
        // Written whether or not the boxes are rebuilt, because the counter has to start from zero
        // for each culling dispatch.
        data.globalIndexBuffer = builder.write(data.globalIndexBuffer);
        builder.writeToTable(n.globalIndexBuffer, data.globalIndexBuffer.handle);
    };
    // Building and resetting write different buffers, so they need no barrier between them; the
    // single one at the end covers both before culling reads.
    auto buildExecute = [this, rebuild](const DataClusterBuild &data, const framegraph::PassResourceTable &table) {
        gfx::CommandBuffer *cmd = _pipeline->getCommandBuffers()[0];
        if (rebuild) {
            _build.set->bindBuffer(0, _constantsBuffer.get(), 0);
            _build.set->bindBuffer(1, table.getWrite(data.clusterBuffer), 0);
            _build.set->update();
            cmd->bindPipelineState(_build.state.get());
            cmd->bindDescriptorSet(0, _build.set.get(), 0, nullptr);
            cmd->dispatch(_buildDispatch);
        }
        _reset.set->bindBuffer(0, table.getWrite(data.globalIndexBuffer), 0);
        _reset.set->update();
        cmd->bindPipelineState(_reset.state.get());
        cmd->bindDescriptorSet(0, _reset.set.get(), 0, nullptr);
        cmd->dispatch(_resetDispatch);
        cmd->pipelineBarrier(_barrier, nullptr, nullptr, 0, nullptr, nullptr, 0);
    };
    // The insert point is one below that of the culling pass, which depends on the boxes and the
    // zeroed counter.
    graph.addPass<DataClusterBuild>(80, n.buildPass, buildSetup, std::move(buildExecute));

    struct DataLightCulling {
        framegraph::TypedHandle<framegraph::Buffer> lightBuffer;
        framegraph::TypedHandle<framegraph::Buffer> lightIndexBuffer;
        framegraph::TypedHandle<framegraph::Buffer> lightGridBuffer;
        framegraph::TypedHandle<framegraph::Buffer> clusterBuffer;
        framegraph::TypedHandle<framegraph::Buffer> globalIndexBuffer;
    };
    // Sized by capacity, not by the current count, to match the upload of the whole `_lightData`
    // array.
    const uint32_t lightBytes = _lightStride * _lightCapacity;
    auto cullingSetup = [&](framegraph::PassRecordBuilder &builder, DataLightCulling &data) {
        using BufferHandle = framegraph::TypedHandle<framegraph::Buffer>;
        data.lightBuffer = BufferHandle(builder.readFromTable(n.lightBuffer));
        if (!data.lightBuffer.isValid()) {
            // Host access is requested because the execute callback fills this buffer from CPU
            // memory.
            data.lightBuffer = builder.create<framegraph::Buffer>(
                n.lightBuffer, storage(lightBytes, gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST, _lightStride));
        }
        data.lightBuffer = builder.read(data.lightBuffer);
        builder.writeToTable(n.lightBuffer, data.lightBuffer.handle);

        data.lightIndexBuffer = BufferHandle(builder.readFromTable(n.lightIndexBuffer));
        if (!data.lightIndexBuffer.isValid()) {
            data.lightIndexBuffer = builder.create<framegraph::Buffer>(n.lightIndexBuffer,
                                                                       storage(CLUSTER_COUNT * INDICES_PER_CLUSTER * 4));
        }
        data.lightIndexBuffer = builder.write(data.lightIndexBuffer);
        builder.writeToTable(n.lightIndexBuffer, data.lightIndexBuffer.handle);

        data.lightGridBuffer = BufferHandle(builder.readFromTable(n.lightGridBuffer));
        if (!data.lightGridBuffer.isValid()) {
            // One uvec4 per cluster, 16 bytes: offset, count and two zeros.
            data.lightGridBuffer = builder.create<framegraph::Buffer>(n.lightGridBuffer, storage(CLUSTER_COUNT * 16));
        }
        data.lightGridBuffer = builder.write(data.lightGridBuffer);
        builder.writeToTable(n.lightGridBuffer, data.lightGridBuffer.handle);

        // Unlike the buffers above, these two are not created when absent: the build pass must
        // already have put their handles in the table.
        data.clusterBuffer = builder.read(BufferHandle(builder.readFromTable(n.clusterBuffer)));
        builder.writeToTable(n.clusterBuffer, data.clusterBuffer.handle);
        data.globalIndexBuffer = builder.read(BufferHandle(builder.readFromTable(n.globalIndexBuffer)));
        builder.writeToTable(n.globalIndexBuffer, data.globalIndexBuffer.handle);
    };
    // Reads `_lightData` when the pass executes, not when it is added, so the array must stay as
    // updateLights left it until then.
    auto cullingExecute = [this](const DataLightCulling &data, const framegraph::PassResourceTable &table) {
        gfx::CommandBuffer *cmd = _pipeline->getCommandBuffers()[0];
        gfx::Buffer *lights = table.getRead(data.lightBuffer);
        const auto bytes = static_cast<uint32_t>(_lightData.size() * sizeof(float)) & ~3U;
        cmd->updateBuffer(lights, _lightData.data(), bytes);
        _culling.set->bindBuffer(0, _constantsBuffer.get(), 0);
        _culling.set->bindBuffer(1, lights, 0);
        _culling.set->bindBuffer(2, table.getWrite(data.lightIndexBuffer), 0);
        _culling.set->bindBuffer(3, table.getWrite(data.lightGridBuffer), 0);
        _culling.set->bindBuffer(4, table.getRead(data.clusterBuffer), 0);
        _culling.set->bindBuffer(5, table.getRead(data.globalIndexBuffer), 0);
        // Pushes the bindings made above to the set, so it has to come after them and before the
        // set is bound for the dispatch.
        _culling.set->update();
        cmd->bindPipelineState(_culling.state.get());
        cmd->bindDescriptorSet(0, _culling.set.get(), 0, nullptr);
        cmd->dispatch(_cullingDispatch);
    };
    graph.addPass<DataLightCulling>(81, n.cullingPass, cullingSetup, std::move(cullingExecute));
}

} // namespace qz::pipeline
