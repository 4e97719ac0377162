/*
 * Bakes animation frames in system memory instead of drawing them. updateToFrame drives the loop:
 * each step advances the pose, delivers the queued notifications, then appends one frame holding
 * bone matrices, vertices, indices, colour runs and segments. Within a frame, the slots are taken
 * in draw order and share one BakePass, which carries the clipping and the run and segment being
 * extended. A slot's data is written at the buffers' current positions, and these move only when
 * the slot is committed, so a slot given up midway is overwritten by the next. The manager at the
 * end hands out one cache per uuid.
 */
#include "editor-support/spine-atelio-support/SkeletonCache.h"

#include <cmath>
#include <cstring>

#include "base/Scheduler.h"
#include "editor-support/spine-atelio-support/AttachmentVertices.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/Animation.h"
#include "editor-support/spine/AnimationState.h"
#include "editor-support/spine/Attachments.h"
#include "editor-support/spine/Clipping.h"
#include "editor-support/spine/Data.h"
#include "editor-support/spine/Skeleton.h"

namespace qz {

using middleware::BoneRecord;
using middleware::ColorB;
using middleware::ColorF;
using middleware::ColorRecord;
using middleware::FrameRecord;
using middleware::SegmentRecord;

namespace {
// Seen as 4-byte units, a baked vertex has its position at 0 and 1, its texture coordinates at 3
// and 4, the light colour at 5 and the dark colour at 6. The offsets written below depend on this
// layout.
constexpr std::size_t kVertexBytes = sizeof(middleware::TwoColorVertex);
constexpr std::size_t kVertexFloats = kVertexBytes / 4;

// Rounds halves up and clamps to a byte: 127.5 gives 128, 300 gives 255, -3 gives 0. The negated
// test also sends NaN to 0, which a plain "<= 0" would let through to the cast.
uint8_t roundByte(float value) {
    const float rounded = std::round(value);
    if (!(rounded > 0.0F)) return 0;
    return rounded >= 255.0F ? 255 : static_cast<uint8_t>(rounded);
}
} // namespace

SkeletonCache::SkeletonCache() = default;

SkeletonCache::~SkeletonCache() { _animationCaches.clear(); }

// The name is checked against the skeleton before a record is added, so an unknown animation
// leaves no empty record behind and is looked up afresh on the next request.
SkeletonCache::AnimationData *SkeletonCache::buildAnimationData(const std::string &animationName) {
    if (AnimationData *data = _animationCaches.find(animationName)) return data;
    if (findAnimation(animationName) == nullptr) return nullptr;
    return _animationCaches.add(animationName);
}

SkeletonCache::AnimationData *SkeletonCache::getAnimationData(const std::string &animationName) const {
    return _animationCaches.find(animationName);
}

void SkeletonCache::updateToFrame(const std::string &animationName, int toFrameIndex) {
    const auto start = [this](const std::string &name, const AnimationData &data) {
        // Only a record without frames starts the animation; one partly baked carries on from the
        // state's present time. It plays unlooped on track 0.
        if (data.getFrameCount() == 0) setAnimation(0, name, false);
        return true;
    };
    _animationCaches.bake(animationName, toFrameIndex, start, [this](AnimationData &data) {
        // The pose advances before the frame is recorded, so frame 0 shows the animation one step
        // in, not at time zero. Completion reported during the step is marked before the frame is
        // appended, and that last frame is still recorded.
        update(middleware::kCacheFrameTime);
        renderAnimationFrame(&data);
        data.addTime(middleware::kCacheFrameTime);
    });
}

void SkeletonCache::resetAllAnimationData() { _animationCaches.resetAll(); }

void SkeletonCache::resetAnimationData(const std::string &animationName) { _animationCaches.reset(animationName); }

// The order matters: the state's time moves, its animations pose the bones, and only then are the
// world transforms computed that the baking reads. Events go last, once the runtime has finished
// with the state.
void SkeletonCache::update(float dt) {
    if (_skeleton == nullptr || _state == nullptr) return;
    if (_ownsSkeleton) _skeleton->update(dt);
    _state->update(dt);
    _state->apply(*_skeleton);
    _skeleton->updateWorldTransform();
    dispatchEvents();
}

void SkeletonCache::onAnimationStateEvent(spine::TrackEntry *entry, int type, spine::Event *event) {
    SkeletonAnimation::onAnimationStateEvent(entry, type, event);
    // Only completion of the animation now being baked closes a record; another entry's completion
    // is ignored. A runtime string may have a null buffer, which is compared as an empty name.
    if (type != spine::EventType_Complete || entry == nullptr || entry->getAnimation() == nullptr) return;
    const spine::String &name = entry->getAnimation()->getName();
    const std::string &baking = _animationCaches.baking();
    if (baking != (name.buffer() ? name.buffer() : "")) return;
    if (AnimationData *data = getAnimationData(baking)) data->setComplete();
}

// What baking one frame carries from slot to slot: the frame filled, the clipping, and the colour run and segment
// being extended.
struct SkeletonCache::BakePass {
    BakePass(FrameRecord &bakedFrame, const spine::Color &color) : frame(bakedFrame), skeletonColor(color) {}

