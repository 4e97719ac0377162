/*
 * Builds the GPU objects for mirroring the lit scene in a horizontal plane with two compute
 * programs. The first writes each visible pixel above the plane to the screen position of its
 * mirror image; the second smooths that image and can fill the gaps from an environment map.
 * prepare() creates the shared state and the first program's objects, then calls prepareDenoise(),
 * which reads the group sizes and local set layout stored just before. Both programs exist in two
 * variants, and the array index equals the QZ_USE_ENVMAP value. The GLSL texts and the C++ binding
 * tables describe the same resources and must change together.
 */
#include "renderer/pipeline/deferred/PlanarReflectionCompute.h"

#include <cstdio>
#include <iterator>

#include "base/Log.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Device.h"

namespace qz::pipeline {

namespace {

// The members of the constants block both programs read (constantsBlock below describes the same).
#define QZ_PLANAR_CONSTANTS              \
    "\n            mat4 matView;"        \
    "\n            mat4 matProjInv;"     \
    "\n            mat4 matViewProj;"    \
    "\n            mat4 matViewProjInv;" \
    "\n            vec4 viewPort;"       \
    "\n            vec2 texSize;\n"

// The declarations of each form; the body is shared. The OpenGL ES form binds by the program's own order and
// reads depth in -1..1.
constexpr const char *kSetBindingDeclarations = R"(
        layout(set = 0, binding = 0) uniform Constants {)" QZ_PLANAR_CONSTANTS R"(        };
        layout(set = 0, binding = 1, std140) uniform QZLocal {
            mat4 qz_matWorld;
            mat4 qz_matWorldIT;
            vec4 qz_lightingMapUVParam;
        };
        layout(set = 0, binding = 2) uniform sampler2D lightingTex;
        layout(set = 0, binding = 3) uniform sampler2D depth;
        layout(set = 0, binding = 4, rgba8) writeonly uniform lowp image2D reflectionTex;
        #define QZ_NDC_DEPTH(d) (d)
)";

// Depth is stretched from 0..1 to -1..1 here, so a stored 0.75 becomes 0.5. QZ_ES_FORM switches on
// an extra height test in the shared body, which the set-and-binding form leaves out.
constexpr const char *kEsDeclarations = R"(
        layout(std140) uniform Constants {)" QZ_PLANAR_CONSTANTS R"(        };
        uniform sampler2D lightingTex;
        uniform sampler2D depth;
        layout(rgba8) writeonly uniform lowp image2D reflectionTex;
        layout(std140) uniform QZLocal {
            mat4 qz_matWorld;
            mat4 qz_matWorldIT;
            vec4 qz_lightingMapUVParam;
        };
        #define QZ_NDC_DEPTH(d) (2.0 * (d) - 1.0)
        #define QZ_ES_FORM 1
)";

// Each invocation turns its pixel and depth into a world position, mirrors it in the plane through
// the reflector's origin and copies its own colour to the pixel where the mirrored point lands.
// With the plane at height 1, a point at height 3 goes to -1. Points on or below the plane, and
// mirrored points off the screen, write no colour. Because the target is another pixel, some
// pixels receive nothing. The environment-map variant first stores opaque black at the pixel
// itself, so that its alpha of 1 keeps the denoise program from taking it for a gap.
constexpr const char *kBody = R"(
        vec4 screen2WS(vec3 coord) {
            vec4 ndc = vec4(2.0 * (coord.x - viewPort.x) / viewPort.z - 1.0,
                            2.0 * (coord.y - viewPort.y) / viewPort.w - 1.0,
                            QZ_NDC_DEPTH(coord.z), 1.0);
            vec4 world = matViewProjInv * ndc;
            return world / world.w;
        }

        void main() {
            float _HorizontalPlaneHeightWS = 0.01;
            _HorizontalPlaneHeightWS = (qz_matWorld * vec4(0.0, 0.0, 0.0, 1.0)).y;
            vec2 uv = vec2(gl_GlobalInvocationID.xy) / texSize;
            float d = texture(depth, uv).r;
            vec2 screenPos = uv * vec2(viewPort.z, viewPort.w) + vec2(viewPort.x, viewPort.y);
            vec3 posWS = screen2WS(vec3(screenPos, d)).xyz;
            if (posWS.y <= _HorizontalPlaneHeightWS) return;
        #if QZ_USE_ENVMAP
        #ifdef QZ_ES_FORM
            if (posWS.y - 0.5 > _HorizontalPlaneHeightWS)
        #endif
            imageStore(reflectionTex, ivec2(gl_GlobalInvocationID.xy), vec4(0.0, 0.0, 0.0, 1.0));
        #endif
            vec3 reflectedPosWS = posWS;
            reflectedPosWS.y = -(reflectedPosWS.y - _HorizontalPlaneHeightWS) + _HorizontalPlaneHeightWS;
            vec4 reflectedPosCS = matViewProj * vec4(reflectedPosWS, 1.0);
            vec2 reflectedPosNDCxy = reflectedPosCS.xy / reflectedPosCS.w;
            vec2 reflectedScreenUV = reflectedPosNDCxy * 0.5 + 0.5;
            vec2 earlyExitTest = abs(reflectedScreenUV - 0.5);
            if (earlyExitTest.x >= 0.5 || earlyExitTest.y >= 0.5) return;
            vec4 inputPixelSceneColor = texture(lightingTex, uv);
            imageStore(reflectionTex, ivec2(reflectedScreenUV * texSize), inputPixelSceneColor);
        }
)";

