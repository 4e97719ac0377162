/*
 * Keeps a growing list of draw infos that are handed to an entity by index and reused until the
 * pool is cleared.
 */
#include "editor-support/middleware/DrawInfoPool.h"

#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"

namespace qz::middleware {

// Tells no entity, so release() has to come first while one still lists these draws.
DrawInfoPool::~DrawInfoPool() { clear(); }

RenderDrawInfo *DrawInfoPool::addTo(RenderEntity &entity, std::size_t index) {
    // With one draw made, index 3 makes three more, so the list has no gaps.
    while (_drawInfos.size() <= index) {
        auto *drawInfo = new RenderDrawInfo();
        drawInfo->setDrawInfoType(RenderDrawInfoType::MIDDLEWARE);
        _drawInfos.push_back(drawInfo);
    }
    entity.addDynamicRenderDrawInfo(_drawInfos[index]);
    return _drawInfos[index];
}

RenderDrawInfo *DrawInfoPool::addTo(RenderEntity &entity, std::size_t index, Material *material) {
    RenderDrawInfo *drawInfo = addTo(entity, index);
    drawInfo->setMaterial(material);
    return drawInfo;
}

void DrawInfoPool::release(IntrusivePtr<RenderEntity> &entity) {
    if (entity) entity->clearDynamicRenderDrawInfos();
    entity = nullptr;
    clear();
}

void DrawInfoPool::clear() {
    for (RenderDrawInfo *drawInfo : _drawInfos) delete drawInfo;
    _drawInfos.clear();
}

} // namespace qz::middleware
