#include "renderer/gfx-gles3/GLES3Commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Log.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Mappings.h"

namespace qz::gfx {

namespace {

bool has(BufferUsageBit set, BufferUsageBit bit) { return hasFlag(set, bit); }

GLenum bufferUsage(const GLES3GPUBuffer *b) {
    return hasFlag(b->info.memUsage, MemoryUsageBit::HOST) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

// Any binding of GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER outside a draw must not land in a bound vertex array.
void unbindVertexArray(GLES3GPUStateCache *cache) {
    if (cache->glVAO) {
        glBindVertexArray(0);
        cache->glVAO = 0;
    }
    cache->gpuInputAssembler = nullptr;
}

// Gives the buffer a data store of its current size: bound through the cache, then unbound again.
void allocateBufferStore(GLES3GPUStateCache *cache, GLES3GPUBuffer *b) {
    if (b->info.size == 0) return;
    uint32_t *cached = nullptr;
    switch (b->glTarget) {
        case GL_ARRAY_BUFFER:
            unbindVertexArray(cache);
            cached = &cache->glArrayBuffer;
            break;
        case GL_ELEMENT_ARRAY_BUFFER:
            unbindVertexArray(cache);
            cached = &cache->glElementArrayBuffer;
            break;
        case GL_UNIFORM_BUFFER: cached = &cache->glUniformBuffer; break;
        case GL_SHADER_STORAGE_BUFFER: cached = &cache->glShaderStorageBuffer; break;
        default: return;
    }
    if (*cached != b->glBuffer) glBindBuffer(b->glTarget, b->glBuffer);
    glBufferData(b->glTarget, b->info.size, nullptr, bufferUsage(b));
    glBindBuffer(b->glTarget, 0);
    *cached = 0;
}

uint32_t glTargetOfUsage(BufferUsageBit usage) {
    if (has(usage, BufferUsageBit::VERTEX)) return GL_ARRAY_BUFFER;
    if (has(usage, BufferUsageBit::INDEX)) return GL_ELEMENT_ARRAY_BUFFER;
    if (has(usage, BufferUsageBit::UNIFORM)) return GL_UNIFORM_BUFFER;
    if (has(usage, BufferUsageBit::STORAGE)) return GL_SHADER_STORAGE_BUFFER;
    return 0;
}

void unbindIndexedBuffer(GLenum target, uint32_t glBuffer, std::vector<uint32_t> &points, uint32_t &generic) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i] == glBuffer) {
            glBindBufferBase(target, static_cast<GLuint>(i), 0);
            points[i] = 0;
            generic = 0;
        }
    }
    if (generic == glBuffer) {
        glBindBuffer(target, 0);
        generic = 0;
    }
}

} // namespace

// The storage of a bound renderbuffer: multisampled when the texture asks for more than one sample.
void gles3AllocateRenderbuffer(const GLES3GPUTexture *t) {
    const auto w = static_cast<GLsizei>(t->info.width);
    const auto h = static_cast<GLsizei>(t->info.height);
    if (t->glSamples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, t->glSamples, t->glInternalFormat, w, h);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, t->glInternalFormat, w, h);
    }
}

