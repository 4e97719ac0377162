#include "bindings/auto/jsb_gfx_auto.h"

#include <array>
#include <string_view>

#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/kit/jsb_kit_tables.h"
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

bool failArguments(const Row &r) {
    reportArguments(r);
    return false;
}

// A member of the base object: `answer(part, result)` on the receiver's GFXObject part. A foreign receiver fails
// with the argument lines; a retired one writes its message.
template <typename Answer>
bool onGfxPart(se::CallState &s, const Row &r, Answer answer) {
    bool foreign = false;
    gfx::GFXObject *self = gfxPartOf(s.thisObject(), &foreign);
    if (foreign) return failArguments(r);
    if (!self) return !reportRetired(s, r);
    return answer(*self, s.rval());
}
template <uint32_t (gfx::GFXObject::*Get)() const>
bool gfxNumberGetter(se::CallState &s, const Row &r) {
    return onGfxPart(s, r, [](gfx::GFXObject &self, se::Value &out) {
        out.assignUint32((self.*Get)());
        return true;
    });
}
bool gfxObjectTypeGetter(se::CallState &s, const Row &r) {
    return onGfxPart(s, r, [](gfx::GFXObject &self, se::Value &out) {
        return Conv<gfx::ObjectType>::to(self.getObjectType(), out);
    });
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
    if (foreign) return failArguments(r);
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
    if (!Conv<std::vector<T *>>::from(s.args()[0], list)) return failArguments(r);
    auto count = static_cast<uint32_t>(list.size());
    if (s.argc() == 2) Conv<uint32_t>::from(s.args()[1], count);
    if (count > list.size()) return failArguments(r);
    for (uint32_t i = 0; i < count; ++i) {
        if (!list[i]) return failArguments(r);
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
    if (!Conv<gfx::InputAssembler *>::from(s.args()[0], ia) || !ia) return failArguments(r);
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

// A barrier's description and hash, members of the barriers' common base, on the barrier's own class.
template <typename B>
const auto &barrierInfo(B *b) {
    return b->getInfo();
}
template <typename B>
uint32_t barrierHash(B *b) {
    return b->getHash();
}


// ---- command-buffer members with several forms or checks of their own -----------------------------------------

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

// The arguments a texture-to-texture command starts with: source, destination, one region for a list, its count.
template <typename Region>
struct TextureRegions {
    gfx::Texture *src{nullptr};
    gfx::Texture *dst{nullptr};
    Region region;
    const Region *regions{nullptr};
    uint32_t count{0};
};
template <typename Region>
bool textureRegionsOf(const se::ValueArray &a, TextureRegions<Region> &t) {
    Conv<uint32_t>::from(a[3], t.count);
    return Conv<gfx::Texture *>::from(a[0], t.src) && Conv<gfx::Texture *>::from(a[1], t.dst) &&
           oneRegion(a[2], t.region, t.regions, t.count);
}

bool blitTextureOne(se::CallState &s, const Row &r) {
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    TextureRegions<gfx::TextureBlit> t;
    gfx::Filter filter{};
    Conv<gfx::Filter>::from(s.args()[4], filter);
    if (!textureRegionsOf(s.args(), t)) return failArguments(r);
    self->blitTexture(t.src, t.dst, t.regions, t.count, filter);
    return true;
}

bool copyTextureBody(se::CallState &s, const Row &r) {
    if (s.argc() != 4) return countMismatch(s, r, 4);
    bool ok = true;
    CB *self = thisOf<CB>(s, r, Half::Main, &ok);
    if (!self) return ok;
    TextureRegions<gfx::TextureCopy> t;
    if (!textureRegionsOf(s.args(), t)) return failArguments(r);
    self->copyTexture(t.src, t.dst, t.regions, t.count);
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
/// Makes a bare device object of the given object type; device objects are normally made by the device.
constexpr Row kGFXObjectNew = JSB_NEW_EXACT(gfx::GFXObject, gfx::ObjectType);
constexpr Row kGFXObjectRows[] = {
    /// The kind of device object this is, one of the object types.
    JSB_DECLARE(JSB_CUSTOM(Accessor, "objectType", &gfxObjectTypeGetter), gfx::ObjectType),
    /// The object's process-wide identifier, unique among live device objects.
    JSB_DECLARE(JSB_CUSTOM(Accessor, "objectID", &gfxNumberGetter<&gfx::GFXObject::getObjectID>), uint32_t),
    /// The identifier the object's backend numbers objects of its kind by.
    JSB_DECLARE(JSB_CUSTOM(Accessor, "typedID", &gfxNumberGetter<&gfx::GFXObject::getTypedID>), uint32_t),
    /// The identifier of the given device object, or 0 for null.
    JSB_DECLARE(JSB_CUSTOM(Static, "getObjectID", &gfxGetObjectID), uint32_t, gfx::GFXObject *),
};

using Buf = gfx::Buffer;
constexpr Row kBufferRows[] = {
    /// How the buffer may be used, as buffer usage bits (vertex, index, uniform and so on).
    JSB_GETTER(usage, &Buf::getUsage),
    /// Where the buffer's memory lives, as memory usage bits (device or host).
    JSB_GETTER(memUsage, &Buf::getMemUsage),
    /// The size in bytes of one element of the buffer.
    JSB_GETTER(stride, &Buf::getStride),
    /// The number of elements the buffer holds: its size divided by its stride.
    JSB_GETTER(count, &Buf::getCount),
    /// The buffer's size in bytes.
    JSB_GETTER(size, &Buf::getSize),
    /// The buffer's creation flags, as buffer flag bits.
    JSB_GETTER(flags, &Buf::getFlags),
    /// Resizes the buffer to the given size in bytes; its element count follows from its stride.
    JSB_METHOD(resize, &Buf::resize),
    /// Frees the buffer's GPU memory; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &Buf::destroy),
    /// Whether the buffer is a view into a range of another buffer.
    JSB_METHOD(isBufferView, &Buf::isBufferView),
    /// A hash of a buffer description, equal for equal descriptions.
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
    /// The description the texture was made from, as a view that keeps the texture alive.
    JSB_VIEW(info, &Tex::getInfo),
    /// The view description of a texture view, as a view that keeps the texture alive; default for a plain texture.
    JSB_VIEW(viewInfo, &Tex::getViewInfo),
    /// The texture's width in pixels.
    JSB_GETTER(width, &Tex::getWidth),
    /// The texture's height in pixels.
    JSB_GETTER(height, &Tex::getHeight),
    /// The texture's pixel format.
    JSB_GETTER(format, &Tex::getFormat),
    /// The size in bytes of the texture's base level (of the whole viewed texture, for a view).
    JSB_GETTER(size, &Tex::getSize),
    /// A hash of the texture's description.
    JSB_GETTER(hash, &Tex::getHash),
    /// Sets the texture up from a texture description, or as a view of another texture from a view description.
    JSB_OVERLOADS(initialize, kTextureInitForms),
    /// Resizes the texture to the given width and height in pixels; an image above the size limit keeps the old extent.
    JSB_METHOD(resize, &Tex::resize),
    /// Frees the texture's GPU memory; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &Tex::destroy),
    /// Whether the texture is a view of another texture.
    JSB_METHOD(isTextureView, &Tex::isTextureView),
    /// The texture script may use in commands; the texture itself wherever no threaded device stands in between.
    methodOn("getRaw", __LINE__, &constant<&scriptRaw>),
    /// The graphics driver's own name for the texture, or 0 on a device that has none.
    JSB_METHOD(getGLTextureHandle, &Tex::getGLTextureHandle),
    /// A hash of a texture description or of a texture view description, equal for equal descriptions.
    asStatic(JSB_OVERLOADS(computeHash, kTextureHashForms)),
};

using Smp = gfx::Sampler;
/// Makes a sampler from a sampler description; samplers are normally taken from the device's cache.
constexpr Row kSamplerNew = JSB_NEW_EXACT(Smp, gfx::SamplerInfo);
constexpr Row kSamplerRows[] = {
    /// The description the sampler was made from, as a view that keeps the sampler alive.
    JSB_VIEW(info, &Smp::getInfo),
    /// The sampler's description packed into one number, as `computeHash` gives it.
    JSB_GETTER(hash, &Smp::getHash),
    /// Packs a sampler description into one number: filters, address modes, anisotropy and comparison function.
    JSB_STATIC(computeHash, &Smp::computeHash),
    /// The sampler description a number from `computeHash` stands for.
    JSB_STATIC(unpackFromHash, &Smp::unpackFromHash),
};

using Sh = gfx::Shader;
constexpr Row kShaderRows[] = {
    /// The shader's name, as given in its description.
    JSB_GETTER(name, &Sh::getName),
    /// The shader's stages, each with its stage kind and source.
    JSB_GETTER(stages, &Sh::getStages),
    /// The vertex attributes the shader reads.
    JSB_GETTER(attributes, &Sh::getAttributes),
    /// The uniform blocks the shader declares.
    JSB_GETTER(blocks, &Sh::getBlocks),
    /// The separate samplers the shader declares.
    JSB_GETTER(samplers, &Sh::getSamplers),
    /// Compiles the shader from a shader description: its name, stages, attributes and uniforms.
    JSB_METHOD(initialize, &Sh::initialize),
    /// Frees the shader's programs; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &Sh::destroy),
    /// The storage buffers the shader declares.
    JSB_METHOD(getBuffers, &Sh::getBuffers),
    /// The combined sampler-textures the shader declares.
    JSB_METHOD(getSamplerTextures, &Sh::getSamplerTextures),
    /// The separate textures the shader declares.
    JSB_METHOD(getTextures, &Sh::getTextures),
    /// The storage images the shader declares.
    JSB_METHOD(getImages, &Sh::getImages),
    /// The subpass input attachments the shader declares.
    JSB_METHOD(getSubpassInputs, &Sh::getSubpassInputs),
};

using IA = gfx::InputAssembler;
constexpr Row kInputAssemblerRows[] = {
    /// The vertex buffers the assembler reads its attributes from.
    JSB_GETTER(vertexBuffers, &IA::getVertexBuffers),
    /// The vertex attributes the assembler feeds, with their formats and buffer streams.
    JSB_GETTER(attributes, &IA::getAttributes),
    /// The index buffer of indexed draws, or null for non-indexed drawing.
    JSB_GETTER(indexBuffer, &IA::getIndexBuffer),
    /// The buffer of indirect draw records, or null when the assembler draws directly.
    JSB_GETTER(indirectBuffer, &IA::getIndirectBuffer),
    /// A hash of the assembler's attribute list, equal for assemblers of the same vertex layout.
    JSB_GETTER(attributesHash, &IA::getAttributesHash),
    /// The assembler's draw record, as a view; assigning copies the given record in.
    JSB_VIEW_PROPERTY(drawInfo, &IA::getDrawInfo, &IA::setDrawInfo),
    /// The number of vertices a non-indexed draw of the assembler draws.
    JSB_PROPERTY(vertexCount, &IA::getVertexCount, &IA::setVertexCount),
    /// The first vertex a non-indexed draw starts at.
    JSB_PROPERTY(firstVertex, &IA::getFirstVertex, &IA::setFirstVertex),
    /// The number of indices an indexed draw of the assembler reads; 0 draws without indices.
    JSB_PROPERTY(indexCount, &IA::getIndexCount, &IA::setIndexCount),
    /// The first index an indexed draw starts at.
    JSB_PROPERTY(firstIndex, &IA::getFirstIndex, &IA::setFirstIndex),
    /// The value added to every index of an indexed draw before the vertex is fetched.
    ::jsb::kit::property<As<uint32_t>>("vertexOffset", __LINE__, &constant<&IA::getVertexOffset>,
                                       &constant<&IA::setVertexOffset>),
    /// The number of instances each draw of the assembler draws.
    JSB_PROPERTY(instanceCount, &IA::getInstanceCount, &IA::setInstanceCount),
    /// The first instance each draw starts at.
    JSB_PROPERTY(firstInstance, &IA::getFirstInstance, &IA::setFirstInstance),
    /// Sets the assembler up from its description: attributes, vertex buffers, index and indirect buffers.
    JSB_METHOD(initialize, &IA::initialize),
    /// Frees the assembler; the object can be initialised again afterwards.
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
    /// The layout whose bindings the set's slots follow.
    JSB_GETTER(layout, &DS::getLayout),
    /// Sets the descriptor set up for the layout its description names.
    JSB_METHOD(initialize, &DS::initialize),
    /// Frees the descriptor set; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &DS::destroy),
    /// Sends the bindings changed since the last update to the device.
    JSB_METHOD(update, &DS::update),
    /// Binds a buffer to a binding and array index; answers whether the set has changes not yet updated.
    JSB_METHOD(bindBufferJSB, &DS::bindBufferJSB),
    /// Binds a texture to a binding and index with access flags; answers whether the set has changes not yet updated.
    JSB_METHOD(bindTextureJSB, &DS::bindTextureJSB),
    /// Binds a sampler to a binding and array index; answers whether the set has changes not yet updated.
    JSB_METHOD(bindSamplerJSB, &DS::bindSamplerJSB),
    /// Binds a buffer to a binding at an array index (0 if left out), with optional access flags.
    JSB_OVERLOADS(bindBuffer, kBindBufferForms),
    /// Binds a texture to a binding at an array index (0 if left out), with optional access flags.
    JSB_OVERLOADS(bindTexture, kBindTextureForms),
    /// Binds a sampler to a binding at an array index (0 if left out).
    JSB_OVERLOADS(bindSampler, kBindSamplerForms),
    /// The buffer bound at a binding and array index (0 if left out), or null for an unused binding or index.
    JSB_OVERLOADS(getBuffer, kGetBufferForms),
    /// The texture bound at a binding and array index (0 if left out), or null for an unused binding or index.
    JSB_OVERLOADS(getTexture, kGetTextureForms),
    /// The sampler bound at a binding and array index (0 if left out), or null for an unused binding or index.
    JSB_OVERLOADS(getSampler, kGetSamplerForms),
};

using DSL = gfx::DescriptorSetLayout;
constexpr Row kDescriptorSetLayoutRows[] = {
    /// The layout's bindings: binding number, descriptor type, count and shader stages of each.
    JSB_GETTER(bindings, &DSL::getBindings),
    /// Sets the layout up from its list of bindings.
    JSB_METHOD(initialize, &DSL::initialize),
    /// Frees the layout; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &DSL::destroy),
    /// The binding numbers of the dynamic buffer descriptors, once per descriptor.
    JSB_METHOD(getDynamicBindings, &DSL::getDynamicBindings),
    /// The total number of descriptors a set of this layout holds.
    JSB_METHOD(getDescriptorCount, &DSL::getDescriptorCount),
};

using PL = gfx::PipelineLayout;
constexpr Row kPipelineLayoutRows[] = {
    /// Sets the pipeline layout up from its list of descriptor set layouts.
    JSB_METHOD(initialize, &PL::initialize),
    /// Frees the pipeline layout; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &PL::destroy),
    /// The descriptor set layouts of the pipeline layout, one per set number.
    JSB_METHOD(getSetLayouts, &PL::getSetLayouts),
};

using PSO = gfx::PipelineState;
constexpr Row kPipelineStateRows[] = {
    /// The shader the pipeline state draws with.
    JSB_GETTER(shader, &PSO::getShader),
    /// The primitive topology the pipeline state draws, such as triangle list.
    JSB_GETTER(primitive, &PSO::getPrimitive),
    /// Whether the pipeline state is for graphics or compute.
    JSB_GETTER(bindPoint, &PSO::getBindPoint),
    /// The vertex input state, as a view that keeps the pipeline state alive.
    JSB_VIEW(inputState, &PSO::getInputState),
    /// The rasterizer state (culling, fill mode, depth bias), as a view that keeps the pipeline state alive.
    JSB_VIEW(rasterizerState, &PSO::getRasterizerState),
    /// The depth and stencil test state, as a view that keeps the pipeline state alive.
    JSB_VIEW(depthStencilState, &PSO::getDepthStencilState),
    /// The blend state with its per-target blending, as a view that keeps the pipeline state alive.
    JSB_VIEW(blendState, &PSO::getBlendState),
    /// The render pass the pipeline state is made for.
    JSB_GETTER(renderPass, &PSO::getRenderPass),
    /// Builds the pipeline state from its description: shader, layout, render pass and fixed-function states.
    JSB_METHOD(initialize, &PSO::initialize),
    /// Frees the pipeline state; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &PSO::destroy),
    /// The states set by commands instead of by the pipeline state, as dynamic state bits.
    JSB_METHOD(getDynamicStates, &PSO::getDynamicStates),
    /// The pipeline layout the pipeline state binds its descriptor sets by.
    JSB_METHOD(getPipelineLayout, &PSO::getPipelineLayout),
};

using RP = gfx::RenderPass;
constexpr Row kRenderPassRows[] = {
    /// A hash of the render pass's attachments and subpasses; its dependencies are left out.
    JSB_GETTER(hash, &RP::getHash),
    /// Sets the render pass up from its colour and depth-stencil attachments, subpasses and dependencies.
    JSB_METHOD(initialize, &RP::initialize),
    /// Frees the render pass; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &RP::destroy),
    /// A copy of the pass's colour attachments.
    JSB_METHOD(getColorAttachments, &RP::getColorAttachments),
    /// The pass's depth-stencil attachment, as a view that keeps the render pass alive.
    JSB_VIEW_METHOD(getDepthStencilAttachment, &RP::getDepthStencilAttachment),
    /// The pass's depth-stencil resolve attachment, as a view that keeps the render pass alive.
    JSB_VIEW_METHOD(getDepthStencilResolveAttachment, &RP::getDepthStencilResolveAttachment),
    /// A copy of the pass's subpasses.
    JSB_METHOD(getSubpasses, &RP::getSubpasses),
    /// A copy of the pass's subpass dependencies.
    JSB_METHOD(getDependencies, &RP::getDependencies),
    /// A hash of a render pass description, dependencies included.
    JSB_STATIC(computeHash, &RP::computeHash),
};

using FB = gfx::Framebuffer;
constexpr Row kFramebufferRows[] = {
    /// The render pass the framebuffer was made for.
    JSB_GETTER(renderPass, &FB::getRenderPass),
    /// The colour textures the framebuffer renders into, in attachment order.
    JSB_GETTER(colorTextures, &FB::getColorTextures),
    /// The depth-stencil texture the framebuffer renders into, or null.
    JSB_GETTER(depthStencilTexture, &FB::getDepthStencilTexture),
    /// Sets the framebuffer up from its render pass and textures.
    JSB_METHOD(initialize, &FB::initialize),
    /// Frees the framebuffer; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &FB::destroy),
    /// The texture the depth-stencil attachment resolves into, or null.
    JSB_METHOD(getDepthStencilResolveTexture, &FB::getDepthStencilResolveTexture),
    /// A hash of a framebuffer description; the description must name its render pass and every colour texture.
    JSB_STATIC(computeHash, &FB::computeHash),
};

// The barriers' members live in their common base: they are bound as members of each barrier class.
using GB = gfx::GeneralBarrier;
using TB = gfx::TextureBarrier;
using BB = gfx::BufferBarrier;
/// Makes a general barrier from its description; barriers are normally taken from the device's cache.
constexpr Row kGeneralBarrierNew = JSB_NEW_EXACT(GB, gfx::GeneralBarrierInfo);
constexpr Row kGeneralBarrierRows[] = {
    /// A hash of the barrier's description.
    getterOn("hash", __LINE__, &constant<&barrierHash<GB>>),
    /// The description the barrier was made from, as a view that keeps the barrier alive.
    JSB_VIEW_ON(info, &barrierInfo<GB>),
    /// A hash of a general barrier description, equal for equal descriptions.
    JSB_STATIC(computeHash, &GB::computeHash),
};
/// Makes a texture barrier from its description; barriers are normally taken from the device's cache.
constexpr Row kTextureBarrierNew = JSB_NEW_EXACT(TB, gfx::TextureBarrierInfo);
constexpr Row kTextureBarrierRows[] = {
    /// A hash of the barrier's description.
    getterOn("hash", __LINE__, &constant<&barrierHash<TB>>),
    /// The description the barrier was made from, as a view that keeps the barrier alive.
    JSB_VIEW_ON(info, &barrierInfo<TB>),
    /// A hash of a texture barrier description, equal for equal descriptions.
    JSB_STATIC(computeHash, &TB::computeHash),
};
constexpr Row kBufferBarrierRows[] = {
    /// The description the barrier was made from, as a view that keeps the barrier alive.
    JSB_VIEW_METHOD_ON(getInfo, &barrierInfo<BB>),
    /// A hash of the barrier's description.
    methodOn("getHash", __LINE__, &constant<&barrierHash<BB>>),
    /// A hash of a buffer barrier description, equal for equal descriptions.
    JSB_STATIC(computeHash, &BB::computeHash),
};

constexpr Row kBeginForms[] = {
    JSB_FORM(0, static_cast<void (CB::*)()>(&CB::begin)),
    JSB_FORM(1, static_cast<void (CB::*)(gfx::RenderPass *)>(&CB::begin)),
    JSB_FORM(2, static_cast<void (CB::*)(gfx::RenderPass *, uint32_t)>(&CB::begin)),
    JSB_FORM(3, static_cast<void (CB::*)(gfx::RenderPass *, uint32_t, gfx::Framebuffer *)>(&CB::begin)),
};
constexpr Row kBindDescriptorSetForms[] = {
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 4, &bindDescriptorSetOffsets), void, uint32_t, gfx::DescriptorSet *, uint32_t,
                RawBytes),
    JSB_FORM(1, static_cast<void (CB::*)(uint32_t, gfx::DescriptorSet *)>(&CB::bindDescriptorSet)),
    JSB_FORM(2, static_cast<void (CB::*)(uint32_t, gfx::DescriptorSet *, const std::vector<uint32_t> &)>(
                    &CB::bindDescriptorSet)),
};
constexpr Row kBlitTextureForms[] = {
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 5, &blitTextureOne), void, Tex *, Tex *, hand::OrNull<gfx::TextureBlit>,
                hand::Say<"integer (1 with a region, 0 without)">, gfx::Filter),
    JSB_FORM(1, static_cast<void (CB::*)(Tex *, Tex *, const std::vector<gfx::TextureBlit> &, gfx::Filter)>(
                    &CB::blitTexture)),
};
constexpr Row kPipelineBarrierForms[] = {
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 7, &pipelineBarrierCounts), void, const gfx::GeneralBarrier *, hand::Say<"null">,
                hand::Say<"null">, hand::Say<"0">, hand::Say<"null">, hand::Say<"null">, hand::Say<"0">),
    JSB_DECLARE(JSB_CUSTOM_FORM(1, 5, &pipelineBarrierLists), void, const gfx::GeneralBarrier *,
                std::vector<gfx::BufferBarrier *>, std::vector<gfx::Buffer *>, std::vector<gfx::TextureBarrier *>,
                std::vector<gfx::Texture *>),
    JSB_FORM(2, static_cast<void (CB::*)(const gfx::GeneralBarrier *)>(&CB::pipelineBarrier)),
};
constexpr Row kCommandBufferRows[] = {
    /// Whether the command buffer is primary or secondary.
    JSB_GETTER(type, &CB::getType),
    /// The queue the command buffer submits to.
    JSB_GETTER(queue, &CB::getQueue),
    /// The number of draw calls recorded since the buffer last began.
    JSB_GETTER(numDrawCalls, &CB::getNumDrawCalls),
    /// The number of instances drawn by the calls recorded since the buffer last began.
    JSB_GETTER(numInstances, &CB::getNumInstances),
    /// The number of triangles drawn by the calls recorded since the buffer last began.
    JSB_GETTER(numTris, &CB::getNumTris),
    /// Sets the command buffer up for the queue and type its description names.
    JSB_METHOD(initialize, &CB::initialize),
    /// Frees the command buffer; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &CB::destroy),
    /// Starts recording; a secondary buffer may name the render pass, subpass and framebuffer it continues.
    JSB_OVERLOADS(begin, kBeginForms),
    /// Ends recording.
    JSB_METHOD(end, &CB::end),
    /// Begins a render pass on a framebuffer over an area, with clear colours (a list or one), depth and stencil.
    JSB_DECLARE(JSB_CUSTOM(Method, "beginRenderPass", &beginRenderPassBody), void, gfx::RenderPass *,
                gfx::Framebuffer *, gfx::Rect, hand::OneOf<std::vector<gfx::Color>, gfx::Color, hand::Say<"null">>, float, uint32_t,
                hand::Optional<std::vector<CB *>>, hand::Optional<hand::Say<"0 (with null secondaries)">>),
    /// Ends the current render pass.
    JSB_METHOD(endRenderPass, &CB::endRenderPass),
    /// Records a named, coloured marker for graphics debuggers.
    JSB_METHOD(insertMarker, &CB::insertMarker),
    /// Opens a named, coloured marker region for graphics debuggers.
    JSB_METHOD(beginMarker, &CB::beginMarker),
    /// Closes the marker region opened last.
    JSB_METHOD(endMarker, &CB::endMarker),
    /// Makes the given pipeline state the one later draws use.
    JSB_METHOD(bindPipelineState, &CB::bindPipelineState),
    /// Binds a descriptor set to a set number, with optional dynamic offsets (a list, or a count and memory).
    JSB_OVERLOADS(bindDescriptorSet, kBindDescriptorSetForms),
    /// Makes the given input assembler the source of later draws' vertices and indices.
    JSB_METHOD(bindInputAssembler, &CB::bindInputAssembler),
    /// Sets the viewport later draws map to.
    JSB_METHOD(setViewport, &CB::setViewport),
    /// Sets the scissor rectangle later draws are clipped to, in pixels.
    JSB_METHOD(setScissor, &CB::setScissor),
    /// Sets the width of lines drawn later, in pixels.
    JSB_METHOD(setLineWidth, &CB::setLineWidth),
    /// Sets the depth bias: constant factor, clamp and slope factor.
    JSB_METHOD(setDepthBias, &CB::setDepthBias),
    /// Sets the constant colour that blend factors may refer to.
    JSB_METHOD(setBlendConstants, &CB::setBlendConstants),
    /// Sets the depth bounds test range: minimum and maximum depth.
    JSB_METHOD(setDepthBound, &CB::setDepthBound),
    /// Sets the stencil write mask of the given faces.
    JSB_METHOD(setStencilWriteMask, &CB::setStencilWriteMask),
    /// Sets the stencil reference value and compare mask of the given faces.
    JSB_METHOD(setStencilCompareMask, &CB::setStencilCompareMask),
    /// Moves on to the render pass's next subpass.
    JSB_METHOD(nextSubpass, &CB::nextSubpass),
    /// Records a draw of an input assembler with its own draw record; a missing assembler is refused.
    JSB_DECLARE(JSB_CUSTOM_HOT(Method, "draw", &drawAssembler, &drawAssemblerFast), void,
                hand::Object<gfx::InputAssembler>),
    /// Records a draw described by a draw record, with the input assembler bound last.
    JSB_METHOD(drawWithInfo, static_cast<void (CB::*)(const gfx::DrawInfo &)>(&CB::draw)),
    /// Copies regions of one texture into another with scaling, filtered as given; a region list or one region.
    JSB_OVERLOADS(blitTexture, kBlitTextureForms),
    /// Copies a region of one texture into another unscaled; the count is 1 with a region, 0 without.
    JSB_DECLARE(JSB_CUSTOM(Method, "copyTexture", &copyTextureBody), void, Tex *, Tex *, hand::OrNull<gfx::TextureCopy>,
                hand::Say<"integer (1 with a region, 0 without)">),
    /// Records a compute dispatch of the given group counts, or of groups read from an indirect buffer.
    JSB_METHOD(dispatch, &CB::dispatch),
    /// Starts the query with the given identifier in a query pool.
    JSB_METHOD(beginQuery, &CB::beginQuery),
    /// Ends the query with the given identifier in a query pool.
    JSB_METHOD(endQuery, &CB::endQuery),
    /// Clears every result of a query pool.
    JSB_METHOD(resetQueryPool, &CB::resetQueryPool),
    /// Readies a query pool's results for fetching; the devices here need no such step and do nothing.
    JSB_METHOD(completeQueryPool, &CB::completeQueryPool),
    /// Records a call of the given function, with the backend's pointer as a big integer; null records nothing to call.
    JSB_DECLARE(JSB_CUSTOM(Method, "customCommand", &customCommandBody), void,
                hand::OneOf<hand::Say<"function (called with the pointer as a big integer)">, hand::Say<"null">>),
    /// Records a memory barrier, with optional buffer and texture barriers and the resources they apply to.
    JSB_OVERLOADS(pipelineBarrier, kPipelineBarrierForms),
};