// The denoise program: a 3 x 3 mean of the reflection image into the denoised one; with the environment-map
// variant, a pixel that nothing was mirrored into takes the environment map in the direction mirrored across the
// reflector instead.
constexpr const char *kDenoiseSetBindingDeclarations = R"(
        #if QZ_USE_ENVMAP
        layout(set = 0, binding = 0) uniform Constants {)" QZ_PLANAR_CONSTANTS R"(        };
        layout(set = 0, binding = 2) uniform samplerCube envMap;
        layout(set = 0, binding = 3) uniform sampler2D depth;
        #endif
        layout(set = 0, binding = 1) uniform sampler2D reflectionTex;
        layout(set = 1, binding = 12, rgba8) writeonly uniform lowp image2D denoiseTex;
        #define QZ_NDC_DEPTH(d) (d)
)";

// The constants, environment map and depth are declared only for the environment-map variant, just
// as prepareDenoise() lists them only for that one. QZ_ES_FORM is not defined, since the denoise
// body does not test it.
constexpr const char *kDenoiseEsDeclarations = R"(
        #if QZ_USE_ENVMAP
        layout(std140) uniform Constants {)" QZ_PLANAR_CONSTANTS R"(        };
        uniform samplerCube envMap;
        uniform sampler2D depth;
        #endif
        uniform sampler2D reflectionTex;
        layout(rgba8) writeonly uniform lowp image2D denoiseTex;
        #define QZ_NDC_DEPTH(d) (2.0 * (d) - 1.0)
)";
#undef QZ_PLANAR_CONSTANTS

// The size test drops invocations past the edge, which occur when the image is not a whole number
// of work groups. Clamping repeats border texels, so the divisor stays 9: at pixel (0, 0) the
// corner texel counts four times. A pixel is a gap only if all nine alphas are 0; a single opaque
// texel gives 1/9 and keeps the mean. For a gap, the eye position is recovered from the view
// matrix, which holds for a rotation and translation without scale, and the view direction has its
// y flipped: (0.6, -0.8, 0) looks up (0.6, 0.8, 0).
constexpr const char *kDenoiseBody = R"(
        void main() {
            ivec2 size = textureSize(reflectionTex, 0);
            ivec2 p = ivec2(gl_GlobalInvocationID.xy);
            if (p.x >= size.x || p.y >= size.y) return;
            vec4 sum = vec4(0.0);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    sum += texelFetch(reflectionTex, clamp(p + ivec2(dx, dy), ivec2(0), size - 1), 0);
                }
            }
            vec4 color = sum / 9.0;
        #if QZ_USE_ENVMAP
            if (color.a <= 0.0) {
                vec2 uv = (vec2(p) + 0.5) / vec2(size);
                vec4 world = matViewProjInv * vec4(uv * 2.0 - 1.0, QZ_NDC_DEPTH(texture(depth, uv).r), 1.0);
                vec3 eye = -(transpose(mat3(matView)) * matView[3].xyz);
                vec3 view = normalize(world.xyz / world.w - eye);
                color = vec4(texture(envMap, reflect(view, vec3(0.0, 1.0, 0.0))).rgb, 1.0);
            }
        #endif
            imageStore(denoiseTex, p, color);
        }
)";

