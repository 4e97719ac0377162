/*
 * Draws a posed Spine skeleton through the middleware buffers. An init method sets up the skeleton
 * and who owns it; render then walks the slots in draw order, and renderSlot takes each through
 * writing, colouring and clipping, choosing a draw, and committing. A RenderPass carries the
 * buffers and the open draw between slots, and the write positions move only at the commit, so a
 * slot given up earlier is simply overwritten by the next. The pose is not advanced here: render
 * uses the world transforms the skeleton holds at that moment.
 */
#include "editor-support/spine-atelio-support/SkeletonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/TextureBase.h"
#include "base/Log.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "editor-support/spine-atelio-support/AttachmentVertices.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine-atelio-support/VertexEffectDelegate.h"
#include "editor-support/spine/Clipping.h"
#include "editor-support/spine/Data.h"
#include "editor-support/spine/Skeleton.h"
#include "editor-support/spine/SkeletonBinary.h"
#include "editor-support/spine/SkeletonJson.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "scene/MaterialInstance.h"
#include "scene/Node.h"

namespace qz {

using middleware::ColorB;
using middleware::IOBuffer;
using middleware::IOTypedArray;
using middleware::MeshBuffer;
using middleware::MiddlewareManager;

namespace {

// These tests match the exact type, not subclasses. An attachment of another kind matches none of
// the three and is passed over by renderSlot and getBoundingBox.
bool isRegion(spine::Attachment *a) { return a->getRTTI().isExactly(spine::RegionAttachment::rtti); }
bool isMesh(spine::Attachment *a) { return a->getRTTI().isExactly(spine::MeshAttachment::rtti); }
bool isClipping(spine::Attachment *a) { return a->getRTTI().isExactly(spine::ClippingAttachment::rtti); }

// Cuts the fraction off, so 127.5 gives 127, and clamps first because casting a float outside the
// range of uint8_t is undefined. NaN fails the first comparison and gives 0.
uint8_t toByte(float value) {
    if (!(value > 0.0F)) return 0;
    if (value >= 255.0F) return 255;
    return static_cast<uint8_t>(value);
}

// The bounding box's scratch buffer, kept by the process.
IOBuffer &boundsScratch() {
    // One buffer serves all renderers, so its content holds only until the next use;
    // getBoundingBox reads each slot's points before it fills the buffer again.
    static IOBuffer buffer(1024);
    return buffer;
}

} // namespace

SkeletonRenderer *SkeletonRenderer::create(const std::string &skeletonDataFile, const std::string &atlasFile,
                                           float scale) {
    auto *renderer = new SkeletonRenderer();
    // The renderer is returned even when the skeleton data could not be read; it then has no
    // skeleton, and its methods test for that.
    renderer->initWithJsonFile(skeletonDataFile, atlasFile, scale);
    return renderer;
}

SkeletonRenderer::SkeletonRenderer() = default;

SkeletonRenderer::SkeletonRenderer(spine::Skeleton *skeleton, bool ownsSkeleton, bool ownsSkeletonData,
                                   bool ownsAtlas) {
    initWithSkeleton(skeleton, ownsSkeleton, ownsSkeletonData, ownsAtlas);
}

SkeletonRenderer::~SkeletonRenderer() {
    _effectDelegate = nullptr;
    // The data is reached through the skeleton, so it has to be deleted while the skeleton still
    // exists.
    if (_ownsSkeletonData && _skeleton) delete _skeleton->getData();
    if (_ownsSkeleton) delete _skeleton;
    _skeleton = nullptr;
    if (_ownsAtlas) delete _atlas;
    _atlas = nullptr;
    delete _attachmentLoader;
    delete _clipper;
    delete _debugBuffer;
    delete _sharedBufferOffset;
    // The entity may still list this renderer's draw infos: they go with it.
    _drawInfos.release(_entity);
    // Only copies made by setSlotTexture belong to the renderer. In the other entries the
    // attachment is the one the slot already had, and the vertices are null.
    for (auto &[slot, entry] : _slotTextures) {
        if (entry.madeCopy) {
            delete entry.attachment;
            delete entry.vertices;
        }
    }
    _slotTextures.clear();
    // Unbinding may delete the entry together with its skeleton data, so it waits until the
    // skeleton built over that data is gone.
    bindData(nullptr);
    MiddlewareManager::getInstance()->removeFromUpdateList(this);
}

void SkeletonRenderer::bindData(SkeletonDataInfo *info) {
    // Retaining before releasing matters when the same entry is bound again: with one user and the
    // entry already released, the count goes 1, 2, 1. The other way round it would reach 0 and the
    // entry would be deleted while still needed.
    if (info) info->retain();
    if (_dataInfo) _dataInfo->release();
    _dataInfo = info;
}

void SkeletonRenderer::initialize() {
    // The helper objects are made once and kept if initialize runs again. The world transforms are
    // computed here as well, so the setup pose can be drawn or measured before anyone else updates
    // the skeleton.
    if (_clipper == nullptr) _clipper = new spine::SkeletonClipping();
    if (_sharedBufferOffset == nullptr) _sharedBufferOffset = new IOTypedArray(se::Object::TypedArrayType::UINT32, 8);
    if (_skeleton == nullptr) return;
    _skeleton->setToSetupPose();
    _skeleton->updateWorldTransform();
}

template <typename Reader>
void SkeletonRenderer::initWithFiles(const std::string &skeletonDataFile, const std::string &atlasFile, float scale) {
    // The order follows the dependencies: the attachment loader looks up regions in the atlas, and
    // the reader creates attachments through the loader.
    _atlas = new spine::Atlas(spine::String(atlasFile.c_str()), Nerova2dTextureLoader::fileLoader(), true);
    _attachmentLoader = new Nerova2dAtlasAttachmentLoader(_atlas);
    Reader reader(_attachmentLoader);
    reader.setScale(scale);
    spine::SkeletonData *data = reader.readSkeletonDataFile(spine::String(skeletonDataFile.c_str()));
    // A failed read leaves the skeleton null, but the ownership flags are set all the same, so the
    // destructor still frees the atlas.
    _skeleton = data ? new spine::Skeleton(data) : nullptr;
    _ownsSkeleton = _ownsSkeletonData = _ownsAtlas = true;
    initialize();
}

void SkeletonRenderer::initWithJsonFile(const std::string &skeletonDataFile, const std::string &atlasFile,
                                        float scale) {
    initWithFiles<spine::SkeletonJson>(skeletonDataFile, atlasFile, scale);
}

void SkeletonRenderer::initWithBinaryFile(const std::string &skeletonDataFile, const std::string &atlasFile,
                                          float scale) {
    initWithFiles<spine::SkeletonBinary>(skeletonDataFile, atlasFile, scale);
}

void SkeletonRenderer::initWithSkeleton(spine::Skeleton *skeleton, bool ownsSkeleton, bool ownsSkeletonData,
                                        bool ownsAtlas) {
    _skeleton = skeleton;
    _ownsSkeleton = ownsSkeleton;
    _ownsSkeletonData = ownsSkeletonData;
    _ownsAtlas = ownsAtlas;
    initialize();
}

void SkeletonRenderer::initWithUUID(const std::string &uuid) {
    SkeletonDataInfo *info = SkeletonDataMgr::getInstance()->findSkeletonDataInfo(uuid);
    // An unknown uuid, or an entry without data, leaves the renderer as it was, with no skeleton
    // made.
    if (info == nullptr || info->data == nullptr) return;
    _ownsSkeleton = true;
    // The data belongs to the registry entry, which is kept alive by the binding below rather than
    // by ownership here.
    _ownsSkeletonData = false;
    _uuid = uuid;
    bindData(info);
    _skeleton = new spine::Skeleton(info->data);
    initialize();
}

void SkeletonRenderer::beginSchedule() { MiddlewareManager::getInstance()->addToUpdateList(this); }

void SkeletonRenderer::stopSchedule() {
    MiddlewareManager::getInstance()->removeFromUpdateList(this);
    if (_entity) _entity->clearDynamicRenderDrawInfos();
    if (_sharedBufferOffset) _sharedBufferOffset->clear();
    if (_debugBuffer) _debugBuffer->clear();
}

void SkeletonRenderer::update(float /*dt*/) {}

// The bound entry is asked first, because once released it is gone from the registry and the
// manager's search would miss it. That search goes through the remaining entries and serves
// attachments that come from other skeleton data.
AttachmentVertices *SkeletonRenderer::findAttachmentVertices(spine::Attachment *attachment) const {
    if (_dataInfo) {
        auto found = _dataInfo->attachmentVerticesMap.find(attachment);
        if (found != _dataInfo->attachmentVerticesMap.end()) return found->second;
    }
    return SkeletonDataMgr::getInstance()->findAttachmentVertices(attachment);
}

// What one render pass carries from slot to slot: the buffers written, what every slot's vertices share, and the
// draw being filled.
struct SkeletonRenderer::RenderPass {
    MeshBuffer *meshBuffer;
    IOBuffer &vb;
    IOBuffer &ib;
    // The vertex size is kept in bytes for the buffer calls and in floats for pointer steps: 28
    // bytes are 7 floats.
    std::size_t stride;
    std::size_t strideFloats;
    const Mat4 &world;
    const spine::Color &skeletonColor;
    spine::VertexEffect *effect;
    bool debugging;
    RenderDrawInfo *curDrawInfo{nullptr};
    // Counted up slot by slot and handed to the open draw only when the next draw begins or the
    // pass ends.
    uint32_t curIndexCount{0};
    std::size_t drawIndex{0};
    TextureBase *prevTexture{nullptr};
    bool firstDraw{true};
    int curBlendMode{-1};
    // Stays set until cutDraw starts a draw. If the slot that raised it is then clipped away
    // entirely, the next slot that does get drawn still begins a new draw.
    bool isFull{false};
};

// One slot's vertices and indices as written at the buffers' write positions, and its attachment's colour.
struct SkeletonRenderer::SlotGeometry {
    std::size_t vertexCount{0};
    std::size_t indexCount{0};
    // Points at the attachment's own index table, not at the buffer. Clipping replaces the two
    // counts but not this pointer, so it matches them only before colorVertices.
    const uint16_t *indices{nullptr};
    spine::Color *attachmentColor{nullptr};
};

void SkeletonRenderer::render(float /*dt*/) {
    if (_skeleton == nullptr || !_entity) return;
    Node *node = _entity->getNode();
    if (node == nullptr) return;

    // The old draws go before the tests that can end the pass, so a fully transparent skeleton
    // shows nothing instead of its last frame.
    _entity->clearDynamicRenderDrawInfos();
    if (_sharedBufferOffset) _sharedBufferOffset->clear();
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    IOTypedArray *attachInfo = manager->markAttachStart(_sharedBufferOffset);
    if (attachInfo == nullptr) return;

    const spine::Color &skeletonColor = _skeleton->getColor();
    if (skeletonColor.a == 0) return;

    MeshBuffer *meshBuffer = manager->getMeshBuffer(_useTint ? middleware::kVertexFormatTwoColor
                                                             : middleware::kVertexFormatSingleColor);
    const std::size_t stride = _useTint ? sizeof(middleware::TwoColorVertex) : sizeof(middleware::SingleColorVertex);
    const bool debugging = _debugSlots || _debugMesh || _debugBones;
    if (debugging) {
        if (_debugBuffer == nullptr) _debugBuffer = new IOTypedArray(se::Object::TypedArrayType::FLOAT32, kMaxDebugBufferBytes);
        _debugBuffer->reset();
    }
    spine::VertexEffect *effect = _effectDelegate ? _effectDelegate->getVertexEffect() : nullptr;
    RenderPass pass{meshBuffer, meshBuffer->getVB(), meshBuffer->getIB(), stride, stride / 4, node->getWorldMatrix(),
                    skeletonColor, effect, debugging};
    if (effect) effect->begin(*_skeleton);

    // Without a bound registry entry the slot loop is skipped, while the steps for bones and debug
    // data after it still run.
    const bool hasTable = _dataInfo != nullptr;
    spine::Vector<spine::Slot *> &drawOrder = _skeleton->getDrawOrder();
    // With both limits at -1 the whole draw order is in range. Otherwise drawing waits for the
    // start slot: with start 2, end 4 and the order 0, 2, 3, 4, 5, the slots 2, 3 and 4 are drawn.
    // The limits are compared with the slot's index in the skeleton data, not with its position in
    // the draw order.
    bool inRange = _startSlotIndex == -1 && _endSlotIndex == -1;
    for (std::size_t i = 0; hasTable && i < drawOrder.size(); ++i) {
        spine::Slot *slot = drawOrder[i];
        if (!slot->getBone().isActive()) continue;

        const int slotIndex = slot->getData().getIndex();
        if (_startSlotIndex >= 0 && _startSlotIndex == slotIndex) inRange = true;
        if (!inRange) {
            _clipper->clipEnd(*slot);
            continue;
        }
        // The range is closed before the slot is rendered, which makes the end slot itself the
        // last one drawn.
        if (_endSlotIndex >= 0 && _endSlotIndex == slotIndex) inRange = false;
        renderSlot(pass, slot);
    }
    // Ends a clip whose end slot did not come up in the loop, so that it cannot reach into the
    // next pass.
    _clipper->clipEnd();
    if (effect) effect->end();
    // The last draw has no successor in cutDraw to close it, so its index count is set here.
    if (pass.curDrawInfo) pass.curDrawInfo->setIbCount(pass.curIndexCount);

    if (_useAttach || _debugBones) writeBones(attachInfo);
    if (_debugBuffer) closeDebugBuffer();
}

// Every path out of a slot but a clipping attachment's start ends the slot's clipping.
void SkeletonRenderer::renderSlot(RenderPass &pass, spine::Slot *slot) {
    spine::Attachment *attachment = slot->getAttachment();
    if (attachment == nullptr) {
        _clipper->clipEnd(*slot);
        return;
    }
    // The lookup uses the slot's own attachment. An entry from setSlotTexture then takes its
    // place, with its own vertices if it is a copy; without a copy the vertices found here stay in
    // use, as they were changed in place.
    AttachmentVertices *vertices = findAttachmentVertices(attachment);
    if (auto entry = _slotTextures.find(slot); entry != _slotTextures.end()) {
        attachment = entry->second.attachment;
        if (entry->second.vertices) vertices = entry->second.vertices;
    }

    SlotGeometry geometry;
    if (isRegion(attachment) || isMesh(attachment)) {
        if (vertices == nullptr || !writeAttachment(pass, *slot, attachment, *vertices, geometry)) {
            _clipper->clipEnd(*slot);
            return;
        }
    } else if (isClipping(attachment)) {
        // The clip stays open after this return and applies to the following slots, until clipEnd
        // is called for the clip's end slot.
        _clipper->clipStart(*slot, static_cast<spine::ClippingAttachment *>(attachment));
        return;
    } else {
        _clipper->clipEnd(*slot);
        return;
    }

    ColorB light;
    ColorB dark;
    // Colours come first, so a transparent slot is spared the clipping work. Both steps precede
    // cutDraw, so a slot that shows nothing opens no draw.
    if (!slotColors(pass, *slot, *geometry.attachmentColor, &light, &dark) ||
        !colorVertices(pass, light, dark, geometry)) {
        _clipper->clipEnd(*slot);
        return;
    }
    // The draw is chosen before the commit because cutDraw takes the current index position as the
    // draw's start; after the commit that position would lie behind this slot's indices.
    cutDraw(pass, *vertices, *slot);
    if (geometry.vertexCount > 0) commitVertices(pass, geometry);
    _clipper->clipEnd(*slot);
}

// Copies the region's or mesh's vertices into vb in world space and its indices into ib (neither write position
// moves); false when it shows nothing.
bool SkeletonRenderer::writeAttachment(RenderPass &pass, spine::Slot &slot, spine::Attachment *attachment,
                                       AttachmentVertices &vertices, SlotGeometry &geometry) {
    const bool region = isRegion(attachment);
    geometry.attachmentColor = region ? &static_cast<spine::RegionAttachment *>(attachment)->getColor()
                                      : &static_cast<spine::MeshAttachment *>(attachment)->getColor();
    if (geometry.attachmentColor->a == 0) return false;
    Triangles &triangles = *vertices._triangles;
    std::size_t vertexCount = static_cast<std::size_t>(triangles.vertCount);
    if (!region) {
        auto *mesh = static_cast<spine::MeshAttachment *>(attachment);
        // The world length counts floats, two to a vertex, so a length of 10 allows 5 vertices.
        // The smaller number wins, so neither the stored vertices nor the mesh's own are read past
        // their end.
        vertexCount = std::min(vertexCount, mesh->getWorldVerticesLength() / 2);
    }
    geometry.vertexCount = vertexCount;
    geometry.indexCount = static_cast<std::size_t>(triangles.indexCount);
    geometry.indices = triangles.indices;
    const std::size_t strideFloats = pass.strideFloats;
    pass.isFull |= pass.vb.ensureSpace(vertexCount * pass.stride, true);
    // The pointer is fetched after room was asked for, since making room may change where writing
    // goes on.
    auto *out = reinterpret_cast<float *>(pass.vb.getCurBuffer());
    if (out == nullptr) return false;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        float *to = out + v * strideFloats;
        const middleware::SingleColorVertex &from = triangles.verts[v];
        if (_useTint) {
            // Just depth and texture coordinates are filled in here: x and y come from
            // computeWorldVertices below, the two colours from colorVertices.
            to[2] = 0;
            to[3] = from.u;
            to[4] = from.v;
        } else {
            std::memcpy(to, &from, sizeof(from));
        }
    }
    if (region) {
        // Writes an x, y pair at the start of each vertex and steps by the stride, so the fields
        // filled in above stay as they are.
        static_cast<spine::RegionAttachment *>(attachment)->computeWorldVertices(slot.getBone(), out, 0, strideFloats);
    } else {
        auto *mesh = static_cast<spine::MeshAttachment *>(attachment);
        if (!_useTint) {
            spine::Vector<float> &uvs = mesh->getUVs();
            for (std::size_t v = 0; v < vertexCount && v * 2 + 1 < uvs.size(); ++v) {
                out[v * strideFloats + 3] = uvs[v * 2];
                out[v * strideFloats + 4] = uvs[v * 2 + 1];
            }
        }
        mesh->computeWorldVertices(slot, 0, vertexCount * 2, out, 0, strideFloats);
    }
    // Indices are 16 bits wide, hence two bytes each. They still count from this attachment's
    // first vertex; commitVertices shifts them.
    pass.ib.ensureSpace(geometry.indexCount * 2, true);
    if (pass.ib.getCurBuffer() && geometry.indexCount > 0) {
        std::memcpy(pass.ib.getCurBuffer(), geometry.indices, geometry.indexCount * 2);
    }
    // Taken at this point, the debug outlines show the attachment before clipping, vertex effect
    // and batching change it.
    if (pass.debugging && _debugBuffer) writeAttachmentDebug(pass, region, out, geometry);
    return true;
}

