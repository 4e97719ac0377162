/*
 * Defines the interface through which command buffers are submitted; a backend subclass implements
 * submission, setup and teardown.
 */
#pragma once

#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class CommandBuffer;

class Queue : public RefCounted, public GFXObject {
public:
    Queue();
    ~Queue() override;

    void initialize(const QueueInfo &info);
    void destroy();

    virtual void submit(CommandBuffer *const *cmdBuffs, uint32_t count) = 0;
    // Forwards to the pointer overload; an empty vector gives count 0 and possibly a null pointer,
    // so implementations must not read the array then.
    void submit(const std::vector<CommandBuffer *> &cmdBuffs) {
        submit(cmdBuffs.data(), static_cast<uint32_t>(cmdBuffs.size()));
    }

    QueueType getType() const { return _type; }

protected:
    virtual void doInit(const QueueInfo &info) = 0;
    virtual void doDestroy() = 0;

    QueueType _type{QueueType::GRAPHICS};
};

} // namespace qz::gfx
