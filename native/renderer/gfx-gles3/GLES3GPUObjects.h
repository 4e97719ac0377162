#pragma once

// Plain GPU records of the GLES3 objects: what the GL calls need, handed to the command functions. A record that
// is made from an info record holds that record whole (its defaults included) and adds what GL needs beside it.
// A pointer to another record does not own it; the owning object creates and frees a record.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renderer/gfx-device/InlineFirstArray.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/gfx-gles3/GLES3GPUSwapchain.h"

namespace qz::gfx {

class GLES3GPUStateCache;

// An array of plain values on the heap, at the size of one pointer and two counts where a vector takes three
// pointers: the buffer records, made by the thousand, hold two (an indirect buffer's draws, a uniform buffer's
// host copy) that most of them leave empty. New elements are zeros; growing past the room takes exactly the room
// asked for. Copies copy the elements (a view of an indirect buffer reads draws of its own).
template <typename T>
class GLES3HostArray {
    static_assert(std::is_trivially_copyable_v<T>, "the elements are copied as bytes");

public:
    GLES3HostArray() = default;
    GLES3HostArray(const GLES3HostArray &other) { *this = other; }
    GLES3HostArray &operator=(const GLES3HostArray &other) {
        if (this != &other) {
            _items = other._size > 0 ? std::make_unique<T[]>(other._size) : nullptr;
            std::copy_n(other.data(), other._size, _items.get());
            _size = _room = other._size;
        }
        return *this;
    }

    size_t size() const { return _size; }
    size_t capacity() const { return _room; }
    bool empty() const { return _size == 0; }
    T *data() { return _items.get(); }
    const T *data() const { return _items.get(); }
    T &operator[](size_t i) { return _items[i]; }
    const T &operator[](size_t i) const { return _items[i]; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + _size; }

