#pragma once

// The DragonBones adapters' world in a test: the Spine adapters' fixture (a booted script engine, the batcher on the
// recording device, a node with a render entity and a 64 x 64 middleware page with real-texture index 7) and small
// hand-written DragonBones data and atlas texts read through the engine's factory.

#include <gtest/gtest.h>

#include <string>

#include "editor-support/dragonbones/DragonBonesHeaders.h"
#include "editor-support/dragonbones-support/ArmatureCache.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/dragonbones-support/QZSlot.h"
#include "editor-support/dragonbones-support/QZTextureAtlasData.h"
#include "editor-support/spine-atelio-support/AdapterFixtures.h"

namespace qz::test {

// The page's regions: four 16 x 16 columns in its first row and a rotated 30 x 50 image below them.
constexpr const char *kDuoAtlas = R"({
  "name": "duo", "imagePath": "duo.png", "width": 64, "height": 64,
  "SubTexture": [
    {"name": "red", "x": 0, "y": 0, "width": 16, "height": 16},
    {"name": "green", "x": 16, "y": 0, "width": 16, "height": 16},
    {"name": "blue", "x": 32, "y": 0, "width": 16, "height": 16},
    {"name": "white", "x": 48, "y": 0, "width": 16, "height": 16},
    {"name": "rot", "x": 0, "y": 16, "width": 30, "height": 50, "rotated": true}
  ]
})";

// "duo": slots a (red) and b (green, half alpha, on the bone "arm") share texture and mode, c (blue) adds, m is a
// square mesh, r a mesh on the rotated region, t shows a 10-vertex mesh or (display 1) a 4-vertex one.
// "pic": the picture of the GL test, in pixels about the origin: a red square, a half-transparent green one on a
// bone, a blue diamond mesh.
// "outer" shows "inner" in its slot "holder" (whose alpha is half) between two white images, "inner" a reddish dot.
// "long" plays 130 seconds: baking cuts it.
constexpr const char *kDuoJson = R"({
  "name": "duo", "version": "5.5", "frameRate": 10,
  "armature": [
    {"name": "duo", "frameRate": 10,
     "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 3, "transform": {"x": 10, "y": 4, "skX": 30, "skY": 30}},
              {"name": "far", "parent": "arm", "length": 40, "transform": {"x": 8}}],
     "slot": [{"name": "a", "parent": "root"}, {"name": "b", "parent": "arm", "color": {"aM": 50}},
              {"name": "c", "parent": "root", "blendMode": "add"}, {"name": "m", "parent": "root"},
              {"name": "r", "parent": "root"}, {"name": "t", "parent": "root"}],
     "skin": [{"slot": [
       {"name": "a", "display": [{"name": "red"}]},
       {"name": "b", "display": [{"name": "green"}]},
       {"name": "c", "display": [{"name": "blue"}]},
       {"name": "m", "display": [{"type": "mesh", "name": "white", "vertices": [0, 0, 20, 0, 0, 20, 20, 20],
                                  "uvs": [0, 0, 1, 0, 0, 1, 1, 1], "triangles": [0, 1, 2, 1, 3, 2]}]},
       {"name": "r", "display": [{"type": "mesh", "name": "rot", "vertices": [0, 0, 10, 0, 0, 10],
                                  "uvs": [0.25, 0.5, 1, 0, 0, 1], "triangles": [0, 1, 2]}]},
       {"name": "t", "display": [
         {"type": "mesh", "name": "white", "vertices": [0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 1, 1, 1, 2, 1, 3, 1, 4, 1],
          "uvs": [0, 0, 0.25, 0, 0.5, 0, 0.75, 0, 1, 0, 0, 1, 0.25, 1, 0.5, 1, 0.75, 1, 1, 1],
          "triangles": [0, 1, 5, 1, 6, 5, 1, 2, 6, 2, 7, 6, 2, 3, 7, 3, 8, 7, 3, 4, 8, 4, 9, 8]},
         {"type": "mesh", "name": "white", "vertices": [0, 0, 5, 0, 0, 5, 5, 5], "uvs": [0, 0, 1, 0, 0, 1, 1, 1],
          "triangles": [0, 1, 2, 1, 3, 2]}]}
     ]}],
     "animation": [{"name": "idle", "duration": 10},
                   {"name": "walk", "duration": 5, "playTimes": 0,
                    "bone": [{"name": "arm", "translateFrame": [{"duration": 5, "tweenEasing": 0, "x": 0}, {"duration": 0, "x": 6}]}]},
                   {"name": "long", "duration": 1300},
                   {"name": "loop", "duration": 10, "playTimes": 0,
                    "frame": [{"duration": 5}, {"duration": 5, "events": [{"name": "hit"}], "sound": "step"}]}]},
    {"name": "pic", "frameRate": 10,
     "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "transform": {"x": 8, "y": 8}}],
     "slot": [{"name": "a", "parent": "root"}, {"name": "b", "parent": "arm", "color": {"aM": 50}},
              {"name": "m", "parent": "root"}],
     "skin": [{"slot": [
       {"name": "a", "display": [{"name": "red", "transform": {"x": -16, "y": -8}}]},
       {"name": "b", "display": [{"name": "green"}]},
       {"name": "m", "display": [{"type": "mesh", "name": "blue",
                                  "vertices": [6.25, -16, 16, -25.75, 25.75, -16, 16, -6.25],
                                  "uvs": [0, 0.5, 0.5, 0, 1, 0.5, 0.5, 1], "triangles": [0, 1, 2, 2, 3, 0]}]}
     ]}],
     "animation": [{"name": "idle", "duration": 10}]},
    {"name": "inner", "bone": [{"name": "hub", "transform": {"x": 3}}], "slot": [{"name": "dot", "parent": "hub", "color": {"gM": 50, "bM": 50}}],
     "skin": [{"slot": [{"name": "dot", "display": [{"name": "white"}]}]}],
     "animation": [{"name": "idle", "duration": 10}]},
    {"name": "outer", "bone": [{"name": "base", "transform": {"x": 5}}],
     "slot": [{"name": "first", "parent": "base"}, {"name": "holder", "parent": "base", "color": {"aM": 50}},
              {"name": "last", "parent": "base"}],
     "skin": [{"slot": [
       {"name": "first", "display": [{"name": "white"}]},
       {"name": "holder", "display": [{"type": "armature", "name": "inner"}]},
       {"name": "last", "display": [{"name": "white"}]}]}],
     "animation": [{"name": "idle", "duration": 3}]}
  ]
})";