    FrameRecord &frame;
    const spine::Color &skeletonColor;
    spine::SkeletonClipping clipper;
    // Not owned: the record belongs to the frame's segment list and stays at its address when that
    // list grows. It is null until the first slot reaches bakeSegment.
    SegmentRecord *segment{nullptr};
    // Stays true until a slot reaches bakeSegment, so slots rejected earlier do not count as the
    // first.
    bool firstAttachment{true};
    int32_t prevTextureIndex{0};
    int32_t prevBlendMode{0};
    ColorF prevLight;
    ColorF prevDark;
};

void SkeletonCache::renderAnimationFrame(AnimationData *animationData) {
    // The frame is appended before any early return, so a missing skeleton or a fully transparent
    // one still takes up its step as an empty frame, and frame numbers keep matching time.
    FrameRecord &frame = animationData->appendFrame();
    if (_skeleton == nullptr) return;
    const spine::Color &skeletonColor = _skeleton->getColor();
    if (skeletonColor.a == 0) return;

    spine::Vector<spine::Bone *> &bones = _skeleton->getBones();
    // Every bone is recorded, inactive ones too, so a record's index equals the bone's index in
    // the skeleton.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        spine::Bone *bone = bones[i];
        auto record = std::make_unique<BoneRecord>();
        record->globalTransformMatrix = spineBoneMatrix(*bone);
        frame.bones.push_back(std::move(record));
    }
    // Without skeleton data the frame keeps its bones but gets no vertices.
    if (_dataInfo == nullptr) return;

    BakePass pass{frame, skeletonColor};
    spine::Vector<spine::Slot *> &drawOrder = _skeleton->getDrawOrder();
    for (std::size_t i = 0; i < drawOrder.size(); ++i) {
        spine::Slot *slot = drawOrder[i];
        if (slot->getBone().isActive()) bakeSlot(pass, slot);
    }
    // Ends a clip whose end slot did not come up in the draw order.
    pass.clipper.clipEnd();
    // A colour run's end is known only when the next run starts, so the last one is closed here.
    // Offsets count 4-byte units: a write position of 224 bytes gives 56.
    if (!frame.colors.empty()) frame.colors.back()->endOffset = static_cast<int32_t>(frame.vb.getCurPos() / 4);
}

