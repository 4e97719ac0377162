#pragma once

// The native side of one 2D render component: attached to its node as the node's user data, it carries the draw
// infos the batcher turns into batches and a 12-byte block scripts write in place. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "2d/renderer/Render2dTypes.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "scene/Node.h"

namespace qz {

enum class StencilStage : uint8_t;

class RenderEntity final : public Node::UserData {
public:
    static constexpr uint32_t STATIC_DRAW_INFO_CAPACITY = 4;

    explicit RenderEntity(RenderEntityType type);
    ~RenderEntity() override;

    // ---- node and transform ----
    Node *getNode() const { return _node; }
    void setNode(Node *node);
    Node *getRenderTransform() const { return _renderTransform; }
    void setRenderTransform(Node *node) { _renderTransform = node; }

    // ---- draw infos ----
    RenderEntityType getRenderEntityType() const { return _entityType; }
    // A draw info a script object owns comes with that object (`holder`): the entity keeps it rooted while it
    // lists the draw info, so that no collection frees a draw info the batcher still walks.
    void addDynamicRenderDrawInfo(RenderDrawInfo *drawInfo, se::Object *holder = nullptr);
    // Every live entity lets go of the script objects it holds and no longer lists their draw infos: run before
    // the script engine tears down, which ends those objects whoever holds them (an entity itself may live on in a
    // scene graph the engine keeps).
    static void releaseScriptHolds();
    void setDynamicRenderDrawInfo(RenderDrawInfo *drawInfo, uint32_t index, se::Object *holder = nullptr);
    void removeDynamicRenderDrawInfo();
    void clearDynamicRenderDrawInfos();
    void clearStaticRenderDrawInfos();
    uint32_t getRenderDrawInfosSize() const;
    // Null past the end.
    RenderDrawInfo *getRenderDrawInfoAt(uint32_t index);
    RenderDrawInfo *getStaticRenderDrawInfo(uint32_t index);
    std::array<RenderDrawInfo, STATIC_DRAW_INFO_CAPACITY> &getStaticRenderDrawInfos() { return _staticDrawInfos; }
    const std::vector<RenderDrawInfo *> &getDynamicRenderDrawInfos() const { return _dynamicDrawInfos; }
    uint8_t getStaticDrawInfoSize() const { return _staticDrawInfoSize; }
    void setStaticDrawInfoSize(uint8_t size);

    // ---- the shared block ----
    EntityAttrs &attrs() { return _attrs; }
    const EntityAttrs &attrs() const { return _attrs; }
    se::Object *getEntitySharedBufferForJS();
    uint32_t getPriority() const { return _attrs.priority; }
    float getColorAlpha() const { return static_cast<float>(_attrs.colorA) / 255.0F; }
    MaskMode getMaskMode() const { return static_cast<MaskMode>(_attrs.maskMode); }
    bool getIsMask() const { return _attrs.maskMode == 1 || _attrs.maskMode == 2; }
    bool getIsMaskInverted() const { return _attrs.maskMode == 2 || _attrs.maskMode == 4; }
    bool getIsSubMask() const { return _attrs.maskMode == 3 || _attrs.maskMode == 4; }
    uint8_t getFillColorType() const { return _attrs.fillColorType; }
    bool getEnabled() const { return (_attrs.flags & EntityAttrs::ENABLED) != 0; }
    bool getUseLocal() const { return (_attrs.flags & EntityAttrs::USE_LOCAL) != 0; }
    void setUseLocal(bool useLocal) {
        _attrs.flags = useLocal ? (_attrs.flags | EntityAttrs::USE_LOCAL) : (_attrs.flags & ~EntityAttrs::USE_LOCAL);
    }

    // ---- batcher state ----
    StencilStage getStencilStage() const { return static_cast<StencilStage>(_stencilStage); }
    void setStencilStage(StencilStage stage) { _stencilStage = static_cast<uint8_t>(stage); }
    bool getColorDirty() const { return _colorDirty != 0; }
    void setColorDirty(bool dirty) { _colorDirty = dirty ? 1 : 0; }
    float getOpacity() const { return _opacity; }
    // Stencil levels this mask entity opened in the current walk; as many are closed after its subtree.
    uint8_t getOpenedMaskLevels() const { return _openedMaskLevels; }
    void setOpenedMaskLevels(uint8_t levels) { _openedMaskLevels = levels; }
    void setOpacity(float opacity) { _opacity = opacity; }

private:
    Node *_node{nullptr};
    Node *_renderTransform{nullptr};
    se::Object *_entitySharedBuffer{nullptr};
    std::array<RenderDrawInfo, STATIC_DRAW_INFO_CAPACITY> _staticDrawInfos;
    std::vector<RenderDrawInfo *> _dynamicDrawInfos;
    std::vector<se::Object *> _dynamicDrawInfoHolders; // one per listed draw info, null for a native-owned one
    EntityAttrs _attrs;
    uint8_t _stencilStage{0};
    RenderEntityType _entityType;
    uint8_t _staticDrawInfoSize{0};
    uint8_t _colorDirty{1};
    float _opacity{1.0F};
    uint8_t _openedMaskLevels{0};
};

} // namespace qz
