#include "bindings/manual/jsb_gfx_manual.h"

#include <vector>

#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/JSBNativeDataHolder.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"
#include "renderer/gfx-device/Gfx.h"

// The device members whose arguments no row reads: lists of script memory blocks for the copies between buffers
// and textures, initialisers that take an info or a view info, and the buffer and texture factories. The device
// reads one block per region and as many bytes as the region covers, so every block is checked against its
// region before the device is called.

namespace jsb {

namespace {

namespace gfx = qz::gfx;

constexpr const char *kUnit = "bindings/manual/jsb_gfx_manual.cpp";

bool located(const char *function, const char *reason) {
    se::reportAtSource(kUnit, __LINE__, function, reason);
    return false;
}
bool badArguments(const char *function) { return located(function, "Error processing arguments"); }

// A this-object retired with its device names the reason.
template <typename T>
T *selfOf(const se::CallState &s, const char *function) {
    T *self = s.nativeThis<T>();
    if (!self) {
        const char *retired = s.thisObject() ? s.thisObject()->retiredReason() : nullptr;
        located(function, retired ? retired : "Invalid Native Object");
    }
    return self;
}

// A member of T taking exactly `Count` arguments: `Body(s, self, function)` on the this-object's native object;
// false after the line of the check that failed when there is none or the count differs.
template <typename T, size_t Count, bool (*Body)(se::CallState &, T &, const char *)>
bool counted(se::CallState &s, const char *function) {
    T *self = selfOf<T>(s, function);
    if (!self) return false;
    if (!argumentsAre(s, kUnit, Count)) return false;
    return Body(s, *self, function);
}

// The this-object's native object of an initialiser or factory, whose two arguments are an info and the view
// flag; null after the line of the check that failed (another count writes the count given alone).
template <typename T>
T *selfOfInfoAndFlag(const se::CallState &s, const char *function) {
    T *self = selfOf<T>(s, function);
    if (!self || s.argc() == 2) return self;
    se::reportArgumentCount(kUnit, __LINE__, s.argc());
    return nullptr;
}

// A block of script memory: an ArrayBuffer or a typed array at its byte offset.
struct Block {
    uint8_t *data{nullptr};
    size_t length{0};
};

// The block of a typed array or an ArrayBuffer; false for anything else.
bool blockOf(const se::Value &v, Block &block) {
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    return object->typedArrayData(&block.data, &block.length) || object->arrayBufferData(&block.data, &block.length);
}

enum class Blocks : uint8_t { Buffers, Images };

// The data list: an array of ArrayBuffers and typed arrays (for images also native data holders). A value that is
// not an object gives no blocks; an object that is not an array fails.
bool readBlocks(const se::Value &v, Blocks kind, std::vector<Block> &out, const char *function) {
    out.clear();
    if (!v.isObject()) return true;
    se::Object *array = v.asObject();
    uint32_t length = 0;
    if (!kit::readArrayLength(array, &length)) return located(function, "Buffers must be an array!");
    out.resize(length);
    se::Value element;
    for (uint32_t i = 0; i < length; ++i) {
        if (!array->elementAt(i, &element) || !element.isObject()) continue;
        se::Object *object = element.asObject();
        Block &block = out[i];
        if (object->isTypedArray()) {
            if (!object->typedArrayData(&block.data, &block.length)) return located(function, "getTypedArrayData failed!");
        } else if (object->isArrayBuffer()) {
            if (!object->arrayBufferData(&block.data, &block.length)) {
                return located(function, "getArrayBufferData failed!");
            }
        } else if (kind == Blocks::Images) {
            if (auto *holder = se::nativeOf<qz::JSBNativeDataHolder>(object)) {
                block.data = holder->getData();
                block.length = block.data ? holder->getLength() : 0;
            }
        }
    }
    return true;
}

// The bytes the device reads or writes for one region of `texture`.
uint64_t regionBytes(const gfx::Texture &texture, const gfx::BufferTextureCopy &region) {
    const uint32_t width = region.buffStride ? region.buffStride : region.texExtent.width;
    const uint32_t height = region.buffTexHeight ? region.buffTexHeight : region.texExtent.height;
    const uint64_t layer = gfx::formatSize(texture.getFormat(), width, height, region.texExtent.depth);
    return region.buffOffset + layer * region.texSubres.layerCount;
}

// One block, long enough, for every region.
bool blocksCover(const std::vector<Block> &blocks, const gfx::Texture &texture,
                 const std::vector<gfx::BufferTextureCopy> &regions) {
    if (blocks.size() < regions.size()) return false;
    for (size_t i = 0; i < regions.size(); ++i) {
        if (!blocks[i].data || blocks[i].length < regionBytes(texture, regions[i])) return false;
    }
    return true;
}

template <typename P>
std::vector<P> pointersOf(const std::vector<Block> &blocks, size_t count) {
    std::vector<P> pointers(count);
    for (size_t i = 0; i < count; ++i) pointers[i] = blocks[i].data;
    return pointers;
}

// Device.copyBuffersToTexture(buffers, texture, regions) and Device.copyTexImagesToTexture(images, ...).
template <Blocks Kind>
bool deviceCopyToTexture(se::CallState &s, gfx::Device &device, const char *function) {
    std::vector<Block> blocks;
    if (!readBlocks(s.args()[0], Kind, blocks, function)) return false;
    gfx::Texture *texture = nullptr;
    std::vector<gfx::BufferTextureCopy> regions;
    if (!kit::Conv<gfx::Texture *>::from(s.args()[1], texture) || !texture ||
        !kit::Conv<std::vector<gfx::BufferTextureCopy>>::from(s.args()[2], regions) ||
        !blocksCover(blocks, *texture, regions)) {
        return badArguments(function);
    }
    const auto data = pointersOf<const uint8_t *>(blocks, regions.size());
    device.copyBuffersToTexture(data.data(), texture, regions.data(), static_cast<uint32_t>(regions.size()));
    return true;
}

bool js_gfx_Device_copyBuffersToTexture(se::CallState &s) {
    return counted<gfx::Device, 3, &deviceCopyToTexture<Blocks::Buffers>>(s, "js_gfx_Device_copyBuffersToTexture");
}
SE_BIND_FUNC(js_gfx_Device_copyBuffersToTexture);

bool js_gfx_Device_copyTexImagesToTexture(se::CallState &s) {
    return counted<gfx::Device, 3, &deviceCopyToTexture<Blocks::Images>>(s, "js_gfx_Device_copyTexImagesToTexture");
}
SE_BIND_FUNC(js_gfx_Device_copyTexImagesToTexture);

// Device.copyTextureToBuffers(texture, buffers, regions).
bool deviceCopyToBuffers(se::CallState &s, gfx::Device &device, const char *function) {
    gfx::Texture *texture = nullptr;
    std::vector<Block> blocks;
    std::vector<gfx::BufferTextureCopy> regions;
    if (!kit::Conv<gfx::Texture *>::from(s.args()[0], texture) || !texture) return badArguments(function);
    if (!readBlocks(s.args()[1], Blocks::Buffers, blocks, function)) return false;
    if (!kit::Conv<std::vector<gfx::BufferTextureCopy>>::from(s.args()[2], regions) ||
        !blocksCover(blocks, *texture, regions)) {
        return badArguments(function);
    }
    auto data = pointersOf<uint8_t *>(blocks, regions.size());
    device.copyTextureToBuffers(texture, data.data(), regions.data(), static_cast<uint32_t>(regions.size()));
    return true;
}
bool js_gfx_Device_copyTextureToBuffers(se::CallState &s) {
    return counted<gfx::Device, 3, &deviceCopyToBuffers>(s, "js_gfx_Device_copyTextureToBuffers");
}
SE_BIND_FUNC(js_gfx_Device_copyTextureToBuffers);

// The view flag: numbers true unless zero, booleans as they are, undefined and null false.
bool viewFlag(const se::Value &v) {
    bool flag = false;
    kit::Conv<bool>::from(v, flag);
    return flag;
}

// The info or view info of a factory or initialiser: the record conversion's own reports are written, and the
// record keeps what converted.
template <typename Info>
Info infoOf(const se::Value &v) {
    Info info{};
    kit::Conv<Info>::from(v, info);
    return info;
}

template <typename Kind, typename Info, typename ViewInfo, Kind *(gfx::Device::*Make)(const Info &),
          Kind *(gfx::Device::*MakeView)(const ViewInfo &)>
bool deviceCreate(se::CallState &s, const char *function) {
    auto *device = selfOfInfoAndFlag<gfx::Device>(s, function);
    if (!device) return false;
    Kind *object = viewFlag(s.args()[1]) ? (device->*MakeView)(infoOf<ViewInfo>(s.args()[0]))
                                         : (device->*Make)(infoOf<Info>(s.args()[0]));
    return kit::wrap<Kind>(object, s.rval());
}

bool js_gfx_Device_createBuffer(se::CallState &s) {
    return deviceCreate<gfx::Buffer, gfx::BufferInfo, gfx::BufferViewInfo, &gfx::Device::createBuffer,
                        &gfx::Device::createBuffer>(s, "js_gfx_Device_createBuffer");
}
SE_BIND_FUNC(js_gfx_Device_createBuffer);

bool js_gfx_Device_createTexture(se::CallState &s) {
    return deviceCreate<gfx::Texture, gfx::TextureInfo, gfx::TextureViewInfo, &gfx::Device::createTexture,
                        &gfx::Device::createTexture>(s, "js_gfx_Device_createTexture");
}
SE_BIND_FUNC(js_gfx_Device_createTexture);

template <typename Kind, typename Info, typename ViewInfo>
bool initializeEither(se::CallState &s, const char *function) {
    Kind *self = selfOfInfoAndFlag<Kind>(s, function);
    if (!self) return false;
    if (viewFlag(s.args()[1])) {
        self->initialize(infoOf<ViewInfo>(s.args()[0]));
    } else {
        self->initialize(infoOf<Info>(s.args()[0]));
    }
    s.rval().assignBoolean(true);
    return true;
}

bool js_gfx_Buffer_initialize(se::CallState &s) {
    return initializeEither<gfx::Buffer, gfx::BufferInfo, gfx::BufferViewInfo>(s, "js_gfx_Buffer_initialize");
}
SE_BIND_FUNC(js_gfx_Buffer_initialize);

bool js_gfx_Texture_initialize(se::CallState &s) {
    return initializeEither<gfx::Texture, gfx::TextureInfo, gfx::TextureViewInfo>(s, "js_gfx_Texture_initialize");
}
SE_BIND_FUNC(js_gfx_Texture_initialize);

// Buffer.update(data[, size]): at most the data's length and the buffer's size are written.
bool js_gfx_GFXBuffer_update(se::CallState &s) {
    const char *function = "js_gfx_GFXBuffer_update";
    gfx::Buffer *buffer = selfOf<gfx::Buffer>(s, function);
    if (!buffer) return false;
    if (s.argc() != 1 && s.argc() != 2) {
        se::reportArgumentCount(kUnit, __LINE__, s.argc(), 1);
        return false;
    }
    Block block;
    if (!blockOf(s.args()[0], block)) return badArguments(function);
    uint32_t size = static_cast<uint32_t>(std::min<size_t>(block.length, UINT32_MAX));
    if (s.argc() == 2) {
        kit::Conv<uint32_t>::from(s.args()[1], size);
        if (size > block.length) return badArguments(function);
    }
    if (size > buffer->getSize()) return badArguments(function);
    buffer->update(block.data, size);
    return true;
}
SE_BIND_FUNC(js_gfx_GFXBuffer_update);

// CommandBuffer.execute(list, count): the first `count` entries, each a command buffer.
bool executeList(se::CallState &s, gfx::CommandBuffer &cb, const char *function) {
    uint32_t count = 0;
    kit::Conv<uint32_t>::from(s.args()[1], count);
    std::vector<gfx::CommandBuffer *> list;
    if (!kit::Conv<std::vector<gfx::CommandBuffer *>>::from(s.args()[0], list) || list.size() < count) {
        return badArguments(function);
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!list[i]) return badArguments(function);
    }
    cb.execute(list.data(), count);
    return true;
}
bool js_gfx_CommandBuffer_execute(se::CallState &s) {
    return counted<gfx::CommandBuffer, 2, &executeList>(s, "js_gfx_CommandBuffer_execute");
}
SE_BIND_FUNC(js_gfx_CommandBuffer_execute);

// CommandBuffer.updateBuffer(buffer, data): all the data, at most the buffer's size.
bool recordBufferUpdate(se::CallState &s, gfx::CommandBuffer &cb, const char *function) {
    gfx::Buffer *buffer = nullptr;
    if (!kit::Conv<gfx::Buffer *>::from(s.args()[0], buffer) || !buffer) {
        return located(function, "Invalid Native Object");
    }
    Block block;
    if (!blockOf(s.args()[1], block) || block.length > buffer->getSize()) return badArguments(function);
    cb.updateBuffer(buffer, block.data, static_cast<uint32_t>(block.length));
    return true;
}
bool js_gfx_CommandBuffer_updateBuffer(se::CallState &s) {
    return counted<gfx::CommandBuffer, 2, &recordBufferUpdate>(s, "js_gfx_CommandBuffer_updateBuffer");
}
SE_BIND_FUNC(js_gfx_CommandBuffer_updateBuffer);

// CommandBuffer.copyBuffersToTexture(buffers, texture, regions): every block an ArrayBuffer or a typed array,
// every region a wrapped BufferTextureCopy (other elements give default regions).
bool recordCopyToTexture(se::CallState &s, gfx::CommandBuffer &cb, const char *function) {
    std::vector<Block> blocks;
    if (!readBlocks(s.args()[0], Blocks::Buffers, blocks, function)) return false;
    gfx::Texture *texture = nullptr;
    if (!kit::Conv<gfx::Texture *>::from(s.args()[1], texture) || !texture || !s.args()[2].isObject() ||
        !s.args()[2].asObject()->isArray()) {
        return badArguments(function);
    }
    se::Object *array = s.args()[2].asObject();
    uint32_t length = 0;
    if (!kit::readArrayLength(array, &length)) return badArguments(function);
    std::vector<gfx::BufferTextureCopy> regions(length);
    se::Value element;
    for (uint32_t i = 0; i < length; ++i) {
        array->elementAt(i, &element);
        if (!element.isObject()) continue;
        if (auto *record = se::nativeOf<gfx::BufferTextureCopy>(element.asObject())) regions[i] = *record;
    }
    if (!blocksCover(blocks, *texture, regions)) return badArguments(function);
    const auto data = pointersOf<const uint8_t *>(blocks, regions.size());
    cb.copyBuffersToTexture(data.data(), texture, regions.data(), static_cast<uint32_t>(regions.size()));
    return true;
}
bool js_gfx_CommandBuffer_copyBuffersToTexture(se::CallState &s) {
    return counted<gfx::CommandBuffer, 3, &recordCopyToTexture>(s, "js_gfx_CommandBuffer_copyBuffersToTexture");
}
SE_BIND_FUNC(js_gfx_CommandBuffer_copyBuffersToTexture);

} // namespace

} // namespace jsb

