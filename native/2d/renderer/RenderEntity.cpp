#include "2d/renderer/RenderEntity.h"

#include <unordered_set>

#include "bindings/jswrapper/v8/Object.h"

namespace qz {

namespace {

// The entities alive, for the release of their script holds at the script engine's tear-down (main thread only).
std::unordered_set<RenderEntity *> &liveEntities() {
    static std::unordered_set<RenderEntity *> entities;
    return entities;
}

} // namespace

RenderEntity::RenderEntity(RenderEntityType type) : _entityType(type) { liveEntities().insert(this); }

RenderEntity::~RenderEntity() {
    liveEntities().erase(this);
    clearDynamicRenderDrawInfos();
    se::releaseRootedObject(&_entitySharedBuffer);
}

void RenderEntity::releaseScriptHolds() {
    for (RenderEntity *entity : liveEntities()) {
        std::vector<se::Object *> released;
        size_t kept = 0;
        for (size_t i = 0; i < entity->_dynamicDrawInfos.size(); ++i) {
            if (entity->_dynamicDrawInfoHolders[i] != nullptr) {
                released.push_back(entity->_dynamicDrawInfoHolders[i]);
                continue;
            }
            entity->_dynamicDrawInfos[kept] = entity->_dynamicDrawInfos[i];
            entity->_dynamicDrawInfoHolders[kept] = nullptr;
            ++kept;
        }
        entity->_dynamicDrawInfos.resize(kept);
        entity->_dynamicDrawInfoHolders.resize(kept);
        for (se::Object *holder : released) holdScriptMemory(holder, false); // last: letting go may free a draw info
    }
}

void RenderEntity::setNode(Node *node) {
    // Clearing the old node's user data may drop the last reference to this entity: hold one for the call
    // (an entity nobody counts yet cannot be the old node's user data, and must not be freed here).
    IntrusivePtr<RenderEntity> keep(getReferenceCount() > 0 ? this : nullptr);
    if (_node != nullptr && _node->getUserData() == this) _node->setUserData(nullptr);
    _node = node;
    if (node != nullptr) node->setUserData(this);
}

se::Object *RenderEntity::getEntitySharedBufferForJS() {
    if (_entitySharedBuffer != nullptr && _entitySharedBuffer->isEmpty()) se::releaseRootedObject(&_entitySharedBuffer);
    if (_entitySharedBuffer == nullptr) se::newRootedExternalArrayBuffer(&_entitySharedBuffer, &_attrs, sizeof(_attrs));
    return _entitySharedBuffer;
}

void RenderEntity::addDynamicRenderDrawInfo(RenderDrawInfo *drawInfo, se::Object *holder) {
    holdScriptMemory(holder, true);
    _dynamicDrawInfos.push_back(drawInfo);
    _dynamicDrawInfoHolders.push_back(holder);
}

void RenderEntity::setDynamicRenderDrawInfo(RenderDrawInfo *drawInfo, uint32_t index, se::Object *holder) {
    if (index >= _dynamicDrawInfos.size()) return;
    // Take the new holder before letting the old one go: the same draw info may be set again.
    holdScriptMemory(holder, true);
    holdScriptMemory(_dynamicDrawInfoHolders[index], false);
    _dynamicDrawInfos[index] = drawInfo;
    _dynamicDrawInfoHolders[index] = holder;
}

void RenderEntity::removeDynamicRenderDrawInfo() {
    if (_dynamicDrawInfos.empty()) return;
    _dynamicDrawInfos.pop_back();
    se::Object *holder = _dynamicDrawInfoHolders.back();
    _dynamicDrawInfoHolders.pop_back();
    holdScriptMemory(holder, false); // last: letting go may free the draw info
}

void RenderEntity::clearDynamicRenderDrawInfos() {
    std::vector<se::Object *> holders;
    holders.swap(_dynamicDrawInfoHolders);
    _dynamicDrawInfos.clear();
    for (se::Object *holder : holders) holdScriptMemory(holder, false);
}

void RenderEntity::clearStaticRenderDrawInfos() {
    for (uint32_t i = 0; i < _staticDrawInfoSize && i < STATIC_DRAW_INFO_CAPACITY; ++i) {
        _staticDrawInfos[i].resetForReuse();
    }
    _staticDrawInfoSize = 0;
}

void RenderEntity::setStaticDrawInfoSize(uint8_t size) { _staticDrawInfoSize = size; }

uint32_t RenderEntity::getRenderDrawInfosSize() const {
    if (_entityType == RenderEntityType::STATIC) return _staticDrawInfoSize;
    return static_cast<uint32_t>(_dynamicDrawInfos.size());
}

RenderDrawInfo *RenderEntity::getRenderDrawInfoAt(uint32_t index) {
    if (_entityType == RenderEntityType::STATIC) return getStaticRenderDrawInfo(index);
    return index < _dynamicDrawInfos.size() ? _dynamicDrawInfos[index] : nullptr;
}

RenderDrawInfo *RenderEntity::getStaticRenderDrawInfo(uint32_t index) {
    return index < STATIC_DRAW_INFO_CAPACITY ? &_staticDrawInfos[index] : nullptr;
}

} // namespace qz
