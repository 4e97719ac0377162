#pragma once

// The device records as the scripts see them, declared once for every unit that converts them: each record's
// fields in declared order (the accessors, the plain-object reading and the copy come from this), and the tags
// of the fields whose script form differs from their C++ type's.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/manual/jsb_kit.h"
#include "renderer/gfx-device/Records.h"


namespace jsb::kit {

// ---- tags of this unit ----------------------------------------------------------------------------------------

// A list converted in place: the list takes the array's length, the elements in front keep their place and each
// element takes only the properties its script object names; an element that fails is logged and the list still
// converts. A value that is no array leaves the list as it was.
struct InPlace {};
// An opaque GL texture name (a number or big integer); in script a null handle is undefined.
struct GLName {};
// A window handle: a number or big integer naming a window the window manager knows.
struct WindowHandle {};
// A new object whose script object owns it (deleted when the script object is collected).
struct Owned {};
// A rectangle handed to script as a new plain object with its four fields (a copy), read by the rectangle's rule.
struct PlainRect {};
// A name the device's format table points to: read-only from script.
struct TableText {};

// A signed 32-bit field (offsets, viewport corners, the vertex offset): the number truncated toward zero; NaN and
// numbers outside the 32-bit range give -2147483648 (no wrapping into some other in-range value).
struct Signed32 {};

template <>
struct Conv<InPlace> {
    static constexpr bool fallible = true;
    // The list reading of every vector (Conv<std::vector<E>>), with one shortcut: a list of 32-bit values takes a
    // typed array's bytes as consecutive values.
    template <typename E>
    static bool from(const se::Value &v, std::vector<E> &out) {
        if constexpr (std::is_same_v<E, uint32_t>) {
            uint8_t *bytes = nullptr;
            size_t length = 0;
            if (v.isObject() && v.asObject()->typedArrayData(&bytes, &length)) {
                out.resize(length / sizeof(uint32_t));
                if (!out.empty()) std::memcpy(out.data(), bytes, out.size() * sizeof(uint32_t));
                return true;
            }
        }
        return Conv<std::vector<E>>::from(v, out);
    }
    template <typename E>
    static bool to(const std::vector<E> &value, se::Value &out) {
        return Conv<std::vector<E>>::to(value, out);
    }
};

template <>
struct Conv<GLName> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, void *&out) {
        if (v.isNumber() || v.isBigInt()) {
            out = reinterpret_cast<void *>(static_cast<uintptr_t>(valueToInt64(v)));
            return true;
        }
        warnHandle();
        return false;
    }
    static bool to(void *handle, se::Value &out) {
        if (!handle) {
            out.assignUndefined();
        } else {
            out.assignInt64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle)));
        }
        return true;
    }
};

template <>
struct Conv<Signed32> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, int32_t &out) {
        double d = 0;
        if (v.isString() && !numberText(v.asString(), &d)) return false;
        d = valueToDouble(v);
        out = std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(std::trunc(d))
                                                                        : INT32_MIN;
        return true;
    }
    static bool to(int32_t value, se::Value &out) {
        out.assignDouble(value);
        return true;
    }
};

template <>
struct Conv<WindowHandle> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, void *&out) {
        if (v.isNumber() || v.isBigInt()) {
            const auto handle = static_cast<uintptr_t>(valueToInt64(v));
            if (knownWindowHandle(handle)) {
                out = reinterpret_cast<void *>(handle);
                return true;
            }
        }
        warnHandle();
        return false;
    }
    static bool to(void *handle, se::Value &out) { return Conv<GLName>::to(handle, out); }
};

template <>
struct Conv<Owned> {
    static constexpr bool fallible = true;
    template <typename T>
    static bool to(T *value, se::Value &out) {
        return wrap<T>(value, out, Hold::RawOwned);
    }
};

template <>
struct Conv<TableText> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &, const char *&) { return false; }
    static bool to(const char *value, se::Value &out) { return Conv<const char *>::to(value, out); }
};

template <> struct ElementName<qz::gfx::Attribute> { static const char *get() { return "qz::gfx::Attribute"; } };

} // namespace jsb::kit