// The text of a program for the API: none for OpenGL ES 2, which has no compute shaders, the OpenGL ES form for
// OpenGL ES 3, the set-and-binding form for every other API.
std::string computeSource(gfx::API api, uint32_t useEnvmap, uint32_t groupSizeX, uint32_t groupSizeY,
                          const char *setBindingDeclarations, const char *esDeclarations, const char *body) {
    if (static_cast<uint32_t>(api) == 1) return {};
    char head[160];
    // The fixed text is 133 characters. With a one-digit flag and two ten-digit sizes it reaches
    // 154, so the buffer also has room for the terminator; longer text added here needs a larger
    // buffer.
    std::snprintf(head, sizeof(head),
                  "\n        #define QZ_USE_ENVMAP %u\n        layout(local_size_x = %u, local_size_y = %u, "
                  "local_size_z = 1) in;\n        precision highp float;",
                  useEnvmap, groupSizeX, groupSizeY);
    // The order matters: the denoise declarations test QZ_USE_ENVMAP from the head, and the bodies
    // use the QZ_NDC_DEPTH macro that the declarations define.
    return std::string(head) + (api == gfx::API::GLES3 ? esDeclarations : setBindingDeclarations) + body;
}

// Names, types and order must follow QZ_PLANAR_CONSTANTS. In std140 layout the four matrices take
// 256 bytes, viewPort 16 and texSize 8, so the members end at byte 280.
gfx::UniformBlock constantsBlock() {
    gfx::UniformBlock block;
    block.set = 0;
    block.binding = 0;
    block.name = "Constants";
    block.count = 1;
    block.members = {{"matView", gfx::Type::MAT4, 1},        {"matProjInv", gfx::Type::MAT4, 1},
                     {"matViewProj", gfx::Type::MAT4, 1},    {"matViewProjInv", gfx::Type::MAT4, 1},
                     {"viewPort", gfx::Type::FLOAT4, 1},     {"texSize", gfx::Type::FLOAT2, 1}};
    return block;
}

// A single descriptor visible to the compute stage alone, which is all these two programs need.
gfx::DescriptorSetLayoutBinding computeBinding(uint32_t binding, gfx::DescriptorType type) {
    gfx::DescriptorSetLayoutBinding b;
    b.binding = binding;
    b.descriptorType = type;
    b.count = 1;
    b.stageFlags = gfx::ShaderStageFlagBit::COMPUTE;
    return b;
}

// One compute pipeline per shader, all on `layout`.
template <typename Shaders, typename Pipelines>
void createComputePipelines(gfx::Device *device, const Shaders &shaders, gfx::PipelineLayout *layout,
                            Pipelines &pipelines) {
    // The index is carried over, so pipeline e always runs shader variant e; `pipelines` needs at
    // least as many slots as `shaders`.
    for (size_t e = 0; e < std::size(shaders); ++e) {
        gfx::PipelineStateInfo state;
        state.shader = shaders[e].get();
        state.pipelineLayout = layout;
        state.bindPoint = gfx::PipelineBindPoint::COMPUTE;
        pipelines[e] = device->createPipelineState(state);
    }
}

} // namespace

PlanarReflectionCompute::~PlanarReflectionCompute() { destroy(); }

// Works from its arguments and the constant texts, so the text can be had without a prepared
// device.
std::string PlanarReflectionCompute::reflectionSource(gfx::API api, uint32_t useEnvmap, uint32_t groupSizeX,
                                                      uint32_t groupSizeY) {
    return computeSource(api, useEnvmap, groupSizeX, groupSizeY, kSetBindingDeclarations, kEsDeclarations, kBody);
}

std::string PlanarReflectionCompute::denoiseSource(gfx::API api, uint32_t useEnvmap, uint32_t groupSizeX,
                                                   uint32_t groupSizeY) {
    return computeSource(api, useEnvmap, groupSizeX, groupSizeY, kDenoiseSetBindingDeclarations, kDenoiseEsDeclarations,
                         kDenoiseBody);
}