bool register_all_gfx_manual(se::Object *global) {
    using jsb::kit::handMethod;
    namespace gfx = qz::gfx;
    namespace hand = jsb::kit::hand;
    static constexpr jsb::kit::HandMember kMembers[] = {
        /// Copies one memory block (ArrayBuffer or typed array) per region into the texture, by regions.
        JSB_DECLARE(handMethod("Device", "copyBuffersToTexture", _SE(jsb::js_gfx_Device_copyBuffersToTexture)), void,
                    hand::Say<"array of ArrayBuffer or typed array (one per region)">, hand::Object<gfx::Texture>,
                    std::vector<gfx::BufferTextureCopy>),
        /// Copies each region of the texture into its memory block (texture, blocks, regions).
        JSB_DECLARE(handMethod("Device", "copyTextureToBuffers", _SE(jsb::js_gfx_Device_copyTextureToBuffers)), void,
                    hand::Object<gfx::Texture>, hand::Say<"array of ArrayBuffer or typed array (one per region)">,
                    std::vector<gfx::BufferTextureCopy>),
        /// Copies one image (memory block or native data holder) per region into the texture.
        JSB_DECLARE(handMethod("Device", "copyTexImagesToTexture", _SE(jsb::js_gfx_Device_copyTexImagesToTexture)),
                    void, hand::Say<"array of ArrayBuffer, typed array or native data holder (one per region)">,
                    hand::Object<gfx::Texture>, std::vector<gfx::BufferTextureCopy>),
        /// Makes a buffer from a buffer info, or from a buffer view info when the second argument is true.
        JSB_DECLARE(handMethod("Device", "createBuffer", _SE(jsb::js_gfx_Device_createBuffer)), gfx::Buffer *,
                    hand::OneOf<gfx::BufferInfo, gfx::BufferViewInfo>, bool),
        /// Makes a texture from a texture info, or from a texture view info when the second argument is true.
        JSB_DECLARE(handMethod("Device", "createTexture", _SE(jsb::js_gfx_Device_createTexture)), gfx::Texture *,
                    hand::OneOf<gfx::TextureInfo, gfx::TextureViewInfo>, bool),
        /// Writes the data (ArrayBuffer or typed array; at most the size given second) into the buffer.
        JSB_DECLARE(handMethod("Buffer", "update", _SE(jsb::js_gfx_GFXBuffer_update)), void,
                    hand::Say<"ArrayBuffer or typed array">, hand::Optional<uint32_t>),
        /// Sets the buffer up from a buffer info, or a buffer view info when the second argument is true.
        JSB_DECLARE(handMethod("Buffer", "initialize", _SE(jsb::js_gfx_Buffer_initialize)), hand::Say<"true">,
                    hand::OneOf<gfx::BufferInfo, gfx::BufferViewInfo>, bool),
        /// Records the first count (second argument) command buffers of the list given first.
        JSB_DECLARE(handMethod("CommandBuffer", "execute", _SE(jsb::js_gfx_CommandBuffer_execute)), void,
                    std::vector<gfx::CommandBuffer *>, uint32_t),
        /// Records a write of the data (ArrayBuffer or typed array, at most its size) into the buffer.
        JSB_DECLARE(handMethod("CommandBuffer", "updateBuffer", _SE(jsb::js_gfx_CommandBuffer_updateBuffer)), void,
                    hand::Object<gfx::Buffer>, hand::Say<"ArrayBuffer or typed array">),
        /// Records a copy of one memory block per region (BufferTextureCopy) into the texture.
        JSB_DECLARE(handMethod("CommandBuffer", "copyBuffersToTexture",
                               _SE(jsb::js_gfx_CommandBuffer_copyBuffersToTexture)),
                    void, hand::Say<"array of ArrayBuffer or typed array (one per region)">, hand::Object<gfx::Texture>,
                    hand::Say<"array of `gfx.BufferTextureCopy`">),
        /// Sets the texture up from a texture info, or a texture view info when the second argument is true.
        JSB_DECLARE(handMethod("Texture", "initialize", _SE(jsb::js_gfx_Texture_initialize)), hand::Say<"true">,
                    hand::OneOf<gfx::TextureInfo, gfx::TextureViewInfo>, bool),
    };
    jsb::gfxUnit().attachWhenMade(kMembers);
    se::dropReference(jsb::namespaceObject(global, "gfx"));
    return true;
}
