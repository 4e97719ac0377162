/*
 * Sets up input assemblers so that those with equal inputs share one immutable Sources object.
 * initialize() first swaps the attribute list for a shared one, then looks up the whole set of
 * sources, where the list can be compared by address alone; that order is required. Both lookups
 * go through process-wide tables of weak pointers, each under its own lock, so the tables never
 * keep sources alive. The draw info stays with each assembler, and changes to it raise a common
 * revision counter.
 */
#include "renderer/gfx-device/InputAssembler.h"

#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Hash.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace qz::gfx {

namespace {

using AttributeList = std::vector<Attribute>;

uint32_t attributesHash(const AttributeList &attributes) {
    // Two attributes start the hash at 12, an empty list at 0.
    uint32_t h = static_cast<uint32_t>(attributes.size()) * 6U;
    for (const Attribute &attribute : attributes) {
        uint32_t name = 0;
        for (const char c : attribute.name) {
            // Going through signed char makes the hash independent of whether plain char is
            // signed: the byte 0xE9 becomes 0xFFFFFFE9 on every platform.
            name = hashCombine(name, static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))));
        }
        h = hashCombine(h, name);
        h = hashCombine(h, toNumber(attribute.format));
        h = hashCombine(h, attribute.isNormalized ? 1U : 0U);
        h = hashCombine(h, attribute.stream);
        h = hashCombine(h, attribute.isInstanced ? 1U : 0U);
        h = hashCombine(h, attribute.location);
    }
    return h;
}

// Order matters: the same attributes in another sequence make a different list.
bool sameAttributes(const AttributeList &a, const AttributeList &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].format != b[i].format || a[i].isNormalized != b[i].isNormalized ||
            a[i].stream != b[i].stream || a[i].isInstanced != b[i].isInstanced || a[i].location != b[i].location) {
            return false;
        }
    }
    return true;
}

// A multimap, since different values can share a 32-bit hash; each candidate is checked in full
// before it is used.
template <typename T>
using WeakTable = std::unordered_multimap<uint32_t, std::weak_ptr<const T>>;

// The live entry of `table` that `same` accepts under `hash`, else the one `make` gives, kept for later assemblers.
// The caller holds the table's lock. Entries whose assemblers are all gone are dropped when the table doubles.
template <typename T, typename Same, typename Make>
std::shared_ptr<const T> liveOrKept(WeakTable<T> &table, size_t &pruneAt, uint32_t hash, Same &&same, Make &&make) {
    auto [it, end] = table.equal_range(hash);
    while (it != end) {
        // Locking takes a strong reference, so the entry cannot expire between the comparison and
        // the return.
        std::shared_ptr<const T> live = it->second.lock();
        if (!live) {
            // Expired entries under this hash go at once; those under other hashes wait for the
            // sweep below.
            it = table.erase(it);
        } else if (same(*live)) {
            return live;
        } else {
            ++it;
        }
    }
    if (table.size() >= pruneAt) {
        std::erase_if(table, [](const auto &item) { return item.second.expired(); });
        // The limit follows the survivors: 900 left after a sweep set it to 1800, while 300 left
        // set it to 1024. Sweeps thus stay rare compared with insertions.
        pruneAt = std::max<size_t>(1024, table.size() * 2);
    }
    // Called only when nothing matched, which lets a caller's `make` move its value away.
    std::shared_ptr<const T> kept = make();
    table.emplace(hash, kept);
    return kept;
}

// The live list equal to `attributes` (its hash given), or a new one that later assemblers can share. Assemblers
// are made on the main and the render thread, hence the lock.
std::shared_ptr<const AttributeList> sharedAttributes(const AttributeList &attributes, uint32_t hash) {
    // Empty lists all become null, so they also compare equal by address.
    if (attributes.empty()) return nullptr;
    static std::mutex mutex;
    static WeakTable<AttributeList> lists;
    static size_t pruneAt = 1024;
    const std::lock_guard<std::mutex> lock(mutex);
    return liveOrKept(
        lists, pruneAt, hash, [&attributes](const AttributeList &live) { return sameAttributes(live, attributes); },
        [&attributes] { return std::make_shared<const AttributeList>(attributes); });
}

