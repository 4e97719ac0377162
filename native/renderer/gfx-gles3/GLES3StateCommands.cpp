/*
 * Brings the GL context to the state a pipeline, its descriptor sets and its input assembler ask
 * for, comparing wanted values with the device's state cache and calling GL where they differ. The
 * cache has to mirror the context: a GL change that is not recorded there makes a later comparison
 * skip a call that is needed. Binding runs in a fixed order of pipeline, descriptors, vertex array
 * and dynamic states, since uniform uploads need the program to be current and dynamic values
 * override the pipeline's. Vertex arrays are shared between input assemblers of equal layout and
 * counted by users, so the release and purge functions undo what binding built up.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/Log.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Mappings.h"
#include "renderer/gfx-gles3/GLES3Objects.h"
#include "renderer/gfx-gles3/GLES3UniformVectors.h"

namespace qz::gfx {

namespace {

// Exact comparison; NaN on either side counts as a change.
bool differs(float a, float b) { return !(a == b); }

// One differing channel is enough. A colour holding NaN differs from itself, so it is sent again
// at each comparison, while 0.0 and -0.0 count as equal.
bool differs(const Color &a, const Color &b) {
    return differs(a.x, b.x) || differs(a.y, b.y) || differs(a.z, b.z) || differs(a.w, b.w);
}

// One face's stencil values as a plain copy, so that front and back can go through the same
// comparison code. The field order matters: load() fills it by position.
struct StencilFaceState {
    uint32_t test;
    ComparisonFunc func;
    uint32_t readMask, writeMask;
    StencilOp fail, zFail, pass;
    uint32_t ref;
};

// Where one face's stencil state lies in the record.
struct StencilFaceFields {
    // Pointers to members, not values: applied to a record with d.*f.test they select the front or
    // the back field of that record.
    uint32_t DepthStencilState::*test;
    ComparisonFunc DepthStencilState::*func;
    uint32_t DepthStencilState::*readMask;
    uint32_t DepthStencilState::*writeMask;
    StencilOp DepthStencilState::*fail;
    StencilOp DepthStencilState::*zFail;
    StencilOp DepthStencilState::*pass;
    uint32_t DepthStencilState::*ref;
};

using DSS = DepthStencilState;
// The order must follow the declaration of StencilFaceFields. Several members share a type, so
// swapping two of them, such as the read and write masks, would still compile and silently mix up
// the state.
constexpr StencilFaceFields kFrontFields{&DSS::stencilTestFront,      &DSS::stencilFuncFront,    &DSS::stencilReadMaskFront,
                                         &DSS::stencilWriteMaskFront, &DSS::stencilFailOpFront,  &DSS::stencilZFailOpFront,
                                         &DSS::stencilPassOpFront,    &DSS::stencilRefFront};
constexpr StencilFaceFields kBackFields{&DSS::stencilTestBack,      &DSS::stencilFuncBack,   &DSS::stencilReadMaskBack,
                                        &DSS::stencilWriteMaskBack, &DSS::stencilFailOpBack, &DSS::stencilZFailOpBack,
                                        &DSS::stencilPassOpBack,    &DSS::stencilRefBack};

// Any value other than GL_FRONT selects the back fields, so callers pass one face at a time and
// not GL_FRONT_AND_BACK.
const StencilFaceFields &fieldsOf(GLenum face) { return face == GL_FRONT ? kFrontFields : kBackFields; }

// Reads the eight fields of one face by position, in the order StencilFaceState declares them.
StencilFaceState load(const DepthStencilState &d, GLenum face) {
    const StencilFaceFields &f = fieldsOf(face);
    return {d.*f.test, d.*f.func, d.*f.readMask, d.*f.writeMask, d.*f.fail, d.*f.zFail, d.*f.pass, d.*f.ref};
}
// Counterpart of load(): writes one face's fields and leaves the other face and the depth fields
// of the record alone.
void store(DepthStencilState &d, GLenum face, const StencilFaceState &s) {
    const StencilFaceFields &f = fieldsOf(face);
    d.*f.test = s.test;
    d.*f.func = s.func;
    d.*f.readMask = s.readMask;
    d.*f.writeMask = s.writeMask;
    d.*f.fail = s.fail;
    d.*f.zFail = s.zFail;
    d.*f.pass = s.pass;
    d.*f.ref = s.ref;
}

// Works in three groups, because each GL call sets its whole group at once: a changed reference
// alone also resends the function and the read mask. `cached` is a copy of the face's old state;
// it is brought up to date group by group and stored into `cache` at the end.
void bindStencilFace(GLenum face, StencilFaceState cached, const StencilFaceState &wanted, DepthStencilState &cache) {
    if (cached.func != wanted.func || cached.ref != wanted.ref || cached.readMask != wanted.readMask) {
        glStencilFuncSeparate(face, mapGLComparisonFunc(wanted.func), static_cast<GLint>(wanted.ref), wanted.readMask);
        cached.func = wanted.func;
        cached.ref = wanted.ref;
        cached.readMask = wanted.readMask;
    }
    if (cached.fail != wanted.fail || cached.zFail != wanted.zFail || cached.pass != wanted.pass) {
        glStencilOpSeparate(face, mapGLStencilOp(wanted.fail), mapGLStencilOp(wanted.zFail), mapGLStencilOp(wanted.pass));
        cached.fail = wanted.fail;
        cached.zFail = wanted.zFail;
        cached.pass = wanted.pass;
    }
    if (cached.writeMask != wanted.writeMask) {
        glStencilMaskSeparate(face, wanted.writeMask);
        cached.writeMask = wanted.writeMask;
    }
    // No GL call belongs to this flag here: GL has a single stencil switch, which
    // bindDepthStencilState sets for both faces together.
    cached.test = wanted.test;
    store(cache, face, cached);
}

// Turns a capability on or off.
void setCapability(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// Sets programChanged only when another program really becomes current, and otherwise leaves it as
// the caller set it. A pipeline without a shader keeps the previous program bound and cached.
void bindProgram(GLES3GPUStateCache *cache, const GLES3GPUPipelineState *ps, bool &programChanged) {
    if (ps->gpuShader && ps->gpuShader->glProgram != cache->glProgram) {
        glUseProgram(ps->gpuShader->glProgram);
        cache->counters.programBinds.add();
        cache->glProgram = ps->gpuShader->glProgram;
        programChanged = true;
    }
}

// Applies the fixed raster state of a pipeline. The cached line width and depth bias may come from
// an earlier dynamic state, in which case the difference shows here and the pipeline's own values
// are restored.
void bindRasterizerState(GLES3GPUStateCache *cache, const RasterizerState &wanted) {
    RasterizerState &rs = cache->rs;
    if (rs.cullMode != wanted.cullMode) {
        switch (wanted.cullMode) {
            case CullMode::NONE:
                // Culling has its own enabled flag beside the cached mode, because GL keeps the
                // switch and the face apart. Going from FRONT to BACK calls only glCullFace; going
                // from NONE to BACK enables culling first and then sets the face.
                if (cache->isCullFaceEnabled) glDisable(GL_CULL_FACE);
                cache->isCullFaceEnabled = false;
                break;
            case CullMode::FRONT:
            case CullMode::BACK:
                if (!cache->isCullFaceEnabled) {
                    glEnable(GL_CULL_FACE);
                    cache->isCullFaceEnabled = true;
                }
                glCullFace(wanted.cullMode == CullMode::FRONT ? GL_FRONT : GL_BACK);
                break;
            default: break;
        }
        rs.cullMode = wanted.cullMode;
    }
    if (rs.isFrontFaceCCW != wanted.isFrontFaceCCW) {
        glFrontFace(wanted.isFrontFaceCCW ? GL_CCW : GL_CW);
        rs.isFrontFaceCCW = wanted.isFrontFaceCCW;
    }
    // glPolygonOffset takes both values at once, so a change in either one sends the pair.
    if (differs(rs.depthBias, wanted.depthBias) || differs(rs.depthBiasSlop, wanted.depthBiasSlop)) {
        glPolygonOffset(wanted.depthBias, wanted.depthBiasSlop);
        rs.depthBias = wanted.depthBias;
        rs.depthBiasSlop = wanted.depthBiasSlop;
    }
    if (differs(rs.lineWidth, wanted.lineWidth)) {
        glLineWidth(wanted.lineWidth);
        rs.lineWidth = wanted.lineWidth;
    }
}

// Without a depth-stencil attachment in the pass, depth and stencil tests stay off whatever the state asks.
void bindDepthStencilState(GLES3GPUStateCache *cache, const DepthStencilState &wanted) {
    DepthStencilState &dss = cache->dss;
    // The cache stores the effective value, not the wanted one. With depthTest 1 and no
    // attachment, 0 is applied and cached; when this next runs in a pass that has the attachment,
    // 1 differs from 0 and the test is enabled.
    const uint32_t depthTest = cache->passHasDepthStencil ? wanted.depthTest : 0U;
    if (dss.depthTest != depthTest) {
        setCapability(GL_DEPTH_TEST, depthTest != 0);
        dss.depthTest = depthTest;
    }
    if (dss.depthWrite != wanted.depthWrite) {
        glDepthMask(wanted.depthWrite != 0 ? GL_TRUE : GL_FALSE);
        dss.depthWrite = wanted.depthWrite;
    }
    if (dss.depthFunc != wanted.depthFunc) {
        glDepthFunc(mapGLComparisonFunc(wanted.depthFunc));
        dss.depthFunc = wanted.depthFunc;
    }
    // GL has one stencil switch for both faces, so a test on either face turns it on.
    const bool stencil = cache->passHasDepthStencil && (wanted.stencilTestFront || wanted.stencilTestBack);
    if (stencil != cache->isStencilTestActive) {
        setCapability(GL_STENCIL_TEST, stencil);
        cache->isStencilTestActive = stencil;
    }
    // Functions, operations and masks are kept in step even while the stencil test is off, so
    // enabling it later needs no catching up. load() takes a copy of the cached face before
    // bindStencilFace writes back into the same record.
    for (GLenum face : {GL_FRONT, GL_BACK}) bindStencilFace(face, load(dss, face), load(wanted, face), dss);
}

// GLES3 blends every colour attachment alike: the first target stands for all.
void bindBlendTarget(BlendTarget &cached, const BlendTarget &target) {
    if (cached.blend != target.blend) {
        setCapability(GL_BLEND, target.blend != 0);
        cached.blend = target.blend;
    }
    // Colour and alpha equations travel in one call, as do the four factors below, so each group
    // is compared and cached as a whole.
    if (cached.blendEq != target.blendEq || cached.blendAlphaEq != target.blendAlphaEq) {
        glBlendEquationSeparate(mapGLBlendOp(target.blendEq), mapGLBlendOp(target.blendAlphaEq));
        cached.blendEq = target.blendEq;
        cached.blendAlphaEq = target.blendAlphaEq;
    }
    if (cached.blendSrc != target.blendSrc || cached.blendDst != target.blendDst ||
        cached.blendSrcAlpha != target.blendSrcAlpha || cached.blendDstAlpha != target.blendDstAlpha) {
        glBlendFuncSeparate(mapGLBlendFactor(target.blendSrc), mapGLBlendFactor(target.blendDst),
                            mapGLBlendFactor(target.blendSrcAlpha), mapGLBlendFactor(target.blendDstAlpha));
        cached.blendSrc = target.blendSrc;
        cached.blendDst = target.blendDst;
        cached.blendSrcAlpha = target.blendSrcAlpha;
        cached.blendDstAlpha = target.blendDstAlpha;
    }
    if (cached.blendColorMask != target.blendColorMask) {
        // The bits 0x1, 0x2, 0x4 and 0x8 stand for red, green, blue and alpha. A mask of 0x7
        // therefore writes the colour and leaves the alpha in the target unchanged.
        const auto m = static_cast<uint32_t>(target.blendColorMask);
        glColorMask((m & 0x1) ? GL_TRUE : GL_FALSE, (m & 0x2) ? GL_TRUE : GL_FALSE, (m & 0x4) ? GL_TRUE : GL_FALSE,
                    (m & 0x8) ? GL_TRUE : GL_FALSE);
        cached.blendColorMask = target.blendColorMask;
    }
}

// Alpha to coverage and the blend colour belong to the whole state, the rest to a target. A state
// without targets leaves the blending set before in place.
void bindBlendState(GLES3GPUStateCache *cache, const BlendState &wanted) {
    BlendState &bs = cache->bs;
    if (bs.isA2C != wanted.isA2C) {
        setCapability(GL_SAMPLE_ALPHA_TO_COVERAGE, wanted.isA2C != 0);
        bs.isA2C = wanted.isA2C;
    }
    if (differs(bs.blendColor, wanted.blendColor)) {
        const Color &c = wanted.blendColor;
        glBlendColor(c.x, c.y, c.z, c.w);
        bs.blendColor = c;
    }
    if (wanted.targets.empty()) return;
    // The cache needs only one slot, as only the first target is bound. On first use the wanted
    // target is compared with a default BlendTarget.
    if (bs.targets.empty()) bs.targets.resize(1);
    bindBlendTarget(bs.targets[0], wanted.targets[0]);
}

// Records the pipeline as current, which lets gles3BindStates skip all of this while the same one
// stays bound. The program goes first; whether it changed is handed back, because the vertex array
// depends on it.
void bindPipelineState(GLES3GPUStateCache *cache, GLES3GPUPipelineState *ps, bool &programChanged) {
    cache->gpuPipelineState = ps;
    cache->glPrimitive = ps->glPrimitive;
    bindProgram(cache, ps, programChanged);
    bindRasterizerState(cache, ps->rs);
    bindDepthStencilState(cache, ps->dss);
    bindBlendState(cache, ps->bs);
}

// The first descriptor of (set, binding), or null when the set is not given or the binding is not in its layout.
QZ_GLES3_DRAW_PATH
GLES3GPUDescriptor *descriptorOf(GLES3GPUDescriptorSet *const *sets, uint32_t setCount, uint32_t set, uint32_t binding,
                                 uint32_t element) {
    // A missing set or binding is no error here: callers take null as a sign to leave the slot as
    // it is.
    if (set >= setCount || !sets[set]) return nullptr;
    GLES3GPUDescriptorSet *ds = sets[set];
    if (!ds->descriptorIndices || binding >= ds->descriptorIndices->size()) return nullptr;
    // The table gives the position of a binding's first descriptor, and array elements follow it.
    // With indices {0, 1, 4}, binding 1 and element 2 give descriptor 3.
    const uint32_t index = (*ds->descriptorIndices)[binding] + element;
    return index < ds->gpuDescriptors.size() ? &ds->gpuDescriptors[index] : nullptr;
}

// Gives the program's vector array `length` bytes of the buffer from `offset`, zeros after them. The bytes come
// from the buffer's host copy (`contents`, of the GL buffer of that serial); a buffer without one (a storage
// buffer too) is read back through a mapping.
QZ_GLES3_DRAW_PATH
void sendVectors(GLES3GPUStateCache *cache, GLES3GPUUniformBuffer &entry, const GLES3GPUBuffer *buffer,
                 const std::shared_ptr<GLES3GPUBufferContents> &contents, uint64_t serial, uint32_t offset,
                 uint32_t length) {
    // A vector is four floats, hence 16 bytes. The local array holds kGLES3MaxUniformVectors of
    // them, so entry.vectors must not exceed that number.
    const uint32_t wanted = entry.vectors * 16;
    // Zeroed only when the host copy does not hold the whole range: most draws send it as it is.
    float padded[kGLES3MaxUniformVectors * 4];
    const float *values = padded;
    const size_t stored = contents ? contents->bytes.size() : 0;
    // The comparison comes first because both sizes are unsigned and the subtraction would wrap.
    // With 100 bytes stored, offset 64 and length 64, 36 bytes are held; the other 28 of a 64-byte
    // block go out as zeros.
    const size_t held = stored > offset ? std::min<size_t>(stored - offset, length) : 0;
    const bool whole = contents && held == wanted;
    if (whole) {
        values = reinterpret_cast<const float *>(contents->bytes.data() + offset);
    } else {
        std::memset(padded, 0, wanted);
    }
    if (contents) {
        if (!whole && held) std::memcpy(padded, contents->bytes.data() + offset, held);
    } else if (buffer && buffer->glBuffer && length) {
        // Mapping needs the buffer on the generic binding point. It stays bound there afterwards,
        // so the cache has to record it for later binds.
        if (cache->glUniformBuffer != buffer->glBuffer) {
            glBindBuffer(GL_UNIFORM_BUFFER, buffer->glBuffer);
            cache->counters.bufferBinds.add();
            cache->glUniformBuffer = buffer->glBuffer;
        }
        // If the mapping fails, the zeros written above are sent.
        if (const void *mapped = glMapBufferRange(GL_UNIFORM_BUFFER, offset, length, GL_MAP_READ_BIT)) {
            std::memcpy(padded, mapped, length);
            glUnmapBuffer(GL_UNIFORM_BUFFER);
        }
    }
    // The count is in vectors, not in floats or bytes, and the values land in the program that is
    // current at this moment.
    glUniform4fv(entry.glVectors, static_cast<GLsizei>(entry.vectors), values);
    cache->counters.vectorUploads.add();
    cache->counters.vectorBytesUploaded.add(wanted);
    // Remembers what the program now holds. Sharing ownership of the host copy keeps it alive for
    // gles3RefreshVectorBlocks, which compares its version with sentVersion.
    entry.sent = contents;
    entry.sentSerial = contents ? serial : 0; // without a host copy nothing tells the bytes are the same
    entry.sentOffset = offset;
    entry.sentVersion = contents ? contents->version : 0;
    entry.sentLength = length;
}

// Skips the upload when the same buffer, offset and version were sent last. That record lives in
// the shader's entry and not in the state cache, because GL stores uniform values per program and
// they survive a switch to another program. A buffer without a host copy has no version to compare
// and is sent each time.
QZ_GLES3_DRAW_PATH
void bindVectors(GLES3GPUStateCache *cache, GLES3GPUUniformBuffer &entry, const GLES3GPUBuffer *buffer,
                 uint32_t offset) {
    const auto &contents = buffer->contents;
    if (contents && entry.sentSerial == buffer->serial && entry.sentOffset == offset &&
        entry.sentVersion == contents->version) {
        return;
    }
    // A buffer smaller than the block gives only its own size; sendVectors fills the rest with
    // zeros.
    const uint32_t length = std::min(entry.vectors * 16, buffer->info.size);
    sendVectors(cache, entry, buffer, contents, buffer->serial, offset, length);
}

// Walks the shader's blocks, samplers and images, looks up the descriptor for each and binds what
// differs from the cache. Entries without a usable descriptor are skipped, which leaves the
// earlier binding of that slot in place.
QZ_GLES3_DRAW_PATH
void bindDescriptors(GLES3Device *device, GLES3GPUStateCache *cache, GLES3GPUPipelineState *ps,
                     GLES3GPUDescriptorSet *const *sets, uint32_t setCount, const uint32_t *dynamicOffsets,
                     uint32_t dynamicOffsetCount) {
    GLES3GPUShader *shader = ps->gpuShader;
    GLES3GPUPipelineLayout *layout = ps->gpuPipelineLayout;

    for (auto &entry : shader->glBuffers) {
        GLES3GPUDescriptor *d = descriptorOf(sets, setCount, entry.set, entry.binding, 0);
        // A block is reached either through a binding point or through a vector array location;
        // with neither there is nothing to bind.
        if (!d || !d->gpuBuffer || (entry.glBinding == 0xFFFFFFFFu && entry.glVectors < 0)) continue;
        uint32_t offset = d->gpuBuffer->glOffset;
        // A non-negative table entry is an index into dynamicOffsets. With a buffer offset of 512,
        // an index of 3 and dynamicOffsets[3] equal to 256, the block starts at 768.
        if (entry.set < layout->dynamicOffsetIndices.size()) {
            const auto &indices = layout->dynamicOffsetIndices[entry.set];
            if (entry.binding < indices.size() && indices[entry.binding] >= 0 &&
                static_cast<uint32_t>(indices[entry.binding]) < dynamicOffsetCount) {
                offset += dynamicOffsets[indices[entry.binding]];
            }
        }
        if (entry.glVectors >= 0) {
            // glUniform4fv writes to the current program, so without this test the values could
            // end up in another one.
            if (cache->glProgram == shader->glProgram) bindVectors(cache, entry, d->gpuBuffer, offset);
            continue;
        }
        const uint32_t p = entry.glBinding;
        const GLenum target = entry.isStorage ? GL_SHADER_STORAGE_BUFFER : GL_UNIFORM_BUFFER;
        auto &buffers = entry.isStorage ? cache->glBindSSBOs : cache->glBindUBOs;
        auto &offsets = entry.isStorage ? cache->glBindSSBOOffsets : cache->glBindUBOOffsets;
        auto &generic = entry.isStorage ? cache->glShaderStorageBuffer : cache->glUniformBuffer;
        // The cache has one slot per binding point it tracks; a point beyond them is not bound at
        // all.
        if (p >= buffers.size()) continue;
        const uint32_t glBuffer = gles3BufferObject(device, d->gpuBuffer);
        if (buffers[p] != glBuffer || offsets[p] != offset) {
            // Offset zero binds the whole buffer object, any other offset a range of the buffer's
            // size.
            if (offset) {
                glBindBufferRange(target, p, glBuffer, offset, d->gpuBuffer->info.size);
            } else {
                glBindBufferBase(target, p, glBuffer);
            }
            cache->counters.bufferBinds.add();
            buffers[p] = glBuffer;
            offsets[p] = offset;
            // Both indexed bind calls also change the generic binding point of the target. Without
            // this line sendVectors could believe another buffer is still bound there and map the
            // wrong one.
            generic = glBuffer;
        }
    }

    for (const auto &entry : shader->glSamplerTextures) {
        for (uint32_t j = 0; j < entry.units.size(); ++j) {
            const uint32_t u = entry.units[j];
            GLES3GPUDescriptor *d = descriptorOf(sets, setCount, entry.set, entry.binding, j);
            if (!d || u >= cache->glTextures.size()) continue;
            GLES3GPUSampler *sampler = d->gpuSampler;
            // A descriptor without a sampler gets the device's sampler for a default SamplerInfo.
            if (!sampler) sampler = static_cast<GLES3Sampler *>(device->getSampler(SamplerInfo{}))->gpuSampler();
            GLES3GPUTextureView *view = d->gpuTextureView;
            if (!view || !view->gpuTexture || view->gpuTexture->size == 0) continue;
            if (cache->glTextures[u] != view->gpuTexture->glTexture) {
                // glBindTexture acts on the active unit, so the unit is switched first, and only
                // when a texture really has to be bound. glBindSampler below names its unit itself
                // and needs no switch.
                if (cache->texUnit != u) {
                    glActiveTexture(GL_TEXTURE0 + u);
                    cache->texUnit = u;
                }
                glBindTexture(view->glTarget, view->gpuTexture->glTexture);
                cache->counters.textureBinds.add();
                cache->glTextures[u] = view->gpuTexture->glTexture;
            }
            // GL keeps the LOD limits in the sampler object, while here they come from the view,
            // so one sampler has a GL object per level range. Base level 2 with 3 levels gives 2 *
            // 65536 + 5 = 131077, read back below as minimum LOD 2 and maximum LOD 5.
            const uint32_t key = (view->info.baseLevel % 65536) * 65536 + ((view->info.baseLevel + view->info.levelCount) % 65536);
            uint32_t &glSampler = sampler->glSamplers[key];
            // Zero marks a range with no GL object yet. glSampler is a reference into the
            // sampler's table, so the new name is stored there and found by later draws.
            if (glSampler == 0) {
                glGenSamplers(1, &glSampler);
                glSamplerParameteri(glSampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(sampler->glMinFilter));
                glSamplerParameteri(glSampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(sampler->glMagFilter));
                glSamplerParameteri(glSampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(sampler->glWrapS));
                glSamplerParameteri(glSampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(sampler->glWrapT));
                glSamplerParameteri(glSampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(sampler->glWrapR));
                glSamplerParameterf(glSampler, GL_TEXTURE_MIN_LOD, static_cast<float>(key >> 16));
                glSamplerParameterf(glSampler, GL_TEXTURE_MAX_LOD, static_cast<float>(key & 0xFFFF));
            }
            if (cache->glSamplers[u] != glSampler) {
                glBindSampler(u, glSampler);
                cache->counters.textureBinds.add();
                cache->glSamplers[u] = glSampler;
            }
        }
    }

    for (const auto &entry : shader->glImages) {
        for (uint32_t j = 0; j < entry.units.size(); ++j) {
            const uint32_t u = entry.units[j];
            GLES3GPUDescriptor *d = descriptorOf(sets, setCount, entry.set, entry.binding, j);
            if (!d || !d->gpuTextureView || !d->gpuTextureView->gpuTexture || d->gpuTextureView->gpuTexture->size == 0) {
                continue;
            }
            if (u >= cache->glImages.size()) continue;
            GLES3GPUTexture *t = d->gpuTextureView->gpuTexture;
            if (cache->glImages[u] != t->glTexture) {
                // Binds level 0 as a layered image, for which GL ignores the layer argument.
                glBindImageTexture(u, t->glTexture, 0, GL_TRUE, 0, entry.glMemoryAccess, t->glInternalFormat);
                cache->glImages[u] = t->glTexture;
            }
        }
    }
}

// Appends the raw bytes of the program and the thread to the layout key. That tail has a fixed
// length, so different parts cannot run together into an equal key. Binding and release must build
// the key alike, or a shared entry is never found again.
std::string sharedVertexArrayKey(const GLES3GPUInputAssembler *ia, uint32_t glProgram, uint64_t thread) {
    std::string key = ia->layout->key;
    key.append(reinterpret_cast<const char *>(&glProgram), sizeof glProgram);
    key.append(reinterpret_cast<const char *>(&thread), sizeof thread);
    return key;
}

// Builds a vertex array of the input assembler's layout for the program's attribute locations.
uint32_t buildVertexArray(GLES3GPUStateCache *cache, const GLES3GPUShader *shader, const GLES3GPUInputAssembler *ia) {
    uint32_t vao = 0;
    glGenVertexArrays(1, &vao);
    // Attribute setup and the index buffer binding are recorded in the vertex array bound here.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (const auto &input : shader->glInputs) {
        const GLES3GPUAttribute *attribute = nullptr;
        for (const auto &a : ia->layout->glAttribs) {
            if (a.name == input.name) {
                attribute = &a;
                break;
            }
        }
        // An input that the layout does not supply keeps its array disabled, and the shader then
        // reads GL's constant value for that location.
        if (!attribute || input.glLoc < 0) continue;
        glBindBuffer(GL_ARRAY_BUFFER, attribute->glBuffer);
        // A matrix takes one location per column. At offset 32, with 4 components of 16 bytes, the
        // columns are read from 32, 48, 64 and 80 at consecutive locations.
        for (uint32_t c = 0; c < attribute->componentCount; ++c) {
            const auto location = static_cast<GLuint>(input.glLoc) + c;
            glEnableVertexAttribArray(location);
            if (location < cache->glEnabledAttribLocs.size()) cache->glEnabledAttribLocs[location] = true;
            glVertexAttribPointer(location, static_cast<GLint>(attribute->count), attribute->glType,
                                  attribute->isNormalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(attribute->stride),
                                  reinterpret_cast<const void *>(static_cast<uintptr_t>(attribute->offset + c * attribute->size)));
            glVertexAttribDivisor(location, attribute->isInstanced ? 1 : 0);
        }
    }
    if (ia->gpuIndexBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ia->gpuIndexBuffer->glBuffer);
    // The vertex array must be unbound before the index buffer: with it still bound, binding 0 to
    // GL_ELEMENT_ARRAY_BUFFER would remove the index buffer from it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The new array is returned unbound; the zero cached here makes bindVertexArray see a
    // difference and bind it.
    cache->glVAO = 0;
    cache->glArrayBuffer = 0;
    cache->glElementArrayBuffer = 0;
    return vao;
}

// The input assembler's vertex array for the program on this thread: its own entry, else the one another input
// assembler of the same layout made, else a new one.
uint32_t vertexArrayOf(GLES3Device *device, GLES3GPUStateCache *cache, GLES3GPUShader *shader,
                       GLES3GPUInputAssembler *ia, uint64_t thread) {
    // Release gets the thread back by applying the program again: program 5 and thread 0x1000 give
    // 0x1005, and 0x1005 ^ 5 is 0x1000.
    const uint64_t key = static_cast<uint64_t>(shader->glProgram) ^ thread;
    auto own = ia->glVAOs.find(key);
    if (own != ia->glVAOs.end()) return own->second;
    GLES3GPUSharedVertexArray &shared = device->sharedVertexArrays()[sharedVertexArrayKey(ia, shader->glProgram, thread)];
    if (shared.glVAO == 0) shared.glVAO = buildVertexArray(cache, shader, ia);
    // Counted once per entry in the input assembler's own table, since later lookups return early
    // above. Each release of an entry takes one off again.
    ++shared.users;
    ia->glVAOs[key] = shared.glVAO;
    ia->glVAOPrograms[key] = shader->glProgram;
    return shared.glVAO;
}

// Remembers the last program, thread and vertex array in the input assembler, so that repeated
// draws need no table lookup or key string. A lastVAO of 0 forces the lookup;
// gles3ReleaseVertexArray relies on that.
void bindVertexArray(GLES3Device *device, GLES3GPUStateCache *cache, GLES3GPUShader *shader,
                     GLES3GPUInputAssembler *ia) {
    cache->gpuInputAssembler = ia;
    const uint64_t thread = device->constants()->currentThread;
    if (ia->lastVAO == 0 || ia->lastProgram != shader->glProgram || ia->lastThread != thread) {
        ia->lastVAO = vertexArrayOf(device, cache, shader, ia, thread);
        ia->lastProgram = shader->glProgram;
        ia->lastThread = thread;
    }
    if (cache->glVAO != ia->lastVAO) {
        glBindVertexArray(ia->lastVAO);
        cache->counters.vertexArrayBinds.add();
        cache->glVAO = ia->lastVAO;
    }
}

// A face's dynamic write mask, where it differs from the cached one.
void bindDynamicWriteMask(DepthStencilState &cached, GLenum face, const DynamicStencilStates &wanted) {
    const StencilFaceFields &f = fieldsOf(face);
    if (cached.*f.writeMask == wanted.writeMask) return;
    glStencilMaskSeparate(face, wanted.writeMask);
    cached.*f.writeMask = wanted.writeMask;
}

// A face's dynamic reference and compare mask, with the face's cached function, where either differs.
void bindDynamicStencilFunc(DepthStencilState &cached, GLenum face, const DynamicStencilStates &wanted) {
    const StencilFaceFields &f = fieldsOf(face);
    if (cached.*f.ref == wanted.reference && cached.*f.readMask == wanted.compareMask) return;
    // GL sets the function together with the reference and mask, so the function is taken from the
    // cache. The pipeline must therefore be bound before, or an older pipeline's function would be
    // used.
    glStencilFuncSeparate(face, mapGLComparisonFunc(cached.*f.func), static_cast<GLint>(wanted.reference),
                          wanted.compareMask);
    cached.*f.ref = wanted.reference;
    cached.*f.readMask = wanted.compareMask;
}

// Applies only the states the pipeline lists as dynamic. They go into the same cache fields as the
// fixed ones: after a dynamic line width of 3, a next pipeline with a width of 1 finds the
// difference and sets it back.
QZ_GLES3_DRAW_PATH
void bindDynamicStates(GLES3GPUStateCache *cache, const GLES3GPUPipelineState *ps, const DynamicStates &d) {
    for (uint32_t bit : ps->dynamicStates) {
        switch (bit) {
            case 0x1:
                if (differs(cache->rs.lineWidth, d.lineWidth)) {
                    cache->rs.lineWidth = d.lineWidth;
                    glLineWidth(d.lineWidth);
                }
                break;
            case 0x2:
                if (differs(cache->rs.depthBias, d.depthBiasConstant) || differs(cache->rs.depthBiasSlop, d.depthBiasSlope)) {
                    glPolygonOffset(d.depthBiasConstant, d.depthBiasSlope);
                    cache->rs.depthBias = d.depthBiasConstant;
                    cache->rs.depthBiasSlop = d.depthBiasSlope;
                }
                break;
            case 0x4:
                if (differs(cache->bs.blendColor, d.blendConstant)) {
                    glBlendColor(d.blendConstant.x, d.blendConstant.y, d.blendConstant.z, d.blendConstant.w);
                    cache->bs.blendColor = d.blendConstant;
                }
                break;
            case 0x10:
                bindDynamicWriteMask(cache->dss, GL_FRONT, d.stencilStatesFront);
                bindDynamicWriteMask(cache->dss, GL_BACK, d.stencilStatesBack);
                break;
            case 0x20:
                bindDynamicStencilFunc(cache->dss, GL_FRONT, d.stencilStatesFront);
                bindDynamicStencilFunc(cache->dss, GL_BACK, d.stencilStatesBack);
                break;
            default: QZ_LOGE_AT_SOURCE("Invalid dynamic states."); break;
        }
    }
}

} // namespace

// Entry point for binding. A null pipeline changes nothing, and a null input assembler leaves the
// vertex array alone.
QZ_GLES3_DRAW_PATH
void gles3BindStates(GLES3Device *device, GLES3GPUPipelineState *ps, GLES3GPUInputAssembler *ia,
                     GLES3GPUDescriptorSet *const *sets, uint32_t setCount, const uint32_t *dynamicOffsets,
                     uint32_t dynamicOffsetCount, const DynamicStates &dynamicStates) {
    if (!ps) return;
    auto *cache = device->stateCache();
    bool programChanged = false;
    if (ps != cache->gpuPipelineState) bindPipelineState(cache, ps, programChanged);
    if (ps->gpuShader && ps->gpuPipelineLayout) {
        bindDescriptors(device, cache, ps, sets, setCount, dynamicOffsets, dynamicOffsetCount);
    }
    // The same input assembler needs another vertex array after a program change, because
    // attribute locations belong to the program.
    if (ia && ps->gpuShader && (programChanged || ia != cache->gpuInputAssembler)) {
        bindVertexArray(device, cache, ps->gpuShader, ia);
    }
    // Runs on each call, even with an unchanged pipeline, since the dynamic values may differ from
    // call to call.
    bindDynamicStates(cache, ps, dynamicStates);
}

// Resends vector blocks of the current program whose host copy has changed since the upload,
// without walking the descriptors again. The stale flag is cleared even on an early return; blocks
// of other programs are caught by the version check in bindVectors when they are next bound.
void gles3RefreshVectorBlocks(GLES3Device *device) {
    auto *cache = device->stateCache();
    cache->vectorsStale = false;
    GLES3GPUPipelineState *ps = cache->gpuPipelineState;
    GLES3GPUShader *shader = ps ? ps->gpuShader : nullptr;
    if (!shader || !shader->hasVectorBlocks || cache->glProgram != shader->glProgram) return;
    for (auto &entry : shader->glBuffers) {
        // Blocks never sent, or sent by reading the buffer back, have no host copy to compare and
        // are passed over.
        if (entry.glVectors < 0 || !entry.sent || entry.sent->version == entry.sentVersion) continue;
        const std::shared_ptr<GLES3GPUBufferContents> contents = entry.sent; // sendVectors replaces entry.sent
        // The buffer may be null here, because sendVectors does not look at it when it is given a
        // host copy.
        sendVectors(cache, entry, nullptr, contents, entry.sentSerial, entry.sentOffset, entry.sentLength);
    }
}

// Drops one entry of the input assembler, where `key` is the one vertexArrayOf formed. The GL
// object is deleted only when its last user goes; an unknown key does nothing.
void gles3ReleaseVertexArray(GLES3Device *device, GLES3GPUInputAssembler *ia, uint64_t key) {
    auto program = ia->glVAOPrograms.find(key);
    auto vao = ia->glVAOs.find(key);
    if (vao != ia->glVAOs.end() && program != ia->glVAOPrograms.end()) {
        auto &table = device->sharedVertexArrays();
        auto shared = table.find(sharedVertexArrayKey(ia, program->second, key ^ program->second));
        if (shared != table.end() && --shared->second.users == 0) {
            auto *cache = device->stateCache();
            // Deleting a bound vertex array makes GL fall back to 0. Unbinding it first and
            // forgetting the input assembler keeps the cache true and makes the next draw look up
            // its array again.
            if (cache->glVAO == shared->second.glVAO) {
                glBindVertexArray(0);
                cache->glVAO = 0;
                cache->gpuInputAssembler = nullptr;
            }
            if (shared->second.glVAO) glDeleteVertexArrays(1, &shared->second.glVAO);
            table.erase(shared);
        }
    }
    if (vao != ia->glVAOs.end()) {
        // Must happen before the erase, which invalidates the iterator. Otherwise bindVertexArray
        // would go on using the released name through its shortcut.
        if (ia->lastVAO == vao->second) ia->lastVAO = 0;
        ia->glVAOs.erase(vao);
    }
    if (program != ia->glVAOPrograms.end()) ia->glVAOPrograms.erase(program);
}

// Releases the vertex arrays that input assemblers hold for one program. GL may give a deleted
// program's name to a new one, which would then find arrays built for the old attribute locations.
void gles3PurgeVertexArrays(GLES3Device *device, uint32_t glProgram) {
    auto *cache = device->stateCache();
    for (const auto &[iaKey, ia] : device->inputAssemblers()) {
        // Keys are gathered first because gles3ReleaseVertexArray erases from the map being
        // walked.
        std::vector<uint64_t> keys;
        for (const auto &[key, program] : ia->glVAOPrograms) {
            if (program == glProgram) keys.push_back(key);
        }
        for (uint64_t key : keys) gles3ReleaseVertexArray(device, ia, key);
        // A vertex array of this program was bound: nothing of it may be taken for current again.
        if (!keys.empty() && cache->gpuInputAssembler == ia) cache->gpuInputAssembler = nullptr;
    }
    // Applies even when no entry was found, so the next draw with an input assembler goes through
    // bindVertexArray again.
    if (cache->glProgram == glProgram) cache->gpuInputAssembler = nullptr;
}

} // namespace qz::gfx