namespace {

void renderbufferStorage(GLES3GPUStateCache *cache, GLES3GPUTexture *t) {
    if (t->glRenderbuffer != cache->glRenderbuffer) {
        glBindRenderbuffer(GL_RENDERBUFFER, t->glRenderbuffer);
        cache->glRenderbuffer = t->glRenderbuffer;
    }
    gles3AllocateRenderbuffer(t);
}

const FormatInfo &infoOf(Format format) { return getFormatInfo(format); }

// Narrows an update of [offset, offset + size) to the bytes that differ from what the buffer is known to hold,
// and records the new bytes; false when nothing differs. `data` moves with `offset`.
bool narrowToChange(GLES3GPUBufferContents &contents, const void *&data, uint32_t &offset, uint32_t &size) {
    if (size == 0) return false;
    const auto *src = static_cast<const uint8_t *>(data);
    const uint32_t end = offset + size;
    if (contents.bytes.size() < end) {
        // The whole store at once: a buffer shared by many blocks grows block by block, and doubling would leave
        // up to as much again unused.
        if (contents.bytes.capacity() < end) contents.bytes.reserve(std::max<size_t>(end, contents.storeSize));
        contents.bytes.resize(end);
    }
    uint8_t *held = contents.bytes.data();
    if (contents.knownBegin <= offset && end <= contents.knownEnd) {
        if (std::memcmp(held + offset, src, size) == 0) return false;
        uint32_t first = 0;
        while (held[offset + first] == src[first]) ++first;
        uint32_t last = size;
        while (held[offset + last - 1] == src[last - 1]) --last;
        // Whole 4-byte words of the buffer: a changed float is sent as the float.
        const uint32_t down = (offset + first) % 4;
        first = down <= first ? first - down : 0;
        last = std::min(size, last + (4 - (offset + last) % 4) % 4);
        std::memcpy(held + offset + first, src + first, last - first);
        ++contents.version;
        data = src + first;
        offset += first;
        size = last - first;
        return true;
    }
    std::memcpy(held + offset, src, size);
    ++contents.version;
    if (contents.knownBegin == contents.knownEnd || end < contents.knownBegin || offset > contents.knownEnd) {
        // Disjoint from what was known: keep the larger of the two ranges.
        if (contents.knownBegin == contents.knownEnd || size > contents.knownEnd - contents.knownBegin) {
            contents.knownBegin = offset;
            contents.knownEnd = end;
        }
    } else {
        contents.knownBegin = std::min(contents.knownBegin, offset);
        contents.knownEnd = std::max(contents.knownEnd, end);
    }
    return true;
}

} // namespace

// ---- buffers -------------------------------------------------------------------------------------------------------

void gles3CreateBuffer(GLES3Device *device, GLES3GPUBuffer *b) {
    auto *cache = device->stateCache();
    b->glTarget = glTargetOfUsage(b->info.usage);
    b->serial = device->nextBufferSerial();
    if (b->glTarget) {
        // Made here, before any view copies the record, so that views and their source share it. A storage
        // buffer is written by shaders too: its bytes are never known. A buffer with a host copy gets its GL
        // object on first need.
        if (b->glTarget == GL_UNIFORM_BUFFER && !has(b->info.usage, BufferUsageBit::STORAGE)) {
            b->contents = std::make_shared<GLES3GPUBufferContents>();
            b->contents->storeSize = b->info.size;
            return;
        }
        glGenBuffers(1, &b->glBuffer);
        allocateBufferStore(cache, b);
        return;
    }
    if (!has(b->info.usage, BufferUsageBit::INDIRECT) &&
        (has(b->info.usage, BufferUsageBit::TRANSFER_SRC) || has(b->info.usage, BufferUsageBit::TRANSFER_DST))) {
        b->buffer = static_cast<uint8_t *>(std::malloc(b->info.size));
    }
}

void gles3ResizeBuffer(GLES3Device *device, GLES3GPUBuffer *b) {
    b->glTarget = glTargetOfUsage(b->info.usage);
    if (b->contents) { // a new store: its bytes are undefined
        b->contents->knownBegin = b->contents->knownEnd = 0;
        ++b->contents->version;
        b->contents->storeSize = b->info.size;
        b->glBuffer = b->contents->glBuffer;
    }
    if (b->glTarget) {
        if (b->glBuffer) allocateBufferStore(device->stateCache(), b);
        return;
    }
    if (has(b->info.usage, BufferUsageBit::INDIRECT)) {
        b->indirects.resize(b->count);
    } else if (has(b->info.usage, BufferUsageBit::TRANSFER_SRC) || has(b->info.usage, BufferUsageBit::TRANSFER_DST)) {
        std::free(b->buffer);
        b->buffer = static_cast<uint8_t *>(std::malloc(b->info.size));
    }
}

