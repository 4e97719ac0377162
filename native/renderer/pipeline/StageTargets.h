#pragma once

#include <cstdint>

#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-device/Records.h"

namespace qz::pipeline {

using TextureHandle = framegraph::TypedHandle<framegraph::Texture>;

// The textures a stage's pass reads and renders into, found in the frame graph's table by name.

// A 2D texture of `usage` and `format`, `width` by `height`.
inline gfx::TextureInfo targetInfo(gfx::TextureUsageBit usage, gfx::Format format, uint32_t width, uint32_t height) {
    return gfx::TextureInfo{gfx::TextureType::TEX2D, usage, format, width, height};
}

// A depth-stencil target nothing samples, `width` by `height`.
inline gfx::TextureInfo depthTarget(uint32_t width, uint32_t height) {
    return targetInfo(gfx::TextureUsageBit::DEPTH_STENCIL_ATTACHMENT, gfx::Format::DEPTH_STENCIL, width, height);
}

// An attachment of `usage` loaded by `loadOp`, in the `access` state before and after the pass.
framegraph::PassAttachmentDesc attachmentDesc(framegraph::AttachmentUsage usage, gfx::LoadOp loadOp,
                                              gfx::AccessFlagBit access);

// A depth-stencil attachment loaded by `loadOp` that the pass writes.
inline framegraph::PassAttachmentDesc depthAttachment(gfx::LoadOp loadOp) {
    return attachmentDesc(framegraph::AttachmentUsage::DEPTH_STENCIL, loadOp,
                          gfx::AccessFlagBit::DEPTH_STENCIL_ATTACHMENT_WRITE);
}

// How a camera's colour target is loaded under its clear flags: cleared, left undefined where the skybox covers it,
// or kept.
gfx::LoadOp colorLoadOp(uint32_t clearFlags);

// The texture the table names `from`, read by the pass and entered under `name`; one made at `desc` under `name`
// where the table has none.
TextureHandle readInput(framegraph::PassRecordBuilder &builder, const framegraph::NameHandle &from,
                        const framegraph::NameHandle &name, const gfx::TextureInfo &desc);
inline TextureHandle readInput(framegraph::PassRecordBuilder &builder, const framegraph::NameHandle &name,
                               const gfx::TextureInfo &desc) {
    return readInput(builder, name, name, desc);
}

// The texture the table names, written as `attachment` and entered again under `name`; one made at `desc` where the
// table has none, which `clearWhenMade` clears first (a load would read nothing there).
TextureHandle writeOutput(framegraph::PassRecordBuilder &builder, const framegraph::NameHandle &name,
                          const gfx::TextureInfo &desc, const framegraph::PassAttachmentDesc &attachment,
                          bool clearWhenMade = false);

// A texture made at `desc` under `name`, written as `attachment` and entered in the table.
TextureHandle writeNew(framegraph::PassRecordBuilder &builder, const framegraph::NameHandle &name,
                       const gfx::TextureInfo &desc, const framegraph::PassAttachmentDesc &attachment);

} // namespace qz::pipeline