    void reserve(size_t room) {
        if (room <= _room) return;
        std::unique_ptr<T[]> grown = std::make_unique<T[]>(room);
        std::copy_n(data(), _size, grown.get());
        _items = std::move(grown);
        _room = static_cast<uint32_t>(room);
    }
    // Keeps the first `count` elements; the ones added are zeros.
    void resize(size_t count) {
        reserve(count);
        if (count > _size) std::fill(data() + _size, data() + count, T{});
        _size = static_cast<uint32_t>(count);
    }

private:
    std::unique_ptr<T[]> _items;
    uint32_t _size{0};
    uint32_t _room{0};
};

// The bytes a uniform buffer was last given, so that an update sending the same bytes again is dropped and one
// changing part of them sends that part only. A view shares its source's record (offsets count from the start of
// the GL buffer); `known` is the one range whose bytes are known, empty while the store is undefined. `bytes` holds
// every byte given since the store was made, known or not; `version` counts the changes (and new stores), so that
// a block read through default uniforms (GLES3UniformVectors.h) can tell its bytes are the ones it last sent.
// Such a buffer gets its GL object on first need only (gles3BufferObject): most are read as vectors and never
// bound as buffers. Until then `bytes` is all the buffer holds; `storeSize` is its store's size, 0 once destroyed.
struct GLES3GPUBufferContents {
    GLES3HostArray<uint8_t> bytes;
    uint32_t knownBegin{0};
    uint32_t knownEnd{0};
    uint64_t version{0};
    uint32_t glBuffer{0}; // the GL object, shared with the views; 0 until made
    uint32_t storeSize{0};
};

// The 4-byte fields together, then the 8-byte ones: at 88 bytes the record takes a 96-byte heap block, one for the
// local block of every model and one for each of its views.
struct GLES3GPUBuffer {
    BufferInfo info; // a view's size is its range
    uint32_t count{0};
    uint32_t glTarget{0}; // 0: kept in host memory only
    uint32_t glBuffer{0}; // of a buffer with `contents`, 0 until gles3BufferObject makes or finds it
    uint32_t glOffset{0}; // non-zero for views, which share the source's glBuffer
    uint64_t serial{0}; // unique per GL buffer made by the device (a view has its source's): GL reuses names
    uint8_t *buffer{nullptr}; // host memory of a memory-only transfer buffer
    std::shared_ptr<GLES3GPUBufferContents> contents; // uniform buffers only, made on their first update
    GLES3HostArray<DrawInfo> indirects;
};

static_assert(sizeof(GLES3GPUBuffer) <= 88, "a buffer record over 88 bytes takes the next heap block size");
// Made by make_shared: with its 16-byte count block, at 40 bytes it takes a 64-byte heap block.
static_assert(sizeof(GLES3GPUBufferContents) <= 40, "the contents record over 40 bytes takes the next heap block size");

struct GLES3GPUTexture {
    TextureInfo info;
    uint32_t size{0}; // 0: no GL object is made
    bool isPowerOf2{false};
    bool useRenderbuffer{false};
    bool memoryAllocated{true};
    uint32_t glInternalFormat{0};
    uint32_t glFormat{0};
    uint32_t glType{0};
    int32_t glSamples{1};
    uint32_t glTexture{0};
    uint32_t glRenderbuffer{0};
    GLES3GPUSwapchain *swapchain{nullptr};
};

// The view's own info record, its texture field unused: the view names the GPU record it reads.
struct GLES3GPUTextureView {
    GLES3GPUTexture *gpuTexture{nullptr};
    TextureViewInfo info;
    uint32_t glTarget{0};
};

struct GLES3GPUSampler {
    SamplerInfo info;
    uint32_t glMinFilter{0};
    uint32_t glMagFilter{0};
    uint32_t glWrapS{0};
    uint32_t glWrapT{0};
    uint32_t glWrapR{0};
    std::unordered_map<uint32_t, uint32_t> glSamplers; // level-range key to GL sampler, made on first bind
};

struct GLES3GPUAttribute {
    std::string name;
    uint32_t glBuffer{0};
    uint32_t glType{0};
    uint32_t size{0};
    uint32_t count{0};
    uint32_t stride{1};
    uint32_t componentCount{1};
    bool isNormalized{false};
    bool isInstanced{false};
    uint32_t offset{0};
};

// A map of a few entries in one vector, found by a linear scan: an input assembler is drawn with one program or
// a few, and a hash map's buckets would cost more than its entries. Erasing moves the entries after the erased
// one; iterators of another map stay valid.
template <typename K, typename V>
class GLES3FlatMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator find(const K &key) {
        return std::find_if(_entries.begin(), _entries.end(), [&key](const value_type &e) { return e.first == key; });
    }
    const_iterator find(const K &key) const {
        return std::find_if(_entries.begin(), _entries.end(), [&key](const value_type &e) { return e.first == key; });
    }
    V &operator[](const K &key) {
        const auto at = find(key);
        return at != _entries.end() ? at->second : _entries.emplace_back(key, V{}).second;
    }
    iterator erase(iterator at) { return _entries.erase(at); }
    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    void clear() { _entries.clear(); }

private:
    std::vector<value_type> _entries;
};

// What the input assemblers of one vertex layout (the same attributes over the same buffers: every model of one
// sub-mesh) read alike, made once and shared: the attributes as GL sees them and the layout as bytes.
struct GLES3GPUVertexLayout {
    std::vector<GLES3GPUAttribute> glAttribs;
    std::string key;
};

// The GL side of input assemblers: one per distinct list of attributes and buffers, shared by every assembler
// made with them (every model of one sub-mesh has an assembler of its own over the same buffers). Each assembler
// keeps its own draw info.
struct GLES3GPUInputAssembler : std::enable_shared_from_this<GLES3GPUInputAssembler> {
    std::string key; // its entry in the device's table: attributes and buffers
    std::shared_ptr<const std::vector<Attribute>> attributes; // shared with the assembler object
    std::vector<GLES3GPUBuffer *> gpuVertexBuffers;
    GLES3GPUBuffer *gpuIndexBuffer{nullptr};
    GLES3GPUBuffer *gpuIndirectBuffer{nullptr};
    std::shared_ptr<const GLES3GPUVertexLayout> layout; // never null once made
    uint32_t glIndexType{0};
    // One vertex array per (program, context thread), keyed by the program's name xor the thread's hash. Input
    // assemblers of one vertex layout (the same buffers, formats, strides and index buffer: every model of one
    // sub-mesh) share it through the device's table, so that drawing them one after another binds it once.
    GLES3FlatMap<uint64_t, uint32_t> glVAOs;
    GLES3FlatMap<uint64_t, uint32_t> glVAOPrograms; // the program each glVAOs key was built for
    // The vertex array last bound for this input assembler, checked before any look-up.
    uint32_t lastProgram{0};
    uint64_t lastThread{0};
    uint32_t lastVAO{0};
};

