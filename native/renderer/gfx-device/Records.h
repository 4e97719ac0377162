/*
 * Describes device resources, shaders, render passes, pipeline state and barriers as plain structs
 * with default values, and declares comparisons for those that need them. A caller fills an info
 * record and hands it to the matching object's initialize(), or to the constructor for a sampler,
 * and the object copies what it keeps. Pointers to device objects are raw, so copying a record
 * neither copies the object nor extends its life. Compile-time checks near the end tie the
 * byte-compared records to fixed sizes, so a change to their fields has to be matched there.
 */
#pragma once

// The device's value records. Field order and defaults are shared with the scripts, which see every record field
// by field. Records that serve as hash keys or are compared as bytes have no implicit padding: every byte is a
// field with a default, so a default-constructed record is fully zero-filled apart from its defaults, and the
// sizes are pinned below.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Formats.h"

namespace qz::gfx {

class Buffer;
class Texture;
class Sampler;
class GeneralBarrier;
class TextureBarrier;
class BufferBarrier;
class DescriptorSetLayout;
class PipelineLayout;
class RenderPass;
class Shader;
class Queue;

// ---- small geometric records ---------------------------------------------------------------------------------------

struct Offset {
    int32_t x{0};
    int32_t y{0};
    int32_t z{0};
};

// The origin is signed and may be negative, while the extent is unsigned. Four 4-byte fields give
// the pinned 16 bytes.
struct Rect {
    int32_t x{0};
    int32_t y{0};
    uint32_t width{0};
    uint32_t height{0};
};

// Depth starts at 1, unlike Size::z, so a flat region needs just width and height: 8 x 4 x 1
// covers 32 texels, where a depth of 0 would cover none.
struct Extent {
    uint32_t width{0};
    uint32_t height{0};
    uint32_t depth{1};
};

struct Size {
    uint32_t x{0};
    uint32_t y{0};
    uint32_t z{0};
};

struct Viewport {
    int32_t left{0};
    int32_t top{0};
    uint32_t width{0};
    uint32_t height{0};
    float minDepth{0.0F};
    float maxDepth{1.0F};

