#pragma once

// What the program library, the pipeline and the writes by name do with the layout graph: descriptor-type orders
// and their device types, descriptor ids by name, descriptor-set descriptions from a shader's reflection and the
// device layout bindings from them, uniform-block sizes, the mapping between texture types and resource dimensions,
// the look-up of a layout vertex by name, and the device header text prepended to every program.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/EffectRecords.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/pipeline/custom/LayoutGraphTypes.h"

namespace qz::render {

// The order of a device descriptor type; another value logs "DescriptorTypeOrder not found" and gives the input
// attachment order.
DescriptorTypeOrder getDescriptorTypeOrder(gfx::DescriptorType type);
// The device descriptor type of an order; another value logs "DescriptorType not found" and gives the input
// attachment type.
gfx::DescriptorType getGfxDescriptorType(DescriptorTypeOrder order);

// The id of a descriptor name, entered at the end of the name list when it is new.
uint32_t getOrCreateDescriptorId(LayoutGraphData &g, std::string_view name);
// kNullId when absent.
uint32_t findDescriptorId(const LayoutGraphData &g, std::string_view name);
uint32_t findUniformId(const LayoutGraphData &g, std::string_view name);

// Appends the descriptors of one rate of a shader to a set description: blocks keyed by (frequency, descriptor
// order, stage bits), bindings numbered block by block in key order; temporary maps live on `scratch`.
void populateDescriptorSetData(LayoutGraphData &g, UpdateFrequency frequency, uint32_t setIndex,
                               const IDescriptorInfo &info, DescriptorSetLayoutData &set, PmrResource *scratch);
// Appends one device binding per descriptor of the set, numbered upward from each block's offset.
void makeDescriptorSetLayoutBindings(const DescriptorSetLayoutData &set,
                                     std::vector<gfx::DescriptorSetLayoutBinding> &bindings);

// The byte size of a block's members. A member of count 0 counts as one when it is one of the forward light's
// members, as the joint capacity's rows when it is "qz_joints"; any other logs "Invalid uniform count: %s".
uint32_t getUniformBlockSize(const std::vector<gfx::Uniform> &members);

// 1 for one-dimensional textures (and their arrays), 3 for three-dimensional, 2 for everything else.
uint8_t getResourceDimension(gfx::TextureType type);
gfx::TextureType getTextureType(uint8_t dimension, uint32_t arraySize);

// The vertex called `name` under `parent` (kNullId for the root level), or kNullId. The name may hold a relative
// path: "x/./y" is "x/y", "x/../y" is "y", and climbing above the root finds nothing.
uint32_t lookupLayoutID(uint32_t parent, std::string_view name, const LayoutGraphData &g);

// The "#define" header of a device: its float-texture support, uniform vectors, input-attachment benefit and the
// joint uniform capacity.
void makeDeviceHeader(const gfx::Device *device, std::string &out);

} // namespace qz::render
