#pragma once

// The base of every stage of a classic flow: one pass of one camera. A stage is initialised from an info record,
// activated with its pipeline and flow (where concrete stages build their queues from the queue descriptors),
// rendered once per camera and frame, and destroyed by its flow. A stage of this base class draws nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/pipeline/RenderQueue.h"

namespace qz::render {
struct CameraRecord;
} // namespace qz::render

namespace qz::pipeline {

class RenderFlow;
class RenderPipeline;

struct RenderStageInfo {
    std::string name;
    // Lower runs first within a flow.
    uint32_t priority{0};
    uint32_t tag{0};
    std::vector<IntrusivePtr<RenderQueueDesc>> renderQueues;
};

// The members a concrete stage of its own declares: the class's one info record (alive for the whole run: what is
// changed in it reaches the stages made later), its construction and the four virtual operations.
#define QZ_RENDER_STAGE_MEMBERS(Stage)                                  \
    static RenderStageInfo &getInitializeInfo();                        \
    Stage();                                                            \
    ~Stage() override;                                                  \
    void activate(RenderPipeline *pipeline, RenderFlow *flow) override; \
    bool initialize(const RenderStageInfo &info) override;              \
    void destroy() override;                                            \
    void render(scene::Camera *camera) override;

class RenderStage : public RefCounted {
public:
    static constexpr size_t kClearColorCount = 4;

    RenderStage();
    ~RenderStage() override;
    RenderStage(const RenderStage &) = delete;
    RenderStage &operator=(const RenderStage &) = delete;

    // ---- virtual operations, in this order ----
    virtual void activate(RenderPipeline *pipeline, RenderFlow *flow);
    // Copies the name, priority and tag; the queue descriptors are the concrete stage's to take.
    virtual bool initialize(const RenderStageInfo &info);
    // Deletes the queues and lets the queue descriptors go.
    virtual void destroy();
    virtual void render(scene::Camera * /*camera*/) {}

    RenderFlow *getFlow() const { return _flow; }
    RenderPipeline *getPipeline() const { return _pipeline; }
    gfx::Device *getDevice() const { return _device; }
    const std::string &getName() const { return _name; }
    void setName(const std::string &name) { _name = name; }
    uint32_t getPriority() const { return _priority; }
    void setPriority(uint32_t priority) { _priority = priority; }
    uint32_t getTag() const { return _tag; }
    void setTag(uint32_t tag) { _tag = tag; }
    const gfx::Rect &getRenderArea() const { return _renderArea; }
    gfx::InputAssembler *getInputAssembler() const { return _inputAssembler; }
    const std::vector<IntrusivePtr<RenderQueueDesc>> &getRenderQueueDescriptors() const {
        return _renderQueueDescriptors;
    }
    const std::vector<std::unique_ptr<RenderQueue>> &getRenderQueues() const { return _renderQueues; }
    const std::array<gfx::Color, kClearColorCount> &getClearColors() const { return _clearColors; }

protected:
    // Keeps the info's queue descriptors for makeRenderQueues.
    void keepQueueDescriptors(const RenderStageInfo &info) { _renderQueueDescriptors = info.renderQueues; }
    // One queue on the pipeline per kept descriptor, in their order: back to front for sort mode 1, front to
    // back otherwise.
    void makeRenderQueues(RenderPipeline *pipeline);
    // Takes the camera's clear colour into the first clear colour: its alpha always, its colour only when the
    // camera clears colour.
    void takeClearColor(const render::CameraRecord &view);

    gfx::Rect _renderArea;
    gfx::InputAssembler *_inputAssembler{nullptr};
    std::vector<IntrusivePtr<RenderQueueDesc>> _renderQueueDescriptors;
    std::vector<std::unique_ptr<RenderQueue>> _renderQueues;
    RenderPipeline *_pipeline{nullptr};
    RenderFlow *_flow{nullptr};
    gfx::Device *_device{nullptr};
    std::string _name;
    uint32_t _priority{0};
    uint32_t _tag{0};
    std::array<gfx::Color, kClearColorCount> _clearColors{};
};

} // namespace qz::pipeline