class DragonBonesAdapterFixture : public AdapterFixture {
protected:
    void SetUp() override {
        AdapterFixture::SetUp();
        if (HasFatalFailure()) return;
        factory = dragonBones::QZFactory::getFactory();
        ASSERT_NE(factory->parseDragonBonesData(kDuoJson, "duo"), nullptr);
        atlas = static_cast<dragonBones::QZTextureAtlasData *>(
            factory->parseTextureAtlasData(kDuoAtlas, middlewarePage.get(), "duo"));
        ASSERT_NE(atlas, nullptr);
    }
    void TearDown() override {
        dragonBones::ArmatureCacheMgr::destroyInstance();
        PendingReleaseList::releaseAll();
        if (dragonBones::QZFactory::isInit()) {
            // The data goes back to the pools with the runtime's last step.
            dragonBones::QZFactory::getFactory()->clear(true);
            dragonBones::QZFactory::destroyFactory();
        }
        AdapterFixture::TearDown();
    }

    // A display of the named armature of "duo" drawing into the fixture's entity.
    dragonBones::QZArmatureDisplay *build(const std::string &armatureName) {
        dragonBones::QZArmatureDisplay *display = factory->buildArmatureDisplay(armatureName, "duo");
        EXPECT_NE(display, nullptr) << armatureName;
        if (display != nullptr) {
            display->setRenderEntity(entity.get());
            display->setMaterial(spriteMaterial);
        }
        return display;
    }
    static dragonBones::QZSlot *slotOf(dragonBones::QZArmatureDisplay *display, const std::string &name) {
        return dragonBones::QZSlot::cast(display->armature()->getSlot(name));
    }

    dragonBones::QZFactory *factory{nullptr};
    dragonBones::QZTextureAtlasData *atlas{nullptr};
};

} // namespace qz::test