void gles3DestroyBuffer(GLES3Device *device, GLES3GPUBuffer *b) {
    auto *cache = device->stateCache();
    if (b->contents) { // views left behind neither make a GL object nor keep the deleted one
        b->glBuffer = b->contents->glBuffer;
        b->contents->glBuffer = 0;
        b->contents->storeSize = 0;
    }
    if (b->glBuffer) {
        if (has(b->info.usage, BufferUsageBit::VERTEX)) {
            unbindVertexArray(cache);
            if (cache->glArrayBuffer == b->glBuffer) {
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                cache->glArrayBuffer = 0;
            }
        } else if (has(b->info.usage, BufferUsageBit::INDEX)) {
            unbindVertexArray(cache);
            if (cache->glElementArrayBuffer == b->glBuffer) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                cache->glElementArrayBuffer = 0;
            }
        } else if (has(b->info.usage, BufferUsageBit::UNIFORM)) {
            unbindIndexedBuffer(GL_UNIFORM_BUFFER, b->glBuffer, cache->glBindUBOs, cache->glUniformBuffer);
        }
        if (has(b->info.usage, BufferUsageBit::STORAGE)) {
            unbindIndexedBuffer(GL_SHADER_STORAGE_BUFFER, b->glBuffer, cache->glBindSSBOs, cache->glShaderStorageBuffer);
        }
        glDeleteBuffers(1, &b->glBuffer);
        b->glBuffer = 0;
    }
    if (b->buffer) {
        std::free(b->buffer);
        b->buffer = nullptr;
    }
}

uint32_t gles3BufferObject(GLES3Device *device, GLES3GPUBuffer *b) {
    if (b->glBuffer || !b->contents) return b->glBuffer;
    GLES3GPUBufferContents &contents = *b->contents;
    if (!contents.glBuffer && contents.storeSize) {
        auto *cache = device->stateCache();
        glGenBuffers(1, &contents.glBuffer);
        if (cache->glUniformBuffer != contents.glBuffer) glBindBuffer(GL_UNIFORM_BUFFER, contents.glBuffer);
        // Every byte given since the store was made; the rest (and bytes of an older store) are undefined.
        const auto held = static_cast<uint32_t>(std::min<size_t>(contents.bytes.size(), contents.storeSize));
        glBufferData(GL_UNIFORM_BUFFER, contents.storeSize, held == contents.storeSize ? contents.bytes.data() : nullptr,
                     bufferUsage(b));
        if (held && held < contents.storeSize) glBufferSubData(GL_UNIFORM_BUFFER, 0, held, contents.bytes.data());
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        cache->glUniformBuffer = 0;
    }
    b->glBuffer = contents.glBuffer;
    return b->glBuffer;
}

