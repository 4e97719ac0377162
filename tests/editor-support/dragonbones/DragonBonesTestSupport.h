#pragma once

// Small engine stand-ins for the runtime's tests: a proxy that records what reaches it, a slot that records its
// hooks, a factory that builds armatures from them, and a reader of the runtime's error lines.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "editor-support/dragonbones/DragonBonesHeaders.h"

namespace dbtest {

class RecordingProxy : public dragonBones::IArmatureProxy {
public:
    struct Event {
        std::string type;
        std::string name;
        std::string animation;
        std::string bone;
    };

    static inline int alive = 0;

    RecordingProxy() { ++alive; }
    ~RecordingProxy() override { --alive; }

    bool hasDBEventListener(const std::string& type) const override { return listened.count(type) != 0; }
    void dispatchDBEvent(const std::string& type, dragonBones::EventObject* value) override {
        Event event;
        event.type = type;
        event.name = value->name;
        event.animation = value->animationState != nullptr ? value->animationState->name : std::string();
        event.bone = value->bone != nullptr ? value->bone->getName() : std::string();
        events.push_back(event);
    }
    void addDBEventListener(const std::string& type, const dragonBones::EventListener&) override { listened.insert(type); }
    void removeDBEventListener(const std::string& type, const dragonBones::EventListener&) override {
        listened.erase(type);
    }
    void dbInit(dragonBones::Armature* value) override { _armature = value; }
    // A proxy made for an armature lives as long as it.
    void dbClear() override {
        _armature = nullptr;
        delete this;
    }
    void dbUpdate() override { ++updates; }
    void dbRender() override { ++renders; }
    void dispose() override {
        if (_armature != nullptr) {
            _armature->dispose();
        }
    }
    dragonBones::Armature* armature() const override { return _armature; }
    dragonBones::Animation* getAnimation() const override {
        return _armature != nullptr ? _armature->getAnimation() : nullptr;
    }

    std::vector<std::string> types() const {
        std::vector<std::string> result;
        for (const Event& e : events) {
            result.push_back(e.type);
        }
        return result;
    }

    std::set<std::string> listened;
    std::vector<Event> events;
    int updates = 0;
    int renders = 0;

private:
    dragonBones::Armature* _armature = nullptr;
};

// The event manager of a core: it is deleted by the core, never cleared by an armature.
class EventManager : public RecordingProxy {
public:
    void dbClear() override {}
};

class RecordingSlot : public dragonBones::Slot {
    DRAGONBONES_POOLED_CLASS(RecordingSlot)

public:
    RecordingSlot() = default;
    ~RecordingSlot() override { _onClear(); }
    void _onClear() override {
        dragonBones::Slot::_onClear();
        hooks.clear();
        meshUpdates = 0;
        frameUpdates = 0;
        lastColor = dragonBones::ColorTransform();
    }

    void _initDisplay(void*, bool) override { hooks.push_back("init"); }
    void _disposeDisplay(void*, bool) override { hooks.push_back("dispose"); }
    void _onUpdateDisplay() override {}
    void _addDisplay() override { hooks.push_back("add"); }
    void _replaceDisplay(void*, bool) override { hooks.push_back("replace"); }
    void _removeDisplay() override { hooks.push_back("remove"); }
    void _updateZOrder() override {}
    void _updateFrame() override {
        hooks.push_back("frame");
        ++frameUpdates;
    }
    void _updateMesh() override {
        hooks.push_back("mesh");
        ++meshUpdates;
    }
    void _updateTransform() override {}
    void _identityTransform() override {}
    void _updateVisible() override {}
    void _updateBlendMode() override {}
    void _updateColor() override {
        hooks.push_back("color");
        lastColor = _colorTransform;
    }

    std::vector<std::string> hooks;
    int meshUpdates = 0;
    int frameUpdates = 0;
    dragonBones::ColorTransform lastColor;
};

// Poses in the data's own frame (an engine whose y axis points down as the data's does), where the format's values
// are read directly, unless built for a y-up engine; the runtime's setting comes back when the factory goes.
class TestFactory : public dragonBones::BaseFactory {
public:
    explicit TestFactory(bool yDown = true) : _eventManager(new EventManager()), _previousYDown(dragonBones::DragonBones::yDown) {
        dragonBones::DragonBones::yDown = yDown;
        _dragonBones = new dragonBones::DragonBones(_eventManager);
    }
    ~TestFactory() override {
        // The data go back to the pools before the core that would queue them goes.
        clear(true);
        delete _dragonBones;
        _dragonBones = nullptr;
        dragonBones::DragonBones::yDown = _previousYDown;
    }

