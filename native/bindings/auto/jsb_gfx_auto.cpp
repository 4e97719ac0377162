#include "bindings/auto/jsb_gfx_auto.h"

#include <array>
#include <string_view>

#include "bindings/auto/jsb_gfx_records.h"
#include "renderer/gfx-device/Gfx.h"

namespace gfx = qz::gfx;

// The graphics device seen from script: 21 object classes as tables of rows, registered after the 64 record classes
// of jsb_gfx_auto_records.cpp (the two units compile apart). Results that are records inside a
// native object are views of that storage which keep the owner's script object alive; list results are copies.


namespace jsb::kit {
namespace {

constexpr const char *kUnit = "bindings/auto/jsb_gfx_auto.cpp";

// ---- bodies no plain row carries --------------------------------------------------------------------------------

constexpr Row asStatic(Row row) {
    row.kind = RowKind::Static;
    return row;
}

#define GFX_GETTER(name, ...) ::jsb::kit::getter(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)
#define GFX_GETTER_AS(name, Tag, ...) ::jsb::kit::getter<Tag>(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)

// ---- the base object ---------------------------------------------------------------------------------------------

// Device objects list qz::RefCounted first, so a script object's native address is the address of its own class,
// not of its GFXObject part: the base members find that part through the object's class.
using GfxCast = gfx::GFXObject *(*)(void *);
template <typename T>
gfx::GFXObject *gfxPartOf(void *native) {
    return static_cast<T *>(native);
}
struct GfxKind {
    se::ScriptClass *(*cls)();
    GfxCast cast;
};
#define GFX_KIND(T) GfxKind{&se::ClassRegistry::get<gfx::T>, &gfxPartOf<gfx::T>}
constexpr GfxKind kGfxKinds[] = {
    GFX_KIND(GFXObject),      GFX_KIND(Buffer),         GFX_KIND(Texture),        GFX_KIND(Sampler),
    GFX_KIND(Shader),         GFX_KIND(InputAssembler), GFX_KIND(DescriptorSet),  GFX_KIND(DescriptorSetLayout),
    GFX_KIND(PipelineLayout), GFX_KIND(PipelineState),  GFX_KIND(RenderPass),     GFX_KIND(Framebuffer),
    GFX_KIND(GeneralBarrier), GFX_KIND(TextureBarrier), GFX_KIND(BufferBarrier),  GFX_KIND(CommandBuffer),
    GFX_KIND(Queue),          GFX_KIND(QueryPool),      GFX_KIND(Swapchain),
};
#undef GFX_KIND

// The GFXObject part of a script object's native object: null without one, null with `foreign` set for an object
// that is no device object.
gfx::GFXObject *gfxPartOf(const se::Object *object, bool *foreign) {
    *foreign = false;
    if (!object || !object->nativePointer()) return nullptr;
    const se::ScriptClass *cls = object->scriptClass();
    for (const GfxKind &kind : kGfxKinds) {
        if (kind.cls() == cls) return kind.cast(object->nativePointer());
    }
    *foreign = true;
    return nullptr;
}

template <uint32_t (gfx::GFXObject::*Get)() const>
bool gfxNumberGetter(se::CallState &s, const Row &r) {
    bool foreign = false;
    gfx::GFXObject *self = gfxPartOf(s.thisObject(), &foreign);
    if (foreign) {
        reportArguments(r);
        return false;
    }
    if (!self) return !reportRetired(s, r);
    s.rval().assignUint32((self->*Get)());
    return true;
}
bool gfxObjectTypeGetter(se::CallState &s, const Row &r) {
    bool foreign = false;
    gfx::GFXObject *self = gfxPartOf(s.thisObject(), &foreign);
    if (foreign) {
        reportArguments(r);
        return false;
    }
    if (!self) return !reportRetired(s, r);
    return Conv<gfx::ObjectType>::to(self->getObjectType(), s.rval());
}

// ---- the device's end ------------------------------------------------------------------------------------------

constexpr const char *kDeviceDestroyed = "the graphics device was destroyed";

// The classes whose native objects belong to the device: the device objects and the device itself.
bool isDeviceClass(const se::ScriptClass *cls) {
    if (cls && cls == se::ClassRegistry::get<gfx::Device>()) return true;
    for (const GfxKind &kind : kGfxKinds) {
        if (kind.cls() == cls) return true;
    }
    return false;
}

// destroy(): the device frees its backend and what it made. Every script object of a device object, and every
// view into one, is retired first, so that no script call and no finalizer reaches that state afterwards: their
// members fail with the line naming the destroyed device, and new script objects of those classes (the device
// manager still answers with the destroyed device) are retired as they are made.
bool deviceDestroy(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    gfx::Device *self = thisOf<gfx::Device>(s, r, Half::Main, &ok);
    if (!self) return ok;
    retireWrappers(&isDeviceClass, kDeviceDestroyed);
    self->destroy();
    return true;
}
bool gfxGetObjectID(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    const se::Value &arg = s.args()[0];
    bool foreign = !arg.isNullOrUndefined() && !arg.isObject();
    gfx::GFXObject *object = nullptr;
    if (arg.isObject()) object = gfxPartOf(arg.asObject(), &foreign);
    if (foreign) {
        reportArguments(r);
        return false;
    }
    s.rval().assignUint32(gfx::GFXObject::getObjectID(object));
    return true;
}

// ---- members with several native candidates or checks of their own ---------------------------------------------

using Dev = gfx::Device;
using CB = gfx::CommandBuffer;

// A list of device objects, and with two arguments a count: the device reads `count` entries (the whole list
// without a count) and dereferences each, so the list must hold that many and none of them empty.
template <typename C, typename T, void (C::*Call)(T *const *, uint32_t)>
bool listForm(se::CallState &s, const Row &r) {
    bool ok = true;
    C *self = thisOf<C>(s, r, Half::Main, &ok);
    if (!self) return ok;
    std::vector<T *> list;
    if (!Conv<std::vector<T *>>::from(s.args()[0], list)) {
        reportArguments(r);
        return false;
    }
    auto count = static_cast<uint32_t>(list.size());
    if (s.argc() == 2) Conv<uint32_t>::from(s.args()[1], count);
    if (count > list.size()) {
        reportArguments(r);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!list[i]) {
            reportArguments(r);
            return false;
        }
    }
    (self->*Call)(count ? list.data() : nullptr, count);
    return true;
}

// draw(inputAssembler): the assembler's own draw record; no assembler is refused.
bool drawAssembler(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    gfx::InputAssembler *ia = nullptr;
    if (!Conv<gfx::InputAssembler *>::from(s.args()[0], ia) || !ia) {
        reportArguments(r);
        return false;
    }
    self->draw(ia->getDrawInfo());
    return true;
}
// Its fast path (draws are recorded a thousand times a frame): a command buffer and an input assembler.
bool drawAssemblerFast(const se::CallbackInfo &info) {
    if (se::internal::argumentCount(info) != 1) return false;
    CB *self = se::nativeOf<CB>(se::internal::receiverOf(info));
    gfx::InputAssembler *ia = nullptr;
    if (!self || !fastArgument(info, 0, ia)) return false;
    self->draw(ia->getDrawInfo());
    return true;
}

// QueryPool.getResult(id): the result as a big integer, whatever its size (the call wrappers hand 64-bit results
// back as numbers). Every call with one argument on a query pool is done here; the row's body writes the messages
// of the others.
bool queryResultAsBigInt(const se::CallbackInfo &info) {
    if (se::internal::argumentCount(info) != 1) return false;
    auto *pool = se::nativeOf<gfx::QueryPool>(se::internal::receiverOf(info));
    if (!pool) return false;
    se::Value arg;
    se::internal::collectArgument(info.GetIsolate(), info[0], arg);
    uint32_t id = 0;
    Conv<uint32_t>::from(arg, id);
    info.GetReturnValue().Set(v8::BigInt::NewFromUnsigned(info.GetIsolate(), pool->getResult(id)));
    return true;
}

// Behind the device agent the raw texture is the render thread's: a script object holding it would take its last
// reference on the main thread, and touching it there races the render thread. Script gets the texture it can use,
// which is the raw one wherever no agent stands in between.
const gfx::Texture *scriptRaw(gfx::Texture *texture) { return texture; }

void bindBufferAt0(gfx::DescriptorSet *set, uint32_t binding, gfx::Buffer *buffer) { set->bindBuffer(binding, buffer, 0); }
void bindTextureAt0(gfx::DescriptorSet *set, uint32_t binding, gfx::Texture *texture) {
    set->bindTexture(binding, texture, 0);
}
void bindSamplerAt0(gfx::DescriptorSet *set, uint32_t binding, gfx::Sampler *sampler) {
    set->bindSampler(binding, sampler, 0);
}
gfx::Buffer *getBufferAt0(gfx::DescriptorSet *set, uint32_t binding) { return set->getBuffer(binding, 0); }
gfx::Texture *getTextureAt0(gfx::DescriptorSet *set, uint32_t binding) { return set->getTexture(binding, 0); }
gfx::Sampler *getSamplerAt0(gfx::DescriptorSet *set, uint32_t binding) { return set->getSampler(binding, 0); }

const gfx::GeneralBarrierInfo &generalInfo(gfx::GeneralBarrier *b) { return b->getInfo(); }
const gfx::TextureBarrierInfo &textureInfo(gfx::TextureBarrier *b) { return b->getInfo(); }
const gfx::BufferBarrierInfo &bufferInfo(gfx::BufferBarrier *b) { return b->getInfo(); }
uint32_t generalHash(gfx::GeneralBarrier *b) { return b->getHash(); }
uint32_t textureHash(gfx::TextureBarrier *b) { return b->getHash(); }
uint32_t bufferHash(gfx::BufferBarrier *b) { return b->getHash(); }


// ---- command-buffer members with several forms or checks of their own -----------------------------------------

bool failArguments(const Row &r) {
    reportArguments(r);
    return false;
}

// beginRenderPass(renderPass, framebuffer, area, colours, depth, stencil[, secondaries[, secondaryCount]]): the
// colours are an array of Color or one Color; the render pass reads one clear colour per colour attachment, so a
// shorter list is refused. The eight-argument form carries no secondary list (null and 0 only).
bool beginRenderPassBody(se::CallState &s, const Row &r) {
    const size_t argc = s.argc();
    if (argc < 6 || argc > 8) {
        se::reportArgumentCount(unitPathOf(r), r.line, argc);
        return false;
    }
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::ValueArray &a = s.args();
    gfx::RenderPass *pass = nullptr;
    gfx::Framebuffer *fbo = nullptr;
    gfx::Rect area;
    if (!Conv<gfx::RenderPass *>::from(a[0], pass) || !Conv<gfx::Framebuffer *>::from(a[1], fbo) ||
        !Conv<gfx::Rect>::from(a[2], area)) {
        return failArguments(r);
    }
    std::vector<gfx::Color> colors;
    if (a[3].isObject() && a[3].asObject()->isArray()) {
        if (!Conv<std::vector<gfx::Color>>::from(a[3], colors)) return failArguments(r);
    } else if (!a[3].isNullOrUndefined()) {
        // The six-argument form tries the colours as a list first: that candidate's lines come before the pass.
        if (argc == 6) {
            se::reportAtSource(unitPathOf(r), r.line, "js_qz_gfx_CommandBuffer_beginRenderPass__SWIG_2",
                               "Error processing arguments");
        }
        gfx::Color color;
        if (!Conv<gfx::Color>::from(a[3], color)) return failArguments(r);
        colors.push_back(color);
    }
    float depth = 0;
    uint32_t stencil = 0;
    Conv<float>::from(a[4], depth);
    Conv<uint32_t>::from(a[5], stencil);
    std::vector<CB *> secondaries;
    if (argc == 7 && !Conv<std::vector<CB *>>::from(a[6], secondaries)) return failArguments(r);
    if (argc == 8) {
        uint32_t count = 0;
        Conv<uint32_t>::from(a[7], count);
        if (!a[6].isNullOrUndefined() || count != 0) return failArguments(r);
    }
    for (CB *secondary : secondaries) {
        if (!secondary) return failArguments(r);
    }
    const size_t needed = pass ? pass->getColorAttachments().size() : 0;
    if (colors.size() < needed) return failArguments(r);
    self->beginRenderPass(pass, fbo, area, colors.empty() ? nullptr : colors.data(), depth, stencil,
                          secondaries.empty() ? nullptr : secondaries.data(), static_cast<uint32_t>(secondaries.size()));
    return true;
}

// bindDescriptorSet(set, descriptorSet, count, offsets): the offsets come from script memory that must hold them.
bool bindDescriptorSetOffsets(se::CallState &s, const Row &r) {
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::ValueArray &a = s.args();
    uint32_t set = 0;
    uint32_t count = 0;
    gfx::DescriptorSet *descriptorSet = nullptr;
    Conv<uint32_t>::from(a[0], set);
    Conv<uint32_t>::from(a[2], count);
    RawBytes bytes;
    if (!Conv<gfx::DescriptorSet *>::from(a[1], descriptorSet) || !Conv<RawBytes>::from(a[3], bytes) ||
        bytes.length / sizeof(uint32_t) < count) {
        return failArguments(r);
    }
    std::vector<uint32_t> offsets(count);
    if (count) std::memcpy(offsets.data(), bytes.data, count * sizeof(uint32_t));
    self->bindDescriptorSet(set, descriptorSet, count, offsets.empty() ? nullptr : offsets.data());
    return true;
}

// One region record standing for a list: its count may be 1 at most (0 without a record).
template <typename Region>
bool oneRegion(const se::Value &v, Region &region, const Region *&regions, uint32_t count) {
    regions = nullptr;
    if (!v.isNullOrUndefined()) {
        if (!Conv<Region>::from(v, region)) return false;
        regions = &region;
    }
    return count <= (regions ? 1U : 0U);
}

bool blitTextureOne(se::CallState &s, const Row &r) {
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::ValueArray &a = s.args();
    gfx::Texture *src = nullptr;
    gfx::Texture *dst = nullptr;
    gfx::TextureBlit region;
    const gfx::TextureBlit *regions = nullptr;
    uint32_t count = 0;
    gfx::Filter filter{};
    Conv<uint32_t>::from(a[3], count);
    Conv<gfx::Filter>::from(a[4], filter);
    if (!Conv<gfx::Texture *>::from(a[0], src) || !Conv<gfx::Texture *>::from(a[1], dst) ||
        !oneRegion(a[2], region, regions, count)) {
        return failArguments(r);
    }
    self->blitTexture(src, dst, regions, count, filter);
    return true;
}

bool copyTextureBody(se::CallState &s, const Row &r) {
    if (s.argc() != 4) return countMismatch(s, r, 4);
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::ValueArray &a = s.args();
    gfx::Texture *src = nullptr;
    gfx::Texture *dst = nullptr;
    gfx::TextureCopy region;
    const gfx::TextureCopy *regions = nullptr;
    uint32_t count = 0;
    Conv<uint32_t>::from(a[3], count);
    if (!Conv<gfx::Texture *>::from(a[0], src) || !Conv<gfx::Texture *>::from(a[1], dst) ||
        !oneRegion(a[2], region, regions, count)) {
        return failArguments(r);
    }
    self->copyTexture(src, dst, regions, count);
    return true;
}

// pipelineBarrier(general, bufferBarriers, buffers, textureBarriers, textures): one buffer per buffer barrier and
// one texture per texture barrier, no empty barrier.
bool pipelineBarrierLists(se::CallState &s, const Row &r) {
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::ValueArray &a = s.args();
    const gfx::GeneralBarrier *general = nullptr;
    std::vector<gfx::BufferBarrier *> bufferBarriers;
    std::vector<gfx::Buffer *> buffers;
    std::vector<gfx::TextureBarrier *> textureBarriers;
    std::vector<gfx::Texture *> textures;
    if (!Conv<const gfx::GeneralBarrier *>::from(a[0], general) ||
        !Conv<std::vector<gfx::BufferBarrier *>>::from(a[1], bufferBarriers) ||
        !Conv<std::vector<gfx::Buffer *>>::from(a[2], buffers) ||
        !Conv<std::vector<gfx::TextureBarrier *>>::from(a[3], textureBarriers) ||
        !Conv<std::vector<gfx::Texture *>>::from(a[4], textures) || buffers.size() < bufferBarriers.size() ||
        textures.size() < textureBarriers.size()) {
        return failArguments(r);
    }
    for (const auto *b : bufferBarriers) {
        if (!b) return failArguments(r);
    }
    for (const auto *b : textureBarriers) {
        if (!b) return failArguments(r);
    }
    self->pipelineBarrier(general, bufferBarriers, buffers, textureBarriers, textures);
    return true;
}

// The seven-argument form carries no lists: null lists with the counts 0 only.
bool pipelineBarrierCounts(se::CallState &s, const Row &r) {
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::ValueArray &a = s.args();
    const gfx::GeneralBarrier *general = nullptr;
    uint32_t bufferCount = 0;
    uint32_t textureCount = 0;
    Conv<uint32_t>::from(a[3], bufferCount);
    Conv<uint32_t>::from(a[6], textureCount);
    if (!Conv<const gfx::GeneralBarrier *>::from(a[0], general) || bufferCount != 0 || textureCount != 0) {
        return failArguments(r);
    }
    for (int i : {1, 2, 4, 5}) {
        if (!a[i].isNullOrUndefined()) return failArguments(r);
    }
    self->pipelineBarrier(general);
    return true;
}

// customCommand(fn): null records an empty command; a function is kept alive by the command buffer's script
// object, and the command calls it with the pointer as a big integer (undefined for null) on the main thread.
bool customCommandBody(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const se::Value &fn = s.args()[0];
    if (fn.isNullOrUndefined()) {
        self->customCommand(gfx::CustomCommand{});
        return true;
    }
    if (!fn.isObject() || !fn.asObject()->isCallable()) return failArguments(r);
    se::Object *function = fn.asObject();
    se::Object *receiver = s.thisObject();
    se::Object::tieLifetime(receiver, function);
    self->customCommand([function, receiver](void *pointer) {
        se::ScopedHandleScope scope;
        se::ValueArray args(1);
        if (pointer) args[0].assignInt64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer)));
        function->invoke(receiver, args, nullptr);
    });
    return true;
}