void gles3UploadBufferData(uint32_t target, uint32_t offset, uint32_t size, const void *data) {
    void *dst = glMapBufferRange(target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (dst) {
        std::memcpy(dst, data, size);
        glUnmapBuffer(target);
    } else {
        glBufferSubData(target, offset, size, data);
    }
}

// ---- textures ------------------------------------------------------------------------------------------------------

void gles3UpdateBuffer(GLES3Device *device, GLES3GPUBuffer *b, const void *data, uint32_t offset, uint32_t size) {
    if (hasFlag(b->info.usage, BufferUsageBit::INDIRECT)) {
        const size_t capacity = b->indirects.size() * sizeof(DrawInfo);
        if (offset < capacity) {
            std::memcpy(reinterpret_cast<uint8_t *>(b->indirects.data()) + offset, data, std::min<size_t>(size, capacity - offset));
        }
        return;
    }
    if (hasFlag(b->info.usage, BufferUsageBit::TRANSFER_SRC) && b->buffer) {
        if (offset < b->info.size) std::memcpy(b->buffer + offset, data, std::min<uint32_t>(size, b->info.size - offset));
        return;
    }
    auto *cache = device->stateCache();
    uint32_t *cached = nullptr;
    switch (b->glTarget) {
        case GL_ARRAY_BUFFER:
        case GL_ELEMENT_ARRAY_BUFFER:
            if (cache->glVAO) {
                glBindVertexArray(0);
                cache->counters.vertexArrayBinds.add();
                cache->glVAO = 0;
            }
            cache->gpuInputAssembler = nullptr;
            cached = b->glTarget == GL_ARRAY_BUFFER ? &cache->glArrayBuffer : &cache->glElementArrayBuffer;
            break;
        case GL_UNIFORM_BUFFER: cached = &cache->glUniformBuffer; break;
        case GL_SHADER_STORAGE_BUFFER: cached = &cache->glShaderStorageBuffer; break;
        default: return;
    }
    cache->counters.bufferBytesGiven.add(size);
    if (b->contents && !narrowToChange(*b->contents, data, offset, size)) {
        cache->counters.unchangedUpdates.add();
        return;
    }
    if (b->contents) {
        cache->vectorsStale = true;
        // Without a GL object yet the host copy is the buffer: the bytes count as sent.
        if (!b->glBuffer) b->glBuffer = b->contents->glBuffer;
        if (!b->glBuffer) {
            cache->counters.bufferUploads.add();
            cache->counters.bufferBytesUploaded.add(size);
            return;
        }
    }
    if (*cached != b->glBuffer) {
        glBindBuffer(b->glTarget, b->glBuffer);
        cache->counters.bufferBinds.add();
        *cached = b->glBuffer;
    }
    gles3UploadBufferData(b->glTarget, offset, size, data);
    cache->counters.bufferUploads.add();
    cache->counters.bufferBytesUploaded.add(size);
}

bool gles3IsExternalTexture(const GLES3GPUTexture *t) {
    return hasFlag(t->info.flags, TextureFlagBit::EXTERNAL_OES | TextureFlagBit::EXTERNAL_NORMAL);
}

bool gles3CreateTexture(GLES3Device *device, GLES3GPUTexture *t) {
    t->glInternalFormat = mapGLInternalFormat(t->info.format);
    t->glFormat = mapGLFormat(t->info.format);
    t->glType = mapGLType(t->info.format);

    const auto attachmentBits = TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::DEPTH_STENCIL_ATTACHMENT;
    t->useRenderbuffer = !device->isTextureOnly(t->info.format) &&
                         static_cast<uint32_t>(t->info.usage & ~attachmentBits) == 0;

    if (t->glTexture) return true; // an external texture supplied by its info: wrapped, not made
    if (gles3IsExternalTexture(t)) {
        QZ_LOGE_AT_SOURCE("External texture without a native handle.");
        return false;
    }
    if (t->size == 0) return true;

    if (t->useRenderbuffer) {
        glGenRenderbuffers(1, &t->glRenderbuffer);
        gles3RenderbufferStorage(device, t);
    } else {
        glGenTextures(1, &t->glTexture);
        gles3TextureStorage(device, t);
    }
    return true;
}

void gles3RenderbufferStorage(GLES3Device *device, GLES3GPUTexture *t) { renderbufferStorage(device->stateCache(), t); }

void gles3TextureStorage(GLES3Device *device, GLES3GPUTexture *t) {
    auto *cache = device->stateCache();
    if (cache->texUnit < cache->glTextures.size()) cache->glTextures[cache->texUnit] = t->glTexture;
    const auto w = static_cast<GLsizei>(t->info.width);
    const auto h = static_cast<GLsizei>(t->info.height);
    const auto levels = static_cast<GLsizei>(t->info.levelCount);
    switch (t->info.type) {
        case TextureType::TEX2D:
            if (t->glSamples > 1) {
                // Every sample of a multisampled target lies at the same place in each pixel for every draw.
                glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t->glTexture);
                glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, t->glSamples, t->glInternalFormat, w, h, GL_TRUE);
                break;
            }
            glBindTexture(hasFlag(t->info.flags, TextureFlagBit::EXTERNAL_OES) ? GL_TEXTURE_EXTERNAL_OES : GL_TEXTURE_2D,
                          t->glTexture);
            if (hasFlag(t->info.flags, TextureFlagBit::MUTABLE_STORAGE)) {
                glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(t->glInternalFormat), w, h, 0, t->glFormat, t->glType,
                             nullptr);
            } else {
                glTexStorage2D(GL_TEXTURE_2D, levels, t->glInternalFormat, w, h);
            }
            break;
        case TextureType::CUBE:
            glBindTexture(GL_TEXTURE_CUBE_MAP, t->glTexture);
            glTexStorage2D(GL_TEXTURE_CUBE_MAP, levels, t->glInternalFormat, w, h);
            break;
        case TextureType::TEX3D:
        case TextureType::TEX2D_ARRAY: {
            // The third dimension is a volume's depth or an array's layers.
            const bool volume = t->info.type == TextureType::TEX3D;
            const GLenum target = volume ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
            const auto third = static_cast<GLsizei>(volume ? t->info.depth : t->info.layerCount);
            glBindTexture(target, t->glTexture);
            glTexStorage3D(target, levels, t->glInternalFormat, w, h, third);
            break;
        }
        default: break;
    }
}

