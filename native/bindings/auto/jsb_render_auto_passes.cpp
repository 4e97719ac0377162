// The render unit's passes: the basic and multisample render passes, their subpasses, the compute passes with
// their subpasses, and the full pipeline that adds them.

#include "bindings/auto/jsb_render_unit.h"

#include "bindings/auto/jsb_gfx_records_resources.h"
#include "renderer/gfx-device/Gfx.h"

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
constexpr Row kPassTextureForms[] = {
    JSB_FORM(0, &BRP::addTexture),
    JSB_FORM_ON(1, &texture2<BRP>),
    JSB_FORM_ON(2, &texture3<BRP>),
};
constexpr Row kPassQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &BRP::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &queue0<BRP>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &queue1<BRP>),
    JSB_FORM_ON_WITH(3, FrameBuilder, Args<>, &queue2<BRP>),
};
constexpr Row kBasicPassRows[] = {
    JSB_PROPERTY(showStatistics, &BRP::getShowStatistics, &BRP::setShowStatistics),
    JSB_METHOD(setViewport, &BRP::setViewport),
    JSB_METHOD(setVersion, &BRP::setVersion),
    JSB_OVERLOADS(addRenderTarget, kPassTargetForms),
    JSB_OVERLOADS(addDepthStencil, kPassDepthStencilForms),
    JSB_OVERLOADS(addTexture, kPassTextureForms),
    JSB_OVERLOADS(addQueue, kPassQueueForms),
};

using BMP = BasicMultisampleRenderPassBuilder;
constexpr Row kPassResolveForms[] = {
    JSB_FORM(0, &BMP::resolveDepthStencil),
    JSB_FORM_ON(1, &resolveDepthStencil2<BMP>),
    JSB_FORM_ON(2, &resolveDepthStencil3<BMP>),
};
constexpr Row kBasicMultisamplePassRows[] = {
    JSB_METHOD(resolveRenderTarget, &BMP::resolveRenderTarget),
    JSB_OVERLOADS(resolveDepthStencil, kPassResolveForms),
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
constexpr Row kSubpassTextureForms[] = {
    JSB_FORM(0, &RSB::addTexture),
    JSB_FORM_ON(1, &texture2<RSB>),
    JSB_FORM_ON(2, &texture3<RSB>),
};
constexpr Row kSubpassQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &RSB::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &queue0<RSB>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &queue1<RSB>),
    JSB_FORM_ON_WITH(3, FrameBuilder, Args<>, &queue2<RSB>),
};
constexpr Row kSubpassRows[] = {
    JSB_PROPERTY(showStatistics, &RSB::getShowStatistics, &RSB::setShowStatistics),
    JSB_METHOD(addStorageBuffer, &RSB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &RSB::addStorageImage),
    JSB_METHOD(setViewport, &RSB::setViewport),
    JSB_METHOD(setCustomShaderStages, &RSB::setCustomShaderStages),
    JSB_OVERLOADS(addRenderTarget, kSubpassTargetForms),
    JSB_OVERLOADS(addDepthStencil, kSubpassDepthStencilForms),
    JSB_OVERLOADS(addTexture, kSubpassTextureForms),
    JSB_OVERLOADS(addQueue, kSubpassQueueForms),
};

using MSB = MultisampleRenderSubpassBuilder;
constexpr Row kSubpassResolveForms[] = {
    JSB_FORM(0, &MSB::resolveDepthStencil),
    JSB_FORM_ON(1, &resolveDepthStencil2<MSB>),
    JSB_FORM_ON(2, &resolveDepthStencil3<MSB>),
};
constexpr Row kMultisampleSubpassRows[] = {
    JSB_METHOD(resolveRenderTarget, &MSB::resolveRenderTarget),
    JSB_OVERLOADS(resolveDepthStencil, kSubpassResolveForms),
};

using CSB = ComputeSubpassBuilder;
constexpr Row kComputeSubpassTextureForms[] = {
    JSB_FORM(0, &CSB::addTexture),
    JSB_FORM_ON(1, &texture2<CSB>),
    JSB_FORM_ON(2, &texture3<CSB>),
};
constexpr Row kComputeSubpassQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &CSB::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeQueue0<CSB>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &computeQueue1<CSB>),
};
constexpr Row kComputeSubpassRows[] = {
    JSB_METHOD(addRenderTarget, &CSB::addRenderTarget),
    JSB_METHOD(addStorageBuffer, &CSB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &CSB::addStorageImage),
    JSB_METHOD(setCustomShaderStages, &CSB::setCustomShaderStages),
    JSB_OVERLOADS(addTexture, kComputeSubpassTextureForms),
    JSB_OVERLOADS(addQueue, kComputeSubpassQueueForms),
};