    // Assigning a fresh record brings back the declared defaults, so maxDepth returns to 1 and not
    // to 0.
    void reset() { *this = Viewport{}; }
};

struct Color {
    float x{0.0F};
    float y{0.0F};
    float z{0.0F};
    float w{0.0F};
};

// Names a single mip level and a run of array layers: baseArrayLayer 2 with layerCount 3 means
// layers 2, 3 and 4.
struct TextureSubresLayers {
    uint32_t mipLevel{0};
    uint32_t baseArrayLayer{0};
    uint32_t layerCount{1};
};

// Names a run of levels as well as a run of layers: baseMipLevel 1 with levelCount 3 means levels
// 1, 2 and 3.
struct TextureSubresRange {
    uint32_t baseMipLevel{0};
    uint32_t levelCount{1};
    uint32_t baseArrayLayer{0};
    uint32_t layerCount{1};
};

// The counts start at 0 here, not at 1 as in TextureSubresRange, so whoever builds a range has to
// set them. Its nine 4-byte fields take 36 bytes, which matters for the layout of
// TextureBarrierInfo.
struct ResourceRange {
    uint32_t width{0};
    uint32_t height{0};
    uint32_t depthOrArraySize{0};
    uint32_t firstSlice{0};
    uint32_t numSlices{0};
    uint32_t mipLevel{0};
    uint32_t levelCount{0};
    uint32_t basePlane{0};
    uint32_t planeCount{0};
};

struct MemoryStatus {
    uint32_t bufferSize{0};
    uint32_t textureSize{0};
};

struct MarkerInfo {
    std::string name;
    Color color;
};

// ---- device records ------------------------------------------------------------------------------------------------

struct DeviceCaps {
    // Limits start at 0 and features at false, so a default record promises nothing until real
    // values are filled in.
    uint32_t maxVertexAttributes{0};
    uint32_t maxVertexUniformVectors{0};
    uint32_t maxFragmentUniformVectors{0};
    uint32_t maxTextureUnits{0};
    uint32_t maxImageUnits{0};
    uint32_t maxVertexTextureUnits{0};
    uint32_t maxColorRenderTargets{0};
    uint32_t maxShaderStorageBufferBindings{0};
    uint32_t maxShaderStorageBlockSize{0};
    uint32_t maxUniformBufferBindings{0};
    uint32_t maxUniformBlockSize{0};
    uint32_t maxTextureSize{0};
    uint32_t maxCubeMapTextureSize{0};
    uint32_t maxArrayTextureLayers{0};
    uint32_t max3DTextureSize{0};
    // An alignment of 1 is the neutral value: rounding offset 20 up to it leaves 20, while an
    // alignment of 256 would move it to 256. Zero would break a rounding that divides by it.
    uint32_t uboOffsetAlignment{1};
    uint32_t maxComputeSharedMemorySize{0};
    uint32_t maxComputeWorkGroupInvocations{0};
    Size maxComputeWorkGroupSize;
    Size maxComputeWorkGroupCount;
    bool supportQuery{false};
    bool supportVariableRateShading{false};
    bool supportSubPassShading{false};
    // The near end of clip-space depth: -1 fits the OpenGL convention of -1 to 1, and 0 fits APIs
    // whose range is 0 to 1. Projection matrices have to be built to match.
    float clipSpaceMinZ{-1.0F};
    float screenSpaceSignY{1.0F};
    float clipSpaceSignY{1.0F};
};

using IndexList = std::vector<uint32_t>;

// The braces select the vector's initializer-list constructor, so each list starts with one
// element of value 0 and is not empty. Code that loops over a default record therefore sees one
// entry.
struct BindingMappingInfo {
    IndexList maxBlockCounts{0};
    IndexList maxSamplerTextureCounts{0};
    IndexList maxSamplerCounts{0};
    IndexList maxTextureCounts{0};
    IndexList maxBufferCounts{0};
    IndexList maxImageCounts{0};
    IndexList maxSubpassInputCounts{0};
    IndexList setIndices{0};
};

struct DeviceInfo {
    BindingMappingInfo bindingMappingInfo;
};

struct DeviceOptions {
    bool enableBarrierDeduce{true};
};

struct SwapchainInfo {
    uint32_t windowId{0};
    // Swapchain copies this pointer, not what it points to, and sets its own copy to null after
    // the backend teardown.
    void *windowHandle{nullptr};
    VsyncMode vsyncMode{VsyncMode::ON};
    uint32_t width{0};
    uint32_t height{0};
};

// ---- resource records ----------------------------------------------------------------------------------------------

struct BufferInfo {
    BufferUsageBit usage{BufferUsageBit::NONE};
    MemoryUsageBit memUsage{MemoryUsageBit::NONE};
    uint32_t size{0};
    // Starts at 1 so that size / stride is defined even when no stride was given; size 64 with
    // stride 16 gives 4 elements.
    uint32_t stride{1};
    BufferFlagBit flags{BufferFlagBit::NONE};
    uint32_t _padding{0}; // hashed with the record
};

struct BufferViewInfo {
    Buffer *buffer{nullptr};
    uint32_t offset{0};
    uint32_t range{0};
};

struct TextureInfo {
    TextureType type{TextureType::TEX2D};
    TextureUsageBit usage{TextureUsageBit::NONE};
    Format format{Format::UNKNOWN};
    uint32_t width{0};
    uint32_t height{0};
    TextureFlagBit flags{TextureFlagBit::NONE};
    uint32_t layerCount{1};
    uint32_t levelCount{1};
    SampleCount samples{SampleCount::X1};
    uint32_t depth{1};
    // Ten 4-byte fields come before this pointer, so it sits at offset 40 and the record ends at
    // 48 without a gap. Adding a single 4-byte field before it would create padding and fail the
    // checks below.
    void *externalRes{nullptr};
};

// By default a view covers one level, one layer and one plane, so a view of a whole mip chain has
// to set levelCount. The leading pointer and eight 4-byte fields make 8 + 32 = 40 bytes.
struct TextureViewInfo {
    Texture *texture{nullptr};
    TextureType type{TextureType::TEX2D};
    Format format{Format::UNKNOWN};
    uint32_t baseLevel{0};
    uint32_t levelCount{1};
    uint32_t baseLayer{0};
    uint32_t layerCount{1};
    uint32_t basePlane{0};
    uint32_t planeCount{1};
};

// clampedSampler() fills this record by position, and Sampler packs the same eight fields into its
// hash. Reordering, adding or removing a field means changing both, as well as
// Sampler::unpackFromHash().
struct SamplerInfo {
    Filter minFilter{Filter::LINEAR};
    Filter magFilter{Filter::LINEAR};
    Filter mipFilter{Filter::NONE};
    Address addressU{Address::WRAP};
    Address addressV{Address::WRAP};
    Address addressW{Address::WRAP};
    // Must stay within 0 to 31, because the sampler hash gives it five bits. A value of 32 would
    // set bit 17, which belongs to cmpFunc.
    uint32_t maxAnisotropy{0};
    ComparisonFunc cmpFunc{ComparisonFunc::ALWAYS};
};

struct BufferTextureCopy {
    uint32_t buffOffset{0};
    uint32_t buffStride{0};
    uint32_t buffTexHeight{0};
    Offset texOffset;
    Extent texExtent;
    TextureSubresLayers texSubres;
};

struct TextureCopy {
    TextureSubresLayers srcSubres;
    Offset srcOffset;
    TextureSubresLayers dstSubres;
    Offset dstOffset;
    Extent extent;
};

struct TextureBlit {
    TextureSubresLayers srcSubres;
    Offset srcOffset;
    Extent srcExtent;
    TextureSubresLayers dstSubres;
    Offset dstOffset;
    Extent dstExtent;
};

// ---- shader records ------------------------------------------------------------------------------------------------

struct ShaderStage {
    ShaderStageFlagBit stage{ShaderStageFlagBit::NONE};
    std::string source;
};

// The bool fields are followed by padding bytes before the next 4-byte field, and the name is a
// string, so this record has to be compared and hashed field by field, never as raw bytes.
struct Attribute {
    std::string name;
    Format format{Format::UNKNOWN};
    bool isNormalized{false};
    uint32_t stream{0};
    bool isInstanced{false};
    uint32_t location{0};
};

struct Uniform {
    std::string name;
    Type type{Type::UNKNOWN};
    uint32_t count{0};
};

// A resource is placed by set and binding together. Both default to 0, so two records left at
// their defaults would claim the same slot.
struct UniformBlock {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    std::vector<Uniform> members;
    uint32_t count{0};
    uint32_t flattened{0};
};

struct UniformSamplerTexture {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    Type type{Type::UNKNOWN};
    uint32_t count{0};
    uint32_t flattened{0};
};

struct UniformSampler {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    uint32_t count{0};
    uint32_t flattened{0};
};

struct UniformTexture {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    Type type{Type::UNKNOWN};
    uint32_t count{0};
    uint32_t flattened{0};
};

struct UniformStorageImage {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    Type type{Type::UNKNOWN};
    uint32_t count{0};
    MemoryAccessBit memoryAccess{MemoryAccessBit::READ_WRITE};
    uint32_t flattened{0};
};

struct UniformStorageBuffer {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    uint32_t count{0};
    MemoryAccessBit memoryAccess{MemoryAccessBit::READ_WRITE};
    uint32_t flattened{0};
};

struct UniformInputAttachment {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    uint32_t count{0};
    uint32_t flattened{0};
};

struct ShaderInfo {
    std::string name;
    std::vector<ShaderStage> stages;
    std::vector<Attribute> attributes;
    std::vector<UniformBlock> blocks;
    std::vector<UniformStorageBuffer> buffers;
    std::vector<UniformSamplerTexture> samplerTextures;
    std::vector<UniformSampler> samplers;
    std::vector<UniformTexture> textures;
    std::vector<UniformStorageImage> images;
    std::vector<UniformInputAttachment> subpassInputs;
    // The Shader constructor overwrites this default with 0 in its own copy, and
    // Shader::initialize() then takes whatever value the caller's record carries.
    uint32_t hash{0xFFFFFFFFu};
};

// ---- input assembly and descriptor records -------------------------------------------------------------------------

struct InputAssemblerInfo {
    std::vector<Attribute> attributes;
    std::vector<Buffer *> vertexBuffers;
    Buffer *indexBuffer{nullptr};
    Buffer *indirectBuffer{nullptr};
};

struct DrawInfo {
    uint32_t vertexCount{0};
    uint32_t firstVertex{0};
    uint32_t indexCount{0};
    uint32_t firstIndex{0};
    // Signed, unlike the other fields, because an offset added to each index may be negative:
    // index 10 with offset -4 reads vertex 6.
    int32_t vertexOffset{0};
    uint32_t instanceCount{0};
    uint32_t firstInstance{0};
};

struct IndirectBuffer {
    std::vector<DrawInfo> drawInfos;
};

struct DispatchInfo {
    uint32_t groupCountX{0};
    uint32_t groupCountY{0};
    uint32_t groupCountZ{0};
    Buffer *indirectBuffer{nullptr};
    uint32_t indirectOffset{0};
};

struct DescriptorSetLayoutBinding {
    // Binding 0 is a valid slot, so an unset binding starts at INVALID_BINDING instead of 0.
    uint32_t binding{INVALID_BINDING};
    DescriptorType descriptorType{DescriptorType::UNKNOWN};
    uint32_t count{0};
    ShaderStageFlagBit stageFlags{ShaderStageFlagBit::NONE};
    MemoryAccessBit access{MemoryAccessBit::READ_ONLY};
    ViewDimension viewDimension{ViewDimension::UNKNOWN};
    SampleType sampleType{SampleType::FLOAT};
    Format format{Format::UNKNOWN};
    // The samplers belong to the device's sampler cache; this list just refers to them.
    std::vector<Sampler *> immutableSamplers;
};

struct DescriptorSetLayoutInfo {
    std::vector<DescriptorSetLayoutBinding> bindings;
};

struct DescriptorSetInfo {
    DescriptorSetLayout *layout{nullptr};
};

struct PipelineLayoutInfo {
    std::vector<DescriptorSetLayout *> setLayouts;
};

// ---- render-pass records -------------------------------------------------------------------------------------------

struct ColorAttachment {
    // Four 4-byte enums come before the 8-byte barrier pointer, giving 16 + 8 = 24 bytes with no
    // gap.
    Format format{Format::UNKNOWN};
    SampleCount sampleCount{SampleCount::X1};
    LoadOp loadOp{LoadOp::CLEAR};
    StoreOp storeOp{StoreOp::STORE};
    // Compared and hashed by address, so two attachments whose barriers are equal in content but
    // are different objects count as different.
    GeneralBarrier *barrier{nullptr};
};

// Depth and stencil carry separate load and store operations, so one can be kept while the other
// is discarded. Six 4-byte enums and the pointer make the pinned 32 bytes.
struct DepthStencilAttachment {
    Format format{Format::UNKNOWN};
    SampleCount sampleCount{SampleCount::X1};
    LoadOp depthLoadOp{LoadOp::CLEAR};
    StoreOp depthStoreOp{StoreOp::STORE};
    LoadOp stencilLoadOp{LoadOp::CLEAR};
    StoreOp stencilStoreOp{StoreOp::STORE};
    GeneralBarrier *barrier{nullptr};
};

// Four vectors keep their elements outside the record, so its raw bytes hold addresses instead of
// the indices themselves. That is why this record needs its own equality and goes through
// hashRecord() instead of hashBytes().
struct SubpassInfo {
    IndexList inputs;
    IndexList colors;
    IndexList resolves;
    IndexList preserves;
    // Index 0 is a valid attachment, so INVALID_INDEX is what marks this and the next two
    // references as unset.
    uint32_t depthStencil{INVALID_INDEX};
    uint32_t depthStencilResolve{INVALID_INDEX};
    uint32_t shadingRate{INVALID_INDEX};
    ResolveMode depthResolveMode{ResolveMode::NONE};
    ResolveMode stencilResolveMode{ResolveMode::NONE};
};

// The two subpass indices fill the first 8 bytes, which puts the pointer at offset 8; the two
// access masks complete the 24 bytes.
struct SubpassDependency {
    uint32_t srcSubpass{0};
    uint32_t dstSubpass{0};
    GeneralBarrier *generalBarrier{nullptr};
    AccessFlagBit prevAccesses{AccessFlagBit::NONE};
    AccessFlagBit nextAccesses{AccessFlagBit::NONE};
};

struct RenderPassInfo {
    std::vector<ColorAttachment> colorAttachments;
    DepthStencilAttachment depthStencilAttachment;
    // Held by value, so it is present in every pass description, with format UNKNOWN when the
    // caller leaves it alone. RenderPass hashes it in either case.
    DepthStencilAttachment depthStencilResolveAttachment;
    std::vector<SubpassInfo> subpasses;
    std::vector<SubpassDependency> dependencies;
};

struct FramebufferInfo {
    RenderPass *renderPass{nullptr};
    std::vector<Texture *> colorTextures;
    Texture *depthStencilTexture{nullptr};
    Texture *depthStencilResolveTexture{nullptr};
};

// ---- pipeline-state records (the 0/1 flags are u32, as the scripts see them) ---------------------------------------

struct InputState {
    std::vector<Attribute> attributes;
};

// With the defaults, back faces are culled and counter-clockwise winding counts as front, so a
// triangle that reaches the rasterizer clockwise is not drawn until cullMode or isFrontFaceCCW is
// changed.
struct RasterizerState {
    uint32_t isDiscard{0};
    PolygonMode polygonMode{PolygonMode::FILL};
    ShadeModel shadeModel{ShadeModel::GOURAUD};
    CullMode cullMode{CullMode::BACK};
    uint32_t isFrontFaceCCW{1};
    uint32_t depthBiasEnabled{0};
    float depthBias{0.0F};
    float depthBiasClamp{0.0F};
    float depthBiasSlop{0.0F};
    uint32_t isDepthClip{1};
    uint32_t isMultisample{0};
    float lineWidth{1.0F};

