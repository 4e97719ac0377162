#pragma once

// The render side of one renderable thing: it follows a transform node, owns one sub-model per sub-mesh, keeps
// model- and world-space bounds, owns the per-model uniform buffers (the 224-byte local block, the 32-byte
// world-bound block, made while the pipeline runs occlusion queries, and the 112-byte light-probe block) and chooses
// the macros its sub-models compile with.
// The render scene calls updateTransform and updateUBOs on every enabled model once per frame, save in frames in
// which none of them would do anything.
//
// A model of type 3 or above is implemented by its script object: its overridable operations are sent as target
// events, whose listeners (installed by the bindings) call the script's methods; a script method that calls back
// into the native one runs the engine path because calledFromJS is then set.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "3d/misc/Buffer.h"
#include "base/RefCounted.h"
#include "core/event/TargetEvent.h"
#include "geometry/AABB.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/core/SceneRevisions.h"
#include "renderer/gfx-device/Records.h"
#include "scene/MacroPatch.h"
#include "scene/UpdateState.h"

namespace qz {
class Material;
class Node;
class RenderingSubMesh;
class Texture2D;
class TextureBase;
class TextureCube;
namespace gfx {
class Buffer;
class DescriptorSet;
class Device;
class Texture;
} // namespace gfx
} // namespace qz

namespace qz::scene {

class RenderScene;
class OctreeNode;
class SubModel;

// A count of the changes to what scene culling reads from models and scenes that only native code writes: a
// scene's model list, a model's enabled, shadow-casting and visibility flags, its node and its world-bounds box.
// What scripts may write in place (a node's layer, a box's centre and extents) is not counted: culling compares
// those with what it read before.
uint64_t cullStateRevision();
void touchCullState();

class Model : public RefCounted {
public:
    enum class Type : uint32_t { DEFAULT = 0, SKINNING = 1, BAKED_SKINNING = 2, JS_IMPLEMENTED = 3 };

    QZ_DECLARE_TARGET_EVENT(UpdateTransform, Model, "UpdateTransform", 0, uint32_t);
    QZ_DECLARE_TARGET_EVENT(UpdateUBO, Model, "UpdateUBO", 1, uint32_t);
    QZ_DECLARE_TARGET_EVENT(UpdateLocalSHDescriptor, Model, "UpdateLocalSHDescriptor", 2, int32_t,
                            gfx::DescriptorSet *);
    QZ_DECLARE_TARGET_EVENT(UpdateLocalDescriptors, Model, "UpdateLocalDescriptors", 3, int32_t, gfx::DescriptorSet *);
    QZ_DECLARE_TARGET_EVENT(UpdateWorldBound, Model, "UpdateWorldBound", 4, int32_t, gfx::DescriptorSet *);
    QZ_DECLARE_TARGET_EVENT(UpdateInstancedAttributes, Model, "UpdateInstancedAttributes", 5,
                            std::vector<gfx::Attribute>, SubModel *);
    QZ_DECLARE_TARGET_EVENT(GetMacroPatches, Model, "GetMacroPatches", 6, int32_t, std::vector<IMacroPatch> *);

    static constexpr uint32_t kLocalBlockSize = 224;
    static constexpr uint32_t kWorldBoundBlockSize = 32;
    static constexpr uint32_t kSHBlockSize = 112;
    static constexpr uint32_t kSHFloats = kSHBlockSize / 4;
    // Types 0 to 2 are the engine's own models (plain, skinning, baked skinning); a type from this one up is a
    // model its script object implements.
    static constexpr uint32_t kFirstScriptModelType = 3;

