/*
 * Lets a skeleton be read without an atlas and then drives the runtime's posing code over it. The
 * loader supplies attachments while the data is read; workout then steps animations, updates the
 * bones and computes vertices slot by slot in draw order, with one clipper carrying its state from
 * slot to slot.
 */
#pragma once

// What the skeleton fuzz targets share: a loader that backs every region and mesh with a made-up region, so that
// any attachment name reads, and a short workout of the posed skeleton.

#include "editor-support/spine/spine.h"

namespace spinefuzz {

// The atlas is null, so the two attachment kinds that would look up a region in it are overridden;
// the other kinds need none and stay with the base class.
class AnyRegionLoader : public spine::AtlasAttachmentLoader {
public:
    AnyRegionLoader() : spine::AtlasAttachmentLoader(nullptr) {}
    spine::RegionAttachment *newRegionAttachment(spine::Skin &, const spine::String &name, const spine::String &) override {
        auto *a = new spine::RegionAttachment(name);
        a->setUVs(0, 0, 1, 1, false);
        a->setRegionWidth(16);
        a->setRegionHeight(16);
        // The original size is a divisor when the corner offsets are computed, so it must not be
        // zero: an attachment 32 wide gets the scale 32 / 16 = 2.
        a->setRegionOriginalWidth(16);
        a->setRegionOriginalHeight(16);
        return a;
    }
    spine::MeshAttachment *newMeshAttachment(spine::Skin &, const spine::String &name, const spine::String &) override {
        auto *m = new spine::MeshAttachment(name);
        // U and V start at 0, so the region spans 0 to 1 and the mesh's own UVs map to themselves.
        m->setRegionU2(1);
        m->setRegionV2(1);
        m->setRegionWidth(16);
        m->setRegionHeight(16);
        m->setRegionOriginalWidth(16);
        m->setRegionOriginalHeight(16);
        return m;
    }
};

// Poses every animation a few steps and computes the world and clipped vertices of every slot.
inline void workout(spine::SkeletonData &data) {
    spine::Skeleton skeleton(&data);
    for (size_t s = 0; s < data.getSkins().size(); ++s) skeleton.setSkin(data.getSkins()[s]);
    skeleton.setToSetupPose();
    spine::AnimationStateData stateData(&data);
    spine::AnimationState state(&stateData);
    spine::SkeletonClipping clipper;
    spine::Vector<float> world;
    // At most four animations run, on tracks 0, 1, 0, 1, the even ones looping; from the second
    // on, two tracks are applied together.
    for (size_t a = 0; a < data.getAnimations().size() && a < 4; ++a) {
        state.setAnimation(a % 2, data.getAnimations()[a], a % 2 == 0);
        for (int step = 0; step < 3; ++step) {
            state.update(0.13f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
            for (size_t i = 0; i < skeleton.getDrawOrder().size(); ++i) {
                spine::Slot &slot = *skeleton.getDrawOrder()[i];
                spine::Attachment *attachment = slot.getAttachment();
                if (!attachment) continue;
                // Clipping and mesh attachments are vertex attachments too, so these exact tests
                // must come before the instanceOf branch.
                if (attachment->getRTTI().isExactly(spine::ClippingAttachment::rtti)) {
                    clipper.clipStart(slot, static_cast<spine::ClippingAttachment *>(attachment));
                } else if (attachment->getRTTI().isExactly(spine::MeshAttachment::rtti)) {
                    auto *mesh = static_cast<spine::MeshAttachment *>(attachment);
                    world.setSize(mesh->getWorldVerticesLength(), 0);
                    mesh->computeWorldVertices(slot, world);
                    // Clipping reads UVs at the same indices as positions: 4 vertices make 8
                    // floats in world and need 8 in the UVs.
                    if (clipper.isClipping() && mesh->getUVs().size() >= world.size())
                        clipper.clipTriangles(world, mesh->getTriangles(), mesh->getUVs(), 2);
                } else if (attachment->getRTTI().isExactly(spine::RegionAttachment::rtti)) {
                    world.setSize(8, 0);
                    static_cast<spine::RegionAttachment *>(attachment)->computeWorldVertices(slot.getBone(), world, 0);
                } else if (attachment->getRTTI().instanceOf(spine::VertexAttachment::rtti)) {
                    auto *vertices = static_cast<spine::VertexAttachment *>(attachment);
                    world.setSize(vertices->getWorldVerticesLength(), 0);
                    vertices->computeWorldVertices(slot, world);
                }
                clipper.clipEnd(slot);
            }
            // Ends a clip whose end slot did not close it, so that it cannot carry over into the
            // next step.
            clipper.clipEnd();
        }
    }
    spine::SkeletonBounds bounds;
    bounds.update(skeleton, true);
}

} // namespace spinefuzz
