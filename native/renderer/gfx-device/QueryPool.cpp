/*
 * Copies a query pool's description before the backend's doInit() runs; destroy() calls the
 * backend first and then resets type and count.
 */
#include "renderer/gfx-device/QueryPool.h"

namespace qz::gfx {

QueryPool::QueryPool() : GFXObject(ObjectType::QUERY_POOL) {}

QueryPool::~QueryPool() = default;

void QueryPool::initialize(const QueryPoolInfo &info) {
    _type = info.type;
    _maxQueryObjects = info.maxQueryObjects;
    _forceWait = info.forceWait;
    doInit(info);
}

void QueryPool::destroy() {
    doDestroy();
    _type = QueryType::OCCLUSION;
    _maxQueryObjects = 0;
}

} // namespace qz::gfx
