#include "renderer/gfx-device/DescriptorSetLayout.h"

#include <algorithm>

#include "base/Log.h"

namespace qz::gfx {

DescriptorSetLayout::DescriptorSetLayout() : GFXObject(ObjectType::DESCRIPTOR_SET_LAYOUT) {}

DescriptorSetLayout::~DescriptorSetLayout() = default;

void DescriptorSetLayout::initialize(const DescriptorSetLayoutInfo &info) {
    _bindings = info.bindings;
    _descriptorCount = 0;
    _bindingIndices.clear();
    _descriptorIndices.clear();
    _dynamicBindings.clear();

    if (!_bindings.empty()) {
        // A binding number or count beyond the bounds would size the tables below, the descriptor sets' slots and
        // the backend's lists by it: such a binding is kept without number or descriptors, and cannot be bound.
        for (size_t i = 0; i < _bindings.size(); ++i) {
            DescriptorSetLayoutBinding &binding = _bindings[i];
            if (binding.binding != INVALID_BINDING && binding.binding > MAX_BINDING_NUMBER) {
                QZ_LOGE("DescriptorSetLayout: binding %zu has the number %u, above the largest %u, and cannot be "
                        "bound.",
                        i, binding.binding, MAX_BINDING_NUMBER);
                binding.binding = INVALID_BINDING;
                binding.count = 0;
            } else if (binding.count > MAX_DESCRIPTORS_PER_BINDING) {
                QZ_LOGE("DescriptorSetLayout: binding %zu has %u descriptors, above the most a binding holds (%u), "
                        "and cannot be bound.",
                        i, binding.count, MAX_DESCRIPTORS_PER_BINDING);
                binding.binding = INVALID_BINDING;
                binding.count = 0;
            }
        }
        IndexList firstDescriptors(_bindings.size());
        uint32_t maxBinding = 0;
        bool anyNumbered = false;
        for (size_t i = 0; i < _bindings.size(); ++i) {
            firstDescriptors[i] = _descriptorCount;
            _descriptorCount += _bindings[i].count;
            // An unset binding number (the record default) has no entry in the index tables: sizing the tables
            // for it would wrap to 0 entries and write far outside them.
            if (_bindings[i].binding == INVALID_BINDING) continue;
            maxBinding = std::max(maxBinding, _bindings[i].binding);
            anyNumbered = true;
        }
        if (anyNumbered) {
            _bindingIndices.assign(static_cast<size_t>(maxBinding) + 1, INVALID_BINDING);
            _descriptorIndices.assign(static_cast<size_t>(maxBinding) + 1, INVALID_BINDING);
        }
        for (size_t i = 0; i < _bindings.size(); ++i) {
            const DescriptorSetLayoutBinding &binding = _bindings[i];
            if (binding.binding == INVALID_BINDING) {
                if (info.bindings[i].binding == INVALID_BINDING) {
                    QZ_LOGE("DescriptorSetLayout: binding %zu has no binding number and cannot be bound.", i);
                }
                continue;
            }
            _bindingIndices[binding.binding] = static_cast<uint32_t>(i);
            _descriptorIndices[binding.binding] = firstDescriptors[i];
            if (hasFlag(binding.descriptorType, DescriptorType::DYNAMIC_UNIFORM_BUFFER | DescriptorType::DYNAMIC_STORAGE_BUFFER)) {
                _dynamicBindings.insert(_dynamicBindings.end(), binding.count, binding.binding);
            }
        }
    }

    doInit(info);
}

void DescriptorSetLayout::destroy() {
    doDestroy();
    _bindings.clear();
    _bindingIndices.clear();
    _descriptorIndices.clear();
    _descriptorCount = 0;
}

} // namespace qz::gfx
