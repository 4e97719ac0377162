/*
 * Builds the two things a program-library test feeds in: a pipeline object with settable answers,
 * and effect records for a shader named "tinted". A test passes the record to the library's
 * define, then hands the pipeline to getGFXShader, which merges the pipeline's macros into the
 * variant, puts its constant text ahead of the stage sources and takes its layout as set 0. The
 * layout has to be assigned before the first compile. Records are returned by value, so a test can
 * change its copy without affecting another test.
 */
#pragma once

// A test effect shader and a stand-in for the active pipeline, shared by the program-library tests.

#include <cstdio>
#include <string>

#include "assets/EffectRecords.h"
#include "base/RefCounted.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/gfx-device/Device.h"

namespace qz::test {

// What the library asks of the pipeline, with the pipeline's macros, constant header and global layout given.
class StandInPipeline final : public render::PipelineRuntime {
public:
    // Compiling merges these into the caller's record, which is why getGFXShader takes a record it
    // can modify.
    const MacroRecord &getMacros() const override { return macros; }
    gfx::DescriptorSetLayout *getDescriptorSetLayout() const override { return layout.get(); }
    // This text comes first in both stage sources, directly before the effect's own "#define"
    // lines, so it has to end in a newline.
    const std::string &getConstantMacros() const override { return constants; }

    // The rest of the pipeline's face: the program library never asks for it.
    bool activate(gfx::Swapchain * /*swapchain*/) override { return true; }
    bool destroy() override { return true; }
    void render(const std::vector<scene::Camera *> & /*cameras*/) override {}
    gfx::Device *getDevice() const override { return nullptr; }
    pipeline::GlobalDSManager *getGlobalDSManager() const override { return nullptr; }
    gfx::DescriptorSet *getDescriptorSet() const override { return nullptr; }
    const std::vector<gfx::CommandBuffer *> &getCommandBuffers() const override { return commandBuffers; }
    pipeline::PipelineSceneData *getPipelineSceneData() const override { return nullptr; }
    RefCounted *getProfiler() const override { return nullptr; }
    void setProfiler(RefCounted * /*profiler*/) override {}
    pipeline::GeometryRenderer *getGeometryRenderer() const override { return nullptr; }
    float getShadingScale() const override { return 1.F; }
    void setShadingScale(float /*scale*/) override {}
    const std::string &getMacroString(const std::string & /*name*/) const override { return empty; }
    int32_t getMacroInt(const std::string & /*name*/) const override { return 0; }
    bool getMacroBool(const std::string & /*name*/) const override { return false; }
    void setMacroString(const std::string & /*name*/, const std::string & /*value*/) override {}
    void setMacroInt(const std::string & /*name*/, int32_t /*value*/) override {}
    void setMacroBool(const std::string & /*name*/, bool /*value*/) override {}
    void onGlobalPipelineStateChanged() override {}
    void setValue(const std::string & /*name*/, bool /*value*/) override {}
    void setValue(const std::string & /*name*/, int32_t /*value*/) override {}
    bool isOcclusionQueryEnabled() const override { return false; }
    void resetRenderQueue(bool /*reset*/) override {}
    bool isRenderQueueReset() const override { return false; }

