#include "renderer/gfx-device/InputAssembler.h"

#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Hash.h"

namespace qz::gfx {

InputAssembler::InputAssembler() : GFXObject(ObjectType::INPUT_ASSEMBLER) {}

InputAssembler::~InputAssembler() = default;

void InputAssembler::initialize(const InputAssemblerInfo &info) {
    _attributes = info.attributes;
    _vertexBuffers = info.vertexBuffers;
    _indexBuffer = info.indexBuffer;
    _indirectBuffer = info.indirectBuffer;
    _attributesHash = computeAttributesHash();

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
    _attributes.clear();
    _vertexBuffers.clear();
    _indexBuffer = nullptr;
    _indirectBuffer = nullptr;
    _drawInfo = DrawInfo{};
    _attributesHash = 0;
}

uint32_t InputAssembler::computeAttributesHash() const {
    uint32_t h = static_cast<uint32_t>(_attributes.size()) * 6U;
    for (const Attribute &attribute : _attributes) {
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

} // namespace qz::gfx