    EventManager* eventManager() const { return _eventManager; }
    RecordingProxy* proxyOf(dragonBones::Armature* armature) const {
        return static_cast<RecordingProxy*>(armature->getProxy());
    }

protected:
    dragonBones::TextureAtlasData* _buildTextureAtlasData(dragonBones::TextureAtlasData* data, void*) const override {
        return data != nullptr ? data : dragonBones::BaseObject::borrowObject<dragonBones::TextureAtlasData>();
    }
    dragonBones::Armature* _buildArmature(const dragonBones::BuildArmaturePackage& dataPackage) const override {
        auto* armature = dragonBones::BaseObject::borrowObject<dragonBones::Armature>();
        auto* proxy = new RecordingProxy();
        armature->init(dataPackage.armature, proxy, proxy, _dragonBones);
        return armature;
    }
    dragonBones::Slot* _buildSlot(const dragonBones::BuildArmaturePackage&, const dragonBones::SlotData* slotData,
                                  dragonBones::Armature* armature) const override {
        auto* slot = dragonBones::BaseObject::borrowObject<RecordingSlot>();
        slot->init(slotData, armature, slot, slot);
        return slot;
    }

private:
    EventManager* _eventManager;
    bool _previousYDown;
};

// Collects the runtime's error lines while it lives.
class ErrorLines {
public:
    ErrorLines() {
        dragonBones::setLogHandler([this](const std::string& line) { lines.push_back(line); });
    }
    ~ErrorLines() { dragonBones::setLogHandler(nullptr); }
    bool contains(const std::string& fragment) const {
        for (const std::string& line : lines) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string all() const {
        std::string result;
        for (const std::string& line : lines) {
            result += line + "\n";
        }
        return result;
    }
    std::vector<std::string> lines;
};

// A case parsed as "case" by a factory of its own, with the lines the parser logged meanwhile.
struct ParsedCase {
    explicit ParsedCase(const std::string& input)
        : data(factory.parseDragonBonesData(input.data(), input.size(), "case")) {}

    TestFactory factory;
    ErrorLines errors;
    dragonBones::DragonBonesData* data;
};

// The affine pose algebra of the format, in double precision, for expected values.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine fromPose(double x, double y, double rotation, double skew, double scaleX, double scaleY) {
        Affine m;
        m.a = std::cos(rotation) * scaleX;
        m.b = std::sin(rotation) * scaleX;
        m.c = -std::sin(rotation + skew) * scaleY;
        m.d = std::cos(rotation + skew) * scaleY;
        m.tx = x;
        m.ty = y;
        return m;
    }
    // This local placement inside parent: parent applied after this.
    Affine within(const Affine& parent) const {
        Affine m;
        m.a = parent.a * a + parent.c * b;
        m.b = parent.b * a + parent.d * b;
        m.c = parent.a * c + parent.c * d;
        m.d = parent.b * c + parent.d * d;
        m.tx = parent.a * tx + parent.c * ty + parent.tx;
        m.ty = parent.b * tx + parent.d * ty + parent.ty;
        return m;
    }
};

// Whether the six entries of `m` lie within `tolerance` of those of `expected`; the failure names each entry off.
inline ::testing::AssertionResult matrixNear(const dragonBones::Matrix& m, const Affine& expected, double tolerance) {
    const double actual[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    const double wanted[] = {expected.a, expected.b, expected.c, expected.d, expected.tx, expected.ty};
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    std::string off;
    for (int i = 0; i < 6; ++i) {
        // Written so that a NaN is off too.
        if (!(std::abs(actual[i] - wanted[i]) <= tolerance)) {
            off += std::string(" ") + names[i] + " " + std::to_string(actual[i]) + " (expected " +
                   std::to_string(wanted[i]) + ")";
        }
    }
    if (off.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "off by more than " << tolerance << ":" << off;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

}  // namespace dbtest