using Q = gfx::Queue;
constexpr Row kSubmitForms[] = {
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 1, &queueSubmit), void, std::vector<CB *>),
    JSB_DECLARE(JSB_CUSTOM_FORM(1, 2, &queueSubmit), void, std::vector<CB *>, uint32_t),
};
constexpr Row kQueueRows[] = {
    /// Whether the queue takes graphics, compute or transfer work.
    JSB_GETTER(type, &Q::getType),
    /// Sets the queue up for the queue type its description names.
    JSB_METHOD(initialize, &Q::initialize),
    /// Frees the queue; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &Q::destroy),
    /// Submits command buffers for execution: a list, or its first `count` entries; none may be null.
    JSB_OVERLOADS(submit, kSubmitForms),
};

using QP = gfx::QueryPool;
constexpr Row kQueryPoolRows[] = {
    /// Sets the query pool up for its query type and maximum number of queries.
    JSB_METHOD(initialize, &QP::initialize),
    /// Frees the query pool; the object can be initialised again afterwards.
    JSB_METHOD(destroy, &QP::destroy),
    /// Whether a result has been fetched for the query with the given identifier.
    JSB_METHOD(hasResult, &QP::hasResult),
    /// The fetched result of the query with the given identifier, as a big integer; 0 when none was fetched.
    withCallback(JSB_METHOD(getResult, &QP::getResult), &fastThenBodyCallback<&queryResultAsBigInt>),
    /// The kind of query the pool holds, such as occlusion.
    JSB_METHOD(getType, &QP::getType),
    /// The greatest number of queries the pool holds.
    JSB_METHOD(getMaxQueryObjects, &QP::getMaxQueryObjects),
    /// Whether fetching results waits for the GPU to finish the queries.
    JSB_METHOD(getForceWait, &QP::getForceWait),
};

