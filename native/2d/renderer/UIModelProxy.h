#pragma once

// Draws script-built 2D geometry through a scene model: one sub-model per dynamic draw info of the node's
// entity, each over device buffers of its own that the draw infos' data fills. Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

class Node;
class RenderEntity;
class RenderingSubMesh;

namespace gfx {
class Device;
}

namespace scene {
class Model;
}

class UIModelProxy final {
public:
    static constexpr uint32_t VERTEX_STRIDE = 32;

    UIModelProxy();
    ~UIModelProxy();
    UIModelProxy(const UIModelProxy &) = delete;
    UIModelProxy &operator=(const UIModelProxy &) = delete;

    void initModel(Node *node);
    void activeSubModels();
    void attachNode(Node *node);
    void attachDrawInfo();
    void updateModels(scene::Model *model) { _models.push_back(model); }
    void clearModels() { _models.clear(); }
    void uploadData();
    void clear();
    void destroy();
    scene::Model *getModel() const { return _model.get(); }

private:
    RenderEntity *entity() const;

    Node *_node{nullptr};
    IntrusivePtr<scene::Model> _model;
    std::vector<IntrusivePtr<RenderingSubMesh>> _subMeshes;
    std::vector<scene::Model *> _models;
    gfx::Device *_device{nullptr};
    std::vector<gfx::Attribute> _attributes;
};

} // namespace qz