// A region's four corners (1, 8, then x y pairs) or a mesh's triangles' corners (2, count, then x y pairs).
void SkeletonRenderer::writeAttachmentDebug(const RenderPass &pass, bool region, const float *out,
                                            const SlotGeometry &geometry) {
    const std::size_t strideFloats = pass.strideFloats;
    if (region && _debugSlots) {
        _debugBuffer->writeFloat(1);
        _debugBuffer->writeFloat(8);
        for (std::size_t v = 0; v < 4; ++v) {
            _debugBuffer->writeFloat(out[v * strideFloats]);
            _debugBuffer->writeFloat(out[v * strideFloats + 1]);
        }
    } else if (!region && _debugMesh) {
        _debugBuffer->writeFloat(2);
        // The number announced is floats, not points: 6 indices give 12, an x and a y for each
        // corner.
        _debugBuffer->writeFloat(static_cast<float>(geometry.indexCount * 2));
        for (std::size_t t = 0; t < geometry.indexCount; ++t) {
            const std::size_t v = geometry.indices[t];
            // An index can lie past the vertex count that writeAttachment cut down. A zero pair is
            // written in its place, so that the number of floats still agrees with the one
            // announced.
            if (v >= geometry.vertexCount) {
                _debugBuffer->writeFloat(0);
                _debugBuffer->writeFloat(0);
                continue;
            }
            _debugBuffer->writeFloat(out[v * strideFloats]);
            _debugBuffer->writeFloat(out[v * strideFloats + 1]);
        }
    }
}