    void reset() { *this = RasterizerState{}; }
};

// By default depth is tested with LESS and written, and both stencil tests are off. Front and back
// faces have separate stencil settings, so a change meant for both sides has to be made twice.
struct DepthStencilState {
    uint32_t depthTest{1};
    uint32_t depthWrite{1};
    ComparisonFunc depthFunc{ComparisonFunc::LESS};
    uint32_t stencilTestFront{0};
    ComparisonFunc stencilFuncFront{ComparisonFunc::ALWAYS};
    // All bits set means that the full stencil value takes part in the comparison; a mask of 0x0F
    // would compare just the low four bits.
    uint32_t stencilReadMaskFront{0xFFFFFFFFu};
    uint32_t stencilWriteMaskFront{0xFFFFFFFFu};
    StencilOp stencilFailOpFront{StencilOp::KEEP};
    StencilOp stencilZFailOpFront{StencilOp::KEEP};
    StencilOp stencilPassOpFront{StencilOp::KEEP};
    uint32_t stencilRefFront{1};
    uint32_t stencilTestBack{0};
    ComparisonFunc stencilFuncBack{ComparisonFunc::ALWAYS};
    uint32_t stencilReadMaskBack{0xFFFFFFFFu};
    uint32_t stencilWriteMaskBack{0xFFFFFFFFu};
    StencilOp stencilFailOpBack{StencilOp::KEEP};
    StencilOp stencilZFailOpBack{StencilOp::KEEP};
    StencilOp stencilPassOpBack{StencilOp::KEEP};
    uint32_t stencilRefBack{1};