// ---- the records, declared once --------------------------------------------------------------------------------

// Each record's conversions compile once, in jsb_gfx_records.cpp.
#define GFX_RECORD(T, ...)                                                                                             \
    template <>                                                                                                        \
    struct jsb::kit::Record<qz::gfx::T> : jsb::kit::RecordTraits<qz::gfx::T> {                                                 \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                                                   \
    };                                                                                                                 \
    namespace jsb::kit {                                                                                               \
    JSB_RECORD_ONCE(qz::gfx::T);                                                                                       \
    }
#define F JSB_FIELD
#define L(member) JSB_FIELD_AS(member, ::jsb::kit::InPlace)
#define S32(member) JSB_FIELD_AS(member, ::jsb::kit::Signed32)

GFX_RECORD(Size, F(x), F(y), F(z))
GFX_RECORD(DeviceCaps, F(maxVertexAttributes), F(maxVertexUniformVectors), F(maxFragmentUniformVectors),
           F(maxTextureUnits), F(maxImageUnits), F(maxVertexTextureUnits), F(maxColorRenderTargets),
           F(maxShaderStorageBufferBindings), F(maxShaderStorageBlockSize), F(maxUniformBufferBindings),
           F(maxUniformBlockSize), F(maxTextureSize), F(maxCubeMapTextureSize), F(maxArrayTextureLayers),
           F(max3DTextureSize), F(uboOffsetAlignment), F(maxComputeSharedMemorySize),
           F(maxComputeWorkGroupInvocations), F(maxComputeWorkGroupSize), F(maxComputeWorkGroupCount),
           F(supportQuery), F(supportVariableRateShading), F(supportSubPassShading), F(clipSpaceMinZ),
           F(screenSpaceSignY), F(clipSpaceSignY))
GFX_RECORD(DeviceOptions, F(enableBarrierDeduce))
GFX_RECORD(Offset, S32(x), S32(y), S32(z))
GFX_RECORD(Extent, F(width), F(height), F(depth))
GFX_RECORD(TextureSubresLayers, F(mipLevel), F(baseArrayLayer), F(layerCount))
GFX_RECORD(TextureSubresRange, F(baseMipLevel), F(levelCount), F(baseArrayLayer), F(layerCount))
GFX_RECORD(TextureCopy, F(srcSubres), F(srcOffset), F(dstSubres), F(dstOffset), F(extent))
GFX_RECORD(TextureBlit, F(srcSubres), F(srcOffset), F(srcExtent), F(dstSubres), F(dstOffset), F(dstExtent))
GFX_RECORD(BufferTextureCopy, F(buffOffset), F(buffStride), F(buffTexHeight), F(texOffset), F(texExtent),
           F(texSubres))
GFX_RECORD(Viewport, S32(left), S32(top), F(width), F(height), F(minDepth), F(maxDepth))
GFX_RECORD(Color, F(x), F(y), F(z), F(w))
GFX_RECORD(MarkerInfo, F(name), F(color))
GFX_RECORD(BindingMappingInfo, L(maxBlockCounts), L(maxSamplerTextureCounts), L(maxSamplerCounts),
           L(maxTextureCounts), L(maxBufferCounts), L(maxImageCounts), L(maxSubpassInputCounts), L(setIndices))
GFX_RECORD(SwapchainInfo, F(windowId), JSB_FIELD_AS(windowHandle, ::jsb::kit::WindowHandle), F(vsyncMode), F(width),
           F(height))
GFX_RECORD(DeviceInfo, F(bindingMappingInfo))
GFX_RECORD(BufferInfo, F(usage), F(memUsage), F(size), F(stride), F(flags))
GFX_RECORD(BufferViewInfo, F(buffer), F(offset), F(range))
GFX_RECORD(DrawInfo, F(vertexCount), F(firstVertex), F(indexCount), F(firstIndex), S32(vertexOffset),
           F(instanceCount), F(firstInstance))