// The slot's light and dark vertex colours: skeleton, node, attachment and slot colours multiplied; false when
// the slot is fully transparent.
bool SkeletonRenderer::slotColors(const RenderPass &pass, spine::Slot &slot, const spine::Color &attachmentColor,
                                  ColorB *light, ColorB *dark) const {
    const spine::Color &skeletonColor = pass.skeletonColor;
    const spine::Color &slotColor = slot.getColor();
    // Alpha is brought to the byte range here, and the colour multiplier follows from it. A slot
    // alpha of 0.5 with the other factors at 1 gives 127.5: a full red then becomes 127 with
    // premultiplied alpha and 255 without, while the alpha byte is 127 in both cases. The node
    // colour's own alpha is not used; the entity's opacity stands in that place.
    const float alpha = skeletonColor.a * slotColor.a * attachmentColor.a * _entity->getOpacity() * 255.0F;
    if (alpha == 0) return false;
    const float multiplier = _premultipliedAlpha ? alpha : 255.0F;
    light->r = toByte(skeletonColor.r * _nodeColor[0] * attachmentColor.r * multiplier * slotColor.r);
    light->g = toByte(skeletonColor.g * _nodeColor[1] * attachmentColor.g * multiplier * slotColor.g);
    light->b = toByte(skeletonColor.b * _nodeColor[2] * attachmentColor.b * multiplier * slotColor.b);
    light->a = toByte(alpha);
    if (slot.hasDarkColor()) {
        const spine::Color &slotDark = slot.getDarkColor();
        dark->r = toByte(skeletonColor.r * _nodeColor[0] * attachmentColor.r * multiplier * slotDark.r);
        dark->g = toByte(skeletonColor.g * _nodeColor[1] * attachmentColor.g * multiplier * slotDark.g);
        dark->b = toByte(skeletonColor.b * _nodeColor[2] * attachmentColor.b * multiplier * slotDark.b);
    }
    // This byte tells whether the colours are premultiplied; it holds no transparency.
    dark->a = _premultipliedAlpha ? 255 : 0;
    return true;
}