using SC = gfx::Swapchain;
constexpr Row kSwapchainRows[] = {
    /// The width in pixels of the swapchain's colour texture; 0 without one.
    JSB_GETTER(width, &SC::getWidth),
    /// The height in pixels of the swapchain's colour texture; 0 without one.
    JSB_GETTER(height, &SC::getHeight),
    /// How the surface is rotated against the display.
    JSB_GETTER(surfaceTransform, &SC::getSurfaceTransform),
    /// The texture the swapchain's frames are drawn into.
    JSB_GETTER(colorTexture, &SC::getColorTexture),
    /// The swapchain's depth-stencil texture.
    JSB_GETTER(depthStencilTexture, &SC::getDepthStencilTexture),
    /// Sets the swapchain up for the window and settings its description names.
    JSB_METHOD(initialize, &SC::initialize),
    /// Frees the swapchain's surface and textures.
    JSB_METHOD(destroy, &SC::destroy),
    /// Resizes the swapchain to a width and height in pixels with a surface transform, counting its generation up.
    JSB_METHOD(resize, &SC::resize),
    /// Lets go of the window surface, as when the window goes away; `createSurface` makes a new one.
    JSB_METHOD(destroySurface, &SC::destroySurface),
    /// Makes a new surface on the window with the given handle and counts the generation up.
    JSB_METHOD_WITH(createSurface, Default, Args<WindowHandle>, &SC::createSurface),
    /// The identifier of the window the swapchain presents to.
    JSB_METHOD(getWindowId, &SC::getWindowId),
    /// The handle of the window the swapchain presents to, or undefined for none.
    JSB_METHOD_AS(getWindowHandle, GLName, &SC::getWindowHandle),
    /// How presentation waits for the display's vertical sync.
    JSB_METHOD(getVSyncMode, &SC::getVSyncMode),
    /// Counted up by each resize and new surface: what was made for older back buffers knows by it that it is stale.
    JSB_METHOD(getGeneration, &SC::getGeneration),
};