// Without a device or compute support it returns before touching any member, so nothing is created
// and the handles stay as they were. The group sizes are compiled into the shader text, so another
// size means preparing again.
void PlanarReflectionCompute::prepare(gfx::Device *device, uint32_t groupSizeX, uint32_t groupSizeY) {
    if (device == nullptr || !device->hasFeature(gfx::Feature::COMPUTE_SHADER)) return;
    _device = device;
    _groupSizeX = groupSizeX;
    _groupSizeY = groupSizeY;
    _sampler = device->getSampler({gfx::Filter::POINT, gfx::Filter::POINT, gfx::Filter::NONE, gfx::Address::WRAP,
                                   gfx::Address::WRAP, gfx::Address::WRAP, 0, gfx::ComparisonFunc::ALWAYS});
    if (Log::enabled(LogLevel::LEVEL_INFO)) {
        QZ_LOGI(" work group size: %dx%d", static_cast<int>(groupSizeX), static_cast<int>(groupSizeY));
    }
    // Becomes set 1 of the denoise pipeline layout, where that program declares its output image;
    // it must therefore exist before prepareDenoise() runs.
    _localLayout = device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{localSetLayoutInfos.bindings});
    // Makes colour written by a render pass visible to the texture reads of a compute program.
    _barrierBeforeReflection = device->getGeneralBarrier(
        {gfx::AccessFlagBit::COLOR_ATTACHMENT_WRITE, gfx::AccessFlagBit::COMPUTE_SHADER_READ_TEXTURE});
    // Emptied first so that a repeated prepare() does not append a second group of barriers behind
    // the first.
    _textureBarriersBefore.clear();
    _textureBarriersAfter.clear();
    // The reflection image is written by the first program and sampled by the second, so the write
    // has to finish before the read.
    gfx::TextureBarrierInfo before;
    before.prevAccesses = gfx::AccessFlagBit::COMPUTE_SHADER_WRITE;
    before.nextAccesses = gfx::AccessFlagBit::COMPUTE_SHADER_READ_TEXTURE;
    _textureBarriersBefore.push_back(device->getTextureBarrier(before));
    // The same struct is reused for the second entry: an image about to be written by compute,
    // with no earlier access to wait for.
    before.prevAccesses = gfx::AccessFlagBit::NONE;
    before.nextAccesses = gfx::AccessFlagBit::COMPUTE_SHADER_WRITE;
    _textureBarriersBefore.push_back(device->getTextureBarrier(before));
    // After the compute write, the result becomes readable by fragment shaders.
    gfx::TextureBarrierInfo after;
    after.prevAccesses = gfx::AccessFlagBit::COMPUTE_SHADER_WRITE;
    after.nextAccesses = gfx::AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE;
    _textureBarriersAfter.push_back(device->getTextureBarrier(after));
    // Host-visible memory lets the CPU write the constants directly. The size has to cover every
    // member of constantsBlock().
    _reflectionConstantsBuffer = device->createBuffer(gfx::BufferInfo{
        gfx::BufferUsageBit::UNIFORM, gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST, CONSTANTS_SIZE, 1});

    const gfx::API api = device->getGfxAPI();
    // Both variants are built up front, so choosing one later needs no shader compilation. Here e
    // is both the QZ_USE_ENVMAP value and the array slot.
    for (uint32_t e = 0; e < 2; ++e) {
        gfx::ShaderInfo info;
        info.name = "Compute ";
        info.stages.push_back({gfx::ShaderStageFlagBit::COMPUTE, reflectionSource(api, e, groupSizeX, groupSizeY)});
        // The reflector's world matrix comes from this block; the shader reads only the height of
        // its origin. The other members are listed because the GLSL block declares them too.
        gfx::UniformBlock local;
        local.set = 0;
        local.binding = 1;
        local.name = "QZLocal";
        local.count = 1;
        local.members = {{"qz_matWorld", gfx::Type::MAT4, 1},
                         {"qz_matWorldIT", gfx::Type::MAT4, 1},
                         {"qz_lightingMapUVParam", gfx::Type::FLOAT4, 1}};
        // Set numbers, binding numbers and names repeat those in the GLSL declarations; a change
        // to one side alone would bind the wrong resource or none.
        info.blocks = {constantsBlock(), local};
        info.samplerTextures = {{0, 2, "lightingTex", gfx::Type::SAMPLER2D, 1, 0},
                                {0, 3, "depth", gfx::Type::SAMPLER2D, 1, 0}};
        info.images = {{0, 4, "reflectionTex", gfx::Type::IMAGE2D, 1, gfx::MemoryAccessBit::WRITE_ONLY, 0}};
        _reflectionShaders[e] = device->createShader(info);
    }
    // The two variants use the same five bindings, so one layout, one descriptor set and one
    // pipeline layout serve both.
    _reflectionLayout = device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{
        {computeBinding(0, gfx::DescriptorType::UNIFORM_BUFFER), computeBinding(1, gfx::DescriptorType::UNIFORM_BUFFER),
         computeBinding(2, gfx::DescriptorType::SAMPLER_TEXTURE), computeBinding(3, gfx::DescriptorType::SAMPLER_TEXTURE),
         computeBinding(4, gfx::DescriptorType::STORAGE_IMAGE)}});
    _reflectionDescriptorSet = device->createDescriptorSet(gfx::DescriptorSetInfo{_reflectionLayout.get()});
    _reflectionPipelineLayout = device->createPipelineLayout(gfx::PipelineLayoutInfo{{_reflectionLayout.get()}});
    createComputePipelines(device, _reflectionShaders, _reflectionPipelineLayout.get(), _reflectionPipelines);

    prepareDenoise(device);
}

