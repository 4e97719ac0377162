#pragma once

// The engine's proxy of a DragonBones armature: the runtime hands it the armature, dispatches the armature's events
// to it (only the types the scripts registered reach the one callback) and asks it to render. Rendering writes the
// visible slots, child armatures in place of the slots that hold them, into the middleware mesh buffer of vertex
// format 6 as 2D draws of the render entity; consecutive slots of one texture and blend mode share a draw. It also
// publishes the bones' matrices for attached nodes and, on request, bone lines for debug drawing. The factory
// keeps one more display as the runtime's event manager, which hears every armature's sound events. Main thread
// only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "editor-support/dragonbones/armature/IArmatureProxy.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/middleware/BlendMaterials.h"
#include "editor-support/middleware/DrawInfoPool.h"
#include "editor-support/middleware/IOTypedArray.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

namespace qz {
class Material;
class RenderDrawInfo;
class RenderEntity;
namespace middleware {
class Texture2D;
}
} // namespace qz

namespace dragonBones {

class Armature;
class Matrix;

// A bone's global transform as the engine's matrix: a and b at 0 and 1, c and d negated at 4 and 5 (the engine's
// 2D y runs the other way), the translation at 12 and 13, the rest the identity's.
qz::Mat4 dragonBonesBoneMatrix(const Matrix &global);

// The blend factors of a DragonBones blend mode: add, multiply and screen have their own; every other mode draws
// as normal.
void dragonBonesBlendFactors(int blendMode, bool premultipliedAlpha, qz::gfx::BlendFactor *source,
                             qz::gfx::BlendFactor *destination);

class QZArmatureDisplay : public qz::RefCounted, public virtual IArmatureProxy {
public:
    static constexpr std::size_t kMaxDebugBufferBytes = 409600;
    using DBEventCallback = std::function<void(EventObject *)>;

    static QZArmatureDisplay *create() { return new QZArmatureDisplay(); }

    QZArmatureDisplay();
    ~QZArmatureDisplay() override;

    bool hasDBEventListener(const std::string &type) const override;
    void dispatchDBEvent(const std::string &type, EventObject *value) override;
    void addDBEventListener(const std::string &type, const EventListener &listener) override;
    void removeDBEventListener(const std::string &type, const EventListener &listener) override;
    void removeDBEventListener(const std::string &type) { _listenerIDMap.erase(type); }
    void dbInit(Armature *armature) override;
    void dbClear() override;
    void dbUpdate() override {}
    void dbRender() override;
    void dispose() override;
    Armature *armature() const override { return _armature; }
    Animation *getAnimation() const override;

    void setDBEventCallback(const DBEventCallback &callback) { _dbEventCallback = callback; }
    // Told true as soon as it is set while the runtime holds this display for an armature, and whenever it takes
    // it (dbInit); false when it lets it go (dbClear) and as the display ends. The bindings keep the script side
    // of the event callback alive in between.
    void setHeldListener(std::function<void(bool)> listener);
    // The armature goes to its pool or is deleted: every display that dbInit handed it without being its proxy
    // (which hears of it through dbClear) forgets it.
    static void forgetArmature(const BaseObject *armature);
    // Channels of 0 to 255.
    void setColor(float r, float g, float b, float a);
    void setBatchEnabled(bool enabled);
    void setMaterial(qz::Material *material) { _materials.setTemplate(material); }
    void setRenderEntity(qz::RenderEntity *entity);
    qz::RenderEntity *getRenderEntity() const { return _entity.get(); }
    void setAttachEnabled(bool enabled) { _useAttach = enabled; }
    void setDebugBonesEnabled(bool enabled) { _debugDraw = enabled; }
    void setOpacityModifyRGB(bool value) { _premultipliedAlpha = value; }

    se::Object *getSharedBufferOffset() const;
    se::Object *getDebugData() const;
    qz::middleware::IOTypedArray *getDebugBuffer() const { return _debugBuffer; }
    // The point in the space of the armature at the top, when this one is a child armature.
    const qz::Vec2 &convertToRootSpace(float x, float y);
    QZArmatureDisplay *getRootDisplay();

    const std::vector<qz::RenderDrawInfo *> &getDrawInfos() const { return _drawInfos.all(); }
    std::size_t getMaterialCount() const { return _materials.size(); }

private:
    void traverseArmature(Armature *armature, float parentOpacity);

    // Lets go of an armature that dbInit handed this display without making it the proxy.
    void returnBorrowed();

    Armature *_armature{nullptr};
    bool _borrowed{false}; // _armature came from a dbInit call that did not make this display its proxy
    std::map<std::string, bool> _listenerIDMap;
    DBEventCallback _dbEventCallback;
    std::function<void(bool)> _heldListener;
    bool _debugDraw{false};
    bool _useAttach{false};
    bool _premultipliedAlpha{false};
    bool _batch{false};
    float _nodeColor[4]{1, 1, 1, 1};
    qz::Vec2 _rootSpace;
    qz::middleware::IOTypedArray *_sharedBufferOffset{nullptr};
    qz::middleware::IOTypedArray *_debugBuffer{nullptr};
    // Held counted: the entity lists this display's draw infos, which the destructor takes out of it.
    qz::IntrusivePtr<qz::RenderEntity> _entity;
    qz::middleware::DrawInfoPool _drawInfos;
    qz::middleware::BlendMaterials _materials;

    // The state of one render pass.
    int _preBlendMode{-1};
    qz::middleware::Texture2D *_preTexture{nullptr};
    qz::middleware::Texture2D *_curTexture{nullptr};
    qz::RenderDrawInfo *_curDrawInfo{nullptr};
    uint32_t _curIndexCount{0};
    std::size_t _drawCount{0};
};

} // namespace dragonBones