// A vertex array shared by the input assemblers of one layout, for one program and context thread.
struct GLES3GPUSharedVertexArray {
    uint32_t glVAO{0};
    uint32_t users{0};
};

struct GLES3GPUDescriptorSetLayout {
    std::vector<DescriptorSetLayoutBinding> bindings;
    std::vector<uint32_t> dynamicBindings;
    std::vector<uint32_t> bindingIndices;
    std::vector<uint32_t> descriptorIndices;
    uint32_t descriptorCount{0};
    uint32_t hash{0};
};

struct GLES3GPUPipelineLayout {
    std::vector<GLES3GPUDescriptorSetLayout *> setLayouts;
    std::vector<std::vector<int32_t>> dynamicOffsetIndices;
    std::vector<uint32_t> dynamicOffsetOffsets;
    std::vector<uint32_t> dynamicOffsets;
    uint32_t dynamicOffsetCount{0};
    uint32_t hash{0};
};

struct GLES3GPUDescriptor {
    DescriptorType type{DescriptorType::UNKNOWN};
    GLES3GPUBuffer *gpuBuffer{nullptr};
    GLES3GPUTextureView *gpuTextureView{nullptr};
    GLES3GPUSampler *gpuSampler{nullptr};
};

struct GLES3GPUDescriptorSet {
    // Up to the last descriptor bound; none is bound past its end. The first is kept in place: most sets have one.
    InlineFirstArray<GLES3GPUDescriptor> gpuDescriptors;
    const std::vector<uint32_t> *descriptorIndices{nullptr};
};

struct GLES3GPUQueryPool {
    QueryPoolInfo info;
    std::vector<uint32_t> glQueryIds;
};

struct GLES3GPUGeneralBarrier {
    GeneralBarrierInfo info;
    uint32_t glBarriers{0};
    uint32_t glBarriersByRegion{0};
};

// ---- shaders -------------------------------------------------------------------------------------------------------

struct GLES3GPUShaderStage {
    ShaderStageFlagBit type{ShaderStageFlagBit::NONE};
    std::string source;
    uint32_t glShader{0};
};

struct GLES3GPUInput {
    uint32_t binding{0};
    std::string name;
    Type type{Type::UNKNOWN};
    uint32_t stride{0};
    uint32_t size{0};
    uint32_t count{0};
    uint32_t glType{0};
    int32_t glLoc{-1};
};

struct GLES3GPUUniformBuffer {
    uint32_t set{INVALID_BINDING};
    uint32_t binding{INVALID_BINDING};
    std::string name;
    uint32_t size{0};
    uint32_t glBinding{0xFFFFFFFFu};
    bool isStorage{false};
    // A block compiled as `uniform vec4 <name>[vectors]` (GLES3UniformVectors.h): glBinding stays unset, and
    // the bound buffer's bytes are sent to glVectors by glUniform4fv. What the program was last sent: the GL
    // buffer (by serial), the offset in it and its contents' version; `sent` keeps those contents alive.
    int32_t glVectors{-1};
    uint32_t vectors{0};
    uint64_t sentSerial{0};
    uint32_t sentOffset{0};
    uint64_t sentVersion{0};
    uint32_t sentLength{0}; // bytes of the bound range sent, the rest of the array zeros
    std::shared_ptr<GLES3GPUBufferContents> sent;
};

// What a program's sampled texture and storage image have alike: their place in the shader's record and the units
// (one per array element) they are read through.
struct GLES3GPUUniformTextureBinding {
    uint32_t set{0};
    uint32_t binding{0};
    std::string name;
    Type type{Type::UNKNOWN};
    uint32_t count{0};
    std::vector<uint32_t> units;
};

struct GLES3GPUUniformSamplerTexture : GLES3GPUUniformTextureBinding {
    uint32_t glType{0};
    int32_t glLoc{-1};
};

struct GLES3GPUUniformStorageImage : GLES3GPUUniformTextureBinding {
    uint32_t glMemoryAccess{0};
    int32_t glLoc{-1};
};