using RPB = RenderPassBuilder;
constexpr Row kMaterialTextureForms[] = {
    JSB_FORM(0, &RPB::addMaterialTexture),
    JSB_FORM_ON(1, &materialTextureRaster),
};
constexpr Row kComputeSubpassForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &RPB::addComputeSubpass),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeSubpass0),
};
constexpr Row kRenderPassRows[] = {
    JSB_METHOD(addStorageBuffer, &RPB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &RPB::addStorageImage),
    JSB_METHOD_AS(addRenderSubpass, FrameBuilder, &RPB::addRenderSubpass),
    JSB_METHOD_AS(addMultisampleRenderSubpass, FrameBuilder, &RPB::addMultisampleRenderSubpass),
    JSB_METHOD(setCustomShaderStages, &RPB::setCustomShaderStages),
    JSB_OVERLOADS(addMaterialTexture, kMaterialTextureForms),
    JSB_OVERLOADS(addComputeSubpass, kComputeSubpassForms),
};

constexpr Row kMultisamplePassRows[] = {
    JSB_METHOD(addStorageBuffer, &MultisampleRenderPassBuilder::addStorageBuffer),
    JSB_METHOD(addStorageImage, &MultisampleRenderPassBuilder::addStorageImage),
};

using CPB = ComputePassBuilder;
constexpr Row kComputeTextureForms[] = {
    JSB_FORM(0, &CPB::addTexture),
    JSB_FORM_ON(1, &texture2<CPB>),
    JSB_FORM_ON(2, &texture3<CPB>),
};
constexpr Row kComputeMaterialForms[] = {
    JSB_FORM(0, &CPB::addMaterialTexture),
    JSB_FORM_ON(1, &materialTextureCompute),
};
constexpr Row kComputeQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &CPB::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeQueue0<CPB>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &computeQueue1<CPB>),
};
constexpr Row kComputePassRows[] = {
    JSB_METHOD(addStorageBuffer, &CPB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &CPB::addStorageImage),
    JSB_METHOD(setCustomShaderStages, &CPB::setCustomShaderStages),
    JSB_OVERLOADS(addTexture, kComputeTextureForms),
    JSB_OVERLOADS(addMaterialTexture, kComputeMaterialForms),
    JSB_OVERLOADS(addQueue, kComputeQueueForms),
};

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
    JSB_METHOD(updateShadingRateTexture, &Pipeline::updateShadingRateTexture),
    // These shadow the basic pipeline's forms: only the full argument lists, and the full builders.
    JSB_METHOD_AS(addRenderPass, FrameBuilder, &Pipeline::addRenderPass),
    JSB_METHOD_AS(addMultisampleRenderPass, FrameBuilder, &Pipeline::addMultisampleRenderPass),
    JSB_METHOD_AS(addComputePass, FrameBuilder, &Pipeline::addComputePass),
    JSB_METHOD(addUploadPass, &Pipeline::addUploadPass),
    JSB_METHOD(addMovePass, &Pipeline::addMovePass),
    JSB_METHOD(addCustomBuffer, &Pipeline::addCustomBuffer),
    JSB_METHOD(addCustomTexture, &Pipeline::addCustomTexture),
    JSB_OVERLOADS(addStorageBuffer, kStorageBufferForms),
    JSB_OVERLOADS(addStorageTexture, kStorageTextureForms),
    JSB_OVERLOADS(addShadingRateTexture, kShadingRateForms),
    JSB_OVERLOADS(updateStorageBuffer, kUpdateStorageBufferForms),
    JSB_OVERLOADS(updateStorageTexture, kUpdateStorageTextureForms),
};

// A render target with its clear colour is read on its own path.
constexpr auto kBasicPassRowsRead = withCallback(kBasicPassRows, "addRenderTarget", &renderTargetCallback);

} // namespace

namespace render_classes {
constinit const ClassDef kBasicRenderPassBuilderClassDef =
    classWith<BasicRenderPassBuilder>("BasicRenderPassBuilder", nullptr, kBasicPassRowsRead, kSetterClass);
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