// Clips the written triangles when a clipping attachment is active (replacing them by the clipped ones), then
// moves each vertex by the effect and colours it; false when clipping leaves nothing or no room.
bool SkeletonRenderer::colorVertices(RenderPass &pass, ColorB light, ColorB dark, SlotGeometry &geometry) {
    const std::size_t strideFloats = pass.strideFloats;
    auto writeColor = [&](float *vertex) {
        // The vertex is laid out in floats as x, y, z, u, v, light and, with tint, dark. Each
        // colour is four bytes copied unconverted into one float's place.
        std::memcpy(vertex + 5, &light, 4);
        if (_useTint) std::memcpy(vertex + 6, &dark, 4);
    };
    if (!_clipper->isClipping()) {
        auto *out = reinterpret_cast<float *>(pass.vb.getCurBuffer());
        for (std::size_t v = 0; v < geometry.vertexCount; ++v) {
            float *to = out + v * strideFloats;
            if (pass.effect) pass.effect->transform(to[0], to[1]);
            writeColor(to);
        }
        return true;
    }
    auto *from = reinterpret_cast<float *>(pass.vb.getCurBuffer());
    auto *triangles = reinterpret_cast<uint16_t *>(pass.ib.getCurBuffer());
    // The texture coordinates start at the fourth float of the same vertices, so both pointers
    // share one stride. The results go into the clipper's own vectors, which is why the source in
    // the buffers can be overwritten afterwards.
    _clipper->clipTriangles(from, triangles, geometry.indexCount, from + 3, strideFloats);
    spine::Vector<unsigned short> &clippedTriangles = _clipper->getClippedTriangles();
    if (clippedTriangles.size() == 0) return false;
    spine::Vector<float> &clippedVertices = _clipper->getClippedVertices();
    spine::Vector<float> &clippedUVs = _clipper->getClippedUVs();
    geometry.vertexCount = clippedVertices.size() / 2;
    geometry.indexCount = clippedTriangles.size();
    // Room is asked for again because cutting can yield more vertices and indices than the
    // attachment had. The positions have not moved, so the clipped data lands on top of the
    // original.
    pass.isFull |= pass.vb.ensureSpace(geometry.vertexCount * pass.stride, true);
    pass.ib.ensureSpace(geometry.indexCount * 2, true);
    auto *out = reinterpret_cast<float *>(pass.vb.getCurBuffer());
    if (out == nullptr || pass.ib.getCurBuffer() == nullptr) return false;
    std::memcpy(pass.ib.getCurBuffer(), clippedTriangles.buffer(), geometry.indexCount * 2);
    for (std::size_t v = 0; v < geometry.vertexCount; ++v) {
        float *to = out + v * strideFloats;
        to[0] = clippedVertices[v * 2];
        to[1] = clippedVertices[v * 2 + 1];
        to[2] = 0;
        to[3] = clippedUVs[v * 2];
        to[4] = clippedUVs[v * 2 + 1];
        // As in the path without clipping, the effect comes last, so the clip is applied to
        // positions the effect has not moved yet.
        if (pass.effect) pass.effect->transform(to[0], to[1]);
        writeColor(to);
    }
    return true;
}

