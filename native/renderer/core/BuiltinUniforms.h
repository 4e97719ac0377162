#pragma once

// The fixed interface between every shader and the native renderer: the built-in uniform blocks and
// sampler-textures, with their names, set and binding numbers, descriptors and member layouts. Both tables below are
// the single declaration; the record types, their layouts and sizes and the member offsets all come from them.
// Everything is built during static initialisation and read-only afterwards, apart from the skinning block, whose
// joint array is sized at run time by UBOSkinning::initLayout.

#include <cstddef>
#include <cstdint>
#include <string>

#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {
class Device;
} // namespace qz::gfx

namespace qz::pipeline {

// Descriptor-set numbers.
enum class SetIndex : uint32_t {
    GLOBAL = 0,   // per-frame and per-camera built-ins
    MATERIAL = 1, // what an effect declares itself; no built-ins
    LOCAL = 2,    // per-draw built-ins of a model
};
inline constexpr uint32_t globalSet = static_cast<uint32_t>(SetIndex::GLOBAL);
inline constexpr uint32_t materialSet = static_cast<uint32_t>(SetIndex::MATERIAL);
inline constexpr uint32_t localSet = static_cast<uint32_t>(SetIndex::LOCAL);

// The sky-box bit of a camera's clear flags.
inline constexpr uint32_t SKYBOX_FLAG = 8;

// ---- members ---------------------------------------------------------------------------------------------------------
// Each block's members: (offset constant stem, member name, type, count). Members are four floats or 4 x 4 matrices,
// laid out one after another without gaps.

#define QZ_UBO_GLOBAL_MEMBERS(M)                \
    M(TIME, "qz_time", FLOAT4, 1)               \
    M(SCREEN_SIZE, "qz_screenSize", FLOAT4, 1)  \
    M(NATIVE_SIZE, "qz_nativeSize", FLOAT4, 1)  \
    M(PROBE_INFO, "qz_probeInfo", FLOAT4, 1)    \
    M(DEBUG_VIEW_MODE, "qz_debug_view_mode", FLOAT4, 1)

#define QZ_UBO_CAMERA_MEMBERS(M)                           \
    M(MAT_VIEW, "qz_matView", MAT4, 1)                     \
    M(MAT_VIEW_INV, "qz_matViewInv", MAT4, 1)              \
    M(MAT_PROJ, "qz_matProj", MAT4, 1)                     \
    M(MAT_PROJ_INV, "qz_matProjInv", MAT4, 1)              \
    M(MAT_VIEW_PROJ, "qz_matViewProj", MAT4, 1)            \
    M(MAT_VIEW_PROJ_INV, "qz_matViewProjInv", MAT4, 1)     \
    M(CAMERA_POS, "qz_cameraPos", FLOAT4, 1)               \
    M(SURFACE_TRANSFORM, "qz_surfaceTransform", FLOAT4, 1) \
    M(SCREEN_SCALE, "qz_screenScale", FLOAT4, 1)           \
    M(EXPOSURE, "qz_exposure", FLOAT4, 1)                  \
    M(MAIN_LIT_DIR, "qz_mainLitDir", FLOAT4, 1)            \
    M(MAIN_LIT_COLOR, "qz_mainLitColor", FLOAT4, 1)        \
    M(AMBIENT_SKY, "qz_ambientSky", FLOAT4, 1)             \
    M(AMBIENT_GROUND, "qz_ambientGround", FLOAT4, 1)       \
    M(GLOBAL_FOG_COLOR, "qz_fogColor", FLOAT4, 1)          \
    M(GLOBAL_FOG_BASE, "qz_fogBase", FLOAT4, 1)            \
    M(GLOBAL_FOG_ADD, "qz_fogAdd", FLOAT4, 1)              \
    M(NEAR_FAR, "qz_nearFar", FLOAT4, 1)                   \
    M(VIEW_PORT, "qz_viewPort", FLOAT4, 1)

#define QZ_UBO_SHADOW_MEMBERS(M)                                         \
    M(MAT_LIGHT_VIEW, "qz_matLightView", MAT4, 1)                        \
    M(MAT_LIGHT_VIEW_PROJ, "qz_matLightViewProj", MAT4, 1)               \
    M(SHADOW_INV_PROJ_DEPTH_INFO, "qz_shadowInvProjDepthInfo", FLOAT4, 1) \
    M(SHADOW_PROJ_DEPTH_INFO, "qz_shadowProjDepthInfo", FLOAT4, 1)       \
    M(SHADOW_PROJ_INFO, "qz_shadowProjInfo", FLOAT4, 1)                  \
    M(SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO, "qz_shadowNFLSInfo", FLOAT4, 1) \
    M(SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO, "qz_shadowWHPBInfo", FLOAT4, 1) \
    M(SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO, "qz_shadowLPNNInfo", FLOAT4, 1) \
    M(SHADOW_COLOR, "qz_shadowColor", FLOAT4, 1)                         \
    M(PLANAR_NORMAL_DISTANCE_INFO, "qz_planarNDInfo", FLOAT4, 1)

#define QZ_UBO_CSM_MEMBERS(M)                                   \
    M(CSM_VIEW_DIR_0, "qz_csmViewDir0", FLOAT4, 4)              \
    M(CSM_VIEW_DIR_1, "qz_csmViewDir1", FLOAT4, 4)              \
    M(CSM_VIEW_DIR_2, "qz_csmViewDir2", FLOAT4, 4)              \
    M(CSM_ATLAS, "qz_csmAtlas", FLOAT4, 4)                      \
    M(MAT_CSM_VIEW_PROJ, "qz_matCSMViewProj", MAT4, 4)          \
    M(CSM_PROJ_DEPTH_INFO, "qz_csmProjDepthInfo", FLOAT4, 4)    \
    M(CSM_PROJ_INFO, "qz_csmProjInfo", FLOAT4, 4)               \
    M(CSM_SPLITS_INFO, "qz_csmSplitsInfo", FLOAT4, 1)

// The seventh and eighth members bear the same name; the block keeps both.
#define QZ_UBO_LOCAL_MEMBERS(M)                                                  \
    M(MAT_WORLD, "qz_matWorld", MAT4, 1)                                         \
    M(MAT_WORLD_IT, "qz_matWorldIT", MAT4, 1)                                    \
    M(LIGHTINGMAP_UVPARAM, "qz_lightingMapUVParam", FLOAT4, 1)                   \
    M(LOCAL_SHADOW_BIAS, "qz_localShadowBias", FLOAT4, 1)                        \
    M(REFLECTION_PROBE_DATA1, "qz_reflectionProbeData1", FLOAT4, 1)              \
    M(REFLECTION_PROBE_DATA2, "qz_reflectionProbeData2", FLOAT4, 1)              \
    M(REFLECTION_PROBE_BLEND_DATA1, "qz_reflectionProbeBlendData1", FLOAT4, 1)   \
    M(REFLECTION_PROBE_BLEND_DATA2, "qz_reflectionProbeBlendData1", FLOAT4, 1)

#define QZ_UBO_LOCAL_BATCHED_MEMBERS(M) M(MAT_WORLDS, "qz_matWorlds", MAT4, 10)

#define QZ_UBO_WORLD_BOUND_MEMBERS(M)                         \
    M(WORLD_BOUND_CENTER, "qz_worldBoundCenter", FLOAT4, 1)   \
    M(WORLD_BOUND_HALF_EXTENTS, "qz_worldBoundHalfExtents", FLOAT4, 1)

#define QZ_UBO_FORWARD_LIGHT_MEMBERS(M)                                 \
    M(LIGHT_POS, "qz_lightPos", FLOAT4, 1)                              \
    M(LIGHT_COLOR, "qz_lightColor", FLOAT4, 1)                          \
    M(LIGHT_SIZE_RANGE_ANGLE, "qz_lightSizeRangeAngle", FLOAT4, 1)      \
    M(LIGHT_DIR, "qz_lightDir", FLOAT4, 1)                              \
    M(LIGHT_BOUNDING_SIZE_VS, "qz_lightBoundingSizeVS", FLOAT4, 1)

#define QZ_UBO_SKINNING_ANIMATION_MEMBERS(M) M(JOINT_ANIM_INFO, "qz_jointAnimInfo", FLOAT4, 1)
#define QZ_UBO_SKINNING_TEXTURE_MEMBERS(M) M(JOINT_TEXTURE_INFO, "qz_jointTextureInfo", FLOAT4, 1)
// Three four-float rows per joint; the count is 0 until initLayout runs.
#define QZ_UBO_SKINNING_MEMBERS(M) M(JOINTS, "qz_joints", FLOAT4, 0)

// Sixty morph weights packed four to a vector.
#define QZ_UBO_MORPH_MEMBERS(M)                                                \
    M(DISPLACEMENT_WEIGHTS, "qz_displacementWeights", FLOAT4, 15)              \
    M(DISPLACEMENT_TEXTURE_INFO, "qz_displacementTextureInfo", FLOAT4, 1)

#define QZ_UBO_UI_LOCAL_MEMBERS(M) M(LOCAL_DATA, "qz_local_data", FLOAT4, 1)

#define QZ_UBO_SH_MEMBERS(M)                                  \
    M(SH_LINEAR_CONST_R, "qz_sh_linear_const_r", FLOAT4, 1)   \
    M(SH_LINEAR_CONST_G, "qz_sh_linear_const_g", FLOAT4, 1)   \
    M(SH_LINEAR_CONST_B, "qz_sh_linear_const_b", FLOAT4, 1)   \
    M(SH_QUADRATIC_R, "qz_sh_quadratic_r", FLOAT4, 1)         \
    M(SH_QUADRATIC_G, "qz_sh_quadratic_g", FLOAT4, 1)         \
    M(SH_QUADRATIC_B, "qz_sh_quadratic_b", FLOAT4, 1)         \
    M(SH_QUADRATIC_A, "qz_sh_quadratic_a", FLOAT4, 1)

// ---- the tables ------------------------------------------------------------------------------------------------------

// Blocks: (record type, block name, set, binding, descriptor type, stages (detail::stages), descriptor access,
// members).
// UBOSkinning is declared by hand below: its joint array is sized at run time.
#define QZ_PIPELINE_FIXED_BLOCKS(X)                                                                                  \
    X(UBOGlobal, "QZGlobal", GLOBAL, 0, UNIFORM_BUFFER, ALL, NONE, QZ_UBO_GLOBAL_MEMBERS)                            \
    X(UBOCamera, "QZCamera", GLOBAL, 1, DYNAMIC_UNIFORM_BUFFER, ALL, NONE, QZ_UBO_CAMERA_MEMBERS)                    \
    X(UBOShadow, "QZShadow", GLOBAL, 2, UNIFORM_BUFFER, ALL, NONE, QZ_UBO_SHADOW_MEMBERS)                            \
    X(UBOCSM, "QZCSM", GLOBAL, 3, UNIFORM_BUFFER, FRAGMENT, NONE, QZ_UBO_CSM_MEMBERS)                                \
    X(UBOLocal, "QZLocal", LOCAL, 0, UNIFORM_BUFFER, VERTEX_FRAGMENT_COMPUTE, NONE, QZ_UBO_LOCAL_MEMBERS)                 \
    X(UBOLocalBatched, "QZLocalBatched", LOCAL, 0, UNIFORM_BUFFER, VERTEX, NONE, QZ_UBO_LOCAL_BATCHED_MEMBERS)       \
    X(UBOWorldBound, "QZWorldBound", LOCAL, 0, UNIFORM_BUFFER, VERTEX_FRAGMENT_COMPUTE, NONE,                 \
      QZ_UBO_WORLD_BOUND_MEMBERS)                                                                                    \
    X(UBOForwardLight, "QZForwardLight", LOCAL, 1, DYNAMIC_UNIFORM_BUFFER, FRAGMENT, NONE,                           \
      QZ_UBO_FORWARD_LIGHT_MEMBERS)                                                                                  \
    X(UBOSkinningAnimation, "QZSkinningAnimation", LOCAL, 2, UNIFORM_BUFFER, VERTEX, NONE,                           \
      QZ_UBO_SKINNING_ANIMATION_MEMBERS)                                                                             \
    X(UBOSkinningTexture, "QZSkinningTexture", LOCAL, 3, UNIFORM_BUFFER, VERTEX, NONE,                               \
      QZ_UBO_SKINNING_TEXTURE_MEMBERS)                                                                               \
    X(UBOMorph, "QZMorph", LOCAL, 4, UNIFORM_BUFFER, VERTEX, NONE, QZ_UBO_MORPH_MEMBERS)                             \
    X(UBOUILocal, "QZUILocal", LOCAL, 5, DYNAMIC_UNIFORM_BUFFER, VERTEX, READ_ONLY, QZ_UBO_UI_LOCAL_MEMBERS)         \
    X(UBOSH, "QZSH", LOCAL, 6, UNIFORM_BUFFER, FRAGMENT, NONE, QZ_UBO_SH_MEMBERS)

// Sampler-textures: (record type, name, set, binding, sampler type, stages). Each is one sampler-texture descriptor.
// REFLECTIONPROBEBLENDCUBEMAP exists as a record but is not part of the local layout, whose bindings end at 15.
#define QZ_PIPELINE_SAMPLER_TEXTURES(X)                                                            \
    X(SHADOWMAP, "qz_shadowMap", GLOBAL, 4, SAMPLER2D, FRAGMENT)                                   \
    X(ENVIRONMENT, "qz_environment", GLOBAL, 5, SAMPLER_CUBE, FRAGMENT)                            \
    X(SPOTSHADOWMAP, "qz_spotShadowMap", GLOBAL, 6, SAMPLER2D, FRAGMENT)                           \
    X(DIFFUSEMAP, "qz_diffuseMap", GLOBAL, 7, SAMPLER_CUBE, FRAGMENT)                              \
    X(JOINTTEXTURE, "qz_jointTexture", LOCAL, 7, SAMPLER2D, VERTEX)                                \
    X(REALTIMEJOINTTEXTURE, "qz_realtimeJoint", LOCAL, 7, SAMPLER2D, VERTEX)                       \
    X(POSITIONMORPH, "qz_PositionDisplacements", LOCAL, 8, SAMPLER2D, VERTEX)                      \
    X(NORMALMORPH, "qz_NormalDisplacements", LOCAL, 9, SAMPLER2D, VERTEX)                          \
    X(TANGENTMORPH, "qz_TangentDisplacements", LOCAL, 10, SAMPLER2D, VERTEX)                       \
    X(LIGHTMAPTEXTURE, "qz_lightingMap", LOCAL, 11, SAMPLER2D, FRAGMENT)                           \
    X(SPRITETEXTURE, "qz_spriteTexture", LOCAL, 12, SAMPLER2D, FRAGMENT)                           \
    X(REFLECTIONPROBECUBEMAP, "qz_reflectionProbeCubemap", LOCAL, 13, SAMPLER_CUBE, FRAGMENT)      \
    X(REFLECTIONPROBEPLANARMAP, "qz_reflectionProbePlanarMap", LOCAL, 14, SAMPLER2D, FRAGMENT)     \
    X(REFLECTIONPROBEDATAMAP, "qz_reflectionProbeDataMap", LOCAL, 15, SAMPLER2D, FRAGMENT)         \
    X(REFLECTIONPROBEBLENDCUBEMAP, "qz_reflectionProbeBlendCubemap", LOCAL, 16, SAMPLER_CUBE, FRAGMENT)

// ---- record types ----------------------------------------------------------------------------------------------------

namespace detail {

namespace stages {
inline constexpr gfx::ShaderStageFlagBit VERTEX = gfx::ShaderStageFlagBit::VERTEX;
inline constexpr gfx::ShaderStageFlagBit FRAGMENT = gfx::ShaderStageFlagBit::FRAGMENT;
inline constexpr gfx::ShaderStageFlagBit VERTEX_FRAGMENT_COMPUTE =
    gfx::ShaderStageFlagBit::VERTEX | gfx::ShaderStageFlagBit::FRAGMENT | gfx::ShaderStageFlagBit::COMPUTE;
inline constexpr gfx::ShaderStageFlagBit ALL = gfx::ShaderStageFlagBit::ALL;
} // namespace stages

struct MemberDef {
    const char *name;
    gfx::Type type;
    uint32_t count;
};

// Floats one member takes; the built-in blocks hold four-float vectors and 4 x 4 matrices only.
constexpr uint32_t memberFloats(const MemberDef &member) {
    switch (member.type) {
        case gfx::Type::FLOAT4: return 4 * member.count;
        case gfx::Type::MAT4: return 16 * member.count;
        default: throw "built-in block members are four-float vectors or 4 x 4 matrices";
    }
}

template <size_t N>
constexpr uint32_t floatsBefore(const MemberDef (&members)[N], size_t index) {
    uint32_t floats = 0;
    for (size_t i = 0; i < index; ++i) floats += memberFloats(members[i]);
    return floats;
}

} // namespace detail

#define QZ_BUILTIN_MEMBER_DEF_(stem, name, type, count) detail::MemberDef{name, gfx::Type::type, count},
#define QZ_BUILTIN_MEMBER_INDEX_(stem, name, type, count) stem##_INDEX_,
#define QZ_BUILTIN_MEMBER_OFFSET_(stem, name, type, count) \
    static constexpr uint32_t stem##_OFFSET = detail::floatsBefore(MEMBERS, stem##_INDEX_);

// Every block record: NAME, BINDING, DESCRIPTOR, LAYOUT, the members' offsets in floats (<stem>_OFFSET), and for
// the fixed-size blocks COUNT (floats) and SIZE (bytes).
#define QZ_BUILTIN_BLOCK_BODY_(Record, blockName, setIndex, binding, MEMBER_LIST)             \
    static constexpr const char *NAME = blockName;                                         \
    static constexpr uint32_t SET = static_cast<uint32_t>(SetIndex::setIndex);             \
    static constexpr uint32_t BINDING = binding;                                           \
    static constexpr detail::MemberDef MEMBERS[] = {MEMBER_LIST(QZ_BUILTIN_MEMBER_DEF_)};  \
    enum MemberIndex_ : uint32_t { MEMBER_LIST(QZ_BUILTIN_MEMBER_INDEX_) MEMBER_COUNT_ };  \
    MEMBER_LIST(QZ_BUILTIN_MEMBER_OFFSET_)                                                 \
    static const gfx::DescriptorSetLayoutBinding DESCRIPTOR;

#define QZ_DECLARE_FIXED_BLOCK_(Record, blockName, setIndex, binding, descriptorType, stages, access, MEMBER_LIST) \
    struct Record {                                                                                                \
        QZ_BUILTIN_BLOCK_BODY_(Record, blockName, setIndex, binding, MEMBER_LIST)                                  \
        static constexpr uint32_t COUNT = detail::floatsBefore(MEMBERS, MEMBER_COUNT_);                          \
        static constexpr uint32_t SIZE = COUNT * 4;                                                              \
        static const gfx::UniformBlock LAYOUT;                                                                   \
    };

QZ_PIPELINE_FIXED_BLOCKS(QZ_DECLARE_FIXED_BLOCK_)

// The joint uniform capacity of the device in use: the largest joint count whose matrices fit in the vertex stage's
// uniform vectors. Set by the callers of UBOSkinning::initLayout; the define "QZ_JOINT_UNIFORM_CAPACITY" carries it.
struct SkinningJointCapacity {
    static uint32_t jointUniformCapacity;
};

// The joint block: three four-float rows (a 3 x 4 matrix) per joint, sized for the joint capacity.
struct UBOSkinning {
    QZ_BUILTIN_BLOCK_BODY_(UBOSkinning, "QZSkinning", LOCAL, 3, QZ_UBO_SKINNING_MEMBERS)
    static constexpr uint32_t VECTORS_PER_JOINT = 3;
    static constexpr uint32_t FLOATS_PER_JOINT = 12;
    static constexpr uint32_t BYTES_PER_JOINT = 48;

