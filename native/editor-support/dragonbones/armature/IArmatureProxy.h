#pragma once

#include "editor-support/dragonbones/event/EventObject.h"

namespace dragonBones {

class Armature;
class Animation;

// The engine's object that shows an armature: the runtime hands it the armature, dispatches the armature's events
// to it and asks it to render.
class IArmatureProxy : public IEventDispatcher {
public:
    ~IArmatureProxy() override = default;
    virtual void dbInit(Armature* armature) = 0;
    virtual void dbClear() = 0;
    virtual void dbUpdate() = 0;
    virtual void dbRender() = 0;
    virtual void dispose() = 0;
    virtual Armature* armature() const = 0;
    virtual Animation* getAnimation() const = 0;
};

}  // namespace dragonBones