// Every path out of a slot but a clipping attachment's start ends the slot's clipping.
void SkeletonCache::bakeSlot(BakePass &pass, spine::Slot *slot) {
    spine::SkeletonClipping &clipper = pass.clipper;
    spine::Attachment *attachment = slot->getAttachment();
    if (attachment == nullptr) {
        // This form ends the clip only if the slot is the one the clipping attachment names as its
        // end. Even a slot that draws nothing must make the call, or the clip would reach over the
        // slots after it.
        clipper.clipEnd(*slot);
        return;
    }
    const bool region = attachment->getRTTI().isExactly(spine::RegionAttachment::rtti);
    const bool mesh = attachment->getRTTI().isExactly(spine::MeshAttachment::rtti);
    if (!region && !mesh) {
        if (attachment->getRTTI().isExactly(spine::ClippingAttachment::rtti)) {
            clipper.clipStart(*slot, static_cast<spine::ClippingAttachment *>(attachment));
        } else {
            clipper.clipEnd(*slot);
        }
        return;
    }
    AttachmentVertices *vertices = findAttachmentVertices(attachment);
    spine::Color &attachmentColor = region ? static_cast<spine::RegionAttachment *>(attachment)->getColor()
                                           : static_cast<spine::MeshAttachment *>(attachment)->getColor();
    std::size_t vertexCount = 0;
    std::size_t indexCount = 0;
    ColorB light;
    ColorB dark;
    // The order of the tests is also the order of the work: vertices are written first, since
    // clipping reads them, and the colours are settled before the vertices are coloured. The first
    // failure drops the slot with the write positions unmoved.
    if (vertices == nullptr || attachmentColor.a == 0 ||
        !bakeAttachment(pass, *slot, attachment, *vertices, &vertexCount, &indexCount) ||
        !bakeColors(pass, *slot, attachmentColor, &light, &dark) ||
        !colorBakedVertices(pass, light, dark, &vertexCount, &indexCount)) {
        clipper.clipEnd(*slot);
        return;
    }
    // The segment must be chosen before the commit, which rebases the indices on it and adds to
    // its counts.
    bakeSegment(pass, *vertices, *slot);
    commitBaked(pass, vertexCount, indexCount);
    clipper.clipEnd(*slot);
}

// The region's or mesh's world vertices and its indices at the frame's write positions (which stay); false when
// the buffers have no room.
bool SkeletonCache::bakeAttachment(BakePass &pass, spine::Slot &slot, spine::Attachment *attachment,
                                   AttachmentVertices &vertices, std::size_t *vertexCount, std::size_t *indexCount) {
    middleware::IOBuffer &vb = pass.frame.vb;
    middleware::IOBuffer &ib = pass.frame.ib;
    const bool region = attachment->getRTTI().isExactly(spine::RegionAttachment::rtti);
    Triangles &triangles = *vertices._triangles;
    *vertexCount = static_cast<std::size_t>(triangles.vertCount);
    // The world length counts floats, two to a vertex, so a length of 20 allows at most 10
    // vertices.
    if (!region) {
        *vertexCount =
            std::min(*vertexCount, static_cast<spine::MeshAttachment *>(attachment)->getWorldVerticesLength() / 2);
    }
    *indexCount = static_cast<std::size_t>(triangles.indexCount);
    vb.ensureSpace(*vertexCount * kVertexBytes, true);
    ib.ensureSpace(*indexCount * 2, true);
    // Fetched after the space is ensured, because growing a buffer may move its memory.
    auto *out = reinterpret_cast<float *>(vb.getCurBuffer());
    if (out == nullptr || (*indexCount > 0 && ib.getCurBuffer() == nullptr)) return false;
    // The prepared vertices supply the texture coordinates. They must be copied before the world
    // positions are computed, or the copy would overwrite those positions.
    for (std::size_t v = 0; v < *vertexCount; ++v) {
        std::memcpy(out + v * kVertexFloats, &triangles.verts[v], sizeof(middleware::SingleColorVertex));
    }
    if (region) {
        static_cast<spine::RegionAttachment *>(attachment)->computeWorldVertices(slot.getBone(), out, 0, kVertexFloats);
    } else {
        static_cast<spine::MeshAttachment *>(attachment)->computeWorldVertices(slot, 0, *vertexCount * 2, out, 0,
                                                                               kVertexFloats);
    }
    // These indices still count from the attachment's own first vertex; commitBaked shifts them.
    if (*indexCount > 0) std::memcpy(ib.getCurBuffer(), triangles.indices, *indexCount * 2);
    return true;
}

