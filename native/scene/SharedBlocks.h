#pragma once

// Small uniform blocks of many models as ranges of a few shared uniform buffers. Each block is a buffer view of its
// range: it reads and writes its own bytes as a buffer of its own would, while the device keeps one buffer (one host
// copy, one GL object) for a page of blocks in place of one per block. A root hands out blocks of its device only;
// an open root keeps its pages, a closed root's pages live while one of their blocks is held. Main thread only.

#include <cstdint>

namespace qz {
class Root;
namespace gfx {
class Buffer;
class Device;
} // namespace gfx
} // namespace qz

namespace qz::scene {

// A view of a free range of `size` bytes in a page of `root`'s device, or null without a root or a device. The
// range is aligned for a uniform-buffer binding; its bytes are undefined until written.
gfx::Buffer *takeSharedBlock(Root *root, uint32_t size);

// Gives back the range of a view from takeSharedBlock: the view is destroyed (it writes nothing more, even through
// a reference kept elsewhere) and its range goes to a later block. False, doing nothing, for any other buffer.
bool giveSharedBlock(gfx::Buffer *view);

// The root's pages hand out no more blocks; the blocks already out keep their pages.
void closeSharedBlocks(const Root *root);

} // namespace qz::scene
