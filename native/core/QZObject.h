#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/RefCounted.h"

namespace se {
class Object;
}

namespace qz {

// Base of the named engine objects that scripts can destroy (assets, nodes). A destroy request only marks and
// queues the object; the deferred pass, run once per frame and at shut-down, runs its pre-destroy hook and flags
// it destroyed. The memory goes with the last counted reference. Main thread only.
class QZObject : public RefCounted {
public:
    static constexpr uint32_t Destroyed = 1U << 0;
    static constexpr uint32_t ToDestroy = 1U << 2;
    static constexpr uint32_t HideFlagsMask = 0x618U;

    explicit QZObject(std::string name = {});
    ~QZObject() override;

    virtual void destruct();
    virtual bool _destroy();
    virtual std::string toString() const { return {}; }
    virtual bool _onPreDestroy() { return true; }

    void _destroyImmediate();
    static void deferredDestroy();
    // Objects waiting for the next deferred pass.
    static size_t pendingDestroyCount();
    // Deferred passes run so far, so that a caller can tell whether one ran since it last looked.
    static uint64_t deferredPassCount();

    bool isValid() const { return (_objFlags & Destroyed) == 0; }
    const std::string &getName() const { return _name; }
    void setName(const std::string &name) { _name = name; }
    uint32_t getHideFlags() const { return _objFlags & HideFlagsMask; }
    void setHideFlags(uint32_t value) { _objFlags = (_objFlags & ~HideFlagsMask) | (value & HideFlagsMask); }

    uint32_t _objFlags{0};
    std::string _name;

    // The script object made for this object by a script constructor; cleared when that object dies.
    void setScriptObject(se::Object *object) {
        _scriptObject = object;
        ++_scriptObjectSerial;
    }
    se::Object *getScriptObject() const { return _scriptObject; }
    // Changes with every change of the script object, so that a holder of an earlier one can tell it is gone even
    // when a later one takes its address.
    uint32_t getScriptObjectSerial() const { return _scriptObjectSerial; }

private:
    se::Object *_scriptObject{nullptr};
    uint32_t _scriptObjectSerial{0};
};

} // namespace qz