// The slot's colours (skeleton, attachment and slot multiplied; the node's colour is applied when played), and a
// new colour run where they differ from the last; false when the slot is fully transparent.
bool SkeletonCache::bakeColors(BakePass &pass, spine::Slot &slot, const spine::Color &attachmentColor, ColorB *light,
                               ColorB *dark) {
    const spine::Color &skeletonColor = pass.skeletonColor;
    const spine::Color &slotColor = slot.getColor();
    // Factors run from 0 to 1: a skeleton at 1, a slot at 0.5 and an attachment at 0.5 give 63.75,
    // stored as 64. Red, green and blue are not multiplied by alpha here.
    const float alpha = skeletonColor.a * slotColor.a * attachmentColor.a * 255.0F;
    if (alpha == 0) return false;
    const ColorF lightF(attachmentColor.r * skeletonColor.r * 255.0F * slotColor.r,
                        attachmentColor.g * skeletonColor.g * 255.0F * slotColor.g,
                        attachmentColor.b * skeletonColor.b * 255.0F * slotColor.b, alpha);
    ColorF darkF;
    if (slot.hasDarkColor()) {
        const spine::Color &slotDark = slot.getDarkColor();
        darkF = ColorF(attachmentColor.r * skeletonColor.r * 255.0F * slotDark.r,
                       attachmentColor.g * skeletonColor.g * 255.0F * slotDark.g,
                       attachmentColor.b * skeletonColor.b * 255.0F * slotDark.b, 0);
    }
    *light = ColorB{roundByte(lightF.r), roundByte(lightF.g), roundByte(lightF.b), roundByte(lightF.a)};
    *dark = ColorB{roundByte(darkF.r), roundByte(darkF.g), roundByte(darkF.b), 0};
    // The unrounded colours are compared, not the bytes stored.
    if (pass.firstAttachment || lightF != pass.prevLight || darkF != pass.prevDark) {
        FrameRecord &frame = pass.frame;
        // This slot's vertices are not committed yet, so the write position is exactly where the
        // old run ends and the new one begins. If clipping then removes the whole slot, the new
        // run may end up with zero length.
        if (!frame.colors.empty()) frame.colors.back()->endOffset = static_cast<int32_t>(frame.vb.getCurPos() / 4);
        auto record = std::make_unique<ColorRecord>();
        record->light = *light;
        record->dark = *dark;
        frame.colors.push_back(std::move(record));
        pass.prevLight = lightF;
        pass.prevDark = darkF;
    }
    return true;
}

// Clips the written triangles when a clipping attachment is active (replacing them by the clipped ones), then
// colours each vertex; false when clipping leaves nothing or no room.
bool SkeletonCache::colorBakedVertices(BakePass &pass, ColorB light, ColorB dark, std::size_t *vertexCount,
                                       std::size_t *indexCount) {
    middleware::IOBuffer &vb = pass.frame.vb;
    middleware::IOBuffer &ib = pass.frame.ib;
    spine::SkeletonClipping &clipper = pass.clipper;
    auto *out = reinterpret_cast<float *>(vb.getCurBuffer());
    if (!clipper.isClipping()) {
        for (std::size_t v = 0; v < *vertexCount; ++v) {
            float *to = out + v * kVertexFloats;
            std::memcpy(to + 5, &light, 4);
            std::memcpy(to + 6, &dark, 4);
        }
        return true;
    }
    // The results go into the clipper's own lists, so the frame's buffers can be overwritten with
    // them afterwards.
    clipper.clipTriangles(out, reinterpret_cast<uint16_t *>(ib.getCurBuffer()), *indexCount, out + 3, kVertexFloats);
    spine::Vector<unsigned short> &clippedTriangles = clipper.getClippedTriangles();
    if (clippedTriangles.size() == 0) return false;
    spine::Vector<float> &clippedVertices = clipper.getClippedVertices();
    spine::Vector<float> &clippedUVs = clipper.getClippedUVs();
    *vertexCount = clippedVertices.size() / 2;
    *indexCount = clippedTriangles.size();
    // Clipping can add vertices: a triangle with one corner cut off becomes four vertices and six
    // indices. Space is therefore ensured again for the new counts, and the pointer fetched again.
    vb.ensureSpace(*vertexCount * kVertexBytes, true);
    ib.ensureSpace(*indexCount * 2, true);
    out = reinterpret_cast<float *>(vb.getCurBuffer());
    if (out == nullptr || ib.getCurBuffer() == nullptr) return false;
    std::memcpy(ib.getCurBuffer(), clippedTriangles.buffer(), *indexCount * 2);
    for (std::size_t v = 0; v < *vertexCount; ++v) {
        float *to = out + v * kVertexFloats;
        to[0] = clippedVertices[v * 2];
        to[1] = clippedVertices[v * 2 + 1];
        to[3] = clippedUVs[v * 2];
        to[4] = clippedUVs[v * 2 + 1];
        std::memcpy(to + 5, &light, 4);
        std::memcpy(to + 6, &dark, 4);
    }
    return true;
}