void gles3DestroyTexture(GLES3Device *device, GLES3GPUTexture *t) {
    auto *cache = device->stateCache();
    device->framebufferCacheMap()->onTextureDestroy(t);
    if (t->glTexture) {
        for (auto &unit : cache->glTextures) {
            if (unit == t->glTexture) unit = 0;
        }
        if (!gles3IsExternalTexture(t)) glDeleteTextures(1, &t->glTexture);
        t->glTexture = 0;
    } else if (t->glRenderbuffer) {
        if (cache->glRenderbuffer == t->glRenderbuffer) {
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            cache->glRenderbuffer = 0;
        }
        glDeleteRenderbuffers(1, &t->glRenderbuffer);
        t->glRenderbuffer = 0;
    }
}

void gles3ResizeTexture(GLES3Device *device, GLES3GPUTexture *t) {
    if (!t->memoryAllocated || gles3IsExternalTexture(t)) return;
    if (!t->useRenderbuffer) {
        gles3DestroyTexture(device, t);
        gles3CreateTexture(device, t);
    } else if (t->size > 0) {
        device->framebufferCacheMap()->onTextureDestroy(t);
        gles3RenderbufferStorage(device, t);
    }
}

void gles3CreateTextureView(GLES3Device * /*device*/, GLES3GPUTextureView *v) {
    const GLES3GPUTexture *t = v->gpuTexture;
    switch (v->info.type) {
        case TextureType::TEX2D:
            if (t && hasFlag(t->info.flags, TextureFlagBit::EXTERNAL_OES)) {
                v->glTarget = GL_TEXTURE_EXTERNAL_OES;
            } else if (t && t->info.type == TextureType::CUBE) {
                v->glTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + v->info.baseLayer;
            } else if (t && t->glSamples > 1 && !t->useRenderbuffer) {
                v->glTarget = GL_TEXTURE_2D_MULTISAMPLE;
            } else {
                v->glTarget = GL_TEXTURE_2D;
            }
            break;
        case TextureType::TEX3D: v->glTarget = GL_TEXTURE_3D; break;
        case TextureType::CUBE: v->glTarget = GL_TEXTURE_CUBE_MAP; break;
        case TextureType::TEX2D_ARRAY: v->glTarget = GL_TEXTURE_2D_ARRAY; break;
        default: v->glTarget = 0; break;
    }
}

// ---- samplers, input assemblers, queries, barriers ------------------------------------------------------------------

void gles3CreateSampler(GLES3Device * /*device*/, GLES3GPUSampler *s) {
    s->glMinFilter = mapGLMinFilter(s->info.minFilter, s->info.mipFilter);
    s->glMagFilter = mapGLMagFilter(s->info.magFilter);
    s->glWrapS = mapGLWrap(s->info.addressU);
    s->glWrapT = mapGLWrap(s->info.addressV);
    s->glWrapR = mapGLWrap(s->info.addressW);
}