// Must follow the first part of prepare(): it reads the stored group sizes for the shader text and
// _localLayout for the pipeline layout.
void PlanarReflectionCompute::prepareDenoise(gfx::Device *device) {
    const gfx::API api = device->getGfxAPI();
    for (uint32_t e = 0; e < 2; ++e) {
        gfx::ShaderInfo info;
        info.name = "Compute ";
        info.stages.push_back({gfx::ShaderStageFlagBit::COMPUTE, denoiseSource(api, e, _groupSizeX, _groupSizeY)});
        // The plain variant only averages the reflection image, so it declares no constants,
        // environment map or depth.
        if (e == 0) {
            info.samplerTextures = {{0, 1, "reflectionTex", gfx::Type::SAMPLER2D, 1, 0}};
        } else {
            info.blocks = {constantsBlock()};
            info.samplerTextures = {{0, 1, "reflectionTex", gfx::Type::SAMPLER2D, 1, 0},
                                    {0, 2, "envMap", gfx::Type::SAMPLER_CUBE, 1, 0},
                                    {0, 3, "depth", gfx::Type::SAMPLER2D, 1, 0}};
        }
        // The output sits in set 1, apart from the inputs in set 0, and its binding number has to
        // be present in _localLayout.
        info.images = {{1, 12, "denoiseTex", gfx::Type::IMAGE2D, 1, gfx::MemoryAccessBit::WRITE_ONLY, 0}};
        _denoiseShaders[e] = device->createShader(info);
    }
    // All four inputs are listed even though the plain variant reads binding 1 alone, so that both
    // variants can share one layout and one descriptor set.
    _denoiseLayout = device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{
        {computeBinding(0, gfx::DescriptorType::UNIFORM_BUFFER), computeBinding(1, gfx::DescriptorType::SAMPLER_TEXTURE),
         computeBinding(2, gfx::DescriptorType::SAMPLER_TEXTURE), computeBinding(3, gfx::DescriptorType::SAMPLER_TEXTURE)}});
    // Position in this list is the set number: the inputs are set 0 and the local layout is set 1.
    // Swapping them would contradict the shader's declarations.
    _denoisePipelineLayout =
        device->createPipelineLayout(gfx::PipelineLayoutInfo{{_denoiseLayout.get(), _localLayout.get()}});
    _denoiseDescriptorSet = device->createDescriptorSet(gfx::DescriptorSetInfo{_denoiseLayout.get()});
    createComputePipelines(device, _denoiseShaders, _denoisePipelineLayout.get(), _denoisePipelines);
}

// Users go before what they were built from: pipelines before shaders and pipeline layouts,
// descriptor sets before their set layouts. Clearing an empty handle does nothing, so an explicit
// call followed by the destructor's is fine, as is a call after a prepare() that returned early.
void PlanarReflectionCompute::destroy() {
    for (auto &p : _reflectionPipelines) p = nullptr;
    for (auto &s : _reflectionShaders) s = nullptr;
    _reflectionDescriptorSet = nullptr;
    _reflectionPipelineLayout = nullptr;
    _reflectionLayout = nullptr;
    for (auto &p : _denoisePipelines) p = nullptr;
    for (auto &s : _denoiseShaders) s = nullptr;
    _denoiseDescriptorSet = nullptr;
    _denoisePipelineLayout = nullptr;
    _denoiseLayout = nullptr;
    // Released after the denoise pipeline layout, which was created with it as its second set.
    _localLayout = nullptr;
    _reflectionConstantsBuffer = nullptr;
    _textureBarriersBefore.clear();
    _textureBarriersAfter.clear();
}

} // namespace qz::pipeline