// Starts a new draw at the first slot, at a change of texture or blend mode, and after the buffer filled up.
void SkeletonRenderer::cutDraw(RenderPass &pass, AttachmentVertices &vertices, spine::Slot &slot) {
    middleware::Texture2D *middlewareTexture = vertices._texture.get();
    // The textures behind the wrappers are compared, so two attachments with different wrappers
    // around the same texture can share a draw.
    TextureBase *texture = middlewareTexture ? middlewareTexture->getRealTexture() : nullptr;
    const int blendMode = static_cast<int>(slot.getData().getBlendMode());
    if (!(pass.firstDraw || texture != pass.prevTexture || blendMode != pass.curBlendMode || pass.isFull)) return;
    pass.firstDraw = false;
    pass.isFull = false;
    // The running count belongs to the draw being left, so it is stored there before it is set
    // back to 0 for the new one.
    if (pass.curDrawInfo) pass.curDrawInfo->setIbCount(pass.curIndexCount);
    pass.curDrawInfo = _drawInfos.addTo(*_entity, pass.drawIndex,
                                        _materials.request(spineBlendFactors, blendMode, _premultipliedAlpha,
                                                           {!_batch, _useTint}));
    pass.curDrawInfo->setTexture(texture ? texture->getGFXTexture() : nullptr);
    pass.curDrawInfo->setSampler(texture ? texture->getGFXSampler() : nullptr);
    pass.curDrawInfo->setMeshBuffer(pass.meshBuffer->getUIMeshBuffer());
    // The position is in bytes and the offset in 16-bit indices: at byte 120 the draw starts at
    // index 60.
    pass.curDrawInfo->setIndexOffset(static_cast<uint32_t>(pass.ib.getCurPos() / 2));
    pass.curBlendMode = blendMode;
    pass.prevTexture = texture;
    pass.curIndexCount = 0;
    ++pass.drawIndex;
}

