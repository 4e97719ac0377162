#pragma once

// Draws one Spine skeleton through the middleware. Each render walks the slots in draw order, writes every visible
// region and mesh attachment as vertices and 16-bit indices into the shared mesh buffer of its vertex format
// (format 7 with two-colour tint, 6 without), clips them, colours them, applies a vertex effect and, with batching,
// the node's world transform, and cuts the result into draws of the render entity: consecutive attachments share a
// draw while texture, blend mode and buffer segment stay the same. It also publishes its bones' matrices (for
// nodes attached to bones) and, on demand, debug geometry. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/BlendMaterials.h"
#include "editor-support/middleware/DrawInfoPool.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "editor-support/spine/SpineForward.h"
#include "math/Geometry.h"

namespace qz {

class AttachmentVertices;
class Material;
class Nerova2dAtlasAttachmentLoader;
class RenderDrawInfo;
class RenderEntity;
class SkeletonDataInfo;
class TextureBase;
class VertexEffectDelegate;

class SkeletonRenderer : public RefCounted, public middleware::IMiddleware {
public:
    static constexpr std::size_t kMaxDebugBufferBytes = 409600;

    // A renderer over the two files (the atlas's textures from the getter of the file loader).
    static SkeletonRenderer *create(const std::string &skeletonDataFile, const std::string &atlasFile, float scale = 1);

    SkeletonRenderer();
    SkeletonRenderer(spine::Skeleton *skeleton, bool ownsSkeleton = false, bool ownsSkeletonData = false,
                     bool ownsAtlas = false);
    ~SkeletonRenderer() override;

    virtual Rect getBoundingBox();
    virtual void beginSchedule();
    virtual void stopSchedule();
    // The clipper and the shared-buffer offset when missing, then the setup pose and its world transform.
    virtual void initialize();

    void update(float dt) override;
    void render(float dt) override;
    void onEnable() { beginSchedule(); }
    void onDisable() { stopSchedule(); }

    void initWithJsonFile(const std::string &skeletonDataFile, const std::string &atlasFile, float scale = 1);
    void initWithBinaryFile(const std::string &skeletonDataFile, const std::string &atlasFile, float scale = 1);
    void initWithSkeleton(spine::Skeleton *skeleton, bool ownsSkeleton = false, bool ownsSkeletonData = false,
                          bool ownsAtlas = false);
    // A skeleton of its own over the data registered under the uuid, which it keeps alive; nothing for a uuid
    // without data.
    void initWithUUID(const std::string &uuid);

