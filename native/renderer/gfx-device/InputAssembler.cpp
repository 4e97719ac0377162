#include "renderer/gfx-device/InputAssembler.h"

#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Hash.h"

#include <mutex>
#include <unordered_map>

namespace qz::gfx {

namespace {

using AttributeList = std::vector<Attribute>;

uint32_t attributesHash(const AttributeList &attributes) {
    uint32_t h = static_cast<uint32_t>(attributes.size()) * 6U;
    for (const Attribute &attribute : attributes) {
        uint32_t name = 0;
        for (const char c : attribute.name) {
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

// The live list equal to `attributes` (its hash given), or a new one that later assemblers can share. Assemblers
// are made on the main and the render thread, hence the lock.
std::shared_ptr<const AttributeList> sharedAttributes(const AttributeList &attributes, uint32_t hash) {
    if (attributes.empty()) return nullptr;
    static std::mutex mutex;
    static std::unordered_multimap<uint32_t, std::weak_ptr<const AttributeList>> lists;
    const std::lock_guard<std::mutex> lock(mutex);
    auto [it, end] = lists.equal_range(hash);
    while (it != end) {
        std::shared_ptr<const AttributeList> live = it->second.lock();
        if (!live) {
            it = lists.erase(it);
        } else if (sameAttributes(*live, attributes)) {
            return live;
        } else {
            ++it;
        }
    }
    if (lists.size() >= 1024) {
        // Lists whose assemblers are all gone are dropped when the table fills.
        for (auto at = lists.begin(); at != lists.end();) at = at->second.expired() ? lists.erase(at) : std::next(at);
    }
    auto made = std::make_shared<const AttributeList>(attributes);
    lists.emplace(hash, made);
    return made;
}

} // namespace

InputAssembler::InputAssembler() : GFXObject(ObjectType::INPUT_ASSEMBLER) {}

InputAssembler::~InputAssembler() = default;

void InputAssembler::initialize(const InputAssemblerInfo &info) {
    _attributesHash = attributesHash(info.attributes);
    _attributes = sharedAttributes(info.attributes, _attributesHash);
    _vertexBuffers = info.vertexBuffers;
    _indexBuffer = info.indexBuffer;
    _indirectBuffer = info.indirectBuffer;

    drawInfoChanged();
    if (_indexBuffer) {
        _drawInfo.indexCount = _indexBuffer->getCount();
        _drawInfo.firstIndex = 0;
    } else if (!_vertexBuffers.empty() && _vertexBuffers[0]) {
        _drawInfo.vertexCount = _vertexBuffers[0]->getCount();
        _drawInfo.firstVertex = 0;
        _drawInfo.vertexOffset = 0;
    }

    doInit(info);
}

void InputAssembler::destroy() {
    doDestroy();
    _attributes = nullptr;
    _vertexBuffers.clear();
    _indexBuffer = nullptr;
    _indirectBuffer = nullptr;
    drawInfoChanged();
    _drawInfo = DrawInfo{};
    _attributesHash = 0;
}

const std::vector<Attribute> &InputAssembler::getAttributes() const {
    static const AttributeList none;
    return _attributes ? *_attributes : none;
}

} // namespace qz::gfx