    static uint32_t count; // floats, 0 until initLayout
    static uint32_t size;  // bytes, 0 until initLayout
    static gfx::UniformBlock layout;

    // Sizes the block for `capacity` joints: 12 x capacity floats, 48 x capacity bytes and 3 x capacity rows in the
    // layout's member. Layout descriptions copied earlier keep their old count.
    static void initLayout(uint32_t capacity);
};

// Sizes the skinning block's per-joint storage for `capacity` joints and refreshes its entry in the local
// descriptor-set layout.
inline void setSkinningJointCapacity(uint32_t capacity) { UBOSkinning::initLayout(capacity); }

// The deferred pipeline's light block: a record type only, with no block behind it in this build.
struct UBODeferredLight {};

#define QZ_DECLARE_SAMPLER_TEXTURE_(Record, samplerName, setIndex, binding, samplerType, stages) \
    struct Record {                                                                              \
        static constexpr const char *NAME = samplerName;                                       \
        static constexpr uint32_t SET = static_cast<uint32_t>(SetIndex::setIndex);             \
        static constexpr uint32_t BINDING = binding;                                           \
        static const gfx::DescriptorSetLayoutBinding DESCRIPTOR;                               \
        static const gfx::UniformSamplerTexture LAYOUT;                                        \
    };

QZ_PIPELINE_SAMPLER_TEXTURES(QZ_DECLARE_SAMPLER_TEXTURE_)

#undef QZ_DECLARE_SAMPLER_TEXTURE_
#undef QZ_DECLARE_FIXED_BLOCK_

// The joint capacity of a device with that many vertex uniform vectors: (vectors - 38) / 3, at most 256. A device
// with fewer than 38 vectors has no room for joints at all and gets 0, not a wrapped-around count.
uint32_t jointUniformCapacityFor(uint32_t maxVertexUniformVectors);

// True when the device can both render to and sample single-channel 32-bit float textures.
bool supportsFloatRenderFormat(const gfx::Device *device);

} // namespace qz::pipeline