// Takes the written vertices into the node's world when batching, rebases the indices on where the vertices
// stand and moves both write positions past them.
void SkeletonRenderer::commitVertices(RenderPass &pass, const SlotGeometry &geometry) {
    auto *out = reinterpret_cast<float *>(pass.vb.getCurBuffer());
    if (_batch) {
        for (std::size_t v = 0; v < geometry.vertexCount; ++v) {
            float *to = out + v * pass.strideFloats;
            Vec3 position;
            // Depth goes in as 0 and comes out as the node's matrix makes it, so a batched
            // skeleton keeps its place in depth.
            Vec3::transformMat4(Vec3(to[0], to[1], 0.0F), pass.world, &position);
            to[0] = position.x;
            to[1] = position.y;
            to[2] = position.z;
        }
    }
    // Neither position has moved yet, so the vertices of a slot without indices are overwritten by
    // the next slot.
    if (geometry.indexCount == 0) return;
    // Has to be worked out before the advance below. At byte 280 with a stride of 28 the slot's
    // first vertex is number 10, so its indices 0, 1, 2 become 10, 11, 12.
    const auto base = static_cast<uint16_t>(pass.vb.getCurPos() / pass.stride);
    auto *written = reinterpret_cast<uint16_t *>(pass.ib.getCurBuffer());
    for (std::size_t t = 0; t < geometry.indexCount; ++t) written[t] = static_cast<uint16_t>(written[t] + base);
    pass.vb.advance(geometry.vertexCount * pass.stride);
    pass.ib.advance(geometry.indexCount * 2);
    pass.curIndexCount += static_cast<uint32_t>(geometry.indexCount);
}

// Every bone's world matrix into the attach buffer, and with bone debugging each bone as a line (3, count, then
// start and end points).
void SkeletonRenderer::writeBones(IOTypedArray *attachInfo) {
    spine::Vector<spine::Bone *> &bones = _skeleton->getBones();
    if (_debugBones && _debugBuffer) {
        _debugBuffer->writeFloat(3);
        // Four floats for each bone, so 5 bones announce 20.
        _debugBuffer->writeFloat(static_cast<float>(bones.size() * 4));
    }
    for (std::size_t b = 0; b < bones.size(); ++b) {
        spine::Bone *bone = bones[b];
        const Mat4 matrix = spineBoneMatrix(*bone);
        attachInfo->writeBytes(matrix.m, sizeof(matrix.m));
        if (_debugBones && _debugBuffer) {
            const float length = bone->getData().getLength();
            _debugBuffer->writeFloat(bone->getWorldX());
            _debugBuffer->writeFloat(bone->getWorldY());
            // The end point lies the bone's length along its x axis, whose world direction is
            // given by A and C. A bone at x = 10 with length 50 and A = 1 ends at x = 60.
            _debugBuffer->writeFloat(length * bone->getA() + bone->getWorldX());
            _debugBuffer->writeFloat(length * bone->getC() + bone->getWorldY());
        }
    }
}

// Ends the debug data with 0; data past the buffer is dropped whole.
void SkeletonRenderer::closeDebugBuffer() {
    // The flag is reset together with the content, so the next pass is not taken for overflowing
    // as well. After that the buffer holds just the closing 0, which reads as no debug shapes at
    // all.
    if (_debugBuffer->isOutRange()) {
        _debugBuffer->clear();
        _debugBuffer->setOutRange(false);
        QZ_LOGI("Spine debug data is too large, debug buffer has no space to put in it!!!!!!!!!!");
        QZ_LOGI("You can adjust MAX_DEBUG_BUFFER_SIZE macro");
    }
    _debugBuffer->writeFloat(0);
}

