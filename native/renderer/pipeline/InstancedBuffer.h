#pragma once

// The per-pass buffers of instanced draws: one vertex buffer and input assembler per instanced block, made for a
// pass by the classic pipeline's instancing queue. Main thread only.

#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/InputAssembler.h"

namespace qz::scene {
class Pass;
} // namespace qz::scene

namespace qz::pipeline {

class InstancedBuffer : public RefCounted {
public:
    struct Block {
        IntrusivePtr<gfx::Buffer> vertexBuffer;
        IntrusivePtr<gfx::InputAssembler> inputAssembler;
    };

    explicit InstancedBuffer(const scene::Pass *pass) : _pass(pass) {}
    ~InstancedBuffer() override = default;

    // Destroys every block's vertex buffer and input assembler and forgets the blocks.
    void destroy() {
        for (Block &block : _blocks) {
            if (block.vertexBuffer) block.vertexBuffer->destroy();
            if (block.inputAssembler) block.inputAssembler->destroy();
        }
        _blocks.clear();
    }

    const scene::Pass *getPass() const { return _pass; }
    std::vector<Block> &getBlocks() { return _blocks; }

private:
    const scene::Pass *_pass;
    std::vector<Block> _blocks;
};

} // namespace qz::pipeline