namespace {

// The GL view of the assembler's attributes: formats, and per stream each attribute's offset and buffer.
std::vector<GLES3GPUAttribute> glAttributesOf(GLES3Device *device, const GLES3GPUInputAssembler *ia) {
    std::vector<GLES3GPUAttribute> out;
    if (!ia->attributes) return out;
    std::vector<uint32_t> streamOffsets(std::max<uint32_t>(device->maxVertexAttributes(), 1), 0);
    out.reserve(ia->attributes->size());
    for (const Attribute &attribute : *ia->attributes) {
        GLES3GPUAttribute a;
        a.name = attribute.name;
        a.glType = mapGLType(attribute.format);
        const FormatInfo &info = infoOf(attribute.format);
        a.size = info.size;
        a.count = info.count;
        a.componentCount = glComponentCount(a.glType);
        a.isNormalized = attribute.isNormalized;
        a.isInstanced = attribute.isInstanced;
        if (attribute.stream >= streamOffsets.size()) streamOffsets.resize(attribute.stream + 1, 0);
        a.offset = streamOffsets[attribute.stream];
        if (attribute.stream < ia->gpuVertexBuffers.size() && ia->gpuVertexBuffers[attribute.stream]) {
            a.glBuffer = ia->gpuVertexBuffers[attribute.stream]->glBuffer;
            a.stride = ia->gpuVertexBuffers[attribute.stream]->info.stride;
        } else {
            a.glBuffer = 0;
            a.stride = 0;
        }
        streamOffsets[attribute.stream] += a.size;
        out.push_back(std::move(a));
    }
    return out;
}

// The layout, as the vertex arrays see it: per attribute its name, buffer and format, then the index buffer.
// Buffers go by serial, as GL gives a deleted buffer's name to the next.
std::string layoutKeyOf(const GLES3GPUInputAssembler *ia, const std::vector<GLES3GPUAttribute> &glAttribs) {
    std::string key;
    auto put = [&key](const auto &value) { key.append(reinterpret_cast<const char *>(&value), sizeof value); };
    for (size_t i = 0; i < glAttribs.size(); ++i) {
        const GLES3GPUAttribute &a = glAttribs[i];
        const uint32_t stream = (*ia->attributes)[i].stream;
        const GLES3GPUBuffer *buffer = stream < ia->gpuVertexBuffers.size() ? ia->gpuVertexBuffers[stream] : nullptr;
        put(static_cast<uint32_t>(a.name.size()));
        key += a.name;
        put(buffer ? buffer->serial : uint64_t{0});
        put(buffer ? buffer->glOffset : 0U);
        put(a.glBuffer);
        put(a.glType);
        put(a.count);
        put(a.stride);
        put(a.offset);
        put(static_cast<uint32_t>(a.isNormalized) | (static_cast<uint32_t>(a.isInstanced) << 1));
    }
    put(ia->gpuIndexBuffer ? ia->gpuIndexBuffer->serial : uint64_t{0});
    put(ia->gpuIndexBuffer ? ia->gpuIndexBuffer->glBuffer : 0U);
    return key;
}

// The live layout of that key, or the new one kept for the next assemblers: a scene draws many assemblers of a
// few layouts. Assemblers are made on the thread that owns the context, devices one after another, but the table
// is the process's: it is locked.
std::shared_ptr<const GLES3GPUVertexLayout> sharedLayout(std::vector<GLES3GPUAttribute> &&glAttribs, std::string &&key) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::weak_ptr<const GLES3GPUVertexLayout>> layouts;
    const std::lock_guard<std::mutex> guard(mutex);
    auto &entry = layouts[key];
    if (std::shared_ptr<const GLES3GPUVertexLayout> live = entry.lock()) return live;
    // A table of expired entries would grow with every layout a long run makes: they go when it doubles.
    static size_t pruneAt = 64;
    if (layouts.size() >= pruneAt) {
        std::erase_if(layouts, [](const auto &item) { return item.second.expired(); });
        pruneAt = std::max<size_t>(64, layouts.size() * 2);
    }
    auto made = std::make_shared<GLES3GPUVertexLayout>();
    made->glAttribs = std::move(glAttribs);
    made->key = key;
    layouts[std::move(key)] = made;
    return made;
}

} // namespace

namespace {

// The assembler's entry in the device's table: its attribute list (lists are shared, so the address names it), its
// buffers by record and serial (a record's address can be given to the next buffer) and the layout's key.
std::string inputAssemblerKeyOf(const GLES3GPUInputAssembler &ia, const std::string &layoutKey) {
    std::string key;
    auto put = [&key](const auto &value) { key.append(reinterpret_cast<const char *>(&value), sizeof value); };
    auto putBuffer = [&put](const GLES3GPUBuffer *buffer) {
        put(buffer);
        put(buffer ? buffer->serial : uint64_t{0});
    };
    put(ia.attributes.get());
    put(ia.gpuVertexBuffers.size());
    for (const GLES3GPUBuffer *buffer : ia.gpuVertexBuffers) putBuffer(buffer);
    putBuffer(ia.gpuIndexBuffer);
    putBuffer(ia.gpuIndirectBuffer);
    key += layoutKey;
    return key;
}

} // namespace