struct GLES3GPUShader {
    ShaderInfo info; // its stages are empty: their sources moved into gpuStages
    std::vector<GLES3GPUShaderStage> gpuStages;
    uint32_t glProgram{0};
    // A program built as soon as the shader was made, while the render thread has time, from the texts the first
    // pipeline state will build unless its render pass rewrites the outputs; that pipeline state takes it when its
    // texts are these (the program then becomes glProgram), and builds its own otherwise.
    uint32_t glEarlyProgram{0};
    std::vector<std::pair<uint32_t, std::string>> earlyTexts; // the early program's stage texts, as given to GL
    std::vector<GLES3GPUInput> glInputs;
    std::vector<GLES3GPUUniformBuffer> glBuffers; // GL's uniform blocks, its storage blocks, then vector blocks
    bool hasVectorBlocks{false};
    std::vector<GLES3GPUUniformSamplerTexture> glSamplerTextures;
    std::vector<GLES3GPUUniformStorageImage> glImages;
};

// ---- render passes and framebuffers --------------------------------------------------------------------------------

struct GLES3GPURenderPass {
    RenderPassInfo info;
    std::vector<uint32_t> colors;   // attachment index per colour slot of the main framebuffer
    std::vector<uint32_t> resolves; // attachment index per slot of the resolve framebuffer
    uint32_t depthStencil{INVALID_INDEX};
    uint32_t depthStencilResolve{INVALID_INDEX};
    std::vector<uint32_t> indices; // slot of each attachment; the last entry holds depthStencil
    std::vector<std::vector<uint32_t>> drawBuffers; // per subpass, the slot of each fragment output
};

class GLES3GPUFramebufferCacheMap;

struct GLES3GPUFramebufferObject {
    GLES3GPUSwapchain *swapchain{nullptr};
    std::vector<std::pair<GLES3GPUTextureView *, int32_t>> slots;
    GLES3GPUTextureView *depthStencilView{nullptr};
    int32_t depthStencilSamples{1};
    uint32_t dsAttachment{0};
    std::vector<uint32_t> loadInvalidates;
    std::vector<uint32_t> storeInvalidates;
    uint32_t glFramebuffer{0};

    void bindColor(GLES3GPUTextureView *view, uint32_t slot, int32_t samples, const ColorAttachment &attachment);
    void bindDepthStencil(GLES3GPUTextureView *view, int32_t samples, const DepthStencilAttachment &attachment);
    void initialize(GLES3GPUStateCache *cache);
    void destroy(GLES3GPUStateCache *cache, GLES3GPUFramebufferCacheMap *framebufferCache);
};

struct GLES3GPUFramebuffer {
    GLES3GPURenderPass *gpuRenderPass{nullptr};
    std::vector<GLES3GPUTextureView *> gpuColorViews;
    GLES3GPUTextureView *gpuDepthStencilView{nullptr};
    GLES3GPUTextureView *gpuDepthStencilResolveView{nullptr};
    uint32_t width{0xFFFFFFFFu};
    uint32_t height{0xFFFFFFFFu};
    uint32_t dsResolveMask{0};
    std::vector<std::pair<uint32_t, uint32_t>> colorBlitPairs;
    GLES3GPUFramebufferObject framebuffer;
    GLES3GPUFramebufferObject resolveFramebuffer;
};

// Single-attachment framebuffers made on demand for blits and read-backs, one per texture level.
class GLES3GPUFramebufferCacheMap {
public:
    explicit GLES3GPUFramebufferCacheMap(GLES3GPUStateCache *cache) : _cache(cache) {}

    uint32_t getFramebufferByTexture(const GLES3GPUTextureView *view, const TextureSubresLayers &subres);
    void onTextureDestroy(const GLES3GPUTexture *texture);

    std::unordered_map<uint32_t, std::vector<uint32_t>> renderbufferMap;
    std::unordered_map<uint32_t, std::vector<uint32_t>> textureMap;

private:
    GLES3GPUStateCache *_cache{nullptr};
};

struct GLES3GPUPipelineState {
    uint32_t glPrimitive{GL_TRIANGLES};
    GLES3GPUShader *gpuShader{nullptr};
    RasterizerState rs;
    DepthStencilState dss;
    BlendState bs;
    std::vector<uint32_t> dynamicStates;
    GLES3GPURenderPass *gpuRenderPass{nullptr};
    GLES3GPUPipelineLayout *gpuPipelineLayout{nullptr};
};

} // namespace qz::gfx
