/*
 * Declares a render pass's textures to the frame graph while the pass is recorded. The passes
 * share textures through the builder's table of names: a handle is looked up there or created,
 * declared as read or written, and the handle that comes back is stored again, so that a later
 * lookup of the name continues from this use.
 */
#include "renderer/pipeline/StageTargets.h"

namespace qz::pipeline {

namespace {

// The camera's clear flags that choose the colour target's load.
constexpr uint32_t kClearColor = 1;
constexpr uint32_t kClearSkybox = 8;

} // namespace

framegraph::PassAttachmentDesc attachmentDesc(framegraph::AttachmentUsage usage, gfx::LoadOp loadOp,
                                              gfx::AccessFlagBit access) {
    framegraph::PassAttachmentDesc desc;
    desc.usage = usage;
    desc.loadOp = loadOp;
    desc.beginAccesses = desc.endAccesses = access;
    return desc;
}

// Colour wins over the sky box: flags 9 give CLEAR, 8 alone DISCARD, and 0 LOAD, which keeps what
// was drawn before.
gfx::LoadOp colorLoadOp(uint32_t clearFlags) {
    if ((clearFlags & kClearColor) != 0) return gfx::LoadOp::CLEAR;
    return (clearFlags & kClearSkybox) != 0 ? gfx::LoadOp::DISCARD : gfx::LoadOp::LOAD;
}

// Looks up `from` but stores under `name`, so the two may differ; `desc` counts only when the
// lookup finds nothing.
TextureHandle readInput(framegraph::PassRecordBuilder &builder, const framegraph::NameHandle &from,
                        const framegraph::NameHandle &name, const gfx::TextureInfo &desc) {
    TextureHandle input(builder.readFromTable(from));
    if (!input.isValid()) input = builder.create<framegraph::Texture>(name, desc);
    input = builder.read(input);
    builder.writeToTable(name, input.handle);
    return input;
}

TextureHandle writeOutput(framegraph::PassRecordBuilder &builder, const framegraph::NameHandle &name,
                          const gfx::TextureInfo &desc, const framegraph::PassAttachmentDesc &attachment,
                          bool clearWhenMade) {
    TextureHandle output(builder.readFromTable(name));
    if (output.isValid()) {
        output = builder.writeAttachment(output, attachment);
    } else {
        // A copy, since the caller's attachment is const. A texture just made holds no earlier
        // drawing for LOAD to keep.
        framegraph::PassAttachmentDesc made = attachment;
        if (clearWhenMade) made.loadOp = gfx::LoadOp::CLEAR;
        output = builder.writeAttachment(builder.create<framegraph::Texture>(name, desc), made);
    }
    builder.writeToTable(name, output.handle);
    return output;
}

// Skips the lookup: a handle already under `name` is replaced for later lookups.
TextureHandle writeNew(framegraph::PassRecordBuilder &builder, const framegraph::NameHandle &name,
                       const gfx::TextureInfo &desc, const framegraph::PassAttachmentDesc &attachment) {
    TextureHandle output = builder.writeAttachment(builder.create<framegraph::Texture>(name, desc), attachment);
    builder.writeToTable(name, output.handle);
    return output;
}

} // namespace qz::pipeline
