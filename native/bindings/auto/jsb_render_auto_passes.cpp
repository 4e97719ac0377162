// The render unit's passes: the basic and multisample render passes, their subpasses, the compute passes with
// their subpasses, and the full pipeline that adds them.

#include "bindings/auto/jsb_render_unit.h"

#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/auto/jsb_render_pairs.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/gfx-device/Sampler.h"

namespace jsb::kit {
namespace {

// ---- adapters where no native member has the script member's shape ----------------------------------------------

void materialTextureRaster(RenderPassBuilder *b, std::string name) {
    b->addMaterialTexture(name, ShaderStageFlagBit::VERTEX | ShaderStageFlagBit::FRAGMENT);
}
void materialTextureCompute(ComputePassBuilder *b, std::string name) {
    b->addMaterialTexture(name, ShaderStageFlagBit::COMPUTE);
}
ComputeSubpassBuilder *computeSubpass0(RenderPassBuilder *b) { return b->addComputeSubpass(""); }
void subpassTarget2(RenderSubpassBuilder *b, std::string name, uint8_t access) {
    b->addRenderTarget(name, access, "", LoadOp::CLEAR, StoreOp::STORE, Color{});
}
void subpassTarget3(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string slot) {
    b->addRenderTarget(name, access, slot, LoadOp::CLEAR, StoreOp::STORE, Color{});
}
void subpassTarget4(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string slot, LoadOp load) {
    b->addRenderTarget(name, access, slot, load, StoreOp::STORE, Color{});
}
void subpassTarget5(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string slot, LoadOp load,
                    StoreOp store) {
    b->addRenderTarget(name, access, slot, load, store, Color{});
}
void subpassDS2(RenderSubpassBuilder *b, std::string name, uint8_t access) {
    b->addDepthStencil(name, access, "", "", LoadOp::CLEAR, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS3(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth) {
    b->addDepthStencil(name, access, depth, "", LoadOp::CLEAR, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS4(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil) {
    b->addDepthStencil(name, access, depth, stencil, LoadOp::CLEAR, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS5(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load) {
    b->addDepthStencil(name, access, depth, stencil, load, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS6(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load, StoreOp store) {
    b->addDepthStencil(name, access, depth, stencil, load, store, 1.0F, 0, 6);
}
void subpassDS7(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load, StoreOp store, float clearDepth) {
    b->addDepthStencil(name, access, depth, stencil, load, store, clearDepth, 0, 6);
}
void subpassDS8(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load, StoreOp store, float clearDepth, uint8_t clearStencil) {
    b->addDepthStencil(name, access, depth, stencil, load, store, clearDepth, clearStencil, 6);
}

// The shorter forms of the full pipeline's members.
uint32_t addStorageBufferManaged(Pipeline *p, std::string name, Format format, uint32_t size) {
    return p->addStorageBuffer(name, format, size, 0);
}
uint32_t addStorageTextureManaged(Pipeline *p, std::string name, Format format, uint32_t width, uint32_t height) {
    return p->addStorageTexture(name, format, width, height, 0);
}
uint32_t addShadingRateTextureManaged(Pipeline *p, std::string name, uint32_t width, uint32_t height) {
    return p->addShadingRateTexture(name, width, height, 0);
}
void updateStorageBufferKeep(Pipeline *p, std::string name, uint32_t size) {
    p->updateStorageBuffer(name, size, Format::UNKNOWN);
}
void updateStorageTextureKeep(Pipeline *p, std::string name, uint32_t width, uint32_t height) {
    p->updateStorageTexture(name, width, height, Format::UNKNOWN);
}

// ---- the classes ------------------------------------------------------------------------------------------------

// The storage resources that every pass and subpass builder but the basic ones adds, on each builder's class.
template <typename B>
constexpr Row kStorageRows[] = {
    /// Adds a named storage buffer with an access type, bound to a shader slot.
    JSB_METHOD(addStorageBuffer, &B::addStorageBuffer),
    /// Adds a named storage image with an access type, bound to a shader slot.
    JSB_METHOD(addStorageImage, &B::addStorageImage),
};

// The forms of the members that builders of several kinds share; the shorter ones fill in the defaults.
template <typename B>
constexpr Row kTextureForms[] = {
    JSB_FORM(0, &B::addTexture),
    JSB_FORM_ON(1, &texture2<B>),
    JSB_FORM_ON(2, &texture3<B>),
};
template <typename B>
constexpr Row kQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &B::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &queue0<B>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &queue1<B>),
    JSB_FORM_ON_WITH(3, FrameBuilder, Args<>, &queue2<B>),
};
template <typename B>
constexpr Row kComputeQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &B::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeQueue0<B>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &computeQueue1<B>),
};
template <typename B>
constexpr Row kResolveForms[] = {
    JSB_FORM(0, &B::resolveDepthStencil),
    JSB_FORM_ON(1, &resolveDepthStencil2<B>),
    JSB_FORM_ON(2, &resolveDepthStencil3<B>),
};

using BRP = BasicRenderPassBuilder;
constexpr Row kPassTargetForms[] = {
    JSB_FORM(0, &BRP::addRenderTarget),
    JSB_FORM_ON(1, &renderTarget1<BRP>),
    JSB_FORM_ON(2, &renderTarget2<BRP>),
    JSB_FORM_ON(3, &renderTarget3<BRP>),
};
constexpr Row kPassDepthStencilForms[] = {
    JSB_FORM(0, &BRP::addDepthStencil),
    JSB_FORM_ON(1, &depthStencil1<BRP>),
    JSB_FORM_ON(2, &depthStencil2<BRP>),
    JSB_FORM_ON(3, &depthStencil3<BRP>),
    JSB_FORM_ON(4, &depthStencil4<BRP>),
    JSB_FORM_ON(5, &depthStencil5<BRP>),
};
constexpr Row kBasicPassRows[] = {
    /// Whether the pass's statistics are shown on screen.
    JSB_PROPERTY(showStatistics, &BRP::getShowStatistics, &BRP::setShowStatistics),
    /// Sets the viewport the pass renders to.
    JSB_METHOD(setViewport, &BRP::setViewport),
    /// Does nothing: passes here keep no versions of their resources.
    JSB_METHOD(setVersion, &BRP::setVersion),
    /// Adds a named colour target, with load op (clear), store op (store) and clear colour (all 0) if given.
    JSB_OVERLOADS(addRenderTarget, kPassTargetForms),
    /// Adds a named depth-stencil target, with load and store ops, clear depth (1), stencil (0) and flags if given.
    JSB_OVERLOADS(addDepthStencil, kPassDepthStencilForms),
    /// Binds a named resource to a shader slot for the pass, with a sampler and plane (0) if given.
    JSB_OVERLOADS(addTexture, kTextureForms<BRP>),
    /// Adds a queue with a hint (0), layout phase name ("default") and pass name if given; gives its builder.
    JSB_OVERLOADS(addQueue, kQueueForms<BRP>),
};

using BMP = BasicMultisampleRenderPassBuilder;
constexpr Row kBasicMultisamplePassRows[] = {
    /// Resolves the named multisampled colour target into the named single-sampled one.
    JSB_METHOD(resolveRenderTarget, &BMP::resolveRenderTarget),
    /// Resolves a depth-stencil target into another, with depth and stencil modes (sample zero if left out).
    JSB_OVERLOADS(resolveDepthStencil, kResolveForms<BMP>),
};

using RSB = RenderSubpassBuilder;
constexpr Row kSubpassTargetForms[] = {
    JSB_FORM(0, &RSB::addRenderTarget),
    JSB_FORM_ON(1, &subpassTarget2),
    JSB_FORM_ON(2, &subpassTarget3),
    JSB_FORM_ON(3, &subpassTarget4),
    JSB_FORM_ON(4, &subpassTarget5),
};
constexpr Row kSubpassDepthStencilForms[] = {
    JSB_FORM(0, &RSB::addDepthStencil), JSB_FORM_ON(1, &subpassDS2), JSB_FORM_ON(2, &subpassDS3),
    JSB_FORM_ON(3, &subpassDS4),        JSB_FORM_ON(4, &subpassDS5), JSB_FORM_ON(5, &subpassDS6),
    JSB_FORM_ON(6, &subpassDS7),        JSB_FORM_ON(7, &subpassDS8),
};
constexpr Row kSubpassShowRows[] = {
    /// Whether the subpass's statistics are shown on screen.
    JSB_PROPERTY(showStatistics, &RSB::getShowStatistics, &RSB::setShowStatistics),
};
constexpr Row kSubpassOwnRows[] = {
    /// Sets the viewport the subpass renders to.
    JSB_METHOD(setViewport, &RSB::setViewport),
    /// Sets the shader stages that see the named resource of the subpass.
    JSB_METHOD(setCustomShaderStages, &RSB::setCustomShaderStages),
    /// Adds a named colour target with an access type, and slot, load op, store op and clear colour if given.
    JSB_OVERLOADS(addRenderTarget, kSubpassTargetForms),
    /// Adds a named depth-stencil target with an access type, and slots, ops, clear depth, stencil and flags if given.
    JSB_OVERLOADS(addDepthStencil, kSubpassDepthStencilForms),
    /// Binds a named resource to a shader slot for the subpass, with a sampler and plane (0) if given.
    JSB_OVERLOADS(addTexture, kTextureForms<RSB>),
    /// Adds a queue with a hint (0), layout phase name ("default") and pass name if given; gives its builder.
    JSB_OVERLOADS(addQueue, kQueueForms<RSB>),
};
constexpr auto kSubpassRows = concatRows(kSubpassShowRows, kStorageRows<RSB>, kSubpassOwnRows);

using MSB = MultisampleRenderSubpassBuilder;
constexpr Row kMultisampleSubpassRows[] = {
    /// Resolves the named multisampled colour target into the named single-sampled one.
    JSB_METHOD(resolveRenderTarget, &MSB::resolveRenderTarget),
    /// Resolves a depth-stencil target into another, with depth and stencil modes (sample zero if left out).
    JSB_OVERLOADS(resolveDepthStencil, kResolveForms<MSB>),
};

using CSB = ComputeSubpassBuilder;
constexpr Row kComputeSubpassTargetRows[] = {
    /// Adds a named render target bound to a shader slot of the compute subpass.
    JSB_METHOD(addRenderTarget, &CSB::addRenderTarget),
};
constexpr Row kComputeSubpassOwnRows[] = {
    /// Sets the shader stages that see the named resource of the subpass.
    JSB_METHOD(setCustomShaderStages, &CSB::setCustomShaderStages),
    /// Binds a named resource to a shader slot for the compute subpass, with a sampler and plane (0) if given.
    JSB_OVERLOADS(addTexture, kTextureForms<CSB>),
    /// Adds a compute queue with a layout phase name ("default") and pass name if given; gives its builder.
    JSB_OVERLOADS(addQueue, kComputeQueueForms<CSB>),
};
constexpr auto kComputeSubpassRows =
    concatRows(kComputeSubpassTargetRows, kStorageRows<CSB>, kComputeSubpassOwnRows);

using RPB = RenderPassBuilder;
constexpr Row kMaterialTextureForms[] = {
    JSB_FORM(0, &RPB::addMaterialTexture),
    JSB_FORM_ON(1, &materialTextureRaster),
};
constexpr Row kComputeSubpassForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &RPB::addComputeSubpass),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeSubpass0),
};
constexpr Row kRenderPassOwnRows[] = {
    /// Adds a raster subpass for a layout subpass name; gives its builder.
    JSB_METHOD_AS(addRenderSubpass, FrameBuilder, &RPB::addRenderSubpass),
    /// Adds a multisampled raster subpass of a sample count and quality, for a layout subpass name; gives its builder.
    JSB_METHOD_AS(addMultisampleRenderSubpass, FrameBuilder, &RPB::addMultisampleRenderSubpass),
    /// Sets the shader stages that see the named resource of the pass.
    JSB_METHOD(setCustomShaderStages, &RPB::setCustomShaderStages),
    /// Adds a named resource as a material texture of the pass, for the given stages (vertex and fragment if left out).
    JSB_OVERLOADS(addMaterialTexture, kMaterialTextureForms),
    /// Adds a compute subpass, for a layout subpass name if given; gives its builder.
    JSB_OVERLOADS(addComputeSubpass, kComputeSubpassForms),
};
constexpr auto kRenderPassRows = concatRows(kStorageRows<RPB>, kRenderPassOwnRows);
constexpr auto kMultisamplePassRows = concatRows(kStorageRows<MultisampleRenderPassBuilder>);

using CPB = ComputePassBuilder;
constexpr Row kComputeMaterialForms[] = {
    JSB_FORM(0, &CPB::addMaterialTexture),
    JSB_FORM_ON(1, &materialTextureCompute),
};
constexpr Row kComputePassOwnRows[] = {
    /// Sets the shader stages that see the named resource of the pass.
    JSB_METHOD(setCustomShaderStages, &CPB::setCustomShaderStages),
    /// Binds a named resource to a shader slot for the compute pass, with a sampler and plane (0) if given.
    JSB_OVERLOADS(addTexture, kTextureForms<CPB>),
    /// Adds a named resource as a material texture of the pass, for the given shader stages (compute if left out).
    JSB_OVERLOADS(addMaterialTexture, kComputeMaterialForms),
    /// Adds a compute queue with a layout phase name ("default") and pass name if given; gives its builder.
    JSB_OVERLOADS(addQueue, kComputeQueueForms<CPB>),
};
constexpr auto kComputePassRows = concatRows(kStorageRows<CPB>, kComputePassOwnRows);

constexpr Row kStorageBufferForms[] = {
    JSB_FORM(0, &Pipeline::addStorageBuffer),
    JSB_FORM_ON(1, &addStorageBufferManaged),
};
constexpr Row kStorageTextureForms[] = {
    JSB_FORM(0, &Pipeline::addStorageTexture),
    JSB_FORM_ON(1, &addStorageTextureManaged),
};
constexpr Row kShadingRateForms[] = {
    JSB_FORM(0, &Pipeline::addShadingRateTexture),
    JSB_FORM_ON(1, &addShadingRateTextureManaged),
};
constexpr Row kUpdateStorageBufferForms[] = {
    JSB_FORM(0, &Pipeline::updateStorageBuffer),
    JSB_FORM_ON(1, &updateStorageBufferKeep),
};
constexpr Row kUpdateStorageTextureForms[] = {
    JSB_FORM(0, &Pipeline::updateStorageTexture),
    JSB_FORM_ON(1, &updateStorageTextureKeep),
};
constexpr Row kPipelineRows[] = {
    /// Resizes a named shading-rate texture to a width and height.
    JSB_METHOD(updateShadingRateTexture, &Pipeline::updateShadingRateTexture),
    // These shadow the basic pipeline's forms: only the full argument lists, and the full builders.
    /// Adds a render pass of a width and height for a layout pass name; gives its full builder.
    JSB_METHOD_AS(addRenderPass, FrameBuilder, &Pipeline::addRenderPass),
    /// Adds a multisampled render pass of a size, sample count and quality, for a layout pass name; gives its builder.
    JSB_METHOD_AS(addMultisampleRenderPass, FrameBuilder, &Pipeline::addMultisampleRenderPass),
    /// Adds a compute pass for a layout pass name; gives its builder.
    JSB_METHOD_AS(addComputePass, FrameBuilder, &Pipeline::addComputePass),
    /// Adds a pass uploading the bytes of each upload pair into its resource; the pairs' bytes move into the pass.
    JSB_METHOD(addUploadPass, &Pipeline::addUploadPass),
    /// Adds a pass moving named resources into others, one move per move pair.
    JSB_METHOD(addMovePass, &Pipeline::addMovePass),
    /// Adds a named buffer made from a buffer description by the custom resource type of that name; gives its id.
    JSB_METHOD(addCustomBuffer, &Pipeline::addCustomBuffer),
    /// Adds a named texture made from a texture description by the custom resource type of that name; gives its id.
    JSB_METHOD(addCustomTexture, &Pipeline::addCustomTexture),
    /// Adds a named storage buffer of a format and size in bytes, with a residency if given; gives its id.
    JSB_OVERLOADS(addStorageBuffer, kStorageBufferForms),
    /// Adds a named storage texture of a format, width and height, with a residency if given; gives its id.
    JSB_OVERLOADS(addStorageTexture, kStorageTextureForms),
    /// Adds a named shading-rate texture of a width and height, with a residency if given; gives its id.
    JSB_OVERLOADS(addShadingRateTexture, kShadingRateForms),
    /// Resizes a named storage buffer, with a new format if given.
    JSB_OVERLOADS(updateStorageBuffer, kUpdateStorageBufferForms),
    /// Resizes a named storage texture, with a new format if given.
    JSB_OVERLOADS(updateStorageTexture, kUpdateStorageTextureForms),
};

} // namespace

namespace render_classes {
constinit const ClassDef kBasicRenderPassBuilderClassDef =
    classWith<BasicRenderPassBuilder>("BasicRenderPassBuilder", nullptr, kBasicPassRows, kSetterClass);
constinit const ClassDef kBasicMultisampleRenderPassBuilderClassDef = classWith<BasicMultisampleRenderPassBuilder>(
    "BasicMultisampleRenderPassBuilder", nullptr, kBasicMultisamplePassRows, kBasicRenderPassBuilderClass);
constinit const ClassDef kRenderSubpassBuilderClassDef = classWith<RenderSubpassBuilder, NT::RenderSubpassBuilder>(
    "RenderSubpassBuilder", nullptr, kSubpassRows, kSetterClass);
constinit const ClassDef kMultisampleRenderSubpassBuilderClassDef =
    classWith<MultisampleRenderSubpassBuilder, NT::MultisampleRenderSubpassBuilder>(
        "MultisampleRenderSubpassBuilder", nullptr, kMultisampleSubpassRows, kRenderSubpassBuilderClass);
constinit const ClassDef kComputeSubpassBuilderClassDef = classWith<ComputeSubpassBuilder, NT::ComputeSubpassBuilder>(
    "ComputeSubpassBuilder", nullptr, kComputeSubpassRows, kSetterClass);
constinit const ClassDef kRenderPassBuilderClassDef = classWith<RenderPassBuilder, NT::RenderPassBuilder>(
    "RenderPassBuilder", nullptr, kRenderPassRows, kBasicRenderPassBuilderClass);
constinit const ClassDef kMultisampleRenderPassBuilderClassDef =
    classWith<MultisampleRenderPassBuilder, NT::MultisampleRenderPassBuilder>(
        "MultisampleRenderPassBuilder", nullptr, kMultisamplePassRows, kBasicMultisampleRenderPassBuilderClass);
constinit const ClassDef kComputePassBuilderClassDef = classWith<ComputePassBuilder, NT::ComputePassBuilder>(
    "ComputePassBuilder", nullptr, kComputePassRows, kSetterClass);
constinit const ClassDef kPipelineClassDef =
    classWith<Pipeline, NT::Pipeline>("Pipeline", nullptr, kPipelineRows, kBasicPipelineClass);
} // namespace render_classes

} // namespace jsb::kit