uint32_t sourcesHash(const InputAssembler::Sources &sources) {
    uint32_t h = hashCombine(sources.attributesHash, static_cast<uint32_t>(sources.vertexBuffers.size()));
    auto put = [&h](const Buffer *buffer) {
        const auto bits = reinterpret_cast<uintptr_t>(buffer);
        h = hashCombine(h, static_cast<uint32_t>(bits));
        // Widened to 64 bits first, because shifting a 32-bit uintptr_t by 32 would be undefined.
        // There the upper word is simply 0.
        h = hashCombine(h, static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 32U));
    };
    for (const Buffer *buffer : sources.vertexBuffers) put(buffer);
    // A null buffer still adds two zero words, so the index and indirect slots keep their places
    // in the hash.
    put(sources.indexBuffer);
    put(sources.indirectBuffer);
    return h;
}

// Comparing `attributes` by address works only for lists that came from sharedAttributes.
bool sameSources(const InputAssembler::Sources &a, const InputAssembler::Sources &b) {
    return a.attributes == b.attributes && a.vertexBuffers == b.vertexBuffers && a.indexBuffer == b.indexBuffer &&
           a.indirectBuffer == b.indirectBuffer;
}

} // namespace

// The live sources equal to `made`, or `made` kept for the next assemblers. The attribute lists are shared, so one
// address names a list; buffers go by address, and equal addresses read the same.
std::shared_ptr<const InputAssembler::Sources> InputAssembler::sharedSources(Sources &&made) {
    static std::mutex mutex;
    static WeakTable<Sources> table;
    static size_t pruneAt = 1024;
    // Computed before the lock is taken, since `made` still belongs to this call alone.
    const uint32_t hash = sourcesHash(made);
    const std::lock_guard<std::mutex> lock(mutex);
    return liveOrKept(
        table, pruneAt, hash, [&made](const Sources &live) { return sameSources(live, made); },
        [&made] { return std::make_shared<const Sources>(std::move(made)); });
}

InputAssembler::InputAssembler() : GFXObject(ObjectType::INPUT_ASSEMBLER) {}

InputAssembler::~InputAssembler() = default;

void InputAssembler::initialize(const InputAssemblerInfo &info) {
    Sources made;
    made.attributesHash = attributesHash(info.attributes);
    made.attributes = sharedAttributes(info.attributes, made.attributesHash);
    made.vertexBuffers = info.vertexBuffers;
    made.indexBuffer = info.indexBuffer;
    made.indirectBuffer = info.indirectBuffer;
    _sources = sharedSources(std::move(made));

    // Raised ahead of the writes to _drawInfo, as in the setters.
    drawInfoChanged();
    const std::vector<Buffer *> &vertexBuffers = _sources->vertexBuffers;
    // An index buffer takes precedence: one with a count of 36 sets indexCount to 36 and leaves
    // vertexCount as it was. With neither an index buffer nor a first vertex buffer, the counts
    // stay untouched.
    if (_sources->indexBuffer) {
        _drawInfo.indexCount = _sources->indexBuffer->getCount();
        _drawInfo.firstIndex = 0;
    } else if (!vertexBuffers.empty() && vertexBuffers[0]) {
        _drawInfo.vertexCount = vertexBuffers[0]->getCount();
        _drawInfo.firstVertex = 0;
        _drawInfo.vertexOffset = 0;
    }

    // Last, so the backend finds the sources and the draw info already filled in.
    doInit(info);
}

void InputAssembler::destroy() {
    doDestroy();
    // Drops only this assembler's share; when it was the last one, the table entry expires and is
    // removed by a later lookup or sweep.
    _sources = nullptr;
    drawInfoChanged();
    _drawInfo = DrawInfo{};
}

const std::vector<Attribute> &InputAssembler::getAttributes() const {
    // A static empty list gives callers a valid reference before initialize, after destroy and for
    // assemblers without attributes.
    static const AttributeList none;
    return _sources && _sources->attributes ? *_sources->attributes : none;
}

const std::vector<Buffer *> &InputAssembler::getVertexBuffers() const {
    static const std::vector<Buffer *> none;
    return _sources ? _sources->vertexBuffers : none;
}

} // namespace qz::gfx
