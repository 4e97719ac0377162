/*
 * Runs the frame cycle of the registered players and owns the buffers they write to. Both update
 * and render first fold the queued joins and leaves into the update list and then walk it; render
 * also rewinds the mesh buffers before the walk, then uploads them and passes them to the batcher.
 * Mesh buffers are made on demand, one per vertex format, and live until the manager is deleted.
 * The typed array lookups only search, so asking for an unknown format makes nothing.
 */
#include "editor-support/middleware/MiddlewareManager.h"

#include <algorithm>

#include "2d/renderer/Batcher2d.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "scene/Root.h"

namespace qz::middleware {

void MiddlewareManager::destroyInstance() {
    // The shared pointer is cleared first, so existingInstance gives null to whatever the callback
    // or the deletion runs.
    MiddlewareManager *manager = s_instance;
    s_instance = nullptr;
    if (manager && s_forget) s_forget(manager);
    delete manager;
}

uint8_t MiddlewareManager::generateModuleID() { return ++s_moduleId; }

MiddlewareManager::MiddlewareManager()
    : _renderInfo(std::make_unique<SharedBufferManager>(se::Object::TypedArrayType::UINT32)),
      _attachInfo(std::make_unique<SharedBufferManager>(se::Object::TypedArrayType::FLOAT32)) {}

MiddlewareManager::~MiddlewareManager() {
    // Both addresses are reported while the shared buffer managers still exist; they are freed at
    // the end of this destructor.
    if (s_forget) {
        s_forget(_renderInfo.get());
        s_forget(_attachInfo.get());
    }
    // Matters when the shared manager is deleted directly; destroying any other manager leaves the
    // shared pointer alone.
    if (s_instance == this) s_instance = nullptr;
    for (auto &[format, buffer] : _meshBuffers) delete buffer;
    _meshBuffers.clear();
    _attachInfo.reset();
    _renderInfo.reset();
}

// Requests are replayed in order, so the last one for a player decides, and the search makes a
// repeated add harmless. With removalsOnly, a player queued as "remove, add" leaves now and
// rejoins at the list's end in the next update.
void MiddlewareManager::applyPending(bool removalsOnly) {
    for (const auto &[object, add] : _operateCache) {
        auto it = std::find(_updateList.begin(), _updateList.end(), object);
        if (add) {
            if (!removalsOnly && it == _updateList.end()) _updateList.push_back(object);
        } else if (it != _updateList.end()) {
            _updateList.erase(it);
        }
    }
    // A removals-only pass keeps the queue because its adds are still to come; replaying the
    // removals later changes nothing more.
    if (!removalsOnly) _operateCache.clear();
}

void MiddlewareManager::update(float dt) {
    applyPending(false);
    IOTypedArray *attachInfo = _attachInfo->getBuffer();
    attachInfo->reset();
    // Player data starts at float index 1: 0 means "nothing written" to the scripts.
    attachInfo->writeUint32(0);
    const std::size_t count = _updateList.size();
    // Checked against the size at the start and the size now, so the walk stays in range if the
    // list shrinks under it.
    for (std::size_t i = 0; i < count && i < _updateList.size(); ++i) _updateList[i]->update(dt);
}

void MiddlewareManager::render(float dt) {
    // A player that left since update is not drawn, and one that joined since waits until it has
    // been updated once.
    applyPending(true);
    for (auto &[format, buffer] : _meshBuffers) buffer->reset();
    const std::size_t count = _updateList.size();
    for (std::size_t i = 0; i < count && i < _updateList.size(); ++i) _updateList[i]->render(dt);
    Root *root = Root::getInstance();
    Batcher2d *batcher = root ? root->getBatcher2D() : nullptr;
    for (auto &[format, buffer] : _meshBuffers) {
        // Closing a segment uploads it, but the last one of each format is still open here.
        buffer->uploadIB();
        buffer->uploadVB();
        if (batcher == nullptr) continue;
        const uint16_t accessorId = format == kVertexFormatTwoColor ? kTwoColorAccessorId : kSingleColorAccessorId;
        batcher->syncMeshBuffersToNative(accessorId, std::vector<UIMeshBuffer *>(buffer->getUIMeshBuffers()));
    }
}

MeshBuffer *MiddlewareManager::findMeshBuffer(int format) const {
    auto it = _meshBuffers.find(format);
    return it == _meshBuffers.end() ? nullptr : it->second;
}

MeshBuffer *MiddlewareManager::getMeshBuffer(int format) {
    if (MeshBuffer *found = findMeshBuffer(format)) return found;
    auto *made = new MeshBuffer(format);
    _meshBuffers.emplace(format, made);
    return made;
}

int MiddlewareManager::getBufferCount(int format) { return static_cast<int>(getMeshBuffer(format)->getBufferCount()); }

IOTypedArray *MiddlewareManager::findArray(int format, int64_t index, bool vertices) const {
    MeshBuffer *buffer = findMeshBuffer(format);
    if (buffer == nullptr || index < 0) return nullptr;
    const auto position = static_cast<std::size_t>(index);
    return vertices ? buffer->getVBArray(position) : buffer->getIBArray(position);
}

IOTypedArray *MiddlewareManager::markAttachStart(IOTypedArray *offset) const {
    IOTypedArray *attachInfo = _attachInfo ? _attachInfo->getBuffer() : nullptr;
    if (attachInfo != nullptr && offset != nullptr) {
        // The position is in bytes and the scripts count 32-bit words: after update's leading
        // word, position 4 gives 1.
        offset->writeUint32(static_cast<uint32_t>(attachInfo->getCurPos() / 4));
    }
    return attachInfo;
}

se::Object *MiddlewareManager::getVBTypedArray(int format, int index) const {
    return typedArrayOf(findArray(format, index, true));
}

se::Object *MiddlewareManager::getIBTypedArray(int format, int index) const {
    return typedArrayOf(findArray(format, index, false));
}

std::size_t MiddlewareManager::getVBTypedArrayLength(int format, int64_t index) const {
    IOTypedArray *array = findArray(format, index, true);
    return array ? array->getCurPos() : 0;
}

std::size_t MiddlewareManager::getIBTypedArrayLength(int format, int64_t index) const {
    IOTypedArray *array = findArray(format, index, false);
    return array ? array->getCurPos() : 0;
}

} // namespace qz::middleware
