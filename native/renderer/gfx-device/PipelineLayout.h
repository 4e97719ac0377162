/*
 * The backend-independent half of a pipeline layout: it holds the list of set layouts between
 * initialize() and destroy(), while subclasses do the device work in doInit() and doDestroy().
 */
#pragma once

#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class PipelineLayout : public RefCounted, public GFXObject {
public:
    PipelineLayout();
    ~PipelineLayout() override;

    void initialize(const PipelineLayoutInfo &info);
    void destroy();

    const std::vector<DescriptorSetLayout *> &getSetLayouts() const { return _setLayouts; }

protected:
    virtual void doInit(const PipelineLayoutInfo &info) = 0;
    virtual void doDestroy() = 0;

    // Plain pointers, with no reference taken here.
    std::vector<DescriptorSetLayout *> _setLayouts;
};

} // namespace qz::gfx