constexpr Row kAcquireForms[] = {
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 1, &deviceAcquire), void, std::vector<gfx::Swapchain *>),
    JSB_DECLARE(JSB_CUSTOM_FORM(1, 2, &deviceAcquire), void, std::vector<gfx::Swapchain *>, uint32_t),
};
constexpr Row kFlushForms[] = {
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 1, &deviceFlush), void, std::vector<CB *>),
    JSB_DECLARE(JSB_CUSTOM_FORM(1, 2, &deviceFlush), void, std::vector<CB *>, uint32_t),
};
#define GFX_CREATE(Kind) \
    JSB_METHOD(create##Kind, static_cast<gfx::Kind *(Dev::*)(const gfx::Kind##Info &)>(&Dev::create##Kind))
constexpr Row kDeviceRows[] = {
    /// The graphics interface the device runs on.
    JSB_GETTER(gfxAPI, &Dev::getGfxAPI),
    /// The short name of the device's backend, the same whether or not a threaded device stands in between.
    JSB_GETTER(deviceName, &Dev::getDeviceName),
    /// The name of the renderer the graphics driver reports.
    JSB_GETTER(renderer, &Dev::getRenderer),
    /// The vendor name the graphics driver reports.
    JSB_GETTER(vendor, &Dev::getVendor),
    /// How much buffer and texture memory the device uses, as a view of the device's own record.
    JSB_VIEW(memoryStatus, &Dev::getMemoryStatus),
    /// The device's graphics queue.
    JSB_GETTER(queue, &Dev::getQueue),
    /// The device's main command buffer.
    JSB_GETTER(commandBuffer, &Dev::getCommandBuffer),
    /// The number of draw calls in the frame presented last.
    JSB_GETTER(numDrawCalls, &Dev::getNumDrawCalls),
    /// The number of instances drawn in the frame presented last.
    JSB_GETTER(numInstances, &Dev::getNumInstances),
    /// The number of triangles drawn in the frame presented last.
    JSB_GETTER(numTris, &Dev::getNumTris),
    /// The device's limits and capabilities, as a view of the device's own record.
    JSB_VIEW(capabilities, &Dev::getCapabilities),
    /// Starts the device with the given description; answers whether it started.
    JSB_METHOD(initialize, &Dev::initialize),
    /// Frees the device's backend and everything it made; afterwards every device object's members fail.
    JSB_DECLARE(JSB_CUSTOM(Method, "destroy", &deviceDestroy), void),
    /// Presents the swapchains acquired for the frame.
    JSB_METHOD(present, &Dev::present),
    /// Acquires the next back buffer of each swapchain in a list, or of its first `count` entries.
    JSB_OVERLOADS(acquire, kAcquireForms),
    /// Sends the recorded commands of a list of command buffers, or of its first `count` entries, on to the device.
    JSB_OVERLOADS(flushCommands, kFlushForms),
    /// Makes and initialises a command buffer from its description.
    GFX_CREATE(CommandBuffer),
    /// Makes and initialises a queue from its description.
    GFX_CREATE(Queue),
    /// Makes and initialises a query pool from its description; the script object owns it.
    JSB_METHOD_AS(createQueryPool, Owned,
                  static_cast<gfx::QueryPool *(Dev::*)(const gfx::QueryPoolInfo &)>(&Dev::createQueryPool)),
    // The script object owns the swapchain; a deleted swapchain leaves the device's list.
    /// Makes and initialises a swapchain from its description; the script object owns it and it joins `getSwapchains`.
    JSB_METHOD_AS(createSwapchain, Owned,
                  static_cast<gfx::Swapchain *(Dev::*)(const gfx::SwapchainInfo &)>(&Dev::createSwapchain)),
    /// The swapchains the device made and that are still alive.
    JSB_METHOD(getSwapchains, &Dev::getSwapchains),
    /// Makes and compiles a shader from its description.
    GFX_CREATE(Shader),
    /// Makes and initialises an input assembler from its description.
    GFX_CREATE(InputAssembler),
    /// Makes and initialises a render pass from its description.
    GFX_CREATE(RenderPass),
    /// Makes and initialises a framebuffer from its description.
    GFX_CREATE(Framebuffer),
    /// Makes and initialises a descriptor set from its description.
    GFX_CREATE(DescriptorSet),
    /// Makes and initialises a descriptor set layout from its description.
    GFX_CREATE(DescriptorSetLayout),
    /// Makes and initialises a pipeline layout from its description.
    GFX_CREATE(PipelineLayout),
    /// Makes and initialises a pipeline state from its description.
    GFX_CREATE(PipelineState),
    /// The sampler for a sampler description, shared by every caller asking with an equal description.
    JSB_METHOD(getSampler, &Dev::getSampler),
    /// The general barrier for a description, shared by every caller asking with an equal description.
    JSB_METHOD(getGeneralBarrier, &Dev::getGeneralBarrier),
    /// The texture barrier for a description, shared by every caller asking with an equal description.
    JSB_METHOD(getTextureBarrier, &Dev::getTextureBarrier),
    /// The buffer barrier for a description, shared by every caller asking with an equal description.
    JSB_METHOD(getBufferBarrier, &Dev::getBufferBarrier),
    /// Fetches the results of the given query pool's finished queries into the pool.
    JSB_METHOD(getQueryPoolResults, &Dev::getQueryPoolResults),
    /// The device's own query pool.
    JSB_METHOD(getQueryPool, &Dev::getQueryPool),
    /// Whether the device supports the given feature; false for a value out of range.
    JSB_METHOD(hasFeature, &Dev::hasFeature),
    /// What the device can do with a pixel format, as format feature bits; none for a value out of range.
    JSB_METHOD(getFormatFeatures, &Dev::getFormatFeatures),
    /// How shader binding sets map to the device's binding slots, as a view of the device's own record.
    JSB_VIEW_METHOD(bindingMappingInfo, &Dev::bindingMappingInfo),
    /// Turns the device's own deduction of barriers between passes on or off.
    JSB_METHOD(enableAutoBarrier, &Dev::enableAutoBarrier),
    /// The greatest sample count the device supports for a format, texture usage and texture flags.
    JSB_METHOD(getMaxSampleCount, &Dev::getMaxSampleCount),
};
#undef GFX_CREATE

constexpr Row kDeviceManagerCreateForms[] = {
    JSB_FORM(0, static_cast<Dev *(*)()>(&gfx::DeviceManager::create)),
    JSB_FORM(1, static_cast<Dev *(*)(const gfx::DeviceInfo &)>(&gfx::DeviceManager::create)),
};
/// Makes nothing: the device manager is a set of static members.
constexpr Row kDeviceManagerNew = JSB_DECLARE(JSB_CUSTOM(Constructor, nullptr, &noNativeObject), void, hand::Any);
constexpr Row kDeviceManagerRows[] = {
    /// The current graphics device, else the first backend that starts from the description (default if left out).
    asStatic(JSB_OVERLOADS(create, kDeviceManagerCreateForms)),
};

// The base object's place in the table below: the 18 device-object classes name it as their parent. The 64
// records come before these classes, from the record unit (jsb_gfx_auto_records.cpp).
constexpr int kGFXObject = 0;

#define GFX_OBJECT_CLASS(T, ctor, rows) classOf<gfx::T>(#T, #T, ctor, rows, kGFXObject)
constexpr ClassDef kClasses[] = {
    JSB_CLASS_IN(gfx, GFXObject, &kGFXObjectNew, kGFXObjectRows),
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
    JSB_CLASS_IN(gfx, Device, nullptr, kDeviceRows),
    JSB_CLASS_IN(gfx, DeviceManager, &kDeviceManagerNew, kDeviceManagerRows),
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
    // device still coming up on a thread of its own is new (the main thread's first use of it waits for it).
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