Rect SkeletonRenderer::getBoundingBox() {
    if (_skeleton == nullptr) return Rect();
    // The limits start inverted, so the first point replaces all four; seen tells a skeleton
    // without points from a real box.
    float minX = 999999.0F, maxX = -999999.0F, minY = 999999.0F, maxY = -999999.0F;
    bool seen = false;
    IOBuffer &scratch = boundsScratch();
    // Goes through all slots, whatever the slot range, colours or clipping in render. The box is
    // in the skeleton's own space, as the node's matrix is not applied, and replacements made by
    // setSlotTexture are not looked at.
    spine::Vector<spine::Slot *> &slots = _skeleton->getSlots();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        spine::Slot *slot = slots[i];
        spine::Attachment *attachment = slot->getAttachment();
        if (attachment == nullptr) continue;
        std::size_t count = 0;
        if (isRegion(attachment)) {
            scratch.reset();
            scratch.ensureSpace(8 * sizeof(float), false);
            static_cast<spine::RegionAttachment *>(attachment)
                ->computeWorldVertices(slot->getBone(), reinterpret_cast<float *>(scratch.getBuffer()), 0, 2);
            count = 8;
        } else if (isMesh(attachment)) {
            auto *mesh = static_cast<spine::MeshAttachment *>(attachment);
            count = mesh->getWorldVerticesLength();
            scratch.reset();
            scratch.ensureSpace(count * sizeof(float), false);
            // If the scratch buffer could not grow enough, the mesh is left out of the box rather
            // than written past the end.
            if (scratch.getCapacity() < count * sizeof(float)) continue;
            mesh->computeWorldVertices(*slot, 0, count, reinterpret_cast<float *>(scratch.getBuffer()), 0, 2);
        } else {
            continue;
        }
        const auto *points = reinterpret_cast<const float *>(scratch.getBuffer());
        for (std::size_t p = 0; p + 1 < count; p += 2) {
            seen = true;
            minX = std::min(minX, points[p]);
            maxX = std::max(maxX, points[p]);
            minY = std::min(minY, points[p + 1]);
            maxY = std::max(maxY, points[p + 1]);
        }
    }
    if (!seen) return Rect();
    // The corner with the lowest coordinates, then the size: x from -10 to 30 gives a width of 40.
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

spine::Bone *SkeletonRenderer::findBone(const std::string &boneName) const {
    return _skeleton ? _skeleton->findBone(spine::String(boneName.c_str())) : nullptr;
}

spine::Slot *SkeletonRenderer::findSlot(const std::string &slotName) const {
    return _skeleton ? _skeleton->findSlot(spine::String(slotName.c_str())) : nullptr;
}

spine::Attachment *SkeletonRenderer::getAttachment(const std::string &slotName, const std::string &attachmentName) const {
    return _skeleton ? _skeleton->getAttachment(spine::String(slotName.c_str()), spine::String(attachmentName.c_str()))
                     : nullptr;
}

bool SkeletonRenderer::setAttachment(const std::string &slotName, const std::string &attachmentName) {
    return setAttachment(slotName, attachmentName.empty() ? nullptr : attachmentName.c_str());
}

bool SkeletonRenderer::setAttachment(const std::string &slotName, const char *attachmentName) {
    if (_skeleton) _skeleton->setAttachment(spine::String(slotName.c_str()), spine::String(attachmentName));
    // Returned in all cases, also without a skeleton, so the result does not tell whether the
    // attachment was found.
    return true;
}

void SkeletonRenderer::setSkin(const std::string &skinName) { setSkin(skinName.empty() ? nullptr : skinName.c_str()); }

void SkeletonRenderer::setSkin(const char *skinName) {
    if (_skeleton == nullptr) return;
    if (skinName == nullptr) {
        _skeleton->setSkin(static_cast<spine::Skin *>(nullptr));
    } else {
        _skeleton->setSkin(spine::String(skinName));
    }
    // The slots go back to the setup pose so that they take their attachments from the new skin;
    // changing the skin alone can leave old ones showing. Attachments set by hand before this call
    // are lost.
    _skeleton->setSlotsToSetupPose();
}

void SkeletonRenderer::setToSetupPose() {
    if (_skeleton) _skeleton->setToSetupPose();
}
void SkeletonRenderer::setBonesToSetupPose() {
    if (_skeleton) _skeleton->setBonesToSetupPose();
}
void SkeletonRenderer::setSlotsToSetupPose() {
    if (_skeleton) _skeleton->setSlotsToSetupPose();
}
void SkeletonRenderer::updateWorldTransform() {
    // Needed after a change to the pose and before render or getBoundingBox, since both work from
    // the world transforms.
    if (_skeleton) _skeleton->updateWorldTransform();
}

void SkeletonRenderer::setSlotsRange(int32_t startSlotIndex, int32_t endSlotIndex) {
    _startSlotIndex = startSlotIndex;
    _endSlotIndex = endSlotIndex;
}

void SkeletonRenderer::setRenderEntity(RenderEntity *entity) { _entity = entity; }