// A new segment at the first attachment and where the texture or blend mode changes.
void SkeletonCache::bakeSegment(BakePass &pass, AttachmentVertices &vertices, spine::Slot &slot) {
    middleware::Texture2D *texture = vertices._texture.get();
    const int32_t textureIndex = texture ? texture->getRealTextureIndex() : -1;
    const auto blendMode = static_cast<int32_t>(slot.getData().getBlendMode());
    // The first-attachment test is needed because the remembered values start at 0, which a real
    // texture index and blend mode can equal. Without it no segment would be made and commitBaked
    // would have none to use.
    if (pass.firstAttachment || textureIndex != pass.prevTextureIndex || blendMode != pass.prevBlendMode) {
        auto record = std::make_unique<SegmentRecord>();
        record->texture = texture;
        record->blendMode = blendMode;
        pass.segment = record.get();
        pass.frame.segments.push_back(std::move(record));
        pass.prevTextureIndex = textureIndex;
        pass.prevBlendMode = blendMode;
    }
    pass.firstAttachment = false;
}

// Rebases the written indices on the segment's vertices and moves the write positions past both.
void SkeletonCache::commitBaked(BakePass &pass, std::size_t vertexCount, std::size_t indexCount) {
    const std::size_t vertexBytes = vertexCount * kVertexBytes;
    const std::size_t indexBytes = indexCount * 2;
    // With no vertices or no indices nothing is committed, though a segment just opened stays in
    // the frame with its counts unchanged.
    if (vertexBytes < 1 || indexBytes < 1) return;
    SegmentRecord *segment = pass.segment;
    // The base is the number of vertices already in the segment. With 4 there, a quad's 0, 1, 2,
    // 2, 3, 0 becomes 4, 5, 6, 6, 7, 4. This must come before the advance, which moves the current
    // buffer past these indices.
    const auto base = static_cast<uint16_t>(segment->vertexFloatCount / static_cast<int32_t>(kVertexFloats));
    auto *written = reinterpret_cast<uint16_t *>(pass.frame.ib.getCurBuffer());
    for (std::size_t t = 0; t < indexCount; ++t) written[t] = static_cast<uint16_t>(written[t] + base);
    pass.frame.vb.advance(vertexBytes);
    pass.frame.ib.advance(indexBytes);
    segment->vertexFloatCount += static_cast<int32_t>(vertexBytes / 4);
    segment->indexCount += static_cast<int32_t>(indexCount);
}

SkeletonCache *SkeletonCacheMgr::buildSkeletonCache(const std::string &uuid) {
    // Players asking for the same uuid share one cache, so frames baked for one serve the others.
    // After removeSkeletonCache the next request builds a new cache, while players holding the old
    // one keep it.
    if (SkeletonCache *found = _caches.at(uuid)) return found;
    auto *cache = new SkeletonCache();
    cache->initWithUUID(uuid);
    // The creation reference lives until the frame ends; after it only the map and the players keep the cache.
    cache->addRef();
    _caches.insert(uuid, cache);
    PendingReleaseList::add(cache);
    return cache;
}

} // namespace qz
