/*
 * Runs the DragonBones runtime without a renderer by answering its display and event callbacks
 * with stubs. A target for skeleton data registers what it parsed with a Factory, adds the
 * embedded atlases under the same name, then calls exercise. The Factory owns the DragonBones
 * instance that clocks the armatures and queues their disposal, so that instance has to outlive
 * them.
 */
#pragma once

// A factory for the DragonBones fuzz targets: slots and proxies that do nothing, so that whatever data the readers
// accept is built, played and disposed by the runtime alone.

#include <string>

#include "editor-support/dragonbones/DragonBonesHeaders.h"

namespace dbfuzz {

class Proxy : public dragonBones::IArmatureProxy {
public:
    // Claiming a listener for every event type makes the runtime create and queue event objects
    // instead of skipping them.
    bool hasDBEventListener(const std::string&) const override { return true; }
    void dispatchDBEvent(const std::string&, dragonBones::EventObject*) override {}
    void addDBEventListener(const std::string&, const dragonBones::EventListener&) override {}
    void removeDBEventListener(const std::string&, const dragonBones::EventListener&) override {}
    void dbInit(dragonBones::Armature* value) override { _armature = value; }
    // The armature calls this when it is cleared and the proxy frees itself, so it must come from
    // new and not be used afterwards.
    void dbClear() override { delete this; }
    void dbUpdate() override {}
    void dbRender() override {}
    void dispose() override {}
    dragonBones::Armature* armature() const override { return _armature; }
    dragonBones::Animation* getAnimation() const override { return _armature->getAnimation(); }

private:
    dragonBones::Armature* _armature = nullptr;
};

class EventManager : public Proxy {
public:
    // Cancels the inherited self-deletion, because the manager serves the whole DragonBones
    // instance, not one armature.
    void dbClear() override {}
};

class Slot : public dragonBones::Slot {
    DRAGONBONES_POOLED_CLASS(Slot)

public:
    ~Slot() override { _onClear(); }
    void _initDisplay(void*, bool) override {}
    void _disposeDisplay(void*, bool) override {}
    void _onUpdateDisplay() override {}
    void _addDisplay() override {}
    void _replaceDisplay(void*, bool) override {}
    void _removeDisplay() override {}
    void _updateZOrder() override {}
    void _updateFrame() override {}
    void _updateMesh() override {}
    void _updateTransform() override {}
    void _identityTransform() override {}
    void _updateVisible() override {}
    void _updateBlendMode() override {}
    void _updateColor() override {}
};

class Factory : public dragonBones::BaseFactory {
public:
    Factory() { _dragonBones = new dragonBones::DragonBones(new EventManager()); }
    ~Factory() override {
        clear(true);
        delete _dragonBones;
        _dragonBones = nullptr;
    }

    // Reads the atlases the data carried inside it, as the factory's own parse does.
    void addEmbeddedAtlases(dragonBones::DataParser* parser, const std::string& name) {
        for (const std::string& text : parser->takeEmbeddedTextureAtlases()) {
            parseTextureAtlasData(text.c_str(), nullptr, name);
        }
    }

    // Builds every armature of the data and plays each of its animations for a few steps.
    void exercise(dragonBones::DragonBonesData* data, const std::string& name) {
        for (const std::string& armatureName : data->getArmatureNames()) {
            dragonBones::Armature* armature = buildArmature(armatureName, name);
            if (armature == nullptr) {
                continue;
            }
            // advanceTime moves only what is on the clock; without this the animations would not
            // play.
            getClock()->add(armature);
            for (const std::string& animation : armature->getAnimation()->getAnimationNames()) {
                // Each 0.25 s step outlasts the 0.1 s fade, and three play 0.75 s before the next
                // animation fades in.
                armature->getAnimation()->fadeIn(animation, 0.1f, 2);
                for (int i = 0; i < 3; ++i) {
                    _dragonBones->advanceTime(0.25f);
                }
            }
            armature->dispose();
            // dispose only queues the armature; the next advanceTime returns it to the pool, and a
            // zero step does so without moving time on.
            _dragonBones->advanceTime(0.0f);
        }
    }

protected:
    dragonBones::TextureAtlasData* _buildTextureAtlasData(dragonBones::TextureAtlasData* data, void*) const override {
        return data != nullptr ? data : dragonBones::BaseObject::borrowObject<dragonBones::TextureAtlasData>();
    }
    dragonBones::Armature* _buildArmature(const dragonBones::BuildArmaturePackage& dataPackage) const override {
        auto* armature = dragonBones::BaseObject::borrowObject<dragonBones::Armature>();
        // Every armature needs its own proxy, since dbClear deletes it; it doubles as the display.
        auto* proxy = new Proxy();
        armature->init(dataPackage.armature, proxy, proxy, _dragonBones);
        return armature;
    }
    dragonBones::Slot* _buildSlot(const dragonBones::BuildArmaturePackage&, const dragonBones::SlotData* slotData,
                                  dragonBones::Armature* armature) const override {
        auto* slot = dragonBones::BaseObject::borrowObject<Slot>();
        // The slot stands in as its own raw and mesh display: non-null pointers that the empty
        // hooks neither touch nor free.
        slot->init(slotData, armature, slot, slot);
        return slot;
    }
};

inline void quiet() {
    // The static's initialiser runs once per process, so a target may call this for every input.
    static const bool done = [] {
        dragonBones::setLogHandler([](const std::string&) {});
        return true;
    }();
    (void)done;
}

}  // namespace dbfuzz