void SkeletonRenderer::setVertexEffectDelegate(VertexEffectDelegate *effectDelegate) {
    if (_effectDelegate.get() != effectDelegate) _effectDelegate = effectDelegate;
}

void SkeletonRenderer::setColor(float r, float g, float b, float a) {
    middleware::setNodeColor(_nodeColor, r, g, b, a);
}

// Both switches are handed over with the materials because their values are part of each material
// request in cutDraw.
void SkeletonRenderer::setBatchEnabled(bool enabled) { middleware::setDefineSwitch(_batch, enabled, _materials); }

void SkeletonRenderer::setUseTint(bool enabled) { middleware::setDefineSwitch(_useTint, enabled, _materials); }

se::Object *SkeletonRenderer::getDebugData() const { return middleware::typedArrayOf(_debugBuffer); }

se::Object *SkeletonRenderer::getSharedBufferOffset() const {
    return middleware::typedArrayOf(_sharedBufferOffset);
}

// Shows a whole texture on a slot's region or mesh. With createAttachment the slot gets a copy of
// the attachment and its vertices, used by this renderer alone; without it the shared objects are
// changed, which reaches other renderers over the same skeleton data.
void SkeletonRenderer::setSlotTexture(const std::string &slotName, TextureBase *texture, bool createAttachment) {
    if (_skeleton == nullptr || texture == nullptr) return;
    spine::Slot *slot = _skeleton->findSlot(spine::String(slotName.c_str()));
    if (slot == nullptr) return;
    spine::Attachment *attachment = slot->getAttachment();
    if (attachment == nullptr || !(isRegion(attachment) || isMesh(attachment))) return;
    AttachmentVertices *shared = findAttachmentVertices(attachment);
    if (shared == nullptr) return;

    auto existing = _slotTextures.find(slot);
    if (existing != _slotTextures.end()) {
        // An entry without its own vertices shows the shared ones. If the texture is already in
        // place nothing is rebuilt, so repeated calls with the same texture cost little.
        AttachmentVertices *shown = existing->second.vertices ? existing->second.vertices : shared;
        if (shown->_texture && shown->_texture->getRealTexture() == texture) return;
    }

    const auto width = static_cast<float>(texture->getWidth());
    const auto height = static_cast<float>(texture->getHeight());
    spine::Attachment *target = createAttachment ? attachment->copy() : attachment;
    AttachmentVertices *vertices = createAttachment ? shared->copyVertices() : shared;
    if (isRegion(target)) {
        auto *region = static_cast<spine::RegionAttachment *>(target);
        region->setRegionWidth(width);
        region->setRegionHeight(height);
        region->setRegionOriginalWidth(width);
        region->setRegionOriginalHeight(height);
        region->setWidth(width);
        region->setHeight(height);
        region->setUVs(0, 0, 1, 1, false);
        // Computes the corner offsets anew from the sizes just set; computeWorldVertices places
        // the corners by them.
        region->updateOffset();
        spine::Vector<float> &uvs = region->getUVs();
        // The attachment's new coordinates have to be carried over because writeAttachment reads
        // them from the stored vertices. The loop ends at the shorter of the two lists.
        for (int32_t v = 0; v < vertices->_triangles->vertCount && static_cast<size_t>(v * 2 + 1) < uvs.size(); ++v) {
            vertices->_triangles->verts[v].u = uvs[v * 2];
            vertices->_triangles->verts[v].v = uvs[v * 2 + 1];
        }
    } else {
        auto *mesh = static_cast<spine::MeshAttachment *>(target);
        mesh->setRegionWidth(width);
        mesh->setRegionHeight(height);
        mesh->setRegionOriginalWidth(width);
        mesh->setRegionOriginalHeight(height);
        mesh->setWidth(width);
        mesh->setHeight(height);
        mesh->setRegionU(0);
        mesh->setRegionV(0);
        mesh->setRegionU2(1);
        mesh->setRegionV2(1);
        mesh->setRegionRotate(true);
        mesh->setRegionDegrees(0);
        // Comes after the setters above, since it computes the coordinates from the region they
        // describe.
        mesh->updateUVs();
        spine::Vector<float> &uvs = mesh->getUVs();
        for (int32_t v = 0; v < vertices->_triangles->vertCount && static_cast<size_t>(v * 2 + 1) < uvs.size(); ++v) {
            vertices->_triangles->verts[v].u = uvs[v * 2];
            vertices->_triangles->verts[v].v = uvs[v * 2 + 1];
        }
    }

    // An earlier copy for this slot is freed before its entry is replaced. Without the flag the
    // attachment belongs to the skeleton data and must not be deleted here.
    if (existing != _slotTextures.end() && existing->second.madeCopy) {
        delete existing->second.attachment;
        delete existing->second.vertices;
    }
    _slotTextures[slot] = SlotTexture{createAttachment, target, createAttachment ? vertices : nullptr};
    auto *made = new middleware::Texture2D();
    made->setRealTexture(texture);
    made->setPixelsWide(static_cast<int32_t>(texture->getWidth()));
    made->setPixelsHigh(static_cast<int32_t>(texture->getHeight()));
    // Set on the copy or on the shared vertices, whichever was chosen above. cutDraw takes the
    // texture from here, so a slot whose texture differs from its neighbours' starts a draw of its
    // own.
    vertices->_texture = made;
}

} // namespace qz