    spine::Bone *findBone(const std::string &boneName) const;
    spine::Slot *findSlot(const std::string &slotName) const;
    spine::Attachment *getAttachment(const std::string &slotName, const std::string &attachmentName) const;
    // An empty attachment name clears the slot; true in every case.
    bool setAttachment(const std::string &slotName, const std::string &attachmentName);
    bool setAttachment(const std::string &slotName, const char *attachmentName);
    // The skin (an empty name: none), then the slots' setup pose.
    void setSkin(const std::string &skinName);
    void setSkin(const char *skinName);
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    void updateWorldTransform();
    spine::Skeleton *getSkeleton() const { return _skeleton; }

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void paused(bool value) { _paused = value; }
    bool isPaused() const { return _paused; }
    void setAttachEnabled(bool enabled) { _useAttach = enabled; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    void setDebugMeshEnabled(bool enabled) { _debugMesh = enabled; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    void setOpacityModifyRGB(bool value) { _premultipliedAlpha = value; }
    bool isOpacityModifyRGB() const { return _premultipliedAlpha; }
    // Data indices of the first and last slot drawn (both -1: all).
    void setSlotsRange(int32_t startSlotIndex, int32_t endSlotIndex);
    void setRenderEntity(RenderEntity *entity);
    RenderEntity *getRenderEntity() const { return _entity.get(); }
    void setVertexEffectDelegate(VertexEffectDelegate *effectDelegate);
    // Channels of 0 to 255.
    void setColor(float r, float g, float b, float a);
    void setMaterial(Material *material) { _materials.setTemplate(material); }
    void setBatchEnabled(bool enabled);
    void setUseTint(bool enabled);
    bool isUseTint() const { return _useTint; }

    se::Object *getDebugData() const;
    se::Object *getSharedBufferOffset() const;

    // Replaces the texture of one slot's region or mesh attachment (of a copy of it with createAttachment) by an
    // engine texture, the attachment's region becoming the whole texture.
    void setSlotTexture(const std::string &slotName, TextureBase *texture, bool createAttachment);

    const std::string &getUUID() const { return _uuid; }
    const std::vector<RenderDrawInfo *> &getDrawInfos() const { return _drawInfos.all(); }
    std::size_t getMaterialCount() const { return _materials.size(); }

protected:
    struct SlotTexture {
        bool madeCopy{false};
        spine::Attachment *attachment{nullptr};
        AttachmentVertices *vertices{nullptr};
    };

    // The attachment's render vertices: this renderer's data first, then every registered data.
    AttachmentVertices *findAttachmentVertices(spine::Attachment *attachment) const;
    void bindData(SkeletonDataInfo *info);
    // The file-based initialisation: an atlas and its loader of this renderer's own, the skeleton read by a Reader.
    template <typename Reader>
    void initWithFiles(const std::string &skeletonDataFile, const std::string &atlasFile, float scale);

    // The steps of render: each slot's vertices written, coloured, cut into draws and committed.
    struct RenderPass;
    struct SlotGeometry;
    void renderSlot(RenderPass &pass, spine::Slot *slot);
    bool writeAttachment(RenderPass &pass, spine::Slot &slot, spine::Attachment *attachment,
                         AttachmentVertices &vertices, SlotGeometry &geometry);
    void writeAttachmentDebug(const RenderPass &pass, bool region, const float *out, const SlotGeometry &geometry);
    bool slotColors(const RenderPass &pass, spine::Slot &slot, const spine::Color &attachmentColor,
                    middleware::ColorB *light, middleware::ColorB *dark) const;
    bool colorVertices(RenderPass &pass, middleware::ColorB light, middleware::ColorB dark, SlotGeometry &geometry);
    void cutDraw(RenderPass &pass, AttachmentVertices &vertices, spine::Slot &slot);
    void commitVertices(RenderPass &pass, const SlotGeometry &geometry);
    void writeBones(middleware::IOTypedArray *attachInfo);
    void closeDebugBuffer();

    bool _ownsSkeletonData{false};
    bool _ownsSkeleton{false};
    bool _ownsAtlas{false};
    spine::Atlas *_atlas{nullptr};
    Nerova2dAtlasAttachmentLoader *_attachmentLoader{nullptr};
    spine::Skeleton *_skeleton{nullptr};
    IntrusivePtr<VertexEffectDelegate> _effectDelegate;
    float _timeScale{1.0F};
    bool _paused{false};
    bool _useAttach{false};
    bool _debugMesh{false};
    bool _debugSlots{false};
    bool _debugBones{false};
    float _nodeColor[4]{1, 1, 1, 1};
    bool _premultipliedAlpha{false};
    spine::SkeletonClipping *_clipper{nullptr};
    bool _useTint{false};
    bool _batch{false};
    std::string _uuid;
    SkeletonDataInfo *_dataInfo{nullptr};
    int32_t _startSlotIndex{-1};
    int32_t _endSlotIndex{-1};
    middleware::IOTypedArray *_sharedBufferOffset{nullptr};
    middleware::IOTypedArray *_debugBuffer{nullptr};
    // Held counted: the entity lists this renderer's draw infos, which the destructor takes out of it.
    IntrusivePtr<RenderEntity> _entity;
    middleware::DrawInfoPool _drawInfos;
    middleware::BlendMaterials _materials;
    std::unordered_map<spine::Slot *, SlotTexture> _slotTextures;
};

} // namespace qz
