#pragma once

// The base of every flow of a classic pipeline: a list of stages run in ascending priority for each camera.

#include <cstdint>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::scene {
class Camera;
} // namespace qz::scene

namespace qz::pipeline {

class RenderPipeline;

struct RenderFlowInfo {
    std::string name;
    uint32_t priority{0};
    uint32_t tag{0};
    std::vector<IntrusivePtr<RenderStage>> stages;
};

// A stage of that type, initialised from its own info record.
template <typename Stage>
IntrusivePtr<RenderStage> makeStage() {
    IntrusivePtr<Stage> stage(new Stage());
    stage->initialize(Stage::getInitializeInfo());
    return IntrusivePtr<RenderStage>(stage.get());
}

class RenderFlow : public RefCounted {
public:
    RenderFlow() = default;
    ~RenderFlow() override;
    RenderFlow(const RenderFlow &) = delete;
    RenderFlow &operator=(const RenderFlow &) = delete;

    // ---- virtual operations, in this order ----
    // Takes the info's name, priority, tag and stages (the previous stages are let go); concrete flows add their
    // default stages afterwards when the list came empty.
    virtual bool initialize(const RenderFlowInfo &info);
    // Keeps the pipeline, orders the stages by ascending priority and activates each in that order.
    virtual void activate(RenderPipeline *pipeline);
    virtual void render(scene::Camera *camera);
    // Destroys every stage, then lets them all go.
    virtual void destroy();

    // The first stage whose name is exactly `name`, or null.
    RenderStage *getRenderstageByName(const std::string &name) const;

    const std::vector<IntrusivePtr<RenderStage>> &getStages() const { return _stages; }
    const std::string &getName() const { return _name; }
    RenderPipeline *getPipeline() const { return _pipeline; }
    uint32_t getPriority() const { return _priority; }
    uint32_t getTag() const { return _tag; }
    bool isResourceOwner() const { return _isResourceOwner; }

protected:
    // RenderFlow::initialize, then, when the info brought no stage, one stage of each type in that order, made from
    // its own info record; an owning flow counts the stages it made as its resources.
    template <typename... Stages>
    bool initializeWithDefaultStages(const RenderFlowInfo &info, bool owning) {
        RenderFlow::initialize(info);
        if (_stages.empty()) {
            if (owning) _isResourceOwner = true;
            (_stages.push_back(makeStage<Stages>()), ...);
        }
        return true;
    }

    std::vector<IntrusivePtr<RenderStage>> _stages;
    std::string _name;
    RenderPipeline *_pipeline{nullptr};
    uint32_t _priority{0};
    uint32_t _tag{0};
    // Set by a concrete flow that made its own default stages.
    bool _isResourceOwner{false};
};

} // namespace qz::pipeline