GFX_RECORD(DispatchInfo, F(groupCountX), F(groupCountY), F(groupCountZ), F(indirectBuffer), F(indirectOffset))
GFX_RECORD(IndirectBuffer, L(drawInfos))
GFX_RECORD(TextureInfo, F(type), F(usage), F(format), F(width), F(height), F(flags), F(layerCount), F(levelCount),
           F(samples), F(depth), JSB_FIELD_AS(externalRes, ::jsb::kit::GLName))
GFX_RECORD(TextureViewInfo, F(texture), F(type), F(format), F(baseLevel), F(levelCount), F(baseLayer),
           F(layerCount), F(basePlane), F(planeCount))
GFX_RECORD(SamplerInfo, F(minFilter), F(magFilter), F(mipFilter), F(addressU), F(addressV), F(addressW),
           F(maxAnisotropy), F(cmpFunc))
GFX_RECORD(Uniform, F(name), F(type), F(count))
GFX_RECORD(UniformBlock, F(set), F(binding), F(name), L(members), F(count), F(flattened))
GFX_RECORD(UniformSamplerTexture, F(set), F(binding), F(name), F(type), F(count), F(flattened))
GFX_RECORD(UniformSampler, F(set), F(binding), F(name), F(count), F(flattened))
GFX_RECORD(UniformTexture, F(set), F(binding), F(name), F(type), F(count), F(flattened))
GFX_RECORD(UniformStorageImage, F(set), F(binding), F(name), F(type), F(count), F(memoryAccess), F(flattened))
GFX_RECORD(UniformStorageBuffer, F(set), F(binding), F(name), F(count), F(memoryAccess), F(flattened))
GFX_RECORD(UniformInputAttachment, F(set), F(binding), F(name), F(count), F(flattened))
GFX_RECORD(ShaderStage, F(stage), F(source))
GFX_RECORD(Attribute, F(name), F(format), F(isNormalized), F(stream), F(isInstanced), F(location))
GFX_RECORD(ShaderInfo, F(name), L(stages), L(attributes), L(blocks), L(buffers), L(samplerTextures), L(samplers),
           L(textures), L(images), L(subpassInputs), F(hash))
GFX_RECORD(InputAssemblerInfo, L(attributes), L(vertexBuffers), F(indexBuffer), F(indirectBuffer))
GFX_RECORD(ColorAttachment, F(format), F(sampleCount), F(loadOp), F(storeOp), F(barrier))
GFX_RECORD(DepthStencilAttachment, F(format), F(sampleCount), F(depthLoadOp), F(depthStoreOp), F(stencilLoadOp),
           F(stencilStoreOp), F(barrier))
GFX_RECORD(SubpassInfo, L(inputs), L(colors), L(resolves), L(preserves), F(depthStencil), F(depthStencilResolve),
           F(shadingRate), F(depthResolveMode), F(stencilResolveMode))
GFX_RECORD(SubpassDependency, F(srcSubpass), F(dstSubpass), F(generalBarrier), F(prevAccesses), F(nextAccesses))
GFX_RECORD(RenderPassInfo, L(colorAttachments), F(depthStencilAttachment), F(depthStencilResolveAttachment),
           L(subpasses), L(dependencies))
GFX_RECORD(ResourceRange, F(width), F(height), F(depthOrArraySize), F(firstSlice), F(numSlices), F(mipLevel),
           F(levelCount), F(basePlane), F(planeCount))
GFX_RECORD(GeneralBarrierInfo, F(prevAccesses), F(nextAccesses), F(type), F(_padding))
GFX_RECORD(TextureBarrierInfo, F(prevAccesses), F(nextAccesses), F(type), F(range), F(discardContents), F(srcQueue),
           F(dstQueue))
GFX_RECORD(BufferBarrierInfo, F(prevAccesses), F(nextAccesses), F(type), F(offset), F(size), F(_padding),
           F(discardContents), F(srcQueue), F(dstQueue))
GFX_RECORD(FramebufferInfo, F(renderPass), L(colorTextures), F(depthStencilTexture), F(depthStencilResolveTexture))
GFX_RECORD(DescriptorSetLayoutBinding, F(binding), F(descriptorType), F(count), F(stageFlags), F(access),
           F(viewDimension), F(sampleType), F(format), L(immutableSamplers))