std::shared_ptr<GLES3GPUInputAssembler> gles3AcquireInputAssembler(GLES3Device *device, GLES3GPUInputAssembler &&made) {
    std::vector<GLES3GPUAttribute> glAttribs = glAttributesOf(device, &made);
    std::string layoutKey = layoutKeyOf(&made, glAttribs);
    std::string key = inputAssemblerKeyOf(made, layoutKey);
    auto &table = device->inputAssemblers();
    if (auto live = table.find(key); live != table.end()) return live->second->shared_from_this();
    auto ia = std::make_shared<GLES3GPUInputAssembler>(std::move(made));
    if (ia->gpuIndexBuffer) {
        switch (ia->gpuIndexBuffer->info.stride) {
            case 1: ia->glIndexType = GL_UNSIGNED_BYTE; break;
            case 2: ia->glIndexType = GL_UNSIGNED_SHORT; break;
            case 4: ia->glIndexType = GL_UNSIGNED_INT; break;
            default: QZ_LOGE_AT_SOURCE("Illegal index buffer stride."); break;
        }
    }
    ia->layout = sharedLayout(std::move(glAttribs), std::move(layoutKey));
    ia->key = key;
    table.emplace(std::move(key), ia.get());
    return ia;
}

void gles3DestroyInputAssembler(GLES3Device *device, GLES3GPUInputAssembler *ia) {
    auto &table = device->inputAssemblers();
    if (auto at = table.find(ia->key); at != table.end() && at->second == ia) table.erase(at);
    if (!device->stateCache()) return; // the context went, and its vertex arrays with it
    std::vector<uint64_t> keys;
    keys.reserve(ia->glVAOs.size());
    for (const auto &entry : ia->glVAOs) keys.push_back(entry.first);
    for (uint64_t key : keys) gles3ReleaseVertexArray(device, ia, key);
    auto *cache = device->stateCache();
    if (cache->gpuInputAssembler == ia) cache->gpuInputAssembler = nullptr;
    ia->glVAOs.clear();
    ia->glVAOPrograms.clear();
}

// The pool names its GL queries as its slots are first used, not all at its start: a driver may make an object for
// every name it hands out, and the device's pool has tens of thousands of slots that most frames never reach.
void gles3CreateQueryPool(GLES3Device * /*device*/, GLES3GPUQueryPool *pool) { pool->glQueryIds.clear(); }

bool gles3NameQueries(GLES3GPUQueryPool *pool, uint32_t count) {
    const size_t named = pool->glQueryIds.size();
    if (count <= named) return true;
    if (count > pool->info.maxQueryObjects) return false;
    // Names come in growing runs, so that a frame of many queries asks the driver only a few times.
    constexpr size_t kFirstRun = 64;
    const size_t grown = std::max({static_cast<size_t>(count), named * 2, kFirstRun});
    const size_t wanted = std::min<size_t>(pool->info.maxQueryObjects, grown);
    pool->glQueryIds.resize(wanted, 0);
    glGenQueries(static_cast<GLsizei>(wanted - named), pool->glQueryIds.data() + named);
    return true;
}

void gles3DestroyQueryPool(GLES3Device * /*device*/, GLES3GPUQueryPool *pool) {
    if (!pool->glQueryIds.empty()) {
        glDeleteQueries(static_cast<GLsizei>(pool->glQueryIds.size()), pool->glQueryIds.data());
    }
    pool->glQueryIds.clear();
}

void gles3CreateGeneralBarrier(GLES3Device * /*device*/, GLES3GPUGeneralBarrier *barrier) {
    barrier->glBarriers = 0;
    barrier->glBarriersByRegion = 0;
    constexpr uint32_t writes = 0x80000 | 0x100000 | 0x200000 | 0x400000 | 0x800000;
    if (static_cast<uint32_t>(barrier->info.prevAccesses) & writes) {
        GLES3BarrierMasks masks = mapGLBarriers(barrier->info.nextAccesses);
        barrier->glBarriers = masks.glBarriers;
        barrier->glBarriersByRegion = masks.glBarriersByRegion;
    }
}

} // namespace qz::gfx