    Model();
    ~Model() override;
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    virtual void destroy();
    virtual void initSubModel(int32_t index, RenderingSubMesh *subMesh, Material *material);
    virtual std::vector<IMacroPatch> getMacroPatches(int32_t subModelIndex);
    virtual void setSubModelMaterial(int32_t index, Material *material);
    virtual void _updateInstancedAttributes(const std::vector<gfx::Attribute> &attributes, SubModel *subModel);
    virtual void updateTransform(uint32_t stamp);
    virtual void updateUBOs(uint32_t stamp);
    // Start fetching what a still frame's update reads: the model's own fields, then (with the model in cache)
    // its node's change state and its sub-models. A loop over a scene's models calls them a few models ahead,
    // so that the cache misses of models scattered over the heap overlap.
    void prefetchFields() const;
    void prefetchUpdateState() const;
    virtual void _updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet);
    virtual void _updateLocalSHDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet);
    virtual void _updateWorldBoundDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet);

    void initialize();
    void createBoundingShape(const std::optional<Vec3> &minPos, const std::optional<Vec3> &maxPos);
    void setBounds(geometry::AABB *box);
    void updateWorldBound();
    void updateWorldBoundsForJSSkinningModel(const Vec3 &min, const Vec3 &max);
    void updateWorldBoundsForJSBakedSkinningModel(geometry::AABB *box);
    void updateWorldBoundUBOs();
    // Makes the world-bound block (holding the bounds) and each sub-model's world-bound set where missing, the
    // block bound into them: for the occlusion queries the pipeline has turned on.
    void initWorldBoundBindings();
    void _initLocalDescriptors(int32_t subModelIndex);
    void initWorldBoundDescriptors(int32_t subModelIndex);
    void setSubModelMesh(int32_t index, RenderingSubMesh *subMesh);
    void setInstancedAttribute(const std::string &name, const TypedArray &value);
    void onGeometryChanged();
    void onGlobalPipelineStateChanged();
    void onMacroPatchesStateChanged();
    void applyReflectionProbeType(uint32_t type);
    void attachToScene(RenderScene *scene);
    void detachFromScene() { _scene = nullptr; }
    void invalidateLocalData() { _localDataUpdated = true; }
    void updateLocalShadowBias() { _localDataUpdated = true; }
    void updateReflectionProbeId() { _localDataUpdated = true; }
    bool isModelImplementedInJS() const { return _type >= kFirstScriptModelType; }
    void setCalledFromJS(bool value) { _calledFromJS = value; }
    bool isCalledFromJS() const { return _calledFromJS; }
    void syncOctree();

    // Lighting data: light map, light probes and reflection-probe textures.
    void initLightingmap(Texture2D *texture, const Vec4 &uvParam);
    void updateLightingmap(Texture2D *texture, const Vec4 &uvParam);
    void updateReflectionProbeCubemap(TextureCube *cube);
    void updateReflectionProbePlanarMap(gfx::Texture *texture);
    void updateReflectionProbeDataMap(Texture2D *texture);
    void updateReflectionProbeBlendCubemap(TextureCube * /*cube*/) {}
    void _initLocalSHDescriptors(int32_t subModelIndex);
    gfx::Buffer *getLocalSHBuffer() const { return _localSHBuffer.get(); }
    void setLocalSHBuffer(gfx::Buffer *buffer);
    // Empty until the model first uses light probes.
    const Float32Array &getLocalSHData() const;
    void clearSHUBOs();
    void updateSHUBOs();
    void uploadSHData();
    bool showTetrahedron() const;

    // Made at the first call: most models never have a listener.
    event::TargetEventListenerSet &getEventTarget();

    // Accessors; the setters with side effects are noted.
    uint32_t getType() const { return _type; }
    void setType(uint32_t type) {
        touchUpdateState();
        _type = type;
    }
    uint32_t getVisFlags() const { return _visFlags; }
    void setVisFlags(uint32_t flags) {
        touchCullState();
        _visFlags = flags;
    }
    uint32_t getReflectionProbeType() const { return _reflectionProbeType; }
    void setReflectionProbeType(uint32_t type) { applyReflectionProbeType(type); }
    int32_t getTetrahedronIndex() const { return _tetrahedronIndex; }
    void setTetrahedronIndex(int32_t index) { _tetrahedronIndex = index; }
    uint32_t getPriority() const { return _priority; }
    void setPriority(uint32_t priority) {
        touchDrawState();
        _priority = priority;
    }
    // The stamp of the last scene update that reached the model (a still scene's update skips its models but
    // counts as reaching them).
    uint32_t getUpdateStamp() const;
    int32_t getReflectionProbeId() const { return _reflectionProbeId; }
    void setReflectionProbeId(int32_t id);
    int32_t getReflectionProbeBlendId() const { return _reflectionProbeBlendId; }
    void setReflectionProbeBlendId(int32_t id);
    float getReflectionProbeBlendWeight() const { return _reflectionProbeBlendWeight; }
    void setReflectionProbeBlendWeight(float weight) { _reflectionProbeBlendWeight = weight; }
    OctreeNode *getOctreeNode() const { return _octreeNode; }
    void setOctreeNode(OctreeNode *node) { _octreeNode = node; }
    RenderScene *getScene() const { return _scene; }
    void setScene(RenderScene *scene);
    Node *getTransform() const { return _transform.get(); }
    void setTransform(Node *node);
    Node *getNode() const { return _node.get(); }
    void setNode(Node *node);
    gfx::Buffer *getLocalBuffer() const { return _localBuffer.get(); }
    void setLocalBuffer(gfx::Buffer *buffer);
    gfx::Buffer *getWorldBoundBuffer() const { return _worldBoundBuffer.get(); }
    void setWorldBoundBuffer(gfx::Buffer *buffer);
    geometry::AABB *getWorldBounds() const { return _worldBounds.get(); }
    void setWorldBounds(geometry::AABB *box);
    geometry::AABB *getModelBounds() const { return _modelBounds.get(); }
    void setModelBounds(geometry::AABB *box);
    Texture2D *getLightmap() const { return _lightmap ? _lightmap->texture.get() : nullptr; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value) {
        touchCullState();
        _enabled = value;
    }
    bool isCastShadow() const { return _castShadow; }
    void setCastShadow(bool value) {
        touchCullState();
        _castShadow = value;
    }
    bool isReceiveShadow() const { return _receiveShadow; }
    void setReceiveShadow(bool value);
    bool isDynamicBatching() const { return _isDynamicBatching; }
    void setDynamicBatching(bool value) { _isDynamicBatching = value; }
    bool isInited() const { return _inited; }
    bool isLocalDataUpdated() const { return _localDataUpdated; }
    void setLocalDataUpdated(bool value) { _localDataUpdated = value; }
    bool isWorldBoundsDirty() const { return _worldBoundsDirty; }
    void setWorldBoundsDirty(bool value) { _worldBoundsDirty = value; }
    bool isUseLightProbe() const { return _useLightProbe; }
    void setUseLightProbe(bool value);
    bool isBakeToReflectionProbe() const { return _bakeToReflectionProbe; }
    void setBakeToReflectionProbe(bool value) { _bakeToReflectionProbe = value; }
    bool isReceiveDirLight() const { return _receiveDirLight; }
    void setReceiveDirLight(bool value);
    float getShadowBias() const { return _localShadowBias.x; }
    void setShadowBias(float bias) { _localShadowBias.x = bias; }
    float getShadowNormalBias() const { return _localShadowBias.y; }
    void setShadowNormalBias(float bias) { _localShadowBias.y = bias; }
    const Vec4 &getLocalShadowBias() const { return _localShadowBias; }
    const Vec4 &getLightmapUVParam() const;
    const Vec3 &getLastWorldBoundCenter() const { return _lastWorldBoundCenter; }
    const std::vector<IntrusivePtr<SubModel>> &getSubModels() const { return _subModels; }

