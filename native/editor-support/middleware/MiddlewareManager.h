#pragma once

// The meeting point of the animation players and the 2D renderer. Each frame the scripts call update, which
// advances every registered player, and render, which has every player write its pose into the shared mesh buffer
// of its vertex format, uploads the buffers into their typed arrays and hands their 2D mesh buffers to the
// batcher (accessor id 0xFFFF for the two-colour format, 0xFFFE for the others). Players join and leave through a
// pending list applied at the next frame step, never during a walk, so a player may add or remove players (itself
// included) from its own update or render. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor-support/middleware/MeshBuffer.h"
#include "editor-support/middleware/SharedBufferManager.h"
#include "editor-support/middleware/SharedInstance.h"

namespace qz::middleware {

// A frame-driven animation player.
class IMiddleware {
public:
    virtual ~IMiddleware() = default;
    virtual void update(float dt) = 0;
    virtual void render(float dt) = 0;
};

// The global manager is the shared instance (getInstance).
class MiddlewareManager : public SharedInstance<MiddlewareManager> {
public:
    static constexpr uint16_t kTwoColorAccessorId = 0xFFFF;
    static constexpr uint16_t kSingleColorAccessorId = 0xFFFE;

    // Destroys the global manager when there is one, telling the forget callback first; the next getInstance makes
    // a new one.
    static void destroyInstance();
    // 1 on the first call of the process, then 2 ... 255, 0, 1 ...
    static uint8_t generateModuleID();

    // Told of the addresses of objects that native code is about to delete while others may show them (the
    // scripts' views): the global manager at destroyInstance, and every manager's two shared buffer managers.
    // One observer per process.
    using ForgetCallback = void (*)(void *native);
    static void setForgetCallback(ForgetCallback callback) { s_forget = callback; }

    MiddlewareManager();
    ~MiddlewareManager();
    MiddlewareManager(const MiddlewareManager &) = delete;
    MiddlewareManager &operator=(const MiddlewareManager &) = delete;

    void update(float dt);
    void render(float dt);

    // Queued for the next frame step.
    void addToUpdateList(IMiddleware *object) { _operateCache.emplace_back(object, true); }
    void removeFromUpdateList(IMiddleware *object) { _operateCache.emplace_back(object, false); }
    // The same, under the names the script bindings of the players use.
    void addUpdatable(IMiddleware *object) { addToUpdateList(object); }
    void removeUpdatable(IMiddleware *object) { removeFromUpdateList(object); }

    // The format's mesh buffer, made on first request; getBufferCount makes it too.
    MeshBuffer *getMeshBuffer(int format);
    int getBufferCount(int format);
    // Never make a mesh buffer: null or 0 for a format without one or an index past its segments.
    se::Object *getVBTypedArray(int format, int index) const;
    se::Object *getIBTypedArray(int format, int index) const;
    std::size_t getVBTypedArrayLength(int format, int64_t index) const;
    std::size_t getIBTypedArrayLength(int format, int64_t index) const;

    SharedBufferManager *getRenderInfoMgr() const { return _renderInfo.get(); }
    SharedBufferManager *getAttachInfoMgr() const { return _attachInfo.get(); }
    // The buffer the players write their bone matrices to for the scripts' attached nodes, where a player's frame
    // of them starts now: the word it starts at is written to the player's `offset` array (where it has one). Null
    // without an attach buffer, and nothing is written.
    IOTypedArray *markAttachStart(IOTypedArray *offset) const;

    // The players now in the frame cycle, in order.
    const std::vector<IMiddleware *> &getUpdateList() const { return _updateList; }

private:
    MeshBuffer *findMeshBuffer(int format) const;
    IOTypedArray *findArray(int format, int64_t index, bool vertices) const;
    void applyPending(bool removalsOnly);

    std::vector<IMiddleware *> _updateList;
    std::vector<std::pair<IMiddleware *, bool>> _operateCache;
    std::unordered_map<int, MeshBuffer *> _meshBuffers;
    std::unique_ptr<SharedBufferManager> _renderInfo;
    std::unique_ptr<SharedBufferManager> _attachInfo;

    static inline uint8_t s_moduleId = 0;
    static inline ForgetCallback s_forget = nullptr;
};

} // namespace qz::middleware