bool queueSubmit(se::CallState &s, const Row &r) { return listForm<gfx::Queue, CB, &gfx::Queue::submit>(s, r); }
bool deviceAcquire(se::CallState &s, const Row &r) {
    return listForm<Dev, gfx::Swapchain, static_cast<void (Dev::*)(gfx::Swapchain *const *, uint32_t)>(&Dev::acquire)>(s, r);
}
bool deviceFlush(se::CallState &s, const Row &r) {
    return listForm<Dev, CB, static_cast<void (Dev::*)(CB *const *, uint32_t)>(&Dev::flushCommands)>(s, r);
}

// A script object without native object: the device manager is a set of statics.
bool noNativeObject(se::CallState &, const Row &) { return true; }
} // namespace
} // namespace jsb::kit

namespace jsb::kit {
namespace {

// ---- the class tables --------------------------------------------------------------------------------------------

using I32 = As<int32_t>;

// GFXObject
constexpr Row kGFXObjectNew = JSB_NEW_EXACT(gfx::GFXObject, gfx::ObjectType);
constexpr Row kGFXObjectRows[] = {
    JSB_CUSTOM(Accessor, "objectType", &gfxObjectTypeGetter),
    JSB_CUSTOM(Accessor, "objectID", &gfxNumberGetter<&gfx::GFXObject::getObjectID>),
    JSB_CUSTOM(Accessor, "typedID", &gfxNumberGetter<&gfx::GFXObject::getTypedID>),
    JSB_CUSTOM(Static, "getObjectID", &gfxGetObjectID),
};

using Buf = gfx::Buffer;
constexpr Row kBufferRows[] = {
    JSB_GETTER(usage, &Buf::getUsage),
    JSB_GETTER(memUsage, &Buf::getMemUsage),
    JSB_GETTER(stride, &Buf::getStride),
    JSB_GETTER(count, &Buf::getCount),
    JSB_GETTER(size, &Buf::getSize),
    JSB_GETTER(flags, &Buf::getFlags),
    JSB_METHOD(resize, &Buf::resize),
    JSB_METHOD(destroy, &Buf::destroy),
    JSB_METHOD(isBufferView, &Buf::isBufferView),
    JSB_STATIC(computeHash, &Buf::computeHash),
};

using Tex = gfx::Texture;
constexpr Row kTextureInitForms[] = {
    JSB_FORM(0, static_cast<void (Tex::*)(const gfx::TextureInfo &)>(&Tex::initialize)),
    JSB_FORM(1, static_cast<void (Tex::*)(const gfx::TextureViewInfo &)>(&Tex::initialize)),
};
constexpr Row kTextureHashForms[] = {
    JSB_FORM(0, static_cast<uint32_t (*)(const gfx::TextureInfo &)>(&Tex::computeHash)),
    JSB_FORM(1, static_cast<uint32_t (*)(const gfx::TextureViewInfo &)>(&Tex::computeHash)),
};
constexpr Row kTextureRows[] = {
    JSB_VIEW(info, &Tex::getInfo),
    JSB_VIEW(viewInfo, &Tex::getViewInfo),
    JSB_GETTER(width, &Tex::getWidth),
    JSB_GETTER(height, &Tex::getHeight),
    JSB_GETTER(format, &Tex::getFormat),
    JSB_GETTER(size, &Tex::getSize),
    JSB_GETTER(hash, &Tex::getHash),
    JSB_OVERLOADS(initialize, kTextureInitForms),
    JSB_METHOD(resize, &Tex::resize),
    JSB_METHOD(destroy, &Tex::destroy),
    JSB_METHOD(isTextureView, &Tex::isTextureView),
    methodOn("getRaw", __LINE__, &constant<&scriptRaw>),
    JSB_METHOD(getGLTextureHandle, &Tex::getGLTextureHandle),
    asStatic(JSB_OVERLOADS(computeHash, kTextureHashForms)),
};

using Smp = gfx::Sampler;
constexpr Row kSamplerNew = JSB_NEW_EXACT(Smp, gfx::SamplerInfo);
constexpr Row kSamplerRows[] = {
    JSB_VIEW(info, &Smp::getInfo),
    JSB_GETTER(hash, &Smp::getHash),
    JSB_STATIC(computeHash, &Smp::computeHash),
    JSB_STATIC(unpackFromHash, &Smp::unpackFromHash),
};

using Sh = gfx::Shader;
constexpr Row kShaderRows[] = {
    JSB_GETTER(name, &Sh::getName),
    JSB_GETTER(stages, &Sh::getStages),
    JSB_GETTER(attributes, &Sh::getAttributes),
    JSB_GETTER(blocks, &Sh::getBlocks),
    JSB_GETTER(samplers, &Sh::getSamplers),
    JSB_METHOD(initialize, &Sh::initialize),
    JSB_METHOD(destroy, &Sh::destroy),
    JSB_METHOD(getBuffers, &Sh::getBuffers),
    JSB_METHOD(getSamplerTextures, &Sh::getSamplerTextures),
    JSB_METHOD(getTextures, &Sh::getTextures),
    JSB_METHOD(getImages, &Sh::getImages),
    JSB_METHOD(getSubpassInputs, &Sh::getSubpassInputs),
};

using IA = gfx::InputAssembler;
constexpr Row kInputAssemblerRows[] = {
    JSB_GETTER(vertexBuffers, &IA::getVertexBuffers),
    JSB_GETTER(attributes, &IA::getAttributes),
    JSB_GETTER(indexBuffer, &IA::getIndexBuffer),
    JSB_GETTER(indirectBuffer, &IA::getIndirectBuffer),
    JSB_GETTER(attributesHash, &IA::getAttributesHash),
    JSB_VIEW_PROPERTY(drawInfo, &IA::getDrawInfo, &IA::setDrawInfo),
    JSB_PROPERTY(vertexCount, &IA::getVertexCount, &IA::setVertexCount),
    JSB_PROPERTY(firstVertex, &IA::getFirstVertex, &IA::setFirstVertex),
    JSB_PROPERTY(indexCount, &IA::getIndexCount, &IA::setIndexCount),
    JSB_PROPERTY(firstIndex, &IA::getFirstIndex, &IA::setFirstIndex),
    ::jsb::kit::property<As<uint32_t>>("vertexOffset", __LINE__, &constant<&IA::getVertexOffset>,
                                       &constant<&IA::setVertexOffset>),
    JSB_PROPERTY(instanceCount, &IA::getInstanceCount, &IA::setInstanceCount),
    JSB_PROPERTY(firstInstance, &IA::getFirstInstance, &IA::setFirstInstance),
    JSB_METHOD(initialize, &IA::initialize),
    JSB_METHOD(destroy, &IA::destroy),
};

using DS = gfx::DescriptorSet;
constexpr Row kBindBufferForms[] = {
    JSB_FORM(0, static_cast<void (DS::*)(uint32_t, Buf *, uint32_t, gfx::AccessFlagBit)>(&DS::bindBuffer)),
    JSB_FORM(1, static_cast<void (DS::*)(uint32_t, Buf *, uint32_t)>(&DS::bindBuffer)),
    JSB_FORM_ON(2, &bindBufferAt0),
};
constexpr Row kBindTextureForms[] = {
    JSB_FORM(0, static_cast<void (DS::*)(uint32_t, Tex *, uint32_t, gfx::AccessFlagBit)>(&DS::bindTexture)),
    JSB_FORM(1, static_cast<void (DS::*)(uint32_t, Tex *, uint32_t)>(&DS::bindTexture)),
    JSB_FORM_ON(2, &bindTextureAt0),
};
constexpr Row kBindSamplerForms[] = {
    JSB_FORM(0, &DS::bindSampler),
    JSB_FORM_ON(1, &bindSamplerAt0),
};
constexpr Row kGetBufferForms[] = {JSB_FORM(0, &DS::getBuffer), JSB_FORM_ON(1, &getBufferAt0)};
constexpr Row kGetTextureForms[] = {JSB_FORM(0, &DS::getTexture), JSB_FORM_ON(1, &getTextureAt0)};
constexpr Row kGetSamplerForms[] = {JSB_FORM(0, &DS::getSampler), JSB_FORM_ON(1, &getSamplerAt0)};
constexpr Row kDescriptorSetRows[] = {
    JSB_GETTER(layout, &DS::getLayout),
    JSB_METHOD(initialize, &DS::initialize),
    JSB_METHOD(destroy, &DS::destroy),
    JSB_METHOD(update, &DS::update),
    JSB_METHOD(bindBufferJSB, &DS::bindBufferJSB),
    JSB_METHOD(bindTextureJSB, &DS::bindTextureJSB),
    JSB_METHOD(bindSamplerJSB, &DS::bindSamplerJSB),
    JSB_OVERLOADS(bindBuffer, kBindBufferForms),
    JSB_OVERLOADS(bindTexture, kBindTextureForms),
    JSB_OVERLOADS(bindSampler, kBindSamplerForms),
    JSB_OVERLOADS(getBuffer, kGetBufferForms),
    JSB_OVERLOADS(getTexture, kGetTextureForms),
    JSB_OVERLOADS(getSampler, kGetSamplerForms),
};

using DSL = gfx::DescriptorSetLayout;
constexpr Row kDescriptorSetLayoutRows[] = {
    JSB_GETTER(bindings, &DSL::getBindings),
    JSB_METHOD(initialize, &DSL::initialize),
    JSB_METHOD(destroy, &DSL::destroy),
    JSB_METHOD(getDynamicBindings, &DSL::getDynamicBindings),
    JSB_METHOD(getDescriptorCount, &DSL::getDescriptorCount),
};

using PL = gfx::PipelineLayout;
constexpr Row kPipelineLayoutRows[] = {
    JSB_METHOD(initialize, &PL::initialize),
    JSB_METHOD(destroy, &PL::destroy),
    JSB_METHOD(getSetLayouts, &PL::getSetLayouts),
};

using PSO = gfx::PipelineState;
constexpr Row kPipelineStateRows[] = {
    JSB_GETTER(shader, &PSO::getShader),
    JSB_GETTER(primitive, &PSO::getPrimitive),
    JSB_GETTER(bindPoint, &PSO::getBindPoint),
    JSB_VIEW(inputState, &PSO::getInputState),
    JSB_VIEW(rasterizerState, &PSO::getRasterizerState),
    JSB_VIEW(depthStencilState, &PSO::getDepthStencilState),
    JSB_VIEW(blendState, &PSO::getBlendState),
    JSB_GETTER(renderPass, &PSO::getRenderPass),
    JSB_METHOD(initialize, &PSO::initialize),
    JSB_METHOD(destroy, &PSO::destroy),
    JSB_METHOD(getDynamicStates, &PSO::getDynamicStates),
    JSB_METHOD(getPipelineLayout, &PSO::getPipelineLayout),
};

using RP = gfx::RenderPass;
constexpr Row kRenderPassRows[] = {
    JSB_GETTER(hash, &RP::getHash),
    JSB_METHOD(initialize, &RP::initialize),
    JSB_METHOD(destroy, &RP::destroy),
    JSB_METHOD(getColorAttachments, &RP::getColorAttachments),
    JSB_VIEW_METHOD(getDepthStencilAttachment, &RP::getDepthStencilAttachment),
    JSB_VIEW_METHOD(getDepthStencilResolveAttachment, &RP::getDepthStencilResolveAttachment),
    JSB_METHOD(getSubpasses, &RP::getSubpasses),
    JSB_METHOD(getDependencies, &RP::getDependencies),
    JSB_STATIC(computeHash, &RP::computeHash),
};

using FB = gfx::Framebuffer;
constexpr Row kFramebufferRows[] = {
    JSB_GETTER(renderPass, &FB::getRenderPass),
    JSB_GETTER(colorTextures, &FB::getColorTextures),
    JSB_GETTER(depthStencilTexture, &FB::getDepthStencilTexture),
    JSB_METHOD(initialize, &FB::initialize),
    JSB_METHOD(destroy, &FB::destroy),
    JSB_METHOD(getDepthStencilResolveTexture, &FB::getDepthStencilResolveTexture),
    JSB_STATIC(computeHash, &FB::computeHash),
};

// The barriers' members live in their common base: they are bound as members of each barrier class.
using GB = gfx::GeneralBarrier;
using TB = gfx::TextureBarrier;
using BB = gfx::BufferBarrier;
constexpr Row kGeneralBarrierNew = JSB_NEW_EXACT(GB, gfx::GeneralBarrierInfo);
constexpr Row kGeneralBarrierRows[] = {
    getterOn("hash", __LINE__, &constant<&generalHash>),
    JSB_VIEW_ON(info, &generalInfo),
    JSB_STATIC(computeHash, &GB::computeHash),
};
constexpr Row kTextureBarrierNew = JSB_NEW_EXACT(TB, gfx::TextureBarrierInfo);
constexpr Row kTextureBarrierRows[] = {
    getterOn("hash", __LINE__, &constant<&textureHash>),
    JSB_VIEW_ON(info, &textureInfo),
    JSB_STATIC(computeHash, &TB::computeHash),
};
constexpr Row kBufferBarrierRows[] = {
    JSB_VIEW_METHOD_ON(getInfo, &bufferInfo),
    methodOn("getHash", __LINE__, &constant<&bufferHash>),
    JSB_STATIC(computeHash, &BB::computeHash),
};

constexpr Row kBeginForms[] = {
    JSB_FORM(0, static_cast<void (CB::*)()>(&CB::begin)),
    JSB_FORM(1, static_cast<void (CB::*)(gfx::RenderPass *)>(&CB::begin)),
    JSB_FORM(2, static_cast<void (CB::*)(gfx::RenderPass *, uint32_t)>(&CB::begin)),
    JSB_FORM(3, static_cast<void (CB::*)(gfx::RenderPass *, uint32_t, gfx::Framebuffer *)>(&CB::begin)),
};
constexpr Row kBindDescriptorSetForms[] = {
    JSB_CUSTOM_FORM(0, 4, &bindDescriptorSetOffsets),
    JSB_FORM(1, static_cast<void (CB::*)(uint32_t, gfx::DescriptorSet *)>(&CB::bindDescriptorSet)),
    JSB_FORM(2, static_cast<void (CB::*)(uint32_t, gfx::DescriptorSet *, const std::vector<uint32_t> &)>(
                    &CB::bindDescriptorSet)),
};
constexpr Row kBlitTextureForms[] = {
    JSB_CUSTOM_FORM(0, 5, &blitTextureOne),
    JSB_FORM(1, static_cast<void (CB::*)(Tex *, Tex *, const std::vector<gfx::TextureBlit> &, gfx::Filter)>(
                    &CB::blitTexture)),
};
constexpr Row kPipelineBarrierForms[] = {
    JSB_CUSTOM_FORM(0, 7, &pipelineBarrierCounts),
    JSB_CUSTOM_FORM(1, 5, &pipelineBarrierLists),
    JSB_FORM(2, static_cast<void (CB::*)(const gfx::GeneralBarrier *)>(&CB::pipelineBarrier)),
};
constexpr Row kCommandBufferRows[] = {
    JSB_GETTER(type, &CB::getType),
    JSB_GETTER(queue, &CB::getQueue),
    JSB_GETTER(numDrawCalls, &CB::getNumDrawCalls),
    JSB_GETTER(numInstances, &CB::getNumInstances),
    JSB_GETTER(numTris, &CB::getNumTris),
    JSB_METHOD(initialize, &CB::initialize),
    JSB_METHOD(destroy, &CB::destroy),
    JSB_OVERLOADS(begin, kBeginForms),
    JSB_METHOD(end, &CB::end),
    JSB_CUSTOM(Method, "beginRenderPass", &beginRenderPassBody),
    JSB_METHOD(endRenderPass, &CB::endRenderPass),
    JSB_METHOD(insertMarker, &CB::insertMarker),
    JSB_METHOD(beginMarker, &CB::beginMarker),
    JSB_METHOD(endMarker, &CB::endMarker),
    JSB_METHOD(bindPipelineState, &CB::bindPipelineState),
    JSB_OVERLOADS(bindDescriptorSet, kBindDescriptorSetForms),
    JSB_METHOD(bindInputAssembler, &CB::bindInputAssembler),
    JSB_METHOD(setViewport, &CB::setViewport),
    JSB_METHOD(setScissor, &CB::setScissor),
    JSB_METHOD(setLineWidth, &CB::setLineWidth),
    JSB_METHOD(setDepthBias, &CB::setDepthBias),
    JSB_METHOD(setBlendConstants, &CB::setBlendConstants),
    JSB_METHOD(setDepthBound, &CB::setDepthBound),
    JSB_METHOD(setStencilWriteMask, &CB::setStencilWriteMask),
    JSB_METHOD(setStencilCompareMask, &CB::setStencilCompareMask),
    JSB_METHOD(nextSubpass, &CB::nextSubpass),
    JSB_CUSTOM_HOT(Method, "draw", &drawAssembler, &drawAssemblerFast),
    JSB_METHOD(drawWithInfo, static_cast<void (CB::*)(const gfx::DrawInfo &)>(&CB::draw)),
    JSB_OVERLOADS(blitTexture, kBlitTextureForms),
    JSB_CUSTOM(Method, "copyTexture", &copyTextureBody),
    JSB_METHOD(dispatch, &CB::dispatch),
    JSB_METHOD(beginQuery, &CB::beginQuery),
    JSB_METHOD(endQuery, &CB::endQuery),
    JSB_METHOD(resetQueryPool, &CB::resetQueryPool),
    JSB_METHOD(completeQueryPool, &CB::completeQueryPool),
    JSB_CUSTOM(Method, "customCommand", &customCommandBody),
    JSB_OVERLOADS(pipelineBarrier, kPipelineBarrierForms),
};

using Q = gfx::Queue;
constexpr Row kSubmitForms[] = {
    JSB_CUSTOM_FORM(0, 1, &queueSubmit),
    JSB_CUSTOM_FORM(1, 2, &queueSubmit),
};
constexpr Row kQueueRows[] = {
    JSB_GETTER(type, &Q::getType),
    JSB_METHOD(initialize, &Q::initialize),
    JSB_METHOD(destroy, &Q::destroy),
    JSB_OVERLOADS(submit, kSubmitForms),
};

using QP = gfx::QueryPool;
constexpr Row kQueryPoolRows[] = {
    JSB_METHOD(initialize, &QP::initialize),
    JSB_METHOD(destroy, &QP::destroy),
    JSB_METHOD(hasResult, &QP::hasResult),
    withCallback(JSB_METHOD(getResult, &QP::getResult), &fastThenBodyCallback<&queryResultAsBigInt>),
    JSB_METHOD(getType, &QP::getType),
    JSB_METHOD(getMaxQueryObjects, &QP::getMaxQueryObjects),
    JSB_METHOD(getForceWait, &QP::getForceWait),
};

using SC = gfx::Swapchain;
constexpr Row kSwapchainRows[] = {
    JSB_GETTER(width, &SC::getWidth),
    JSB_GETTER(height, &SC::getHeight),
    JSB_GETTER(surfaceTransform, &SC::getSurfaceTransform),
    JSB_GETTER(colorTexture, &SC::getColorTexture),
    JSB_GETTER(depthStencilTexture, &SC::getDepthStencilTexture),
    JSB_METHOD(initialize, &SC::initialize),
    JSB_METHOD(destroy, &SC::destroy),
    JSB_METHOD(resize, &SC::resize),
    JSB_METHOD(destroySurface, &SC::destroySurface),
    JSB_METHOD_WITH(createSurface, Default, Args<WindowHandle>, &SC::createSurface),
    JSB_METHOD(getWindowId, &SC::getWindowId),
    JSB_METHOD_AS(getWindowHandle, GLName, &SC::getWindowHandle),
    JSB_METHOD(getVSyncMode, &SC::getVSyncMode),
    JSB_METHOD(getGeneration, &SC::getGeneration),
};

constexpr Row kAcquireForms[] = {
    JSB_CUSTOM_FORM(0, 1, &deviceAcquire),
    JSB_CUSTOM_FORM(1, 2, &deviceAcquire),
};
constexpr Row kFlushForms[] = {
    JSB_CUSTOM_FORM(0, 1, &deviceFlush),
    JSB_CUSTOM_FORM(1, 2, &deviceFlush),
};
#define GFX_CREATE(Kind) \
    JSB_METHOD(create##Kind, static_cast<gfx::Kind *(Dev::*)(const gfx::Kind##Info &)>(&Dev::create##Kind))
constexpr Row kDeviceRows[] = {
    JSB_GETTER(gfxAPI, &Dev::getGfxAPI),
    JSB_GETTER(deviceName, &Dev::getDeviceName),
    JSB_GETTER(renderer, &Dev::getRenderer),
    JSB_GETTER(vendor, &Dev::getVendor),
    JSB_VIEW(memoryStatus, &Dev::getMemoryStatus),
    JSB_GETTER(queue, &Dev::getQueue),
    JSB_GETTER(commandBuffer, &Dev::getCommandBuffer),
    JSB_GETTER(numDrawCalls, &Dev::getNumDrawCalls),
    JSB_GETTER(numInstances, &Dev::getNumInstances),
    JSB_GETTER(numTris, &Dev::getNumTris),
    JSB_VIEW(capabilities, &Dev::getCapabilities),
    JSB_METHOD(initialize, &Dev::initialize),
    JSB_CUSTOM(Method, "destroy", &deviceDestroy),
    JSB_METHOD(present, &Dev::present),
    JSB_OVERLOADS(acquire, kAcquireForms),
    JSB_OVERLOADS(flushCommands, kFlushForms),
    GFX_CREATE(CommandBuffer),
    GFX_CREATE(Queue),
    JSB_METHOD_AS(createQueryPool, Owned,
                  static_cast<gfx::QueryPool *(Dev::*)(const gfx::QueryPoolInfo &)>(&Dev::createQueryPool)),
    // The script object owns the swapchain; a deleted swapchain leaves the device's list.
    JSB_METHOD_AS(createSwapchain, Owned,
                  static_cast<gfx::Swapchain *(Dev::*)(const gfx::SwapchainInfo &)>(&Dev::createSwapchain)),
    JSB_METHOD(getSwapchains, &Dev::getSwapchains),
    GFX_CREATE(Shader),
    GFX_CREATE(InputAssembler),
    GFX_CREATE(RenderPass),
    GFX_CREATE(Framebuffer),
    GFX_CREATE(DescriptorSet),
    GFX_CREATE(DescriptorSetLayout),
    GFX_CREATE(PipelineLayout),
    GFX_CREATE(PipelineState),
    JSB_METHOD(getSampler, &Dev::getSampler),
    JSB_METHOD(getGeneralBarrier, &Dev::getGeneralBarrier),
    JSB_METHOD(getTextureBarrier, &Dev::getTextureBarrier),
    JSB_METHOD(getBufferBarrier, &Dev::getBufferBarrier),
    JSB_METHOD(getQueryPoolResults, &Dev::getQueryPoolResults),
    JSB_METHOD(getQueryPool, &Dev::getQueryPool),
    JSB_METHOD(hasFeature, &Dev::hasFeature),
    JSB_METHOD(getFormatFeatures, &Dev::getFormatFeatures),
    JSB_VIEW_METHOD(bindingMappingInfo, &Dev::bindingMappingInfo),
    JSB_METHOD(enableAutoBarrier, &Dev::enableAutoBarrier),
    JSB_METHOD(getMaxSampleCount, &Dev::getMaxSampleCount),
};
#undef GFX_CREATE

constexpr Row kDeviceManagerCreateForms[] = {
    JSB_FORM(0, static_cast<Dev *(*)()>(&gfx::DeviceManager::create)),
    JSB_FORM(1, static_cast<Dev *(*)(const gfx::DeviceInfo &)>(&gfx::DeviceManager::create)),
};
constexpr Row kDeviceManagerNew = JSB_CUSTOM(Constructor, nullptr, &noNativeObject);
constexpr Row kDeviceManagerRows[] = {
    asStatic(JSB_OVERLOADS(create, kDeviceManagerCreateForms)),
};

// The base object's place in the table below: the 18 device-object classes name it as their parent. The 64
// records come before these classes, from the record unit (jsb_gfx_auto_records.cpp).
constexpr int kGFXObject = 0;

#define GFX_OBJECT_CLASS(T, ctor, rows) classOf<gfx::T>(#T, #T, ctor, rows, kGFXObject)
constexpr ClassDef kClasses[] = {
    classOf<gfx::GFXObject>("GFXObject", "GFXObject", &kGFXObjectNew, kGFXObjectRows),
    GFX_OBJECT_CLASS(Buffer, nullptr, kBufferRows),
    GFX_OBJECT_CLASS(CommandBuffer, nullptr, kCommandBufferRows),
    GFX_OBJECT_CLASS(DescriptorSet, nullptr, kDescriptorSetRows),
    GFX_OBJECT_CLASS(DescriptorSetLayout, nullptr, kDescriptorSetLayoutRows),
    GFX_OBJECT_CLASS(Framebuffer, nullptr, kFramebufferRows),
    GFX_OBJECT_CLASS(InputAssembler, nullptr, kInputAssemblerRows),
    GFX_OBJECT_CLASS(PipelineLayout, nullptr, kPipelineLayoutRows),
    GFX_OBJECT_CLASS(PipelineState, nullptr, kPipelineStateRows),
    GFX_OBJECT_CLASS(QueryPool, nullptr, kQueryPoolRows),
    GFX_OBJECT_CLASS(Queue, nullptr, kQueueRows),
    GFX_OBJECT_CLASS(RenderPass, nullptr, kRenderPassRows),
    GFX_OBJECT_CLASS(Shader, nullptr, kShaderRows),
    GFX_OBJECT_CLASS(Swapchain, nullptr, kSwapchainRows),
    GFX_OBJECT_CLASS(Texture, nullptr, kTextureRows),
    GFX_OBJECT_CLASS(GeneralBarrier, &kGeneralBarrierNew, kGeneralBarrierRows),
    GFX_OBJECT_CLASS(Sampler, &kSamplerNew, kSamplerRows),
    GFX_OBJECT_CLASS(TextureBarrier, &kTextureBarrierNew, kTextureBarrierRows),
    GFX_OBJECT_CLASS(BufferBarrier, nullptr, kBufferBarrierRows),
    classOf<gfx::Device>("Device", "Device", nullptr, kDeviceRows),
    classOf<gfx::DeviceManager>("DeviceManager", "DeviceManager", &kDeviceManagerNew, kDeviceManagerRows),
};
#undef GFX_OBJECT_CLASS
static_assert(std::size(kClasses) == 21);
static_assert(std::string_view(kClasses[kGFXObject].script) == "GFXObject");

constinit Unit g_unit{kUnit, "gfx", "qz_gfx", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &gfxUnit() { return kit::g_unit; }
namespace kit {
void retireDeviceClasses() { retireWrappers(&isDeviceClass, kDeviceDestroyed); }
} // namespace kit
} // namespace jsb

// The records first, then the device objects: together the 85 classes in their registration order.
bool register_all_gfx(se::Object *global) {
    jsb::gfxRecordUnit().registerAll(global);
    jsb::gfxUnit().registerAll(global);
    // A device destroyed under an earlier virtual machine stays destroyed: this one's classes start retired. A
    // device still coming up on a thread of its own is new (and not to be read until the application waited for
    // it, before any script runs).
    if (!qz::gfx::DeviceManager::creatingElsewhere) {
        if (const qz::gfx::Device *device = qz::gfx::Device::getInstance(); device && device->isDestroyed()) {
            jsb::kit::retireDeviceClasses();
        }
    }
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->queueAfterCleanupHook([] {
            jsb::gfxRecordUnit().clearStored();
            jsb::gfxUnit().clearStored();
        });
    }
    return true;
}
