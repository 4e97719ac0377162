#pragma once

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

// The bindings of a descriptor set and where each binding's descriptors start in a set's slot lists.
class DescriptorSetLayout : public RefCounted, public GFXObject {
public:
    DescriptorSetLayout();
    ~DescriptorSetLayout() override;

    void initialize(const DescriptorSetLayoutInfo &info);
    void destroy();

    const std::vector<DescriptorSetLayoutBinding> &getBindings() const { return _bindings; }
    // Indexed by binding number: position in getBindings(), or INVALID_BINDING for unused numbers.
    const IndexList &getBindingIndices() const { return _bindingIndices; }
    // Indexed by binding number: the binding's first slot in a descriptor set, or INVALID_BINDING.
    const IndexList &getDescriptorIndices() const { return _descriptorIndices; }
    // Binding numbers of the dynamic buffer kinds, once per descriptor.
    const IndexList &getDynamicBindings() const { return _dynamicBindings; }
    uint32_t getDescriptorCount() const { return _descriptorCount; }

protected:
    virtual void doInit(const DescriptorSetLayoutInfo &info) = 0;
    virtual void doDestroy() = 0;

    std::vector<DescriptorSetLayoutBinding> _bindings;
    uint32_t _descriptorCount{0};
    IndexList _bindingIndices;
    IndexList _descriptorIndices;
    IndexList _dynamicBindings;
};

} // namespace qz::gfx