    std::vector<gfx::CommandBuffer *> commandBuffers;
    // Returned by reference from getMacroString, so it must be a member: a temporary would be gone
    // before the caller read it.
    std::string empty;
    // The tinted effect has no define of this name, so the entry changes neither a variant's key
    // nor its name, yet it is stored among the variant's values and can be matched when destroying
    // by defines.
    MacroRecord macros{{"QZ_PIPELINE_TYPE", 0}};
    std::string constants = "\n#define QZ_TEST_CONSTANT 1\n";
    // Null until a fixture assigns the global layout. It holds a counted reference, so fixtures
    // clear it before they destroy the manager and the device.
    IntrusivePtr<gfx::DescriptorSetLayout> layout;
};

// The device-dependent constant header a pipeline publishes.
inline std::string deviceConstantHeader(const gfx::Device *device) {
    const gfx::FormatFeatureBit rgba32f = device->getFormatFeatures(gfx::Format::RGBA32F);
    const bool floatTexture = gfx::hasFlag(rgba32f, gfx::FormatFeatureBit::RENDER_TARGET |
                                                        gfx::FormatFeatureBit::SAMPLED_TEXTURE);
    // snprintf stops at 639 characters plus the terminator, so the buffer has to grow along with
    // the format string, or the last defines would be cut off.
    char text[640];
    // The arguments follow the placeholders in order, and the two flags become 1 or 0 because
    // "#if" needs a number. The joint capacity comes from a static value rather than from the
    // device, so the header holds whatever it is at the time of the call.
    std::snprintf(text, sizeof(text),
                  "\n#define QZ_DEVICE_SUPPORT_FLOAT_TEXTURE %d\n#define QZ_DEVICE_MAX_VERTEX_UNIFORM_VECTORS %u\n"
                  "#define QZ_DEVICE_MAX_FRAGMENT_UNIFORM_VECTORS %u\n"
                  "#define QZ_DEVICE_CAN_BENEFIT_FROM_INPUT_ATTACHMENT %d\n#define QZ_PLATFORM_ANDROID_AND_WEBGL 0\n"
                  "#define QZ_ENABLE_WEBGL_HIGHP_STRUCT_VALUES 0\n#define QZ_JOINT_UNIFORM_CAPACITY %u\n",
                  floatTexture ? 1 : 0, device->getCapabilities().maxVertexUniformVectors,
                  device->getCapabilities().maxFragmentUniformVectors,
                  device->hasFeature(gfx::Feature::INPUT_ATTACHMENT_BENEFIT) ? 1 : 0,
                  pipeline::SkinningJointCapacity::jointUniformCapacity);
    return text;
}

// There is no version line, because the backend supplies it. "#if USE_COLOR" relies on the library
// writing the define even when it is off, since GLSL ES rejects an undefined name in "#if". The
// closing comment is a marker by which tests recognise the chosen language.
inline constexpr const char *kTintedVert = R"(precision highp float;
in vec3 a_position;
#if USE_COLOR
in vec4 a_color;
out vec4 v_color;
#endif
layout(std140) uniform QZLocal {
  mat4 qz_matWorld;
  mat4 qz_matWorldIT;
  vec4 qz_lightingMapUVParam;
  vec4 qz_localShadowBias;
  vec4 qz_reflectionProbeData1;
  vec4 qz_reflectionProbeData2;
  vec4 qz_reflectionProbeBlendData1;
  vec4 qz_reflectionProbeBlendData2;
};
void main() {
#if USE_COLOR
  v_color = a_color;
#endif
  gl_Position = qz_matWorld * vec4(a_position, 1.0);
}
// vert of glsl3)";

// Material takes 48 bytes in std140: 16 for tint and 2 × 16 for params. A COUNT of 2 or 3 adds
// params[1], while 0 or 1 leaves it out.
inline constexpr const char *kTintedFrag = R"(precision highp float;
layout(std140) uniform QZGlobal {
  vec4 qz_time;
  vec4 qz_screenSize;
  vec4 qz_nativeSize;
  vec4 qz_probeInfo;
  vec4 qz_debug_view_mode;
};
layout(std140) uniform Material {
  vec4 tint;
  vec4 params[2];
};
uniform sampler2D mainTexture[2];
uniform sampler2D qz_lightingMap;
#if USE_COLOR
in vec4 v_color;
#endif
out vec4 fragColor;
void main() {
  vec4 c = texture(mainTexture[0], vec2(0.5)) + texture(qz_lightingMap, vec2(0.5)) * qz_time.x;
#if USE_TINT
  c *= tint;
#endif
#if COUNT > 1
  c += params[1];
#endif
#if USE_COLOR
  c *= v_color;
#endif
  fragColor = c;
}
// frag of glsl3)";

// A program with one resource of every kind, four defines, two attributes (the second behind USE_COLOR) and a
// local and a global built-in block.
inline IShaderInfo tintedShader() {
    using gfx::ShaderStageFlagBit;
    using gfx::Type;
    IShaderInfo shader;
    shader.name = "tinted";
    // The hash ends the variant's key: with only USE_TINT on, the key is "1|77".
    shader.hash = 77;
    // The glsl1 and glsl4 texts are markers, not shaders, so only the glsl3 pair can go through a
    // real compiler.
    shader.glsl1 = {"vert of glsl1", "frag of glsl1", {}};
    shader.glsl3 = {kTintedVert, kTintedFrag, {}};
    shader.glsl4 = {"vert of glsl4", "frag of glsl4", {}};
    // Built-ins are given by name alone; the library takes their members and bindings from the
    // layout descriptions.
    shader.builtins.globals.blocks = {{"QZGlobal", {}}};
    shader.builtins.locals.blocks = {{"QZLocal", {}}};
    shader.builtins.locals.samplerTextures = {{"qz_lightingMap", {}}};
    shader.builtins.statistics = {{"QZ_EFFECT_STAT", 3}};
    // The order matters, as both the "#define" lines and the parts of the variant's name follow
    // it. A string define left unset takes its first option, so MODE becomes "lo".
    shader.defines = {IDefineInfo{"USE_TINT", "boolean", {}, {}, {}, {}, {}},
                      IDefineInfo{"COUNT", "number", std::vector<int32_t>{0, 3}, {}, {}, {}, {}},
                      IDefineInfo{"MODE", "string", {}, StringList{"lo", "hi"}, {}, {}, {}},
                      IDefineInfo{"USE_COLOR", "boolean", {}, {}, {}, {}, {}}};
    // The last field lists the defines an attribute depends on: a_color is dropped from a variant
    // while USE_COLOR is off. Its stream of 3 differs from the 0 the library stores, so a test can
    // tell the two apart.
    shader.attributes = {IAttributeInfo{"a_position", gfx::Format::RGB32F, false, 0, false, 0, {}},
                         IAttributeInfo{"a_color", gfx::Format::RGBA8, true, 3, false, 1, {"USE_COLOR"}}};
    // From here on the bindings run from 0 to 6 across all resource kinds, without a gap or a
    // repeat, since they share one material set.
    shader.blocks = {IBlockInfo{0, "Material", {{"tint", Type::FLOAT4, 1}, {"params", Type::FLOAT4, 2}},
                                ShaderStageFlagBit::FRAGMENT, {}}};
    shader.samplerTextures = {ISamplerTextureInfo{1, "mainTexture", Type::SAMPLER2D, 2, ShaderStageFlagBit::FRAGMENT, {}}};
    // Here the first number is the set and the second the binding; blocks, buffers and images
    // start with the binding.
    shader.samplers = {ISamplerInfo{1, 2, "linearSampler", 1, ShaderStageFlagBit::FRAGMENT}};
    shader.textures = {ITextureInfo{1, 3, "plainTexture", Type::TEXTURE2D, 1, ShaderStageFlagBit::FRAGMENT}};
    shader.buffers = {IBufferInfo{4, "particles", gfx::MemoryAccessBit::READ_ONLY, ShaderStageFlagBit::FRAGMENT}};
    shader.images = {IImageInfo{5, "target", Type::IMAGE2D, 1, gfx::MemoryAccessBit::WRITE_ONLY,
                                ShaderStageFlagBit::FRAGMENT}};
    shader.subpassInputs = {IInputAttachmentInfo{1, 6, "gbuffer", 1, ShaderStageFlagBit::FRAGMENT}};
    return shader;
}

// The tinted program with its resources split into the two rates a program describes itself: the local
// (per-instance) built-in block in set 0, then its material (per-batch) block in set 1. Samplers, textures, buffers,
// images and subpass inputs are left out, and the sampler textures too unless `withSamplerTextures`.
inline IShaderInfo splitTintedShader(bool withSamplerTextures = false) {
    IShaderInfo shader = tintedShader();
    shader.samplers.clear();
    shader.textures.clear();
    shader.buffers.clear();
    shader.images.clear();
    shader.subpassInputs.clear();
    if (!withSamplerTextures) shader.samplerTextures.clear();
    shader.descriptors.resize(2);
    // Binding 0 does not clash with Material's, because each rate becomes its own set. Only the
    // vertex stage declares QZLocal, hence the single stage flag.
    shader.descriptors[0].blocks = {IBlockInfo{0, "QZLocal", {}, gfx::ShaderStageFlagBit::VERTEX, {}}};
    // This is a copy, so Material stays in the flat list as well.
    shader.descriptors[1].blocks = shader.blocks;
    return shader;
}

} // namespace qz::test