protected:
    // True when an overridable operation goes to the script: the model is implemented in script and the call did
    // not come from its script method (which sets the flag to run the engine's own implementation).
    bool dispatchesToScript() const { return isModelImplementedInJS() && !_calledFromJS; }
    void refreshSubModelBindings(int32_t index);
    gfx::Buffer *createUniformBuffer(uint32_t size) const;
    // The local block, to be sent whole at its first upload.
    gfx::Buffer *createLocalBuffer();
    void ensureLocalSHData();
    void bindTextureForSubModels(uint32_t binding, gfx::Texture *texture, gfx::Sampler *sampler);
    // Hands the event to the listeners, if the model has any.
    template <typename E, typename... A>
    void dispatchEvent(A &&...args) {
        if (_eventTarget) _eventTarget->dispatch<E>(this, std::forward<A>(args)...);
    }
    // Sends an overridable operation to the script with the event E where it goes there (dispatchesToScript), and
    // clears the flag its script method set; true when it went there.
    template <typename E, typename... A>
    bool handedToScript(A &&...args) {
        if (!dispatchesToScript()) return false;
        dispatchEvent<E>(std::forward<A>(args)...);
        _calledFromJS = false;
        return true;
    }

    // The 4-byte fields first: the first of them takes the room the counted base leaves after its count.
    uint32_t _type{0};
    uint32_t _visFlags{0};
    uint32_t _reflectionProbeType{0};
    int32_t _tetrahedronIndex{-1};
    uint32_t _priority{0};
    uint32_t _updateStamp{0};
    int32_t _reflectionProbeId{-1};
    int32_t _reflectionProbeBlendId{-1};
    float _reflectionProbeBlendWeight{0.0F};
    std::unique_ptr<event::TargetEventListenerSet> _eventTarget;
    OctreeNode *_octreeNode{nullptr};
    RenderScene *_scene{nullptr};
    gfx::Device *_device{nullptr};
    IntrusivePtr<Node> _transform;
    IntrusivePtr<Node> _node;
    IntrusivePtr<gfx::Buffer> _localBuffer;
    IntrusivePtr<gfx::Buffer> _localSHBuffer;
    IntrusivePtr<gfx::Buffer> _worldBoundBuffer;
    IntrusivePtr<geometry::AABB> _worldBounds;
    IntrusivePtr<geometry::AABB> _modelBounds;
    bool _enabled{false};
    bool _castShadow{false};
    bool _receiveShadow{false};
    bool _isDynamicBatching{false};
    bool _inited{false};
    UpdateFlag _localDataUpdated{false};
    UpdateFlag _worldBoundsDirty{true};
    bool _useLightProbe{false};
    bool _bakeToReflectionProbe{true};
    bool _receiveDirLight{true};
    bool _calledFromJS{false};
    bool _localBlockSent{false}; // the local buffer holds a whole block: later uploads send what they write
    Vec3 _lastWorldBoundCenter;
    Vec4 _localShadowBias{0.0F, 0.0F, -1.0F, -1.0F};
    std::vector<IntrusivePtr<SubModel>> _subModels;
    std::unique_ptr<Float32Array> _localSHData; // null until the model first uses light probes
    // The light map and its UV parameters, null until the model is first given one: most models have none.
    struct Lightmap {
        IntrusivePtr<Texture2D> texture;
        Vec4 uvParam;
    };
    std::unique_ptr<Lightmap> _lightmap;
    void setLightmap(Texture2D *texture, const Vec4 &uvParam);
};

} // namespace qz::scene
