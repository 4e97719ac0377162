#pragma once

// The scene's shadow settings: the record scripts fill (one per scene) and the runtime object the pipelines read
// (planar shadows with their plane and bias, or shadow maps with their size; the shadow colour and the limit on
// received shadows). The pipeline scene data owns the runtime object; it writes "QZ_SHADOW_TYPE" into the active
// pipeline and owns the two planar-shadow materials, made on first use.

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "geometry/Sphere.h"
#include "math/Color.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "scene/SettingsAttachment.h"

namespace qz {
class Material;
class Node;
namespace gfx {
class Shader;
} // namespace gfx
} // namespace qz

namespace qz::scene {

struct IMacroPatch;
class ShadowsInfo;

enum class ShadowType : int32_t { PLANAR = 0, SHADOW_MAP = 1, NONE = 2 };

class Shadows final : public Attachable<Shadows> {
public:
    // The values "QZ_SHADOW_TYPE" takes.
    static constexpr int32_t MACRO_OFF = 0;
    static constexpr int32_t MACRO_PLANAR = 1;
    static constexpr int32_t MACRO_SHADOW_MAP = 2;

    Shadows();
    ~Shadows();
    Shadows(const Shadows &) = delete;
    Shadows &operator=(const Shadows &) = delete;

    // Takes the record's values as its activation does, without attaching it or activating a third time.
    void initialize(const ShadowsInfo &info);
    // Writes "QZ_SHADOW_TYPE" into the active pipeline (nothing without one); planar shadows make their
    // materials first.
    void activate();
    // Destroys and drops both planar-shadow materials.
    void destroy();
    // The variant of the first pass of the planar material (made when missing); null when it has no pass.
    gfx::Shader *getPlanarShader(const std::vector<IMacroPatch> &patches);
    gfx::Shader *getPlanarInstanceShader(const std::vector<IMacroPatch> &patches);

    bool isEnabled() const { return _enabled; }
    // Stores, then activates.
    void setEnabled(bool value);
    ShadowType getType() const { return _type; }
    // Stores the type while enabled (NONE otherwise), then activates.
    void setType(ShadowType value);
    // Plain stores, for the pipelines' own bookkeeping.
    void setEnabledDirect(bool value) { _enabled = value; }
    void setTypeDirect(ShadowType value) { _type = value; }

    // The shadow map's size; storing one marks the maps for rebuilding.
    const Vec2 &getSize() const { return _size; }
    void setSize(const Vec2 &value) {
        _size = value;
        _shadowMapDirty = true;
    }
    void setShadowMapSize(float value) { setSize(Vec2{value, value}); }
    float getShadowMapSize() const { return _size.x; }
    bool isShadowMapDirty() const { return _shadowMapDirty; }
    void setShadowMapDirty(bool value) { _shadowMapDirty = value; }

    const Vec3 &getNormal() const { return _normal; }
    void setNormal(const Vec3 &value) { _normal = value; }
    float getDistance() const { return _distance; }
    void setDistance(float value) { _distance = value; }
    float getPlaneBias() const { return _planeBias; }
    void setPlaneBias(float value) { _planeBias = value; }
    uint32_t getMaxReceived() const { return _maxReceived; }
    void setMaxReceived(uint32_t value) { _maxReceived = value; }
    const Mat4 &getMatLight() const { return _matLight; }
    void setMatLight(const Mat4 &value) { _matLight = value; }
    geometry::Sphere &getSphere() { return _sphere; }

    Material *getMaterial() const { return _material.get(); }
    Material *getInstancingMaterial() const { return _instancingMaterial.get(); }

    // The colour in 8 bits and as four floats (each channel / 255).
    const Color &getShadowColor() const { return _shadowColor; }
    const Vec4 &getShadowColor4f() const { return _shadowColor4f; }
    void setShadowColor(const Color &value) {
        _shadowColor = value;
        _shadowColor4f = Vec4{value.r / 255.0F, value.g / 255.0F, value.b / 255.0F, value.a / 255.0F};
    }

private:
    void takeRecord(const ShadowsInfo &info);
    void createMaterial();
    void createInstanceMaterial();

    bool _enabled{false};
    bool _shadowMapDirty{false};
    ShadowType _type{ShadowType::NONE};
    IntrusivePtr<Material> _material;
    IntrusivePtr<Material> _instancingMaterial;
    float _distance{0.0F};
    float _planeBias{1.0F};
    uint32_t _maxReceived{4};
    geometry::Sphere _sphere{0.0F, 0.0F, 0.0F, 0.01F};
    Vec2 _size{1024.0F, 1024.0F};
    Vec3 _normal{0.0F, 1.0F, 0.0F};
    Color _shadowColor{0, 0, 0, 76};
    Vec4 _shadowColor4f{0.0F, 0.0F, 0.0F, 76.0F / 255.0F};
    Mat4 _matLight;

    friend class ShadowsInfo;
};

class ShadowsInfo final : public RefCounted {
public:
    // Attaches the record to the runtime object and copies every value into it, activating it on the way.
    void activate(Shadows *resource);

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value);
    ShadowType getType() const { return _type; }
    void setType(ShadowType value);
    uint32_t getMaxReceived() const { return _maxReceived; }
    void setMaxReceived(uint32_t value);
    float getPlaneHeight() const { return _distance; }
    void setPlaneHeight(float value);
    float getPlaneBias() const { return _planeBias; }
    void setPlaneBias(float value);
    const Vec3 &getPlaneDirection() const { return _normal; }
    void setPlaneDirection(const Vec3 &value);
    const Color &getShadowColor() const { return _shadowColor; }
    void setShadowColor(const Color &value);
    float getShadowMapSize() const { return _size.x; }
    void setShadowMapSize(float value);
    const Vec2 &getSize() const { return _size; }
    // The plane through the node, facing along its rotated up axis; the runtime object keeps its plane.
    void setPlaneFromNode(Node *node);

    Shadows *getResource() const { return _resource.get(); }
    void setResource(Shadows *shadows) { _resource.set(shadows); }

    // Stores that pass nothing on to the attached runtime object.
    void storeEnabled(bool value) { _enabled = value; }
    void storeType(ShadowType value) { _type = value; }
    void storeMaxReceived(uint32_t value) { _maxReceived = value; }
    void storeDistance(float value) { _distance = value; }
    void storePlaneBias(float value) { _planeBias = value; }
    void storeSize(const Vec2 &value) { _size = value; }
    void storeNormal(const Vec3 &value) { _normal = value; }
    void storeShadowColor(const Color &value) { _shadowColor = value; }

private:
    bool _enabled{false};
    ShadowType _type{ShadowType::PLANAR};
    Attachment<Shadows> _resource; // owned by the pipeline scene data, or by a script object
    uint32_t _maxReceived{4};
    float _distance{0.0F};
    float _planeBias{1.0F};
    Vec2 _size{1024.0F, 1024.0F};
    Vec3 _normal{0.0F, 1.0F, 0.0F};
    Color _shadowColor{0, 0, 0, 76};

    friend class Shadows;
};

} // namespace qz::scene