GFX_RECORD(DescriptorSetLayoutInfo, L(bindings))
GFX_RECORD(DescriptorSetInfo, F(layout))
GFX_RECORD(PipelineLayoutInfo, L(setLayouts))
GFX_RECORD(InputState, L(attributes))
GFX_RECORD(RasterizerState, F(isDiscard), F(polygonMode), F(shadeModel), F(cullMode), F(isFrontFaceCCW),
           F(depthBiasEnabled), F(depthBias), F(depthBiasClamp), F(depthBiasSlop), F(isDepthClip), F(isMultisample),
           F(lineWidth))
GFX_RECORD(DepthStencilState, F(depthTest), F(depthWrite), F(depthFunc), F(stencilTestFront), F(stencilFuncFront),
           F(stencilReadMaskFront), F(stencilWriteMaskFront), F(stencilFailOpFront), F(stencilZFailOpFront),
           F(stencilPassOpFront), F(stencilRefFront), F(stencilTestBack), F(stencilFuncBack), F(stencilReadMaskBack),
           F(stencilWriteMaskBack), F(stencilFailOpBack), F(stencilZFailOpBack), F(stencilPassOpBack),
           F(stencilRefBack))
GFX_RECORD(BlendTarget, F(blend), F(blendSrc), F(blendDst), F(blendEq), F(blendSrcAlpha), F(blendDstAlpha),
           F(blendAlphaEq), F(blendColorMask))
GFX_RECORD(BlendState, F(isA2C), F(isIndepend), F(blendColor), L(targets))
GFX_RECORD(PipelineStateInfo, F(shader), F(pipelineLayout), F(renderPass), F(inputState), F(rasterizerState),
           F(depthStencilState), F(blendState), F(primitive), F(dynamicStates), F(bindPoint), F(subpass))
GFX_RECORD(CommandBufferInfo, F(queue), F(type))
GFX_RECORD(QueueInfo, F(type))
GFX_RECORD(QueryPoolInfo, F(type), F(maxQueryObjects), F(forceWait))
GFX_RECORD(FormatInfo, JSB_FIELD_AS(name, ::jsb::kit::TableText), F(size), F(count), F(type), F(hasAlpha),
           F(hasDepth), F(hasStencil), F(isCompressed))
GFX_RECORD(MemoryStatus, F(bufferSize), F(textureSize))
GFX_RECORD(DynamicStencilStates, F(writeMask), F(compareMask), F(reference))
GFX_RECORD(DynamicStates, F(viewport), JSB_FIELD_AS(scissor, ::jsb::kit::PlainRect), F(blendConstant), F(lineWidth), F(depthBiasConstant),
           F(depthBiasClamp), F(depthBiasSlope), F(depthMinBounds), F(depthMaxBounds), F(stencilStatesFront),
           F(stencilStatesBack))

// A rectangle read from script reports each missing property and keeps its field (the scissor's rule).
template <>
struct jsb::kit::Record<qz::gfx::Rect> : jsb::kit::RecordTraits<qz::gfx::Rect> {
    static constexpr const char *name = "Rect";
    static constexpr Absent absent = Absent::Report;
    static constexpr auto fields = std::make_tuple(F(x), F(y), F(width), F(height));
};

template <>
struct jsb::kit::Conv<jsb::kit::PlainRect> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, qz::gfx::Rect &out) { return Conv<qz::gfx::Rect>::from(v, out); }
    static bool to(const qz::gfx::Rect &rect, se::Value &out) {
        se::Object *object = se::Object::newPlainObject();
        if (!object) return false;
        object->writeProperty("x", se::Value(rect.x));
        object->writeProperty("y", se::Value(rect.y));
        object->writeProperty("width", se::Value(rect.width));
        object->writeProperty("height", se::Value(rect.height));
        out.assignObject(object);
        se::dropReference(object);
        return true;
    }
};

#undef L
#undef F
#undef S32
#undef GFX_RECORD