    void reset() { *this = DepthStencilState{}; }
};

// Blending starts disabled, and the default factors would also pass the source through if it were
// enabled: source 0.25 over destination 0.5 gives 0.25 * 1 + 0.5 * 0 = 0.25.
struct BlendTarget {
    uint32_t blend{0};
    BlendFactor blendSrc{BlendFactor::ONE};
    BlendFactor blendDst{BlendFactor::ZERO};
    BlendOp blendEq{BlendOp::ADD};
    BlendFactor blendSrcAlpha{BlendFactor::ONE};
    BlendFactor blendDstAlpha{BlendFactor::ZERO};
    BlendOp blendAlphaEq{BlendOp::ADD};
    ColorMask blendColorMask{ColorMask::ALL};

    void reset() { *this = BlendTarget{}; }
};

struct BlendState {
    uint32_t isA2C{0};
    uint32_t isIndepend{0};
    Color blendColor;
    // Starts with one default target, and reset() returns to that single entry instead of an empty
    // list, so targets[0] exists after either.
    std::vector<BlendTarget> targets{BlendTarget{}};

    void reset() { *this = BlendState{}; }
    // Grows the list to index + 1 entries (new ones default) when needed, then stores a copy of target.
    void setTarget(uint32_t index, const BlendTarget &target) {
        // Setting index 3 on a fresh state resizes the list from 1 to 4, leaving entries 1 and 2
        // at their defaults. The index is widened before 1 is added, so with a 64-bit size_t the
        // largest index does not wrap to 0.
        if (index >= targets.size()) targets.resize(static_cast<size_t>(index) + 1);
        targets[index] = target;
    }
    // Does nothing and leaves the targets in place; reset() is the call that restores the
    // defaults.
    void destroy() {}
};

struct DynamicStencilStates {
    uint32_t writeMask{0};
    uint32_t compareMask{0};
    uint32_t reference{0};
};

// A default record has an empty viewport and scissor (width and height 0), but a usable line width
// of 1.
struct DynamicStates {
    Viewport viewport;
    Rect scissor;
    Color blendConstant;
    float lineWidth{1.0F};
    float depthBiasConstant{0.0F};
    float depthBiasClamp{0.0F};
    float depthBiasSlope{0.0F};
    float depthMinBounds{0.0F};
    float depthMaxBounds{0.0F};
    DynamicStencilStates stencilStatesFront;
    DynamicStencilStates stencilStatesBack;
};

// Gathers the inputs for PipelineState::initialize(). The state records are held by value, while
// shader, layout and render pass are pointers that start null and have to be set by the caller as
// needed.
struct PipelineStateInfo {
    Shader *shader{nullptr};
    PipelineLayout *pipelineLayout{nullptr};
    RenderPass *renderPass{nullptr};
    InputState inputState;
    RasterizerState rasterizerState;
    DepthStencilState depthStencilState;
    BlendState blendState;
    PrimitiveMode primitive{PrimitiveMode::TRIANGLE_LIST};
    DynamicStateFlagBit dynamicStates{DynamicStateFlagBit::NONE};
    PipelineBindPoint bindPoint{PipelineBindPoint::GRAPHICS};
    uint32_t subpass{0};
};

// ---- command, queue and barrier records ----------------------------------------------------------------------------

class Queue;

struct CommandBufferInfo {
    Queue *queue{nullptr};
    CommandBufferType type{CommandBufferType::PRIMARY};
};

struct QueueInfo {
    QueueType type{QueueType::GRAPHICS};
};

struct QueryPoolInfo {
    QueryType type{QueryType::OCCLUSION};
    // QueryPool::initialize() copies this into the pool, whose own count is 0 before that call and
    // again after destroy().
    uint32_t maxQueryObjects{32767};
    bool forceWait{true};
};

struct GeneralBarrierInfo {
    AccessFlagBit prevAccesses{AccessFlagBit::NONE};
    AccessFlagBit nextAccesses{AccessFlagBit::NONE};
    BarrierType type{BarrierType::FULL};
    // Three 4-byte enums take 12 bytes, and this named field completes the pinned 16. Being zero
    // by default, it does not make equal barriers differ.
    uint32_t _padding{0}; // hashed with the record
};

struct TextureBarrierInfo {
    AccessFlagBit prevAccesses{AccessFlagBit::NONE};
    AccessFlagBit nextAccesses{AccessFlagBit::NONE};
    BarrierType type{BarrierType::FULL};
    // Starts at offset 12, after three 4-byte enums, and takes 36 bytes, so the 8-byte field that
    // follows lands on offset 48 without a gap.
    ResourceRange range;
    uint64_t discardContents{0}; // non-zero when the previous contents need not be kept
    Queue *srcQueue{nullptr};
    Queue *dstQueue{nullptr};
};

struct BufferBarrierInfo {
    AccessFlagBit prevAccesses{AccessFlagBit::NONE};
    AccessFlagBit nextAccesses{AccessFlagBit::NONE};
    BarrierType type{BarrierType::FULL};
    uint32_t offset{0};
    uint32_t size{0};
    // The fields above end at byte 20, but discardContents needs an offset divisible by 8. Without
    // this field the compiler would insert four unnamed bytes there, whose contents are
    // unspecified, and equal barriers could compare as different.
    uint32_t _padding{0}; // hashed with the record
    uint64_t discardContents{0}; // non-zero when the previous contents need not be kept
    Queue *srcQueue{nullptr};
    Queue *dstQueue{nullptr};
};

// ---- pinned layouts of the records read as bytes -------------------------------------------------------------------
// No implicit padding anywhere in these: without floats the standard trait proves it; with floats the size must be
// the sum of the fields.
#define QZ_GFX_PIN_RECORD_(Type, bytes)                                                                                \
    static_assert(sizeof(Type) == (bytes), #Type " layout is hashed and compared as bytes");                           \
    static_assert(std::is_trivially_copyable_v<Type>, #Type " must be copyable as bytes");
// The trait is false for float members, since 0.0 and -0.0 are equal values with different bytes.
// Records with floats therefore use the plain pin, and the others use this stricter one.
#define QZ_GFX_PIN_UNIQUE_RECORD_(Type, bytes)                                                                         \
    QZ_GFX_PIN_RECORD_(Type, bytes)                                                                                    \
    static_assert(std::has_unique_object_representations_v<Type>, #Type " must have no padding bytes");

// When a pinned record gains or loses a field, its number here has to follow. The sizes assume
// 8-byte pointers, so a target with 4-byte pointers fails to compile at the records that hold
// pointers. SubpassInfo cannot use the strict pin: four 24-byte vectors and five 4-byte fields
// make 116 bytes, rounded up to 120.
QZ_GFX_PIN_UNIQUE_RECORD_(Rect, 16)
QZ_GFX_PIN_UNIQUE_RECORD_(GeneralBarrierInfo, 16)
QZ_GFX_PIN_RECORD_(Color, 16)
QZ_GFX_PIN_UNIQUE_RECORD_(BufferInfo, 24)
QZ_GFX_PIN_RECORD_(Viewport, 24)
QZ_GFX_PIN_UNIQUE_RECORD_(ColorAttachment, 24)
QZ_GFX_PIN_UNIQUE_RECORD_(SubpassDependency, 24)
QZ_GFX_PIN_UNIQUE_RECORD_(SamplerInfo, 32)
QZ_GFX_PIN_UNIQUE_RECORD_(DepthStencilAttachment, 32)
QZ_GFX_PIN_UNIQUE_RECORD_(TextureViewInfo, 40)
QZ_GFX_PIN_UNIQUE_RECORD_(TextureInfo, 48)
QZ_GFX_PIN_UNIQUE_RECORD_(BufferBarrierInfo, 48)
QZ_GFX_PIN_UNIQUE_RECORD_(TextureBarrierInfo, 72)
static_assert(sizeof(FramebufferInfo) == 48 && sizeof(SubpassInfo) == 120 && sizeof(RenderPassInfo) == 136,
              "record sizes shared with the scripts");
#undef QZ_GFX_PIN_UNIQUE_RECORD_
#undef QZ_GFX_PIN_RECORD_

// ---- equality (Hash.h gives the hashes) ----------------------------------------------------------------------------
// Plain records compare byte for byte: float fields by pattern, pointers by address.
#define QZ_GFX_BYTEWISE_EQUALITY_(Type)                                                                                \
    bool operator==(const Type &lhs, const Type &rhs);                                                                 \
    inline bool operator!=(const Type &lhs, const Type &rhs) { return !(lhs == rhs); }
// Lists the byte-compared records once and applies a given macro to each. It stays defined after
// this header, unlike the helper macros around it, so other code can expand the same list.
#define QZ_GFX_BYTEWISE_RECORDS(X)                                                                                     \
    X(Rect) X(Color) X(Viewport) X(BufferInfo) X(TextureInfo) X(TextureViewInfo) X(SamplerInfo)                       \
    X(GeneralBarrierInfo) X(TextureBarrierInfo) X(BufferBarrierInfo) X(ColorAttachment) X(DepthStencilAttachment)
// Declares operator== for each listed record, to be defined elsewhere, and derives operator!= from
// it so that the two cannot disagree. Comparing by pattern means that a Color with -0.0F differs
// from one with 0.0F.
QZ_GFX_BYTEWISE_RECORDS(QZ_GFX_BYTEWISE_EQUALITY_)
QZ_GFX_BYTEWISE_EQUALITY_(SubpassInfo)       // lists and fields; shadingRate not compared
QZ_GFX_BYTEWISE_EQUALITY_(SubpassDependency) // every field
QZ_GFX_BYTEWISE_EQUALITY_(RenderPassInfo)
QZ_GFX_BYTEWISE_EQUALITY_(FramebufferInfo)
#undef QZ_GFX_BYTEWISE_EQUALITY_

} // namespace qz::gfx
